// The automatic update sequence against an in-memory link: the order of the
// steps, the lines it shows, and the USB/CAN differences. The serial link
// against the simulator is tested in tests/usb.
#include "RecordingSink.h"
#include "UpdateSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace bootlink;
namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Transfers complete at once; memory is one byte string per region.
class TFake_Link : public TBoot_Link {
  public:
    TBring_Up_Result::Outcome bring_up = TBring_Up_Result::Ready;
    int connected_after = 1;
    std::uint32_t word = 0x11223344;
    bool protection_error = false;
    bool refuse_protection = false; // a command is still running: the word is stale
    std::set<TRegion_Kind> refuse_write, fail_write, refuse_read, fail_read, corrupt_read;
    std::map<TRegion_Kind, std::string> memory;
    std::vector<std::string> calls;

    TBring_Up_Result Bring_Up(TEvent_Pump& pump) override {
        pump.Process_Messages();
        calls.push_back("bring_up");
        Connected = connected_after;
        TBring_Up_Result r;
        r.outcome = bring_up;
        if (bring_up == TBring_Up_Result::Port_Error)
            r.reason = "Cannot open port COM9";
        return r;
    }
    TStart_Result Read_Protection() override {
        calls.push_back("protection");
        if (refuse_protection)
            return TStart_Result::Refuse_Busy();
        Error_Flag = protection_error ? 1 : 0;
        Protection_Word = word;
        return TStart_Result::Start();
    }
    TStart_Result Write_File(TRegion_Kind kind, const std::string& file) override {
        calls.push_back("write " + std::to_string(int(kind)));
        if (refuse_write.count(kind))
            return TStart_Result::Refuse_Busy();
        Begin(fail_write.count(kind) != 0);
        memory[kind] = Read(file);
        return TStart_Result::Start(memory[kind].size());
    }
    TStart_Result Read_To_File(TRegion_Kind kind, std::uint32_t length,
                               const std::string& file) override {
        calls.push_back("read " + std::to_string(int(kind)));
        if (refuse_read.count(kind))
            return TStart_Result::Refuse_File("cannot create");
        Begin(fail_read.count(kind) != 0);
        std::string bytes = memory[kind].substr(0, length);
        bytes.resize((length + 127) / 128 * 128, '\0'); // whole blocks
        if (corrupt_read.count(kind) && !bytes.empty())
            bytes[0] ^= 1;
        std::ofstream(file, std::ios::binary) << bytes;
        readbacks.push_back(file);
        return TStart_Result::Start();
    }
    TStart_Result Write_Info_Block() override {
        calls.push_back("info");
        return TStart_Result::Start();
    }
    void Jump_Application() override { calls.push_back("jump"); }
    void Close_Port() override { calls.push_back("close"); }

    std::vector<std::string> readbacks;

  private:
    void Begin(bool fail) {
        Start_Address = 0;
        End_Address = 128;
        Address = 128;
        Transfer_Failed = fail ? 1 : 0;
        Command = cmd::Idle; // done at once
    }
};

TSequence_Timing Fast() {
    TSequence_Timing t;
    t.protection_wait = t.step_pause = t.info_block_pause = t.end_pause = milliseconds(0);
    t.progress_tick = t.transfer_poll = milliseconds(1);
    return t;
}

class Sequence : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("sequence-") +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        Put("sim93817.sim", std::string(300, 'F'));
        Put("bin/bank_ParGen.bin", "parameters");
        Put("bin/bank_CAN.bin", "frames");
        Put("bin/bank_REG.bin", "registers");
        request_.firmware_file = (dir_ / "sim93817.sim").string();
        request_.bin_folder = (dir_ / "bin").string() + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    TUpdate_Outcome Run(TUpdate_Params params, bool fw, bool fr, bool pw, bool pr) {
        request_.fw = fw;
        request_.fr = fr;
        request_.pw = pw;
        request_.pr = pr;
        params.timing = Fast();
        TAutomatic_Update seq(*link_, sink_, params);
        return seq.Run_Automatic_Update(request_);
    }
    bool No_Readback_Left() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (e.path().extension() == ".b79")
                return false;
        return true;
    }
    int Count(const std::string& call) const {
        return int(std::count(link_->calls.begin(), link_->calls.end(), call));
    }

    fs::path dir_;
    TUpdate_Request request_;
    std::unique_ptr<TFake_Link> link_ = std::make_unique<TFake_Link>();
    TRecording_Sink sink_;
    const std::uint32_t expected_ = 0x11223344;
};

