// Both links on the link engine against a misbehaving converter or adapter,
// through an in-memory port: another node's frames that never stop, silence,
// a device that goes away, a write that never leaves. Every wait ends, with a
// failure, and closing the port returns within a second.
#include "FakePort.h"
#include "RecordingSink.h"
#include "Temp_Dir.h"
#include "UCAN_Adapter_Link.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"
#include "Wait_For.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace bootlink;
using namespace std::chrono_literals;
using kolvex::can::TUSB_CAN;
using clock_type = std::chrono::steady_clock;

namespace {

const std::uint32_t Protection = Edition_Protection_Word();

// ---- A converter behind the serial link ----

std::string Usb_Converter(const std::string& line) {
    const auto host = Parse_Host_Text(std::string_view(line).substr(0, line.find('\r')));
    if (!host)
        return {};
    if (host->code == code::Read_Block) {
        std::vector<std::uint8_t> data(Block_Size, 0x5A);
        if (host->address == Protection_Address)
            for (int i = 0; i < 4; ++i) // most significant byte first
                data[std::size_t(i)] = std::uint8_t(Protection >> (24 - 8 * i));
        return Encode_Data_Answer(data);
    }
    if (host->code == code::Write_Block)
        return std::string(Ack_Answer);
    return {};
}

TSerial_Link_Timing Fast_Serial() {
    TSerial_Link_Timing t;
    t.open_settle = 20ms;
    t.boot_step = 1ms;
    t.boot_quiet_steps = 1;
    t.ack_empty_polls = 30;
    return t;
}

// ---- The adapter and a converter behind the CAN link ----

std::string Report(std::uint32_t id, std::string_view eight_chars) {
    return "PR=" + kolvex::can::Hex8(id) + " " + kolvex::can::Encode_Data_Field(eight_chars) +
           "\r\n";
}

// Another node's frame, as the adapter reports every frame on the bus.
const std::string Foreign = Report(0x18FF1234, "ABCDEFGH");

// Answers a 16-byte read at the protection address with the protection word.
std::string Can_Converter(const std::string& line) {
    if (line.find("SEND_PACKET=220559FE") == std::string::npos)
        return {};
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", Protection);
    return Report(kolvex::can::Boot_Id, hex) + Report(kolvex::can::Boot_Id, "FFFFFFFF") +
           Report(kolvex::can::Boot_Id, "FFFFFFFF") + Report(kolvex::can::Boot_Id, "FFFFFFFF");
}

TCan_Timing Fast_Can() {
    TCan_Timing t;
    t.open_delay = std::chrono::milliseconds(0);
    t.connect_wait = std::chrono::milliseconds(20);
    t.boot_request_pause = std::chrono::milliseconds(5);
    t.boot_loader_start = std::chrono::milliseconds(5);
    t.answer_empty_polls = 30; // the answer bounds: 300 ms
    t.presence_empty_polls = 30;
    return t;
}

std::shared_ptr<TFake_Wire> Wire() {
    return std::make_shared<TFake_Wire>();
}

template <typename Link> void Connect(Link& link) {
    link.Open_Port();
    ASSERT_TRUE(Wait_For([&] { return link.Connected.load() == 1; }, 5s, 1ms));
}

// Waits for the link to go idle; false after `limit`.
bool Wait_Idle(const TBoot_Link& link, std::chrono::milliseconds limit) {
    return Wait_For([&] { return link.Command.load() == cmd::Idle; }, limit, 2ms);
}

std::filesystem::path Temp_File(const std::string& name, const std::string& bytes = {}) {
    const auto dir = Program_Temp_Path("kolvex-engine");
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

template <typename F> std::chrono::milliseconds Time_Of(F&& f) {
    const auto t0 = clock_type::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - t0);
}

} // namespace

// ---- CAN: another node's frames every 10 ms --------------------------------------------

