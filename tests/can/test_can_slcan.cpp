// The boot protocol over an slcan adapter (the bridge between the described
// adapter's lines and slcan, the simulator playing an slcan adapter, the whole
// update, the rate search and the read-back over it), and the backup and the
// update log of the shared sequence, against the simulated converter.
#include "AtomicFile.h"
#include "BankLayout.h"
#include "CanArgs.h"
#include "CanTestRig.h"
#include "LittleEndian.h"
#include "SimCan.h"
#include "SlcanBridge.h"
#include "Slcan_Adapter_Steps.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace can_test;
using bootlink::TRegion_Kind;
namespace can = kolvex::can;
namespace status = bootlink::status;
namespace fs = std::filesystem;

namespace {

TEST(SlcanBridge, AdapterLinesSaidInSlcan) {
    const struct {
        std::string line;
        bool ok;
        std::vector<std::string> slcan;
    } cases[] = {
        {"DISABLE BIN MODE", true, {}},
        {"DISABLE INFO MESSAGE", true, {}},
        {"ENABLE CAN RXTX", true, {}},
        {can::Map29_Line(), true, {}},
        {can::Map11_Line(), true, {}},
        {can::Baudrate_Line(125000), true, {"C", "S4", "O"}},
        {can::Baudrate_Line(1000000), true, {"C", "S8", "O"}},
        {can::Baudrate_Line(62500), false, {}}, // no S code
        {"BAUDRATE_CAN=XYZ", false, {}},
        // The characters go on the bus in their order: "TOOBTOOB" for the
        // digits 424F4F54 424F4F54 (least significant byte first).
        {can::Packet_Line(can::Boot_Request_Frame()), true, {"T020559FF8544F4F42544F4F42"}},
        {can::Packet_Line(can::Wake_Frame()), true, {"T0FFFFFFF80000000000000000"}},
        {"SEND_PACKET=220559FF", false, {}},
        {"SEND_PACKET=220559FF424F4F54424F4F5G08", false, {}},
    };
    for (const auto& c : cases) {
        const can::TSlcan_Lines s = can::Slcan_Lines_For(c.line);
        EXPECT_EQ(s.ok, c.ok) << c.line;
        EXPECT_EQ(s.lines, c.slcan) << c.line;
        EXPECT_EQ(s.reason.empty(), c.ok) << c.line;
    }
    EXPECT_NE(can::Slcan_Lines_For(can::Baudrate_Line(62500)).reason.find("62500"),
              std::string::npos);
}

TEST(SlcanBridge, IdentifiersReportsAndPortNamesBothWays) {
    for (std::uint32_t id : {can::Boot_Id, can::Wake_Id, can::End_Frame_Id, can::Message_Id_Base,
                             can::Message_Id_Base + 8 * 124}) {
        EXPECT_LE(can::Bus_Id(id), kolvex::slcan::Max_Extended_Id) << id;
        EXPECT_EQ(can::Protocol_Id(can::Bus_Id(id)), id) << id;
        const can::TFrame frame{id, can::Encode_Data_Field("O.K.\r\n")};
        const auto slcan = can::To_Slcan(frame);
        ASSERT_TRUE(slcan);
        EXPECT_EQ(can::From_Slcan(*slcan), frame);
        const std::string report = can::Report_For(*slcan);
        EXPECT_EQ(report, "PR=" + can::Hex8(id) + ":" + frame.data + "\r\n");
        const auto back = can::Frames_Of_Reports(report);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], *slcan);
    }
    EXPECT_EQ(can::Slcan_Port("slcan:COM7"), "COM7");
    EXPECT_EQ(can::Slcan_Port("slcan:/dev/ttyACM0"), "/dev/ttyACM0");
    EXPECT_FALSE(can::Slcan_Port("COM7"));
    EXPECT_FALSE(can::Slcan_Port("/dev/slcan:0"));
}