using Lines = TRecording_Sink::Lines;

} // namespace

TEST_F(Sequence, UsbEverythingOk) {
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 2, 2}));
    EXPECT_EQ(Exit_Code(o), exit_code::Ok);
    EXPECT_EQ(sink_.shown.front(), (Lines{0, 1, 1}));
    const std::vector<std::string> want = {"bring_up", "protection", "write 0", "read 0",
                                           "write 1",  "read 1",     "write 2", "read 2",
                                           "write 3",  "read 3",     "jump",    "close"};
    EXPECT_EQ(link_->calls, want);
    EXPECT_TRUE(No_Readback_Left());
    // Firmware read-back beside the firmware file, banks in the bin folder.
    EXPECT_EQ(fs::path(link_->readbacks[0]).filename().string().substr(0, 3), "USB");
    EXPECT_EQ(fs::path(link_->readbacks[1]).parent_path(), dir_ / "bin");
    EXPECT_EQ(fs::path(link_->readbacks[1]).filename().string().substr(0, 7), "ParGen_");
}

TEST_F(Sequence, FirmwareOnlyLeavesProjectNotUsed) {
    const auto o = Run(TUpdate_Params::Usb(expected_), true, false, false, true);
    for (const auto& l : sink_.shown)
        EXPECT_EQ(l.project, 0);
    EXPECT_EQ(o.firmware, 2);
    EXPECT_EQ(Count("read 0"), 0);
}

TEST_F(Sequence, ReadbackRequestWithoutWriteIsDropped) {
    const auto o = Run(TUpdate_Params::Usb(expected_), false, true, true, false);
    EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 0, 2}));
    EXPECT_EQ(Count("write 0"), 0);
    EXPECT_EQ(Count("read 1"), 0);
}

TEST_F(Sequence, ProtectionRefusedSendsNothingMore) {
    link_->word = 0xDEADBEEF;
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ(sink_.shown.back(), (Lines{3, 8, 9}));
    EXPECT_EQ(Exit_Code(o), exit_code::Protection_Refused);
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"bring_up", "protection"}));
}

TEST_F(Sequence, ProtectionWordZeroIsAccepted) {
    link_->word = 0;
    EXPECT_EQ(Run(TUpdate_Params::Usb(expected_), true, false, false, false).firmware, 2);
}

TEST_F(Sequence, UsbConverterNotBackShowsDeviceNotFoundThenEndSteps) {
    link_->connected_after = 0;
    link_->word = 0; // a read on a closed port reads 0 and is accepted
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ(sink_.shown.back(), (Lines{2, 1, 1}));
    EXPECT_EQ(Exit_Code(o), exit_code::Device_Not_Found);
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"bring_up", "protection", "jump", "close"}));
}

TEST_F(Sequence, PortErrorStopsWithTheFirstLines) {
    link_->bring_up = TBring_Up_Result::Port_Error;
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ(sink_.shown, (std::vector<Lines>{{0, 1, 1}}));
    ASSERT_EQ(sink_.errors.size(), 1u);
    EXPECT_EQ(Exit_Code(o), exit_code::Port_Error);
}

TEST_F(Sequence, MissingFilesShowNotFound) {
    fs::remove(dir_ / "sim93817.sim");
    auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 7, 1})); // project skipped
    EXPECT_EQ(Exit_Code(o), exit_code::File_Not_Found);

    link_->calls.clear();
    fs::remove(dir_ / "bin" / "bank_REG.bin");
    o = Run(TUpdate_Params::Usb(expected_), false, false, true, true);
    EXPECT_EQ(o.project, 7);
    EXPECT_EQ(Count("write 1"), 0); // no bank is written
}

