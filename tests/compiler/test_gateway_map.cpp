// The mapping played in memory: frames to registers, writes to frames, remote
// requests, time-outs and clearing after a read.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "UGateway_Map.h"

namespace {

using Clock = TGateway_Map::Clock;
using K = TGateway_Event::TKind;
// Short form for the register tables below: a register half that is tied to no byte of the frame.
// It reads 0 on receive and puts nothing into the frame on transmit.
constexpr std::uint8_t N = No_Byte;

// Rx and Tx fill the same aggregate by position. The fourth value is the RTR bit, which Rx leaves
// false, and the sixth is clearing on time-out, which Tx leaves false. A change in the order of
// the members of TBank_Frame has to be followed in both.
TBank_Frame Rx(std::uint32_t id, bool ext = false, std::uint8_t len = 8, bool clear = false) {
    return {true, id, ext, false, len, clear};
}
TBank_Frame Tx(std::uint32_t id, bool ext = false, std::uint8_t len = 8, bool rtr = false) {
    return {false, id, ext, rtr, len, false};
}
// frame is an index into the frame list, and high and low are byte positions in the data, all
// counted from 0, while NrPdo and PosComp in the project files count from 1. A receive register
// never gets the send flag, even though send defaults to true.
TBank_Register Reg(bool receive, std::uint16_t address, std::size_t frame, std::uint8_t high,
                   std::uint8_t low, bool send = true) {
    return {receive, address, frame, high, low, !receive && send};
}

// The result of Data_Frame is dereferenced at once, so call this only with an identifier and bytes
// that make a valid frame. The tests pass two to eight bytes.
TCan_Frame Frame(std::uint32_t id, bool ext, std::vector<std::uint8_t> bytes) {
    return *kolvex::slcan::Data_Frame(id, ext, bytes);
}

// Reads as a master would, which may itself clear receive registers. Where a test must look
// without that effect it uses m.Value instead. The events of the read are dropped here.
std::vector<std::uint16_t> Read(TGateway_Map& m, std::uint16_t at, std::uint16_t count,
                                bool input = false) {
    std::vector<std::uint16_t> v;
    TGateway_Map::Events e;
    EXPECT_TRUE(m.Read(at, count, input, v, e)) << at;
    return v;
}

// Keeps only the outgoing frames, in the order they were sent, so that register and other events
// do not disturb the counts in the tests.
std::vector<TCan_Frame> Sent(const TGateway_Map::Events& events) {
    std::vector<TCan_Frame> out;
    for (const auto& e : events)
        if (e.Kind == K::Frame_Out)
            out.push_back(e.Frame);
    return out;
}

// Receive frames 0x181 (11-bit, 8 bytes), 0x181 (29-bit, 8 bytes), 0x182 (2
// bytes); transmit frames 0x201 (4 bytes), 0x1ABCDEF0 (29-bit, 8 bytes, RTR bit).
TBank_Content Banks() {
    TBank_Content b;
    b.Frames = {Rx(0x181), Rx(0x181, true), Rx(0x182, false, 2), Tx(0x201, false, 4),
                Tx(0x1ABCDEF0, true, 8, true)};
    // The first three entries of Frames are the receive frames and the rest are transmit frames.
    // Adding a receive frame means raising this count and shifting the frame indexes of the
    // transmit registers below.
    b.Receive_Count = 3;
    b.Registers = {
        Reg(true, 10, 0, 0, 1),         // bytes 1/2
        Reg(true, 11, 0, N, 2),         // none/3
        Reg(true, 12, 0, 7, N),         // 8/none
        Reg(true, 13, 0, N, N),         // none/none
        Reg(true, 14, 0, 7, 6),         // 8/7
        Reg(true, 20, 1, 1, 0),         // the 29-bit 0x181: bytes 2/1
        Reg(true, 30, 2, 0, 5),         // byte 6 of a 2-byte frame
        Reg(false, 40, 3, 0, 1),        // 0x201 bytes 1/2, sent on write
        Reg(false, 41, 3, 3, N, false), // 0x201 byte 4, not sent on write
        Reg(false, 42, 3, N, 2),        // 0x201 byte 3
        Reg(false, 50, 4, 0, 1),
    };
    return b;
}

} // namespace