TEST(LinkEngineCan, ProtectionReadEndsAmongEndlessForeignFrames) {
    struct Case {
        const char* name;
        bool converter_answers;
    } cases[] = {{"converter silent", false}, {"answer among the frames", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wire = Wire();
        wire->chatter = Foreign;
        if (c.converter_answers)
            wire->answer = Can_Converter;
        TUSB_CAN link(Fake_Port_Name("fake"), Fast_Can(), Fake_Factory(wire));
        Connect(link);
        ASSERT_TRUE(link.Read_Protection().ok());
        // The answer's bound is 300 ms; the frames never stop.
        EXPECT_TRUE(Wait_Idle(link, 5s));
        EXPECT_EQ(link.Done_Flag.load(), 1);
        if (c.converter_answers) {
            EXPECT_EQ(link.Error_Flag.load(), 0);
            EXPECT_EQ(link.Protection_Word.load(), Protection);
        } else {
            EXPECT_EQ(link.Error_Flag.load(), 1);
            EXPECT_EQ(link.Protection_Word.load(), 0xFFFFFFFFu); // never taken as a word
        }
    }
}

TEST(LinkEngineCan, PresenceCheckEndsAmongEndlessForeignFrames) {
    auto wire = Wire();
    wire->chatter = Foreign;
    TUSB_CAN link(Fake_Port_Name("fake"), Fast_Can(), Fake_Factory(wire));
    Connect(link);
    kolvex::can::TBoot_Result result;
    const auto took = Time_Of([&] { result = link.Enter_Boot(8); });
    EXPECT_EQ(result.index, -1); // not found: another node is no converter
    EXPECT_TRUE(result.port.ok) << result.port.reason;
    EXPECT_LT(took, 10s);
}

// ---- Silence --------------------------------------------------------------------------

TEST(LinkEngine, SilenceFailsAReadAfterItsRetriesAndDropsTheReadBack) {
    const auto usb_file = Temp_File("usb-silent.b79");
    const auto can_file = Temp_File("can-silent.b79");
    auto usb_wire = Wire();
    auto can_wire = Wire();
    // Two ports: one port takes one link at a time.
    Tarm_SER usb(Fake_Port_Name("fake-usb"), Fast_Serial(), Fake_Factory(usb_wire));
    TUSB_CAN can(Fake_Port_Name("fake-can"), Fast_Can(), Fake_Factory(can_wire));
    Connect(usb);
    Connect(can);
    ASSERT_TRUE(usb.Read_To_File(TRegion_Kind::ParGen, 256, usb_file.string()).ok());
    ASSERT_TRUE(can.Read_To_File(TRegion_Kind::ParGen, 256, can_file.string()).ok());
    // Ten tries of the first block: 10 x 0.5 s over USB, 10 x 0.3 s over CAN.
    for (TBoot_Link* link : {static_cast<TBoot_Link*>(&usb), static_cast<TBoot_Link*>(&can)}) {
        EXPECT_TRUE(Wait_Idle(*link, 20s));
        EXPECT_TRUE(link->Last_Transfer_Failed());
        EXPECT_EQ(link->Error_Flag.load(), 1);
        EXPECT_EQ(link->Block_Count.load(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(usb_file)); // a partial read-back is of no use
    EXPECT_FALSE(std::filesystem::exists(can_file));
    EXPECT_EQ(usb_wire->Writes(), Max_Block_Tries);
}

TEST(LinkEngineUsb, ChatterWithoutAnAcknowledgementEndsTheWait) {
    auto wire = Wire();
    wire->chatter = "x";
    wire->chatter_every = 3ms; // bytes never stop growing
    Tarm_SER link(Fake_Port_Name("fake"), Fast_Serial(), Fake_Factory(wire));
    Connect(link);
    ASSERT_TRUE(link.Erase_External().ok());
    EXPECT_TRUE(Wait_Idle(link, 5s));
    EXPECT_EQ(link.Error_Flag.load(), 1);
}

// ---- A port that another link holds ----------------------------------------------------

// A second link on a port that a first one holds opens nothing and sends
// nothing, and says why; once the first has closed, the port is free again.
TEST(LinkEngine, APortHeldByAnotherLinkIsLeftAlone) {
    for (const bool can : {false, true}) {
        SCOPED_TRACE(can ? "CAN" : "USB");
        auto first_wire = Wire();
        auto second_wire = Wire();
        std::unique_ptr<TLink_Engine> first, second;
        if (can) {
            first = std::make_unique<TUSB_CAN>(Fake_Port_Name("fake-held"), Fast_Can(),
                                               Fake_Factory(first_wire));
            second = std::make_unique<TUSB_CAN>(Fake_Port_Name("fake-held"), Fast_Can(),
                                                Fake_Factory(second_wire));
        } else {
            first = std::make_unique<Tarm_SER>(Fake_Port_Name("fake-held"), Fast_Serial(),
                                               Fake_Factory(first_wire));
            second = std::make_unique<Tarm_SER>(Fake_Port_Name("fake-held"), Fast_Serial(),
                                                Fake_Factory(second_wire));
        }
        Connect(*first);
        TRecording_Sink sink;
        const TBring_Up_Result up = second->Bring_Up(sink);
        EXPECT_EQ(up.outcome, TBring_Up_Result::Port_Error);
        EXPECT_NE(up.reason.find("Another update is using port " + Fake_Port_Name("fake-held")),
                  std::string::npos)
            << up.reason;
        EXPECT_EQ(second->Connected.load(), 0);
        {
            std::lock_guard lk(second_wire->m);
            EXPECT_EQ(second_wire->opens, 0);
        }
        EXPECT_EQ(second_wire->Writes(), 0);
        first->Close_Port();
        Connect(*second);
    }
}

// ---- A port that goes away ---------------------------------------------------------------

TEST(LinkEngine, PortThatGoesAwayFailsTheTransfer) {
    const auto image = Temp_File("vanish.sim", std::string(64 * 8, '\x11'));
    struct Case {
        const char* name;
        bool can;
    } cases[] = {{"serial", false}, {"CAN", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wire = Wire();
        wire->answer = c.can ? std::function<std::string(const std::string&)>{} : Usb_Converter;
        wire->vanish_after_writes = 3;
        std::unique_ptr<TLink_Engine> link;
        if (c.can)
            link =
                std::make_unique<TUSB_CAN>(Fake_Port_Name("fake"), Fast_Can(), Fake_Factory(wire));
        else
            link = std::make_unique<Tarm_SER>(Fake_Port_Name("fake"), Fast_Serial(),
                                              Fake_Factory(wire));
        Connect(*link);
        ASSERT_TRUE(link->Write_File(TRegion_Kind::Firmware, image.string()).ok());
        EXPECT_TRUE(Wait_Idle(*link, 5s));
        EXPECT_TRUE(link->Last_Transfer_Failed());
        EXPECT_LT(link->Block_Count.load(), c.can ? 8 : 4);
    }
}

// The whole update over the serial link: the converter's port goes away in the
// middle of the firmware; the line shows "Error", never "OK", and nothing more
// is written.
TEST(LinkEngineUsb, UpdateWhosePortGoesAwayNeverEndsOk) {
    const auto image = Temp_File("vanish-update.sim", std::string(128 * 6, '\x22'));
    auto wire = Wire();
    wire->answer = Usb_Converter;
    // The boot-entry line, the protection read, two blocks; then the device is gone.
    wire->vanish_after_writes = 4;
    Tarm_SER link(Fake_Port_Name("fake"), Fast_Serial(), Fake_Factory(wire));
    TRecording_Sink sink;
    TUpdate_Params params = TUpdate_Params::Usb(Protection);
    params.timing.step_pause = 1ms;
    params.timing.end_pause = 1ms;
    params.timing.progress_tick = 5ms;
    params.timing.transfer_poll = 1ms;
    TAutomatic_Update update(link, sink, params);
    TUpdate_Request request;
    request.fw = request.fr = true; // firmware with its read-back
    request.firmware_file = image.string();
    TUpdate_Outcome outcome;
    const auto took = Time_Of([&] { outcome = update.Run_Automatic_Update(request); });
    EXPECT_LT(took, 20s);
    EXPECT_EQ(outcome.firmware_result, status::Error) << outcome.message;
    EXPECT_NE(Exit_Code(outcome), exit_code::Ok);
    EXPECT_TRUE(sink.Never_Ok_After_Failure());
    for (const auto& l : sink.shown)
        EXPECT_NE(l.firmware, status::Ok);
}

// ---- Closing and stopping ------------------------------------------------------------------

TEST(LinkEngine, ClosePortReturnsWithinASecondDuringATransfer) {
    const auto image = Temp_File("close.sim", std::string(128 * 20, '\x33'));
    struct Case {
        const char* name;
        bool can;
        bool wedged; // the write itself never ends
    } cases[] = {
        {"serial, converter silent", false, false},
        {"serial, write never leaves", false, true},
        {"CAN, foreign frames", true, false},
        {"CAN, write never leaves", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wire = Wire();
        if (c.can)
            wire->chatter = Foreign;
        std::unique_ptr<TLink_Engine> link;
        // The real answer bounds (about 11 s): only the stop request ends the wait early.
        if (c.can)
            link = std::make_unique<TUSB_CAN>(Fake_Port_Name("fake"), TCan_Timing{},
                                              Fake_Factory(wire));
        else
            link = std::make_unique<Tarm_SER>(Fake_Port_Name("fake"), TSerial_Link_Timing{},
                                              Fake_Factory(wire));
        Connect(*link);
        {
            std::lock_guard lk(wire->m);
            wire->wedged = c.wedged;
        }
        const int before = wire->Write_Calls();
        ASSERT_TRUE(link->Write_File(TRegion_Kind::Firmware, image.string()).ok());
        // In the middle of the first block.
        ASSERT_TRUE(Wait_For([&] { return wire->Write_Calls() > before; }, 5s));
        const auto took = Time_Of([&] { link->Close_Port(); });
        EXPECT_LT(took, Close_Bound);
        EXPECT_EQ(link->Connected.load(), 0);
        EXPECT_EQ(link->Command.load(), cmd::Idle);
        EXPECT_TRUE(link->Last_Transfer_Failed()); // cut off, so not done
        EXPECT_FALSE(TFake_Port(wire).Is_Open());
        // The link goes on: a start after the close fails at once, without a port.
        ASSERT_TRUE(link->Read_Protection().ok());
        EXPECT_TRUE(Wait_Idle(*link, 2s));
        EXPECT_EQ(link->Error_Flag.load(), 1);
    }
}

TEST(LinkEngine, StopTransferEndsThePassWithinAPoll) {
    const auto image = Temp_File("stop.sim", std::string(128 * 20, '\x44'));
    for (bool can : {false, true}) {
        SCOPED_TRACE(can ? "CAN" : "serial");
        auto wire = Wire(); // silent: each block would wait about 11 s
        std::unique_ptr<TLink_Engine> link;
        if (can)
            link = std::make_unique<TUSB_CAN>(Fake_Port_Name("fake"), TCan_Timing{},
                                              Fake_Factory(wire));
        else
            link = std::make_unique<Tarm_SER>(Fake_Port_Name("fake"), TSerial_Link_Timing{},
                                              Fake_Factory(wire));
        Connect(*link);
        const int before = wire->Write_Calls();
        ASSERT_TRUE(link->Write_File(TRegion_Kind::Firmware, image.string()).ok());
        ASSERT_TRUE(Wait_For([&] { return wire->Write_Calls() > before; }, 5s));
        const auto took = Time_Of([&] { link->Stop_Transfer(); });
        EXPECT_LT(took, 500ms);
        EXPECT_EQ(link->Command.load(), cmd::Idle);
        // The port stays open for the next transfer.
        EXPECT_EQ(link->Connected.load(), 1);
    }
}