// A refused start or a transfer that gave up shows "Error" and the line never
// turns to "OK" afterwards, also when a read-back was asked for.
TEST_F(Sequence, FailedTransfersEndTheStep) {
    struct Case {
        const char* name;
        std::function<void(TFake_Link&)> arm;
        Lines final_lines;
        std::vector<std::string> not_called;
    } cases[] = {
        {"firmware write refused",
         [](TFake_Link& l) { l.refuse_write = {TRegion_Kind::Firmware}; },
         {1, 5, 1},
         {"read 0", "write 1"}},
        {"firmware write failed",
         [](TFake_Link& l) { l.fail_write = {TRegion_Kind::Firmware}; },
         {1, 5, 1},
         {"read 0", "write 1"}},
        {"firmware read failed",
         [](TFake_Link& l) { l.fail_read = {TRegion_Kind::Firmware}; },
         {1, 5, 1},
         {"write 1"}},
        {"firmware read refused",
         [](TFake_Link& l) { l.refuse_read = {TRegion_Kind::Firmware}; },
         {1, 5, 1},
         {"write 1"}},
        {"firmware differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::Firmware}; },
         {1, 6, 1},
         {"write 1"}},
        {"CAN bank write failed",
         [](TFake_Link& l) { l.fail_write = {TRegion_Kind::CAN}; },
         {1, 2, 5},
         {"read 2", "write 3"}},
        {"ParGen differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::ParGen}; },
         {1, 2, 6},
         {"write 2", "write 3"}},
        {"CAN bank differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::CAN}; },
         {1, 2, 6},
         {"write 3"}},
    };
    for (const auto& c : cases) {
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        c.arm(*link_);
        const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
        EXPECT_EQ((Lines{o.init, o.firmware, o.project}), c.final_lines) << c.name;
        EXPECT_TRUE(sink_.Never_Ok_After_Failure()) << c.name;
        EXPECT_FALSE(o.Succeeded()) << c.name;
        for (const auto& call : c.not_called)
            EXPECT_EQ(Count(call), 0) << c.name << ": " << call;
        EXPECT_EQ(link_->calls.back(), "close") << c.name; // the end steps still run
        EXPECT_TRUE(No_Readback_Left()) << c.name;
    }
}

TEST_F(Sequence, CanDifferences) {
    struct Case {
        const char* name;
        std::function<void(TFake_Link&)> arm;
        bool fw, pw;
        int jumps, info_blocks;
    } cases[] = {
        {"firmware only OK: no jump", [](TFake_Link&) {}, true, false, 0, 1},
        {"project OK: jump", [](TFake_Link&) {}, true, true, 1, 1},
        {"firmware failed: jump", [](TFake_Link& l) { l.fail_write = {TRegion_Kind::Firmware}; },
         true, true, 1, 0},
        {"bank failed: no jump", [](TFake_Link& l) { l.fail_write = {TRegion_Kind::REG}; }, false,
         true, 0, 0},
    };
    for (const auto& c : cases) {
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        c.arm(*link_);
        Run(TUpdate_Params::Can(expected_), c.fw, false, c.pw, false);
        EXPECT_EQ(Count("jump"), c.jumps) << c.name;
        EXPECT_EQ(Count("close"), 0) << c.name; // the port stays open
        EXPECT_EQ(Count("info"), c.info_blocks) << c.name;
    }
}

TEST_F(Sequence, CanNotFoundSendsNothingMore) {
    link_->bring_up = TBring_Up_Result::Not_Found;
    Run(TUpdate_Params::Can(expected_), true, false, true, false);
    EXPECT_EQ(sink_.shown.back(), (Lines{2, 8, 9}));
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"bring_up"}));
}

// A protection read that was refused (the word left from before proves
// nothing) or, over CAN, failed is never taken for a good word, even when the
// word it leaves is one that would be accepted.
TEST_F(Sequence, ProtectionReadThatProvesNothingIsRefused) {
    struct Case {
        const char* name;
        bool can, refused, failed;
        std::uint32_t word;
    } cases[] = {
        {"USB start refused, expected word left", false, true, false, 0x11223344},
        {"USB start refused, zero word left", false, true, false, 0},
        {"CAN start refused, expected word left", true, true, false, 0x11223344},
        {"CAN read failed, zero word", true, false, true, 0},
        {"CAN read failed, expected word", true, false, true, 0x11223344},
    };
    for (const auto& c : cases) {
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        link_->refuse_protection = c.refused;
        link_->protection_error = c.failed;
        link_->word = c.word;
        link_->Protection_Word = c.word; // as a refused start leaves it
        const auto params = c.can ? TUpdate_Params::Can(expected_) : TUpdate_Params::Usb(expected_);
        const auto o = Run(params, true, true, true, true);
        EXPECT_EQ(sink_.shown.back(), (Lines{3, 8, 9})) << c.name;
        EXPECT_EQ(Exit_Code(o), exit_code::Protection_Refused) << c.name;
        // Nothing written, read, jumped to or closed.
        EXPECT_EQ(link_->calls, (std::vector<std::string>{"bring_up", "protection"})) << c.name;
    }
}