TEST(GatewayMap, ReceivedFrameFillsItsRegisters) {
    struct TCase {
        const char* what;
        TCan_Frame frame;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> expected; // address, value
        std::vector<std::uint16_t> untouched;
    };
    const std::vector<std::uint8_t> data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // The high half comes first: register 10 takes data bytes 0 and 1, so 0x11 and 0x22 give
    // 0x1122. Register 14 names positions 7 and 6 and gives 0x8877. For the three-byte frame,
    // position 7 is not there, so register 12 becomes 0 rather than keeping an older value.
    const TCase cases[] = {
        {"11-bit: H/L, none high, none low, neither, 8/7",
         Frame(0x181, false, data),
         {{10, 0x1122}, {11, 0x0033}, {12, 0x8800}, {13, 0}, {14, 0x8877}},
         {20, 30}},
        {"29-bit with the same number is another frame",
         Frame(0x181, true, data),
         {{20, 0x2211}},
         {10, 11, 12, 14, 30}},
        {"a byte the frame does not carry reads 0",
         Frame(0x182, false, {0xAB, 0xCD}),
         {{30, 0xAB00}},
         {10, 20}},
        {"shorter frame than defined: missing bytes 0",
         Frame(0x181, false, {0x11, 0x22, 0x33}),
         {{10, 0x1122}, {11, 0x0033}, {12, 0}, {14, 0}},
         {20}},
        {"an identifier no receive frame has", Frame(0x183, false, data), {}, {10, 20, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case starts with all registers at 0, which is what the check of the
        // untouched addresses relies on.
        TGateway_Map m(Banks());
        TGateway_Map::Events events;
        m.Receive(c.frame, Clock::now(), events);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].Kind, K::Frame_In);
        // The incoming frame is always reported first. Its cause is empty when a receive frame
        // matches and filled when none does, as with 0x183.
        EXPECT_EQ(events[0].Cause.empty(), !c.expected.empty());
        for (const auto& expected : c.expected) {
            const auto address = expected.first;
            const auto value = expected.second;
            EXPECT_EQ(Read(m, address, 1)[0], value) << address;
            // An event is expected for each register of the frame even if its value does not
            // change: register 13 has no bytes at all and is still reported with 0.
            const bool reported =
                std::any_of(events.begin(), events.end(), [&](const TGateway_Event& e) {
                    return e.Kind == K::Register && e.Address == address && e.Value == value;
                });
            EXPECT_TRUE(reported) << address;
        }
        for (std::uint16_t address : c.untouched)
            EXPECT_EQ(m.Value(address), 0) << address;
    }
}

TEST(GatewayMap, WriteFillsTransmitFramesAndSendsThem) {
    TGateway_Map m(Banks());
    TGateway_Map::Events e;
    // Bytes no register sets are 0 at first.
    ASSERT_TRUE(m.Write(40, {0x1234}, e));
    ASSERT_EQ(Sent(e).size(), 1u);
    // The high half 0x12 goes to byte 1 and the low half 0x34 to byte 2. Bytes 3 and 4 belong to
    // registers 42 and 41, which have not been written.
    EXPECT_EQ(Sent(e)[0], Frame(0x201, false, {0x12, 0x34, 0, 0}));
    // A register whose frame is not sent on write: stored, nothing goes out;
    // the next frame sent carries it, and the other bytes keep their value.
    e.clear();
    ASSERT_TRUE(m.Write(41, {0xAB00}, e));
    EXPECT_TRUE(Sent(e).empty());
    e.clear();
    ASSERT_TRUE(m.Write(42, {0x0056}, e));
    ASSERT_EQ(Sent(e).size(), 1u);
    // The frame gathers three separate writes: 12 34 from register 40, 56 from the low half of 42
    // and AB from the high half of 41, which had been waiting in byte 4.
    EXPECT_EQ(Sent(e)[0], Frame(0x201, false, {0x12, 0x34, 0x56, 0xAB}));
    // Three registers of one frame in one write: the frame goes out once.
    e.clear();
    ASSERT_TRUE(m.Write(40, {0x0102, 0x0300, 0x0004}, e));
    ASSERT_EQ(Sent(e).size(), 1u);
    // Register 41 feeds byte 4 and register 42 byte 3, so the values 0x0300 and 0x0004 appear as
    // 04 03 and not in address order.
    EXPECT_EQ(Sent(e)[0], Frame(0x201, false, {0x01, 0x02, 0x04, 0x03}));
    EXPECT_EQ(Read(m, 40, 3), (std::vector<std::uint16_t>{0x0102, 0x0300, 0x0004}));
    // A frame defined with the RTR bit goes out as a remote frame.
    e.clear();
    ASSERT_TRUE(m.Write(50, {1}, e));
    ASSERT_EQ(Sent(e).size(), 1u);
    EXPECT_TRUE(Sent(e)[0].remote);
    // A remote frame carries no data, but it still states the length it asks for, here the 8 of
    // the definition.
    EXPECT_EQ(Sent(e)[0].length, 8);
    EXPECT_TRUE(Sent(e)[0].extended);
}