TEST(SlcanSim, AnswersAsAnAdapterDoes) {
    sim::TConverter_Core core(Protection, {});
    sim::TSim_Can adapter(core, {250000, false, false, true});
    const struct {
        const char* in;
        const char* out;
    } steps[] = {
        {"V\r", "V1013\r"}, {"N\r", "NSIM1\r"},      {"t1230\r", "\a"}, // closed: refused
        {"S5\r", "\r"},     {"O\r", "\r"},           {"S6\r", "\a"},    // open: no rate change
        {"t1230\r", "z\r"}, {"R123456780\r", "Z\r"}, // frames no converter answers
        {"S9\r", "\a"},     {"s031C\r", "\a"},       {"Q\r", "\a"},
        {"F\r", "F00\r"},   {"C\r", "\r"},           {"S8\r", "\r"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(adapter.Feed(s.in), s.out) << s.in;
    EXPECT_EQ(adapter.Trace().adapter_rates, (std::vector<std::uint32_t>{250000, 1000000}));
}

// CAN mode's adapter answers as a real one does (the gateway mode plays the
// same adapter; its test sends the same steps over its pseudo-terminal).
TEST(SlcanSim, SecondOpenTimingAndListenOnlyAsOnARealAdapter) {
    sim::TConverter_Core core(Protection, {});
    sim::TSim_Can adapter(core, {250000, false, false, true});
    for (const TSlcan_Step& s : Slcan_Adapter_Steps())
        EXPECT_EQ(adapter.Feed(s.in), s.out) << s.in;
    // Only the rate commands the adapter took reach the bus.
    EXPECT_EQ(adapter.Trace().adapter_rates, (std::vector<std::uint32_t>{250000}));
}

// The adapter itself: a frame reaches the bus only on an open channel that
// may transmit, and the bus's answers follow the adapter's "sent".
TEST(SlcanSim, FramesReachTheBusOnlyWhenTheChannelMayTransmit) {
    struct TEcho_Bus : sim::TSlcan_Bus {
        std::vector<kolvex::slcan::TFrame> sent;
        int rates = 0, setups = 0;
        std::vector<kolvex::slcan::TFrame> Transmit(const kolvex::slcan::TCommand& c) override {
            sent.push_back(c.frame);
            return {c.frame};
        }
        void Set_Rate(const kolvex::slcan::TCommand&) override { ++rates; }
        void Setup_Taken() override { ++setups; }
    } bus;
    sim::TSlcan_Device device(bus);
    EXPECT_EQ(device.Feed("t1231AA\rO\rO\r"), "\a\r\a");
    EXPECT_TRUE(device.Is_Open());
    EXPECT_EQ(device.Feed("t1231AA\r"), "z\rt1231AA\r");
    EXPECT_EQ(device.Feed("S4\rC\rL\rt1231BB\rC\rS4\r"), "\a\r\r\a\r\r");
    EXPECT_FALSE(device.Is_Open());
    ASSERT_EQ(bus.sent.size(), 1u);
    EXPECT_EQ(bus.sent[0].id, 0x123u);
    EXPECT_EQ(bus.rates, 1);
    EXPECT_EQ(bus.setups, 5); // open, close, listen, close, rate
}

// ---- Over a pseudo-terminal ------------------------------------------------------------

std::string Slcan_Port_Of(const TSim_Rig& rig) {
    return std::string(can::Slcan_Prefix) + rig.server.Slave_Name();
}

struct TRun {
    bootlink::TUpdate_Outcome outcome;
    std::vector<std::array<int, 3>> lines;
    std::vector<std::string> messages;
};

TRun Run_Slcan(TSim_Rig& rig, const bootlink::TUpdate_Request& request, int index = 8,
               bootlink::TUpdate_Params params = Fast_Can_Params(), bool read_banks = false,
               const std::string& folder = {}) {
    can::TUSB_CAN link(Slcan_Port_Of(rig), Fast_Timing());
    link.Rate_Index = index;
    TRecording_Sink sink;
    params.program = can::Can_Program_Name;
    params.port = Slcan_Port_Of(rig);
    bootlink::TAutomatic_Update update(link, sink, params);
    TRun run;
    run.outcome = read_banks ? update.Run_Read_Banks(folder) : update.Run_Automatic_Update(request);
    EXPECT_TRUE(rig.Wait_Handled());
    run.lines = sink.lines;
    run.messages = sink.messages;
    return run;
}

std::string Bank(const TSim_Rig& rig, TRegion_Kind kind, std::size_t length) {
    return As_String(rig.Core().Bank_Image(kind)).substr(0, length);
}

TEST(CanSlcan, WholeUpdateEndsOkWithTheMemoryByteIdentical) {
    TSim_Rig rig(250000, {}, true, Protection, false, true); // foreign frames on the bus too
    ASSERT_EQ(rig.open_error, "");
    const TUpdate_Folder f = Make_Update_Folder("slcan-all", {1000, 70, 64, 100}, 31);
    const TRun run = Run_Slcan(rig, {true, true, true, true, f.Firmware_Path(), f.Bin()});
    EXPECT_EQ(bootlink::Exit_Code(run.outcome), bootlink::exit_code::Ok)
        << (run.messages.empty() ? "" : run.messages.back());
    EXPECT_EQ(As_String(rig.Core().Firmware_Image()), f.firmware);
    EXPECT_TRUE(Bank(rig, TRegion_Kind::ParGen, f.pargen.size()) == f.pargen);
    EXPECT_TRUE(Bank(rig, TRegion_Kind::CAN, f.can.size()) == f.can);
    EXPECT_TRUE(Bank(rig, TRegion_Kind::REG, f.reg.size()) == f.reg);
    fs::remove_all(f.dir);
}

TEST(CanSlcan, SearchFindsTheConverterAndSkipsTheRatesSlcanHasNoCodeFor) {
    TSim_Rig rig(100000, {}, false, Protection, false, true);
    ASSERT_EQ(rig.open_error, "");
    can::TUSB_CAN link(Slcan_Port_Of(rig), Fast_Timing());
    link.Open_Port();
    ASSERT_TRUE(Wait_For([&] { return link.Connected.load() == 1; }, std::chrono::seconds(10)));
    const can::TBoot_Result result = link.Enter_Boot(can::Search_Index);
    EXPECT_EQ(result.port.reason, "");
    EXPECT_EQ(result.index, 6);
    const auto trace = rig.server.Trace();
    // 20000 and 50000 stay silent; 62500 is never asked.
    EXPECT_EQ(trace.boot_requests_at, (std::vector<std::uint32_t>{20000, 50000, 100000}));
    for (std::uint32_t rate : trace.adapter_rates)
        EXPECT_NE(rate, 62500u);
    // A fixed rate slcan cannot set is a port error that says so.
    const can::TBoot_Result fixed = link.Enter_Boot(5);
    EXPECT_EQ(fixed.index, -1);
    EXPECT_NE(fixed.port.reason.find("62500"), std::string::npos) << fixed.port.reason;
}

TEST(CanSlcan, BanksReadBackOverSlcanAreTheBanksWritten) {
    TSim_Rig rig(250000, {}, false, Protection, false, true);
    ASSERT_EQ(rig.open_error, "");
    TUpdate_Folder f = Make_Update_Folder("slcan-read", {10, 2048, 24, 40}, 41);
    // Counts that say how long the other two banks are.
    kolvex::Put_U32_LE(f.pargen, pargen_at::Frame_Count, 3);
    kolvex::Put_U32_LE(f.pargen, pargen_at::Register_Count, 5);
    Write(f.dir / "bin" / "bank_ParGen.bin", f.pargen);
    ASSERT_EQ(bootlink::Exit_Code(Run_Slcan(rig, {false, false, true, true, "", f.Bin()}).outcome),
              bootlink::exit_code::Ok);
    const TRun read = Run_Slcan(rig, {}, 8, Fast_Can_Params(), true, (f.dir / "read").string());
    EXPECT_EQ(bootlink::Exit_Code(read.outcome), bootlink::exit_code::Ok);
    std::string bytes;
    ASSERT_TRUE(kolvex::Read_File(f.dir / "read" / "bank_ParGen.bin", bytes));
    EXPECT_EQ(bytes, f.pargen);
    ASSERT_TRUE(kolvex::Read_File(f.dir / "read" / "bank_CAN.bin", bytes));
    EXPECT_EQ(bytes, f.can);
    ASSERT_TRUE(kolvex::Read_File(f.dir / "read" / "bank_REG.bin", bytes));
    EXPECT_EQ(bytes, f.reg);
    fs::remove_all(f.dir);
}

} // namespace