TEST(GatewayMap, UnmappedAddressesAnswerNothingAndChangeNothing) {
    TGateway_Map m(Banks());
    TGateway_Map::Events e;
    std::vector<std::uint16_t> v;
    struct TCase {
        std::uint16_t at, count;
    };
    // A read is refused as a whole if a single address in its range is unmapped: 10 + 6 covers 10
    // to 15 and fails on 15 alone, and 40 + 4 fails on 43. 65535 tests the end of the address
    // range.
    for (TCase c : {TCase{9, 1}, TCase{10, 6}, TCase{15, 1}, TCase{65535, 1}, TCase{40, 4}})
        EXPECT_FALSE(m.Read(c.at, c.count, false, v, e)) << c.at << "+" << c.count;
    // A write that reaches one address without a transmit register writes none.
    EXPECT_FALSE(m.Write(41, {1, 2, 3}, e));
    EXPECT_FALSE(m.Write(10, {1}, e)); // a receive register is not written
    EXPECT_TRUE(e.empty());
    // Registers 41 and 42 are mapped and came before the missing 43, so these values show that the
    // whole range is checked before the first word is stored.
    EXPECT_EQ(m.Value(41), 0);
    EXPECT_EQ(m.Value(42), 0);
}

TEST(GatewayMap, RemoteRequestIsAnsweredWhenTheSettingsSaySo) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        TBank_Content b = Banks();
        b.Send_On_RTR = on;
        TGateway_Map m(b);
        TGateway_Map::Events e;
        // This write sends the frame itself. Clearing the events afterwards leaves only what the
        // remote request causes.
        m.Write(40, {0xBEEF}, e);
        e.clear();
        TCan_Frame rtr;
        rtr.id = 0x201;
        rtr.remote = true;
        rtr.length = 4;
        m.Receive(rtr, Clock::now(), e);
        if (on) {
            ASSERT_EQ(Sent(e).size(), 1u);
            // The answer is a data frame with the bytes last written, not another remote frame.
            EXPECT_EQ(Sent(e)[0], Frame(0x201, false, {0xBE, 0xEF, 0, 0}));
        } else {
            EXPECT_TRUE(Sent(e).empty());
        }
        // A remote request fills no registers.
        e.clear();
        rtr.id = 0x181;
        m.Receive(rtr, Clock::now(), e);
        // The one event is the incoming frame itself. 0x181 has mapped registers, but a remote
        // request brings no data for them, whichever way the setting stands.
        EXPECT_EQ(e.size(), 1u);
    }
}

TEST(GatewayMap, TimeoutClearsAndReports) {
    TBank_Content b = Banks();
    b.Frames[0].Clear_On_Timeout = true; // 0x181 11-bit clears, the others keep
    b.Timeout_Ms = 2000;
    b.Timeout_Register = 100;
    // A fixed start time, passed to the map and used for every later step, keeps the test
    // independent of the real clock and of how fast it runs.
    const Clock::time_point t0{};
    TGateway_Map m(b, t0);
    TGateway_Map::Events e;
    m.Receive(Frame(0x181, false, {1, 2, 3, 4, 5, 6, 7, 8}), t0 + std::chrono::milliseconds(500),
              e);
    m.Receive(Frame(0x182, false, {9, 9}), t0 + std::chrono::milliseconds(500), e);
    m.Receive(Frame(0x181, true, {1, 2}), t0 + std::chrono::milliseconds(500), e);
    // The frames came at 500 ms, so at 2400 ms they are 1900 ms old, below the limit of 2000. At
    // 2500 ms they reach it exactly, and that already counts as late.
    m.Tick(t0 + std::chrono::milliseconds(2400), e);
    EXPECT_EQ(Read(m, 100, 1)[0], 0) << "nothing is late yet";
    e.clear();
    m.Tick(t0 + std::chrono::milliseconds(2500), e);
    EXPECT_EQ(Read(m, 100, 1)[0], 1);
    EXPECT_EQ(m.Value(10), 0) << "its frame clears on time-out";
    // 0x09 is the first byte of the frame. The low half names byte 6, which a two-byte frame does
    // not have, so it is 0 and not 9.
    EXPECT_EQ(m.Value(30), 0x0900) << "its frame keeps its data";
    // One event for each of the three receive frames: whether a frame clears its data on time-out
    // makes no difference to the report.
    EXPECT_EQ(std::count_if(e.begin(), e.end(),
                            [](const TGateway_Event& x) { return x.Kind == K::Timeout; }),
              3);
    e.clear();
    m.Tick(t0 + std::chrono::milliseconds(5000), e);
    EXPECT_TRUE(e.empty()) << "a time-out is reported once";
    for (auto [id, ext] : {std::pair{0x181u, false}, {0x182u, false}, {0x181u, true}})
        m.Receive(Frame(id, ext, {1, 2}), t0 + std::chrono::milliseconds(5000), e);
    // After all three frames have come again, the time-out register falls back to 0 without a
    // further Tick.
    EXPECT_EQ(Read(m, 100, 1)[0], 0);
    EXPECT_EQ(m.Value(10), 0x0102);

    // Without a time-out the register answers nothing; nor where a receive
    // register has its address.
    b.Timeout_Ms = 0;
    TGateway_Map none(b, t0);
    std::vector<std::uint16_t> v;
    EXPECT_FALSE(none.Read(100, 1, false, v, e));
    b.Timeout_Ms = 2000;
    b.Timeout_Register = 10;
    TGateway_Map shadowed(b, t0);
    // Three seconds is past the limit, so a time-out register would read 1 here. Address 10 reads
    // 0 because the receive register mapped there comes first.
    shadowed.Tick(t0 + std::chrono::seconds(3), e);
    EXPECT_EQ(Read(shadowed, 10, 1)[0], 0);
}

TEST(GatewayMap, ClearAfterReadFollowsTheTwoSettings) {
    struct TCase {
        std::optional<bool> cancel, keep_input;
        bool input_read;
        bool cleared;
    };
    // A receive register is cleared when cancel is on, unless keep_input is on as well and the
    // read was of input registers. A setting that is absent counts as off.
    const TCase cases[] = {
        {false, false, false, false}, {std::nullopt, std::nullopt, false, false},
        {true, false, false, true},   {true, false, true, true},
        {true, true, false, true},    {true, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cancel.value_or(false) << c.keep_input.value_or(false) << c.input_read);
        TBank_Content b = Banks();
        b.Cancel_After_Read = c.cancel;
        b.Keep_Input_Reg_Data = c.keep_input;
        TGateway_Map m(b);
        TGateway_Map::Events e;
        m.Receive(Frame(0x181, false, {1, 2, 3, 4, 5, 6, 7, 8}), Clock::now(), e);
        m.Write(40, {0x0505}, e);
        EXPECT_EQ(Read(m, 10, 1, c.input_read)[0], 0x0102) << "the read itself gives the value";
        // Value looks at the register without reading it as a master would, so the check does not
        // cause the clearing it is looking for.
        EXPECT_EQ(m.Value(10), c.cleared ? 0 : 0x0102);
        EXPECT_EQ(Read(m, 40, 1, c.input_read)[0], 0x0505) << "transmit registers stay";
        // The second read would give 0 if the first had cleared the transmit register.
        EXPECT_EQ(Read(m, 40, 1, c.input_read)[0], 0x0505);
    }
}

TEST(GatewayMap, ProjectAndItsBankFolderMapAlike) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TBank_Images images;
    ASSERT_TRUE(Compile_Banks(Project_Files(p.Folder()), images));
    ASSERT_TRUE(Write_Bank_Files(p.Folder(), images));
    // Load_Mapping takes either folder: from the project it has to compile, from the bank folder
    // it has to decode. Both must lead to the same texts and frames below.
    for (const std::string& dir : {p.Folder(), Bank_Dir(p.Folder())}) {
        SCOPED_TRACE(dir);
        TBank_Content banks;
        kolvex::Status s = Load_Mapping(dir, banks);
        ASSERT_TRUE(s) << s.reason;
        TGateway_Map m(banks);
        TGateway_Map::Events e;
        m.Receive(Frame(0x181, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
                  Clock::now(), e);
        ASSERT_EQ(e.size(), 2u);
        // The master number is 40001 + 10 = 40011, and 0x1122 is 4386. The other event, e[0], is
        // the incoming frame.
        EXPECT_EQ(Event_Text(e[1]), "register 10 (40011) = 4386 (0x1122): frame 0x181 bytes 1/2");
        e.clear();
        ASSERT_TRUE(m.Write(20, {0x1234}, e));
        ASSERT_EQ(Sent(e).size(), 1u);
        EXPECT_EQ(Event_Text(e.back()),
                  "frame out 0x00000201 [4] 00 00 34 00: sent on the write of register 20");
        // The JSON form gives the identifier in decimal, 0x201 being 513, and the format as a
        // number of bits. Only the low half 0x34 of the written value reaches the frame, in byte
        // 3.
        EXPECT_EQ(Event_Json(e.back()),
                  "{\"event\":\"frame\",\"direction\":\"out\",\"id\":513,\"format\":29,"
                  "\"rtr\":false,\"length\":4,\"data\":\"00003400\","
                  "\"cause\":\"sent on the write of register 20\"}");
        // Cancel Data after Read is on in the worked example.
        EXPECT_EQ(Read(m, 10, 1)[0], 0x1122);
        EXPECT_EQ(Read(m, 10, 1)[0], 0);
    }
    TBank_Content banks;
    EXPECT_FALSE(Load_Mapping(p.Path("no such folder"), banks));
}

TEST(GatewayMap, MasterNumbers) {
    struct TCase {
        std::uint16_t address;
        bool input;
        const char* number;
    };
    // The number is the digit 4, or 3 for input registers, followed by address + 1 padded to at
    // least four digits. From address 9999 on it grows to five digits: 9999 + 1 gives 410000. For
    // 65535 the sum is 65536, which no longer fits in 16 bits, so it has to be formed in a wider
    // type.
    for (TCase c : {TCase{0, false, "40001"}, TCase{0, true, "30001"}, TCase{9998, false, "49999"},
                    TCase{9999, false, "410000"}, TCase{10000, false, "410001"},
                    TCase{65535, true, "365536"}})
        EXPECT_EQ(Master_Number(c.address, c.input), c.number) << c.address;
}

// "Write_CAN_on_Req" off sends every transmit register's frame on its write;
// on, only those whose Write_CAN_Frame is exactly "1": the gateway plays what
// the compiler builds, as kolvex report and explain say it
// (Kolvex.SendOnWriteIsOneReadingEverywhere).
TEST(GatewayMap, WriteSendsTheFrameByTheOneReadingOfTheSwitch) {
    // The comparison is with the exact text: "01", " 1" and "2" do not count as "1", and a switch
    // of "true" counts as off, so the frame is sent even with a choice of "0".
    const struct {
        const char* on_request;
        const char* write; // the Write_CAN_Frame attribute, nullptr for none
        bool sends;
    } cases[] = {
        {"0", nullptr, true}, {"0", "0", true},    {"0", "1", true},   {"0", "01", true},
        {"1", nullptr, false}, {"1", "0", false}, {"1", "1", true},   {"1", "01", false},
        {"1", " 1", false},   {"1", "2", false},  {"true", "0", true},
    };
    for (const auto& c : cases) {
        TTemp_Project p;
        Put_Worked_Example(p);
        // Only the parameters and the transmit map are replaced. The transmit frame that NrPdo 1
        // refers to still comes from the worked example.
        p.Put(Name_ParGen, std::string("<GeneralParameter><Write_CAN_on_Req>") + c.on_request +
                               "</Write_CAN_on_Req></GeneralParameter>");
        // With nullptr the attribute is left out altogether, which is a different case from an
        // attribute holding some text.
        p.Put(Name_TInfoCob, std::string("<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"3\"") +
                                 (c.write ? std::string(" Write_CAN_Frame=\"") + c.write + "\""
                                          : std::string()) +
                                 "/></TInfoCob>");
        TBank_Content banks;
        ASSERT_TRUE(Load_Mapping(p.Folder(), banks));
        TGateway_Map m(banks);
        TGateway_Map::Events e;
        // The write must succeed in every case. The switch decides only whether a frame follows,
        // not whether the value is accepted.
        ASSERT_TRUE(m.Write(20, {7}, e));
        EXPECT_EQ(Sent(e).size(), c.sends ? 1u : 0u)
            << c.on_request << " / " << (c.write ? c.write : "(none)");
    }
}
