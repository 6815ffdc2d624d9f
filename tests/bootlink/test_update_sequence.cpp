// The automatic update sequence against an in-memory link: the order of the
// steps, the lines it shows, and the USB/CAN differences. The serial link
// against the simulator is tested in tests/usb.
#include "BankLayout.h"
#include "Bank_Set.h"
#include "BatchSink.h"
#include "ProgressEstimate.h"
#include "RecordingSink.h"
#include "Sha256.h"
#include "Temp_Dir.h"
#include "UpdateLog.h"
#include "UpdateSequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace bootlink;
namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes; binary mode keeps Windows from translating line ends, so
// comparisons with bank images are exact. A file that cannot be opened gives an empty string, not
// an error.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Counts whole-string matches only, so "read 1" is never found inside a longer entry. The tests
// use it both to prove that a step ran and, with 0, that it did not.
int Count_In(const std::vector<std::string>& calls, const std::string& call) {
    return int(std::count(calls.begin(), calls.end(), call));
}

// Transfers complete at once; memory is one byte string per region.
class TFake_Link : public TBoot_Link {
  public:
    // What Bring_Up reports. The default, together with connected_after = 1 and the accepted word
    // below, makes a link on which an update succeeds; a test changes only the member it is about.
    TBring_Up_Result::Outcome bring_up = TBring_Up_Result::Ready;
    // Copied to Connected by Bring_Up. With 0 the outcome can still be Ready while the converter
    // is not there, which is how a USB port that did not come back is played.
    int connected_after = 1;
    // The same value as the fixture's expected_, so the protection check passes unless a test
    // changes it.
    std::uint32_t word = 0x11223344;
    bool protection_error = false;  // every read spoiled
    // Used up one per read: with 1, the first read finds 1 > 0 and is spoiled, the second finds 0
    // and is good. While protection_error is set the count is not touched.
    int spoiled_reads = 0;          // the first N reads spoiled
    bool protection_silent = false; // nothing answers
    bool refuse_protection = false; // a command is still running: the word is stale
    // Faults by region. A refused transfer never starts; a failed one starts and ends with
    // Transfer_Failed set; a corrupted read ends normally but delivers a first byte with one bit
    // flipped, so only the comparison can notice it.
    std::set<TRegion_Kind> refuse_write, fail_write, refuse_read, fail_read, corrupt_read;
    // What the converter holds. A write replaces the whole string of its region, and a region
    // never written reads as empty before padding.
    std::map<TRegion_Kind, std::string> memory;
    // The log the order checks rest on. Each call is entered before its fault is looked up, so a
    // refused transfer appears here too; the number after "write" or "read" is the region's enum
    // value.
    std::vector<std::string> calls;
    // The transfer of this call ("write 2") keeps running until it is stopped.
    std::string hold_call;

    // Lets the sink's messages run once before anything is logged. Connected is set whatever the
    // outcome is, so a test of Not_Found or Port_Error relies on the outcome and not on Connected.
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
    // Plays three different bad answers. A refused read returns before any flag or word is
    // changed, so what was there earlier stays. A silent one sets Error_Flag and No_Answer and
    // leaves the word 0, a value that would be accepted, so the sequence has to look at the flags
    // first. A spoiled one sets Error_Flag alone.
    TStart_Result Read_Protection() override {
        calls.push_back("protection");
        if (refuse_protection)
            return TStart_Result::Refuse_Busy();
        const bool spoiled = protection_error || spoiled_reads-- > 0;
        Error_Flag = spoiled || protection_silent ? 1 : 0;
        No_Answer = protection_silent ? 1 : 0;
        // A spoiled read still delivers the configured word, here usually the good one. A run that
        // is refused after it was therefore refused because of Error_Flag and not because of the
        // word.
        Protection_Word = protection_silent ? 0 : word;
        return TStart_Result::Start();
    }
    // Reads the file at the moment of the call and then takes the same path as Write_Bytes, so
    // both kinds of write look alike in calls and in memory.
    TStart_Result Write_File(TRegion_Kind kind, const std::string& file) override {
        return Write_Bytes(kind, std::make_shared<const std::string>(Read(file)));
    }
    // A refusal leaves memory as it was. A failing write, however, stores the whole byte string
    // and reports its failure through Begin, so tests judge it by the flags and lines and not by
    // what memory holds.
    TStart_Result Write_Bytes(TRegion_Kind kind,
                              std::shared_ptr<const std::string> bytes) override {
        calls.push_back("write " + std::to_string(int(kind)));
        if (refuse_write.count(kind))
            return TStart_Result::Refuse_Busy();
        Begin(kind, fail_write.count(kind) != 0);
        memory[kind] = *bytes;
        // Called after the bytes are copied into memory, so whatever the hook does to the files on
        // disk can only affect what the sequence reads later.
        if (on_write)
            on_write(kind);
        return TStart_Result::Start(memory[kind].size());
    }
    // Runs after each write has taken its bytes (a file changed meanwhile).
    std::function<void(TRegion_Kind)> on_write;
    // Delivers the region the way a block transfer does: at most `length` bytes from memory,
    // filled with zeros to whole blocks of 128. A refused read makes no file, but a failed one
    // does, so a run that ends in a failed read still has a file to remove.
    TStart_Result Read_To_File(TRegion_Kind kind, std::uint32_t length,
                               const std::string& file) override {
        calls.push_back("read " + std::to_string(int(kind)));
        if (refuse_read.count(kind))
            return TStart_Result::Refuse_File("cannot create");
        Begin(kind, fail_read.count(kind) != 0);
        std::string bytes = memory[kind].substr(0, length);
        // Rounds up to the next multiple of 128: 300 gives 427 / 128 = 3 blocks, 384 bytes; 24
        // gives 128; 0 stays 0. The comparison therefore has to accept trailing zeros after the
        // bytes that were sent.
        bytes.resize((length + 127) / 128 * 128, '\0'); // whole blocks
        // A read of length 0 has no first byte to change, so it stays as it is even for a region
        // listed here.
        if (corrupt_read.count(kind) && !bytes.empty())
            bytes[0] ^= 1;
        std::ofstream(file, std::ios::binary) << bytes;
        readbacks.push_back(file);
        return TStart_Result::Start();
    }
    TStart_Result Write_Info_Block(TEvent_Pump&) override {
        calls.push_back("info");
        return TStart_Result::Start();
    }
    void Jump_Application() override { calls.push_back("jump"); }
    void Close_Port() override { calls.push_back("close"); }
    // Sets Command to idle, which is what ends a transfer kept running by hold_call. The addresses
    // and Transfer_Failed stay as Begin left them.
    void Stop_Transfer() override {
        calls.push_back("stop");
        Command = cmd::Idle;
    }

    std::vector<std::string> readbacks;

  private:
    // A failed transfer stops at its first block.
    void Begin(TRegion_Kind kind, bool fail) {
        // Every transfer spans one block of 128 bytes, whatever its real length. Success puts
        // Address at the end; failure leaves it at the region's start, which is why the failure
        // messages below name addresses such as 0x008000. The caller must have logged its call
        // already, because hold_call is compared with the last entry of calls.
        Start_Address = Region_Start(kind);
        End_Address = Start_Address + 128;
        Address = fail ? Start_Address.load() : End_Address.load();
        Transfer_Failed = fail ? 1 : 0;
        // Done at once, unless held.
        Command = !calls.empty() && calls.back() == hold_call ? cmd::Write_File : cmd::Idle;
    }
};

// Takes the waiting out of a run: the link answers at once, so the pauses are 0 and the two
// polling intervals 1 ms. A stop is still noticed at a pause of length 0, as the interrupt cases
// show.
TSequence_Timing Fast() {
    TSequence_Timing t;
    t.protection_wait = t.step_pause = t.info_block_pause = t.end_pause = milliseconds(0);
    t.progress_tick = t.transfer_poll = milliseconds(1);
    return t;
}

// Gives a test a folder with one firmware image and a consistent bank set, a fake link and a
// recording sink. Run builds a new sequence object for each call, but link_ and sink_ live on
// between runs; a test with several cases replaces them so that calls, faults and shown lines of
// one case do not reach the next.
class Sequence : public testing::Test {
  protected:
    // Can be called again in the middle of a test to restore the files: the folder is removed
    // first, so nothing a previous case put there survives. It resets the two paths of request_
    // but not its flags.
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        Put("sim93817.sim", std::string(300, 'F'));
        Put_Banks(test_banks::Set(3, 5));
        request_.firmware_file = (dir_ / "sim93817.sim").string();
        request_.bin_folder = (dir_ / "bin").string() + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Opening for output empties an existing file first, so a shorter text leaves no old tail. The
    // folder has to exist, as the stream does not create it.
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // The array follows Bank_Order: element 0 is the general-parameter bank, 1 the CAN bank and 2
    // the REG bank. The tests index test_banks::Set in the same order when they compare.
    void Put_Banks(const std::array<std::string, 3>& banks) {
        for (std::size_t i = 0; i < banks.size(); ++i)
            Put("bin/" + std::string(Bank_File_Name(Bank_Order[i])), banks[i]);
    }
    // The four flags are firmware write, firmware read-back, bank write and bank read-back. All
    // are set on each call, so none remains from an earlier run. The timing of `params` is
    // replaced by Fast(); a test that needs a pause of its own has to build the sequence itself.
    TUpdate_Outcome Run(TUpdate_Params params, bool fw, bool fr, bool pw, bool pr) {
        request_.fw = fw;
        request_.fr = fr;
        request_.pw = pw;
        request_.pr = pr;
        params.timing = Fast();
        TAutomatic_Update seq(*link_, sink_, params);
        return seq.Run_Automatic_Update(request_);
    }
    // Searches the subfolders too, because the firmware's read-back is made beside the image and
    // those of the banks in bin.
    bool No_Readback_Left() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (e.path().extension() == ".b79")
                return false;
        return true;
    }
    // Counts in the link that is current now. After link_ is replaced the count starts from 0
    // again.
    int Count(const std::string& call) const { return Count_In(link_->calls, call); }

    // One folder for the whole test: a test may tear down and set up again.
    const fs::path dir_ = Unique_Temp_Path("sequence");
    TUpdate_Request request_;
    std::unique_ptr<TFake_Link> link_ = std::make_unique<TFake_Link>();
    TRecording_Sink sink_;
    const std::uint32_t expected_ = 0x11223344;
};

using Lines = TRecording_Sink::Lines;

} // namespace

// The one rule both the sequence and the CAN window apply to a protection word.
TEST(Protection, AcceptedWhenTheEditionsOwnOrNeverProtected) {
    // A word of 0 passes whatever is expected, but the reverse does not hold: an expected value of
    // 0 accepts only 0, so 0x12345678 against 0 is refused.
    struct Case {
        std::uint32_t word, expected;
        bool accepted;
    } cases[] = {
        {0x12345678, 0x12345678, true},  {0, 0x12345678, true},  {0, 0, true},
        {0x12345679, 0x12345678, false}, {0xFFFFFFFF, 0, false}, {0x12345678, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Protection_Accepted(c.word, c.expected), c.accepted)
            << c.word << " " << c.expected;
}

// Fixes the full order of a run with everything asked for: each region is read back and compared
// before the next one is written, and the jump comes before the port is closed.
TEST_F(Sequence, UsbEverythingOk) {
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 2, 2}));
    EXPECT_EQ(Exit_Code(o), exit_code::Ok);
    EXPECT_EQ(sink_.shown.front(), (Lines{0, 1, 1}));
    // The numbers are the regions: 0 firmware, 1 general parameters, 2 CAN, 3 REG. The general
    // parameters go first among the banks.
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

// Asks for a bank read-back without a bank write. The project line must stay 0, not used, in every
// set of lines shown and not only in the last one.
TEST_F(Sequence, FirmwareOnlyLeavesProjectNotUsed) {
    const auto o = Run(TUpdate_Params::Usb(expected_), true, false, false, true);
    for (const auto& l : sink_.shown)
        EXPECT_EQ(l.project, 0);
    EXPECT_EQ(o.firmware, 2);
    EXPECT_EQ(Count("read 0"), 0);
}

// Here the firmware read-back is the one asked for without its write. It must neither start a read
// nor bring the firmware line to life, while the banks are written as usual.
TEST_F(Sequence, ReadbackRequestWithoutWriteIsDropped) {
    const auto o = Run(TUpdate_Params::Usb(expected_), false, true, true, false);
    EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 0, 2}));
    EXPECT_EQ(Count("write 0"), 0);
    EXPECT_EQ(Count("read 1"), 0);
}

TEST_F(Sequence, ProtectionRefusedSendsNothingMore) {
    link_->word = 0xDEADBEEF;
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    // Init 3 with 8 and 9 is a refusal on all three lines, distinct from 10, which marks a step as
    // not done.
    EXPECT_EQ(sink_.shown.back(), (Lines{3, 8, 9}));
    EXPECT_EQ(Exit_Code(o), exit_code::Protection_Refused);
    // The log ends with the protection read: a converter with a foreign word gets no jump, and on
    // this path the port is not closed either.
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"bring_up", "protection"}));
}

TEST_F(Sequence, ProtectionWordZeroIsAccepted) {
    link_->word = 0;
    EXPECT_EQ(Run(TUpdate_Params::Usb(expected_), true, false, false, false).firmware, 2);
}

// A stop asked while the window's messages are processed (its close question)
// reaches the link's bring-up through the pump it gets, and ends a pause of
// the sequence at once: nothing more is sent.
TEST(SequenceStop, StopInTheBringUpOrInAPauseSendsNothingMore) {
    // Replaces only Bring_Up, to record whether the pump already reports the stop there. The
    // messages have to be processed before Stop_Requested is asked, because the request is made
    // inside that processing.
    struct TStopping_Link : TFake_Link {
        bool saw_stop = false;
        TBring_Up_Result Bring_Up(TEvent_Pump& pump) override {
            calls.push_back("bring_up");
            pump.Process_Messages();
            saw_stop = pump.Stop_Requested();
            Connected = 1;
            return {saw_stop ? TBring_Up_Result::Stopped : TBring_Up_Result::Ready, {}};
        }
    };
    // Runs a test's own action whenever messages are processed. The check is needed because
    // calling an empty std::function throws, and the action is set only after the sequence it
    // refers to exists.
    struct TStop_Sink : TRecording_Sink {
        std::function<void()> on_messages;
        void Process_Messages() override {
            if (on_messages)
                on_messages();
        }
    };
    const fs::path dir = Unique_Temp_Path("sequence-stop");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "sim93817.sim", std::ios::binary) << std::string(300, 'F');
    struct Case {
        const char* name;
        bool in_bring_up;
        std::vector<std::string> calls;
    } cases[] = {
        {"in the bring-up", true, {"bring_up", "close"}},
        {"in the pause after the protection check", false, {"bring_up", "protection", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStopping_Link link;
        TStop_Sink sink;
        TUpdate_Params params = TUpdate_Params::Can(0x11223344);
        params.timing = Fast();
        // With 60 s here, the bound of half the pause checked below is 30 s. A run that waited the
        // pause out would miss it by far, and a stop that cuts the pause ends well before it.
        params.timing.step_pause = milliseconds(60000); // a pause that must not run out
        TAutomatic_Update seq(link, sink, params);
        // In the first case the stop is asked at the first chance. In the second it is held back
        // until the protection read is in the log, so it lands in the pause that follows.
        sink.on_messages = [&] {
            if (c.in_bring_up || Count_In(link.calls, "protection") > 0)
                seq.Request_Stop();
        };
        TUpdate_Request request;
        request.fw = request.fr = true;
        request.firmware_file = (dir / "sim93817.sim").string();
        const auto started = std::chrono::steady_clock::now();
        const TUpdate_Outcome o = seq.Run_Automatic_Update(request);
        EXPECT_LT(std::chrono::steady_clock::now() - started, params.timing.step_pause / 2);
        // Shows that the stop really arrived where the case says: seen inside the bring-up in the
        // first case, and not yet there in the second.
        EXPECT_EQ(link.saw_stop, c.in_bring_up);
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(Exit_Code(o), exit_code::Interrupted);
        EXPECT_EQ(o.firmware, status::Not_Done);
        EXPECT_EQ(link.calls, c.calls);
        EXPECT_EQ(o.message, std::string(message::Stopped) + " Nothing was written.");
    }
    fs::remove_all(dir);
}

// A converter that never answers is "Device Not Found" on both links, never
// "PROTECTION"; the steps that will not run say "Not Done" and nothing more is
// sent (no jump).
TEST_F(Sequence, SilentConverterIsNotFound) {
    // The USB cases end with "close" and the CAN cases do not: a silent converter leaves the CAN
    // port open. The lines, the exit code and the message are the same for all four.
    struct Case {
        const char* name;
        bool can;
        std::function<void(TFake_Link&)> arm;
        std::vector<std::string> calls;
    } cases[] = {
        {"USB port not back",
         false,
         [](TFake_Link& l) { l.connected_after = 0; },
         {"bring_up", "close"}},
        {"USB read unanswered",
         false,
         [](TFake_Link& l) { l.protection_silent = true; },
         {"bring_up", "protection", "close"}},
        {"CAN boot request unanswered",
         true,
         [](TFake_Link& l) { l.bring_up = TBring_Up_Result::Not_Found; },
         {"bring_up"}},
        {"CAN read unanswered",
         true,
         [](TFake_Link& l) { l.protection_silent = true; },
         {"bring_up", "protection"}},
    };
    for (const auto& c : cases) {
        // Faults and logged calls belong to the link, so a fresh one keeps the fault of one case
        // from adding to the next.
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        c.arm(*link_);
        const auto o = Run(c.can ? TUpdate_Params::Can(expected_) : TUpdate_Params::Usb(expected_),
                           true, true, true, false);
        // Both steps say 10, not done, although neither got as far as its first transfer; init 2
        // is the device that was not found.
        EXPECT_EQ(sink_.shown.back(), (Lines{2, 10, 10})) << c.name;
        EXPECT_EQ(Exit_Code(o), exit_code::Device_Not_Found) << c.name;
        EXPECT_EQ(link_->calls, c.calls) << c.name;
        EXPECT_EQ(o.message, message::Not_Found) << c.name;
    }
}

// A spoiled answer to the protection read is read once more; spoiled twice
// the update is refused as "No Valid Answer", not as a wrong word.
TEST_F(Sequence, SpoiledProtectionAnswerIsReadOnceMore) {
    for (bool can : {false, true}) {
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        // The first read is spoiled and the second good, so two reads are logged and the update
        // goes on to a normal end.
        link_->spoiled_reads = 1;
        auto params = can ? TUpdate_Params::Can(expected_) : TUpdate_Params::Usb(expected_);
        auto o = Run(params, true, false, false, false);
        EXPECT_EQ(Count("protection"), 2) << can;
        EXPECT_EQ(o.firmware, 2) << can;
        EXPECT_EQ(Exit_Code(o), exit_code::Ok) << can;

        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        // Now both reads are spoiled. The count must stop at 2, with no third attempt, and init
        // shows 12 instead of the 3 of a refused word; the word itself was the expected one each
        // time.
        link_->protection_error = true;
        o = Run(params, true, false, true, false);
        EXPECT_EQ(Count("protection"), 2) << can;
        EXPECT_EQ(sink_.shown.back(), (Lines{12, 10, 10})) << can;
        EXPECT_EQ(Exit_Code(o), exit_code::No_Valid_Answer) << can;
        EXPECT_EQ(Count("write 0"), 0) << can;
        EXPECT_EQ(Count("jump"), 0) << can;
    }
}

// The project line stays 0 because no bank was asked for, while the firmware line, which was, goes
// to 10. The link's reason reaches the sink as exactly one error.
TEST_F(Sequence, PortErrorShowsOnTheLines) {
    link_->bring_up = TBring_Up_Result::Port_Error;
    const auto o = Run(TUpdate_Params::Usb(expected_), true, true, false, false);
    EXPECT_EQ(sink_.shown.back(), (Lines{11, 10, 0}));
    ASSERT_EQ(sink_.errors.size(), 1u);
    EXPECT_EQ(Exit_Code(o), exit_code::Port_Error);
}

// Everything the update needs is checked before the converter is put into its
// boot loader: a missing, empty or oversized file stops the update with
// nothing sent, a line naming the file, and its own exit code.
TEST_F(Sequence, FilesAreCheckedBeforeTheConverterIsTouched) {
    // The sizes agree with the address ranges in the failure messages further down: the firmware
    // region 0x008000-0x057FFF is 0x50000 = 327680 bytes, the CAN and REG regions 0x8000 = 32768
    // each, and the general-parameter region 0x10000 = 65536.
    const std::uint32_t fw_limit = Region_Size(TRegion_Kind::Firmware);
    EXPECT_EQ(fw_limit, 327680u);
    EXPECT_EQ(Region_Size(TRegion_Kind::CAN), 32768u);
    EXPECT_EQ(Region_Size(TRegion_Kind::REG), 32768u);
    EXPECT_EQ(Region_Size(TRegion_Kind::ParGen), 65536u);
    // A case prepares the bank set first, if counts are given, and then changes one file. 4096
    // registers of 8 bytes fill the 32768 bytes of the REG region exactly, and counts of 0 give
    // empty CAN and REG banks, which are valid. The 70000-byte bank is over its limit but passes,
    // because that case does not ask for the banks.
    struct Case {
        const char* name;
        const char* file; // relative to the folder; empty: nothing changed
        long size;        // -1: removed
        bool fw, pw;
        // The same number reads differently by line: 11 on init is a port error, on the firmware
        // or project line a file too large for its region. Init shows 10 here because the
        // converter was never approached.
        Lines lines; // what the lines end with
        int exit;
        const char* message;             // part of the first message
        int frames = -1, registers = -1; // >= 0: a whole bank set of these counts first
    } cases[] = {
        {"firmware fits exactly",
         "sim93817.sim",
         long(fw_limit),
         true,
         false,
         {1, 2, 0},
         exit_code::Ok,
         "finished"},
        {"firmware one block too long",
         "sim93817.sim",
         long(fw_limit) + 128,
         true,
         true,
         {10, 11, 10},
         exit_code::File_Refused,
         "327808 bytes, more than its memory region holds (327680 bytes)"},
        {"firmware empty",
         "sim93817.sim",
         0,
         true,
         false,
         {10, 12, 0},
         exit_code::File_Refused,
         "is empty"},
        {"firmware missing",
         "sim93817.sim",
         -1,
         true,
         true,
         {10, 7, 10},
         exit_code::File_Not_Found,
         "sim93817.sim not found in "},
        {"bank one byte too long",
         "bin/bank_CAN.bin",
         32769,
         true,
         true,
         {10, 10, 11},
         exit_code::File_Refused,
         "bank_CAN.bin has 32769 bytes"},
        {"REG bank full", "", 0, false, true, {1, 0, 2}, exit_code::Ok, "finished", 1, 4096},
        {"empty banks are written", "", 0, false, true, {1, 0, 2}, exit_code::Ok, "finished", 0, 0},
        {"bank missing",
         "bin/bank_REG.bin",
         -1,
         false,
         true,
         {10, 0, 7},
         exit_code::File_Not_Found,
         "bank_REG.bin not found in "},
        {"oversized bank not asked for",
         "bin/bank_ParGen.bin",
         70000,
         true,
         false,
         {1, 2, 0},
         exit_code::Ok,
         "finished"},
    };
    for (const auto& c : cases) {
        // Brings back the files that the case before removed or overwrote; without it one bad file
        // would decide the result of all later cases.
        SetUp();
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        if (c.frames >= 0)
            Put_Banks(test_banks::Set(std::uint32_t(c.frames), std::uint32_t(c.registers)));
        // Three ways to go: an empty name leaves the files alone, whatever the size says; a
        // negative size removes the file; any other size replaces it with that many bytes of
        // filling.
        if (*c.file != '\0' && c.size < 0)
            fs::remove(dir_ / c.file);
        else if (*c.file != '\0')
            Put(c.file, std::string(std::size_t(c.size), 'x'));
        const auto o = Run(TUpdate_Params::Usb(expected_), c.fw, false, c.pw, false);
        EXPECT_EQ(sink_.shown.back(), c.lines) << c.name;
        EXPECT_EQ(Exit_Code(o), c.exit) << c.name;
        ASSERT_FALSE(sink_.messages.empty()) << c.name;
        EXPECT_NE(sink_.messages.front().find(c.message), std::string::npos)
            << c.name << ": " << sink_.messages.front();
        // Not even "bring_up" or "close" may appear: the refusal comes before the port is opened.
        if (c.exit != exit_code::Ok) {
            EXPECT_TRUE(link_->calls.empty()) << c.name; // the converter untouched
        }
    }
}

// A refused start or a transfer that gave up shows "Error" and the line never
// turns to "OK" afterwards, also when a read-back was asked for. A write that
// was acknowledged but could not be read back is named as such: "Error After
// Read", never "Error", and a message that says where the read failed; a
// read-back that differs names the region and the first differing address.
TEST_F(Sequence, FailedTransfersEndTheStep) {
    struct Case {
        const char* name;
        std::function<void(TFake_Link&)> arm;
        Lines final_lines;
        std::vector<std::string> not_called;
        const char* message; // part of the closing message
    } cases[] = {
        {"firmware write refused",
         [](TFake_Link& l) { l.refuse_write = {TRegion_Kind::Firmware}; },
         {1, 5, 10},
         {"read 0", "write 1"},
         "The firmware was not written completely."},
        {"firmware write failed",
         [](TFake_Link& l) { l.fail_write = {TRegion_Kind::Firmware}; },
         {1, 5, 10},
         {"read 0", "write 1"},
         "The firmware was not written completely."},
        {"firmware read failed",
         [](TFake_Link& l) { l.fail_read = {TRegion_Kind::Firmware}; },
         {1, 6, 10},
         {"write 1"},
         "Reading back sim93817.sim failed: the converter's answers in the firmware region "
         "(0x008000-0x057FFF) were spoiled 10 times in a row at address 0x008000. The written "
         "data could not be read back. The write was acknowledged and may well be right"},
        {"firmware read refused",
         [](TFake_Link& l) { l.refuse_read = {TRegion_Kind::Firmware}; },
         {1, 6, 10},
         {"write 1"},
         "Reading back sim93817.sim failed: the read could not start (cannot create)."},
        {"firmware differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::Firmware}; },
         {1, 6, 10},
         {"write 1"},
         "The read-back differs from sim93817.sim in the firmware region (0x008000-0x057FFF): "
         "first difference at address 0x008000, byte 0 of the file. The converter stays in its "
         "boot loader"},
        {"CAN bank write failed",
         [](TFake_Link& l) { l.fail_write = {TRegion_Kind::CAN}; },
         {1, 2, 5},
         {"read 2", "write 3"},
         "The configuration was not written completely"},
        {"ParGen differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::ParGen}; },
         {1, 2, 6},
         {"write 2", "write 3"},
         "in the bank_ParGen.bin region (0x068000-0x077FFF): first difference at address "
         "0x068000"},
        {"CAN bank differs",
         [](TFake_Link& l) { l.corrupt_read = {TRegion_Kind::CAN}; },
         {1, 2, 6},
         {"write 3"},
         "in the bank_CAN.bin region (0x058000-0x05FFFF)"},
        {"REG bank read failed",
         [](TFake_Link& l) { l.fail_read = {TRegion_Kind::REG}; },
         {1, 2, 6},
         {},
         "Reading back bank_REG.bin failed: the converter's answers in the bank_REG.bin region "
         "(0x060000-0x067FFF) were spoiled 10 times"},
    };
    for (const auto& c : cases) {
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        c.arm(*link_);
        const auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
        EXPECT_EQ((Lines{o.init, o.firmware, o.project}), c.final_lines) << c.name;
        EXPECT_NE(o.message.find(c.message), std::string::npos) << c.name << ": " << o.message;
        // The expected exit code follows from the lines: a 6 on either step means
        // Readback_Differs, also when the read only failed to start, and otherwise the 5 means
        // Write_Error.
        EXPECT_EQ(Exit_Code(o), c.final_lines.firmware == 6 || c.final_lines.project == 6
                                    ? exit_code::Readback_Differs
                                    : exit_code::Write_Error)
            << c.name;
        if (c.final_lines.firmware == 6 || c.final_lines.project == 6) {
            for (const auto& l : sink_.shown) // never "Error": the write was acknowledged
                EXPECT_TRUE(l.firmware != 5 && l.project != 5) << c.name;
        }
        EXPECT_TRUE(sink_.Never_Ok_After_Failure()) << c.name;
        EXPECT_FALSE(o.Succeeded()) << c.name;
        for (const auto& call : c.not_called)
            EXPECT_EQ(Count(call), 0) << c.name << ": " << call;
        EXPECT_EQ(link_->calls.back(), "close") << c.name; // the end steps still run
        EXPECT_TRUE(No_Readback_Left()) << c.name;
        // No jump into a half-written application.
        EXPECT_EQ(Count("jump"), c.final_lines.firmware == 2 ? 1 : 0) << c.name;
        // The steps that did not run say so.
        EXPECT_NE(sink_.shown.back().project, 1) << c.name;
    }
}

// Over CAN the info block and the jump go together: both happen once when everything asked for
// succeeded, and neither happens after a failure, whether in the firmware or in a bank. The port
// is not closed at the end of such a run.
TEST_F(Sequence, CanDifferences) {
    struct Case {
        const char* name;
        std::function<void(TFake_Link&)> arm;
        bool fw, pw;
        int jumps, info_blocks;
    } cases[] = {
        {"firmware only OK: jump", [](TFake_Link&) {}, true, false, 1, 1},
        {"project OK: jump", [](TFake_Link&) {}, true, true, 1, 1},
        {"firmware failed: no jump, stays in the boot loader",
         [](TFake_Link& l) { l.fail_write = {TRegion_Kind::Firmware}; }, true, true, 0, 0},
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

// A protection read that was refused (the word left from before proves
// nothing) is never taken for a good word, even when the word it leaves is
// one that would be accepted.
TEST_F(Sequence, ProtectionReadThatProvesNothingIsRefused) {
    for (bool can : {false, true}) {
        // Both words would pass Protection_Accepted: the first is the expected one and 0 counts as
        // never protected. Only the refused start tells the sequence not to trust them.
        for (std::uint32_t word : {0x11223344u, 0u}) {
            link_ = std::make_unique<TFake_Link>();
            sink_ = {};
            link_->refuse_protection = true;
            // Has to be set on the link directly. The member `word` would not do, since a refused
            // read returns before copying it.
            link_->Protection_Word = word; // as a refused start leaves it
            const auto o =
                Run(can ? TUpdate_Params::Can(expected_) : TUpdate_Params::Usb(expected_), true,
                    true, true, true);
            EXPECT_EQ(sink_.shown.back(), (Lines{12, 10, 10})) << can << word;
            EXPECT_EQ(Exit_Code(o), exit_code::No_Valid_Answer) << can << word;
            EXPECT_EQ(Count("write 0"), 0) << can << word;
            EXPECT_EQ(Count("jump"), 0) << can << word;
        }
    }
}

// The closing line says how the update ended and what may be done now.
TEST_F(Sequence, ClosingMessage) {
    // The three runs share one link. Each assignment to fail_write replaces the set, so the second
    // run fails on the firmware only and the third on the REG bank only.
    auto o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ(o.message, message::Finished);
    EXPECT_EQ(sink_.messages.back(), message::Finished);
    link_->fail_write = {TRegion_Kind::Firmware};
    o = Run(TUpdate_Params::Usb(expected_), true, true, true, true);
    EXPECT_EQ(o.message, message::Firmware_Failed);
    link_->fail_write = {TRegion_Kind::REG};
    o = Run(TUpdate_Params::Can(expected_), false, false, true, true);
    EXPECT_EQ(o.message, message::Project_Failed);
}

// ---- Reading the banks back ---------------------------------------------------------

namespace {

// A general-parameter bank of 2048 bytes counting `frames` and `registers`.
std::string ParGen_Bank(std::uint32_t frames, std::uint32_t registers) {
    // Builds the bank in an order that matters: counts and marker first, checksum last, because
    // the checksum is calculated from the bytes as they stand at that moment.
    std::string b(ParGen_Image_Size, '\0');
    for (int i = 0; i < 4; ++i) {
        // Stores the count with its lowest byte first: 300 = 0x012C becomes 2C 01 00 00.
        b[pargen_at::Frame_Count + std::size_t(i)] = char((frames >> (8 * i)) & 0xFF);
        b[pargen_at::Register_Count + std::size_t(i)] = char((registers >> (8 * i)) & 0xFF);
    }
    // Keeps the image from being all zeros when both counts are 0. An all-zero bank is taken for
    // an erased one, whatever its counts say.
    b[0] = 'P';
    kolvex::Put_U32_LE(b, pargen_at::Checksum, ParGen_Checksum(b));
    return b;
}

} // namespace

TEST(BankLengths, FromTheGeneralParameterBank) {
    // A record takes 8 bytes, so 3 frames need 24 bytes and 300 registers 2400. 4096 records give
    // 32768, the whole region, and 4097 would need 32776 and are refused. The largest 32-bit count
    // times 8 does not fit in 32 bits, so it must be caught as a count and not after a product
    // that wrapped.
    struct Case {
        std::string pargen;
        std::uint64_t can, reg;
        const char* error; // part of the reason, or nullptr
    } cases[] = {
        {ParGen_Bank(0, 0), 0, 0, nullptr},
        {ParGen_Bank(3, 300), 24, 2400, nullptr},
        {ParGen_Bank(4096, 4096), 32768, 32768, nullptr}, // the whole regions
        {ParGen_Bank(4097, 1), 0, 0, "4097 frames"},
        {ParGen_Bank(1, 4097), 0, 0, "4097 registers"},
        {ParGen_Bank(0xFFFFFFFF, 0xFFFFFFFF), 0, 0, "4294967295 frames"},
        {std::string(47, '\0'), 0, 0, "too short"},
    };
    for (const auto& c : cases) {
        const TBank_Lengths l = Bank_Lengths_From_ParGen(c.pargen);
        // For a refused bank only the reason is compared; the zeros given as lengths in those
        // cases are not looked at.
        if (c.error) {
            EXPECT_NE(l.error.find(c.error), std::string::npos) << l.error;
            continue;
        }
        EXPECT_EQ(l.error, "");
        EXPECT_EQ(l.can, c.can);
        EXPECT_EQ(l.reg, c.reg);
    }
}

// The memory holds more than the counts cover, and the link pads each read to whole blocks, so 24
// bytes of frames arrive as 128. The files must hold exactly the counted bytes, with neither the
// extra text nor the padding.
TEST_F(Sequence, ReadBanksWritesTheThreeFilesAndJumps) {
    link_->memory[TRegion_Kind::ParGen] = ParGen_Bank(3, 5);
    link_->memory[TRegion_Kind::CAN] = test_banks::Frames(3) + "beyond the count";
    link_->memory[TRegion_Kind::REG] = test_banks::Registers(5, 3) + "beyond the count";
    // Neither level exists at the start, so the first run has to create both. The second run finds
    // the folder with the files of the first and must replace them.
    const fs::path out = dir_ / "read" / "deeper";
    for (auto params : {TUpdate_Params::Usb(expected_), TUpdate_Params::Can(expected_)}) {
        params.timing = Fast();
        // The link is kept because its memory is used again; clearing the log lets the second
        // run's calls be judged alone.
        link_->calls.clear();
        TAutomatic_Update seq(*link_, sink_, params);
        const auto o = seq.Run_Read_Banks(out.string());
        EXPECT_EQ(Exit_Code(o), exit_code::Ok) << o.message;
        EXPECT_EQ((Lines{o.init, o.firmware, o.project}), (Lines{1, 0, 2}));
        EXPECT_EQ(Read((out / "bank_ParGen.bin").string()), ParGen_Bank(3, 5));
        EXPECT_EQ(Read((out / "bank_CAN.bin").string()), test_banks::Frames(3));
        EXPECT_EQ(Read((out / "bank_REG.bin").string()), test_banks::Registers(5, 3));
        // Nothing written to the converter; back to its application.
        EXPECT_EQ(Count("write 1") + Count("write 2") + Count("write 3") + Count("info"), 0);
        // USB ends with "jump", "close" and CAN with "jump" alone, so the entry before the last is
        // taken when the last is "close".
        EXPECT_EQ(link_->calls.back() == "close" ? link_->calls.end()[-2] : link_->calls.back(),
                  "jump");
        EXPECT_TRUE(No_Readback_Left());
    }
}

TEST_F(Sequence, ReadBanksFailuresWriteNoFile) {
    struct Case {
        const char* name;
        std::function<void(TFake_Link&)> setup;
        int exit;
        // The jump follows once the protection word was accepted, even when the read then fails:
        // nothing was written, so the application is intact. A refused word or a silent converter
        // gets none.
        bool jump;
    } cases[] = {
        {"protection", [](TFake_Link& l) { l.word = 0x55; }, exit_code::Protection_Refused, false},
        {"silent", [](TFake_Link& l) { l.protection_silent = true; }, exit_code::Device_Not_Found,
         false},
        {"counts beyond the region",
         [](TFake_Link& l) { l.memory[TRegion_Kind::ParGen] = ParGen_Bank(5000, 1); },
         exit_code::Write_Error, true},
        {"a read fails", [](TFake_Link& l) { l.fail_read = {TRegion_Kind::REG}; },
         exit_code::Write_Error, true},
        {"a read refused", [](TFake_Link& l) { l.refuse_read = {TRegion_Kind::CAN}; },
         exit_code::Write_Error, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_ = std::make_unique<TFake_Link>();
        // Memory that reads well up to the fault, so the case's own change is what makes the run
        // fail. The setup comes afterwards and may replace it, as the one with 5000 frames does,
        // more than the 4096 a region holds.
        link_->memory[TRegion_Kind::ParGen] = ParGen_Bank(1, 1);
        c.setup(*link_);
        auto params = TUpdate_Params::Usb(expected_);
        params.timing = Fast();
        TAutomatic_Update seq(*link_, sink_, params);
        const auto o = seq.Run_Read_Banks((dir_ / "read").string());
        EXPECT_EQ(Exit_Code(o), c.exit) << o.message;
        EXPECT_EQ(Count("jump"), c.jump ? 1 : 0);
        // The general parameters are read first and may have arrived whole; even so, no file of an
        // incomplete set may be left under its final name.
        EXPECT_FALSE(fs::exists(dir_ / "read" / "bank_ParGen.bin"));
        EXPECT_FALSE(fs::exists(dir_ / "read" / "bank_CAN.bin"));
        EXPECT_TRUE(No_Readback_Left());
        EXPECT_NE(o.message, "");
    }
}

// A failed read leaves no folder it made, nested ones included; a folder that
// was there before stays.
TEST_F(Sequence, ReadBanksFailureRemovesTheFoldersItMade) {
    fs::create_directories(dir_ / "kept");
    const struct {
        // `gone` is the topmost folder the run had to create and `stays` its parent, which was
        // there before. For kept/x/y the removal has to go up as far as x and stop at kept.
        fs::path folder, gone, stays;
    } cases[] = {
        {dir_ / "a" / "b" / "c", dir_ / "a", dir_},
        {dir_ / "kept" / "x" / "y", dir_ / "kept" / "x", dir_ / "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        link_ = std::make_unique<TFake_Link>();
        link_->memory[TRegion_Kind::ParGen] = ParGen_Bank(1, 1);
        // The failure comes at the second bank, after the general parameters were read
        // successfully.
        link_->fail_read = {TRegion_Kind::CAN};
        auto params = TUpdate_Params::Usb(expected_);
        params.timing = Fast();
        TAutomatic_Update seq(*link_, sink_, params);
        const auto o = seq.Run_Read_Banks(c.folder.string());
        EXPECT_EQ(Exit_Code(o), exit_code::Write_Error);
        EXPECT_FALSE(fs::exists(c.gone));
        EXPECT_TRUE(fs::exists(c.stays));
    }
}

// Ctrl+C or a termination request ends the run on its normal path: the
// running transfer stops, its read-back file goes, nothing more is sent (no
// jump), the port is closed, the line that ran says "Interrupted" and the exit
// code is its own.
TEST_F(Sequence, InterruptEndsCleanly) {
    struct Case {
        const char* name;
        bool can;
        // Names a call as it stands in the log. The request counts as arrived from the moment this
        // entry appears and stays so until the run ends.
        const char* arrives_at; // the call after which the request arrives
        Lines lines;
        const char* not_called;
        const char* written; // what the closing message adds
        bool ended = false;  // the transfer has ended when the request arrives
    } cases[] = {
        {"bring-up", false, "bring_up", {13, 10, 10}, "protection", " Nothing was written."},
        {"firmware read-back",
         false,
         "read 0",
         {1, 13, 10},
         "write 1",
         " Written: the firmware image. Not written: bank_ParGen.bin, bank_CAN.bin, bank_REG.bin."},
        {"bank write",
         false,
         "write 2",
         {1, 2, 13},
         "write 3",
         " Written: the firmware image, bank_ParGen.bin. Partly written: bank_CAN.bin. Not "
         "written: bank_REG.bin."},
        {"CAN bank read-back",
         true,
         "read 1",
         {1, 2, 13},
         "write 2",
         " Written: the firmware image, bank_ParGen.bin. Not written: bank_CAN.bin, bank_REG.bin."},
        // The request meets a transfer that has just ended whole: it is
        // written, and the stop meets the pause after it.
        {"bank write just ended",
         false,
         "write 2",
         {1, 2, 13},
         "write 3",
         " Written: the firmware image, bank_ParGen.bin, bank_CAN.bin. Not written: bank_REG.bin.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        auto params = c.can ? TUpdate_Params::Can(expected_) : TUpdate_Params::Usb(expected_);
        TFake_Link* link = link_.get();
        // Asked by the sequence while it runs. It holds the bare pointer to the link, which the
        // fixture keeps alive for the whole run, and its own copy of the call's name.
        params.interrupted = [link, at = std::string(c.arrives_at)] {
            return Count_In(link->calls, at) > 0;
        };
        // Without this the transfer is over as soon as it starts, and the request would meet the
        // pause after it. That is the last case, in which bank_CAN.bin counts as written and not
        // as partly written. For "bring_up" the setting has no effect, since only transfers are
        // compared with it.
        if (!c.ended)
            link->hold_call = c.arrives_at; // the request arrives while it runs
        const auto o = Run(params, true, true, true, true);
        // 13 stands on the line that was running. Later steps show 10 and finished ones keep their
        // 2.
        EXPECT_EQ(sink_.shown.back(), c.lines);
        EXPECT_EQ(Exit_Code(o), exit_code::Interrupted);
        EXPECT_EQ(o.message, std::string(message::Interrupted) + c.written);
        EXPECT_EQ(Count(c.not_called), 0);
        EXPECT_EQ(Count("jump"), 0);
        // Holds for the CAN case too: an interrupted run closes the port, while a CAN run that
        // ends by itself leaves it open.
        EXPECT_EQ(link_->calls.back(), "close");
        EXPECT_TRUE(No_Readback_Left());
    }
    // Reading the banks: no file, and no folder of its own.
    link_ = std::make_unique<TFake_Link>();
    link_->memory[TRegion_Kind::ParGen] = ParGen_Bank(1, 1);
    auto params = TUpdate_Params::Usb(expected_);
    params.timing = Fast();
    TFake_Link* link = link_.get();
    // The read of the CAN bank is not held, so the request is found after that transfer has ended.
    // The general parameters have been read by then, and still nothing of them may be left on
    // disk.
    params.interrupted = [link] { return Count_In(link->calls, "read 2") > 0; };
    TAutomatic_Update seq(*link_, sink_, params);
    const auto o = seq.Run_Read_Banks((dir_ / "read" / "deeper").string());
    EXPECT_EQ(Exit_Code(o), exit_code::Interrupted);
    EXPECT_EQ(sink_.shown.back(), (Lines{1, 0, 13}));
    // Checks the upper folder: both levels were made by this run, so both have to go.
    EXPECT_FALSE(fs::exists(dir_ / "read"));
    EXPECT_EQ(Count("jump"), 0);
    EXPECT_TRUE(No_Readback_Left());
}

// The target names an existing plain file. It is reported as File_Not_Found before the link is
// used, and the file keeps its content.
TEST_F(Sequence, ReadBanksIntoAFileIsRefusedBeforeTheConverter) {
    Put("plain", "x");
    auto params = TUpdate_Params::Usb(expected_);
    params.timing = Fast();
    TAutomatic_Update seq(*link_, sink_, params);
    const auto o = seq.Run_Read_Banks((dir_ / "plain").string());
    EXPECT_EQ(Exit_Code(o), exit_code::File_Not_Found);
    EXPECT_TRUE(link_->calls.empty());
    EXPECT_EQ(Read((dir_ / "plain").string()), "x");
}

// ---- JSON lines -----------------------------------------------------------------------

TEST(JsonLines, StringsAreEscaped) {
    // The length 6 in the control-character case is needed because the text holds a zero byte, at
    // which a plain literal would end. 0x7F is escaped as well, though JSON itself asks for that
    // only below 0x20.
    struct Case {
        std::string text, json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" C:\\dir\\", "\"a \\\"quoted\\\" C:\\\\dir\\\\\""},
        {"two\nlines\r\t", "\"two\\nlines\\r\\t\""},
        {std::string("nul\0\x1f\x7f", 6), "\"nul\\u0000\\u001f\\u007f\""},
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""}, // UTF-8 as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json_String(c.text), c.json);
}

// Flags are taken from the front until the first argument that is none. "--batch" stands after
// COM3, so it stays in the list and m.batch is false. The flags taken are removed from the
// caller's vector, and --json without a mode to go with it is not valid.
TEST(RunMode, LeadingFlagsInAnyOrder) {
    std::vector<std::string> args{"--json", "--read-banks", "COM3", "--batch"};
    const TRun_Mode m = Take_Mode_Flags(args);
    EXPECT_TRUE(m.json && m.read_banks && !m.batch && m.Valid());
    EXPECT_EQ(args, (std::vector<std::string>{"COM3", "--batch"}));
    std::vector<std::string> json_alone{"--json", "COM3"};
    EXPECT_FALSE(Take_Mode_Flags(json_alone).Valid());
}

// ---- Bytes done and time left -------------------------------------------------------

TEST(ProgressEstimate, BytesAndTimeLeft) {
    using clock = TProgress_Estimate::clock;
    using std::chrono::milliseconds;
    // The estimate gets its times from the caller, so the test goes through 22 seconds of transfer
    // without waiting.
    const clock::time_point t0{};
    TProgress_Estimate e;
    EXPECT_EQ(e.Text(), "");
    e.Update(0, 40960, t0);
    EXPECT_EQ(e.Text(), "0 bytes of 40.0 KiB");
    e.Update(1024, 40960, t0 + milliseconds(500));
    EXPECT_EQ(e.Seconds_Left(), -1); // under a second: no rate yet
    EXPECT_EQ(e.Text(), "1.0 KiB of 40.0 KiB");
    // 4096 bytes in 2 s are 2048 bytes/s. The 36864 bytes still to come take 36864 / 2048 = 18 s.
    e.Update(4096, 40960, t0 + milliseconds(2000)); // 2048 bytes/s
    EXPECT_EQ(e.Seconds_Left(), 18);
    EXPECT_EQ(e.Text(), "4.0 KiB of 40.0 KiB, about 18 s left");
    e.Update(40960, 40960, t0 + milliseconds(20000));
    EXPECT_EQ(e.Text(), "40.0 KiB of 40.0 KiB");
    // The read-back of the same length starts over.
    e.Update(128, 40960, t0 + milliseconds(21000));
    // The byte count fell from 40960 to 128 while the total stayed the same. That fall alone marks
    // a new transfer, and the old rate must not be carried into it.
    EXPECT_EQ(e.Seconds_Left(), -1);
    // The rate is measured from the restart at 128 bytes, not from 0: 300 bytes in 1 s. 40532
    // bytes remain, 135.1 s at that rate, shown rounded up as 136 s or 2 min 16 s.
    e.Update(128 + 300, 40960, t0 + milliseconds(22000)); // 300 bytes/s
    EXPECT_EQ(e.Text(), "428 bytes of 40.0 KiB, about 2 min 16 s left");
    // A stalled transfer has no estimate rather than a wrong one.
    TProgress_Estimate s;
    // No byte moves in 5 s, so the rate is 0 and a division by it would have no meaning; -1 stands
    // for no estimate.
    s.Update(0, 100, t0);
    s.Update(0, 100, t0 + milliseconds(5000));
    EXPECT_EQ(s.Seconds_Left(), -1);
    EXPECT_EQ(Byte_Count_Text(1), "1 byte");
    EXPECT_EQ(Byte_Count_Text(1023), "1023 bytes");
    // 1535 / 1024 is 1.499, and the text says 1.4: the decimal is cut off and not rounded up.
    EXPECT_EQ(Byte_Count_Text(1535), "1.4 KiB");
}

TEST_F(Sequence, TransferBytesReachTheSink) {
    // Keeps each pair of bytes done and total. Because the sink is not the fixture's, the sequence
    // is built here and not through Run.
    struct TBytes_Sink : TRecording_Sink {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> bytes;
        void Show_Transfer(std::uint64_t d, std::uint64_t t) override { bytes.push_back({d, t}); }
    } sink;
    auto params = TUpdate_Params::Usb(expected_);
    params.timing = Fast();
    request_.fw = true;
    TAutomatic_Update seq(*link_, sink, params);
    seq.Run_Automatic_Update(request_);
    ASSERT_FALSE(sink.bytes.empty());
    // The image has 300 bytes, yet the last pair is 128 of 128: the figures follow the link's
    // address range, which the fake sets to one block, and not the file's length.
    EXPECT_EQ(sink.bytes.back(), (std::pair<std::uint64_t, std::uint64_t>{128, 128}));
}

// ---- Files read once ------------------------------------------------------------------

namespace {

// Fills `log` for the later calls of Column and returns its newest row, or an empty one if there
// is none. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
// a value.
std::vector<std::string> Last_Log_Row(const fs::path& folder, kolvex::TUpdate_Log& log) {
    EXPECT_TRUE(
        kolvex::Read_Update_Log((folder / std::string(kolvex::Update_Log_Name)).string(), log));
    return log.rows.empty() ? std::vector<std::string>{} : log.rows.back();
}

// Finds the cell by the column's name, so the tests do not depend on the order of the columns. A
// row shorter than the heading is read only as far as it goes, and an unknown name gives a text
// that shows up plainly in the failed comparison.
std::string Column(const kolvex::TUpdate_Log& log, const std::vector<std::string>& row,
                   const std::string& name) {
    for (std::size_t i = 0; i < log.columns.size() && i < row.size(); ++i)
        if (log.columns[i] == name)
            return row[i];
    return "(no column " + name + ")";
}

} // namespace

// A file replaced, grown or cut while the update runs changes nothing: what
// was checked is what is sent, compared on read-back and recorded.
TEST_F(Sequence, FilesChangedDuringTheRunAreSentAsTheyWereRead) {
    const std::string firmware(300, 'F');
    const auto banks = test_banks::Set(3, 5);
    struct Case {
        const char* name;
        TRegion_Kind after; // the write after which the files change
        // Both files are rewritten in each case, the one not meant with its old content. The grown
        // image of 458756 bytes, counted from 0x008000, would run to 0x078003, past the end of the
        // last bank region at 0x077FFF; sent as it is then, it would cover the banks.
        std::string firmware_now, can_now;
    } cases[] = {
        {"image grown over the banks", TRegion_Kind::Firmware, std::string(458756, 'G'), banks[1]},
        {"image cut", TRegion_Kind::Firmware, std::string(12, 'C'), banks[1]},
        {"bank grown", TRegion_Kind::ParGen, firmware, banks[1] + test_banks::Frames(400)},
        {"bank emptied", TRegion_Kind::ParGen, firmware, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        link_ = std::make_unique<TFake_Link>();
        link_->on_write = [&, this](TRegion_Kind kind) {
            // The hook runs after every write, so the others have to be let through; the change
            // must come once, at the chosen point between two steps.
            if (kind != c.after)
                return;
            Put("sim93817.sim", c.firmware_now);
            Put("bin/bank_CAN.bin", c.can_now);
        };
        auto params = TUpdate_Params::Usb(expected_);
        params.program = "USB_93817_Update";
        const auto o = Run(params, true, true, true, true);
        EXPECT_EQ(Exit_Code(o), exit_code::Ok) << o.message;
        // Memory must match the contents from before the change, and the run must end Ok: a
        // read-back compared with the changed file on disk would report a difference.
        EXPECT_EQ(link_->memory[TRegion_Kind::Firmware], firmware);
        EXPECT_EQ(link_->memory[TRegion_Kind::ParGen], banks[0]);
        EXPECT_EQ(link_->memory[TRegion_Kind::CAN], banks[1]);
        EXPECT_EQ(link_->memory[TRegion_Kind::REG], banks[2]);
        EXPECT_TRUE(No_Readback_Left());
        kolvex::TUpdate_Log log;
        const auto row = Last_Log_Row(dir_, log);
        // The log must agree with what was sent. A digest taken from the disk at the end would
        // describe the replaced file.
        EXPECT_EQ(Column(log, row, "firmware_sha256"), kolvex::Sha256_Hex(firmware));
        EXPECT_EQ(Column(log, row, "can_sha256"), kolvex::Sha256_Hex(banks[1]));
    }
}

// A refused request touches nothing and its record names no digest of what
// was not sent.
TEST_F(Sequence, RefusedFilesSendNothingAndAreNotHashed) {
    Put("bin/bank_ParGen.bin", std::string(300, 'p')); // short
    auto params = TUpdate_Params::Usb(expected_);
    params.program = "USB_93817_Update";
    const auto o = Run(params, true, true, true, true);
    EXPECT_EQ(Exit_Code(o), exit_code::File_Refused);
    // The firmware file is good, but its line says 10, not done: one refused file stops the whole
    // request.
    EXPECT_EQ(sink_.shown.back(), (Lines{10, 10, status::File_Refused}));
    EXPECT_TRUE(link_->calls.empty());
    EXPECT_NE(o.message.find("bank_ParGen.bin has 300 bytes"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("Nothing was sent to the converter."), std::string::npos);
    kolvex::TUpdate_Log log;
    const auto row = Last_Log_Row(dir_, log);
    // All four columns hold "-", that of the good firmware included, as no part of the request was
    // sent.
    for (const char* column : {"firmware_sha256", "pargen_sha256", "can_sha256", "reg_sha256"})
        EXPECT_EQ(Column(log, row, column), "-") << column;
}

// A read-back file that cannot be made is known before the boot entry.
TEST_F(Sequence, ReadbackFileThatCannotBeMadeIsRefusedBeforehand) {
    // The two prefixes are tried one at a time, with the other left at its default, so the refusal
    // has to appear on the line of the step concerned.
    for (bool firmware : {true, false}) {
        SCOPED_TRACE(firmware ? "firmware" : "banks");
        link_ = std::make_unique<TFake_Link>();
        sink_ = {};
        auto params = TUpdate_Params::Usb(expected_);
        // A name longer than any folder takes.
        (firmware ? params.firmware_readback_prefix : params.bank_readback_prefix) =
            std::string(300, 'n');
        const auto o = Run(params, true, true, true, true);
        EXPECT_EQ(Exit_Code(o), exit_code::File_Refused);
        EXPECT_TRUE(link_->calls.empty());
        EXPECT_EQ(firmware ? o.firmware : o.project, status::File_Refused);
        EXPECT_NE(o.message.find("The read-back file cannot be created in"), std::string::npos)
            << o.message;
        // Without the read-back nothing is made there, and the update goes on.
        link_ = std::make_unique<TFake_Link>();
        // The same params with the overlong prefix, but without the read-back that would use it:
        // for the firmware case only the banks are read back, for the bank case only the firmware.
        // The prefix must then play no part.
        EXPECT_EQ(Exit_Code(Run(params, true, !firmware, true, firmware)), exit_code::Ok);
    }
}

// The banks read from a converter are checked before they are written: a
// spoiled read is a failed read, an erased converter is said as such.
TEST_F(Sequence, ReadBanksChecksWhatWasRead) {
    const auto banks = test_banks::Set(3, 5);
    std::string spoiled = banks[0];
    // One flipped bit in the general parameters is enough for the checksum to fail.
    spoiled[9] ^= 0x04;
    std::string swapped_records = banks[1];
    // Records are 8 bytes long, so byte 6 lies in the first one; the message counts from 1 and
    // calls it frame record 1. The general parameters are untouched here, so their checksum holds
    // and the record itself has to be checked.
    swapped_records[6] = 'x';
    struct Case {
        const char* name;
        std::string pargen, can;
        int exit, project;
        const char* says;
    } cases[] = {
        {"as written", banks[0], banks[1], exit_code::Ok, status::Ok, "Banks read into"},
        {"ParGen spoiled", spoiled, banks[1], exit_code::Write_Error, status::Error,
         "checksum does not hold"},
        {"a frame record spoiled", banks[0], swapped_records, exit_code::Write_Error, status::Error,
         "frame record 1 is not a frame record"},
        {"erased converter", std::string(ParGen_Image_Size, '\xFF'), "",
         exit_code::No_Configuration, status::No_Configuration, "holds no configuration yet"},
        {"zeroed converter", std::string(ParGen_Image_Size, '\0'), "", exit_code::No_Configuration,
         status::No_Configuration, "holds no configuration yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_ = std::make_unique<TFake_Link>();
        link_->memory[TRegion_Kind::ParGen] = c.pargen;
        link_->memory[TRegion_Kind::CAN] = c.can;
        link_->memory[TRegion_Kind::REG] = banks[2];
        auto params = TUpdate_Params::Usb(expected_);
        params.timing = Fast();
        params.program = "USB_93817_Update";
        TAutomatic_Update seq(*link_, sink_, params);
        // A folder for each case, so that the files of the successful one cannot be mistaken for
        // those of a later failure.
        const fs::path out = dir_ / "read" / c.name;
        const auto o = seq.Run_Read_Banks(out.string());
        EXPECT_EQ(Exit_Code(o), c.exit) << o.message;
        EXPECT_EQ(o.project, c.project);
        EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
        EXPECT_EQ(fs::exists(out / "bank_ParGen.bin"), c.exit == exit_code::Ok);
        EXPECT_TRUE(No_Readback_Left());
        EXPECT_EQ(Count("jump"), 1); // nothing was written: back to the application
        // An erased converter is recognised from the general parameters alone, so the sequence
        // ends after "read 1" and has its own exit code and line, apart from a failed read.
        if (c.project == status::No_Configuration) {
            EXPECT_EQ(Count("read 2"), 0); // nothing more is read from an erased converter
        }
    }
}

// A stop during the backup's read leaves no backup folder, and the record
// names none: it says the backup was not made.
TEST_F(Sequence, AStopDuringTheBackupNamesNoBackupFolder) {
    TFake_Link* link = link_.get();
    link->memory[TRegion_Kind::ParGen] = test_banks::Set(3, 5)[0];
    // Keeps the backup's first read running, so the stop arrives in the middle of it and before
    // anything was written.
    link->hold_call = "read 1"; // the backup's read of the general parameters
    auto params = TUpdate_Params::Usb(expected_);
    params.program = "USB_93817_Update";
    params.interrupted = [link] { return Count_In(link->calls, "read 1") > 0; };
    request_.backup = true;
    const auto o = Run(params, false, false, true, true);
    EXPECT_EQ(Exit_Code(o), exit_code::Interrupted);
    EXPECT_EQ(Count("write 1"), 0);
    std::error_code ec;
    // Either is accepted: no backup folder at all, or one with nothing in it. With the error code
    // the two queries report a problem instead of throwing.
    EXPECT_TRUE(!fs::exists(dir_ / "backup", ec) || fs::is_empty(dir_ / "backup", ec));
    kolvex::TUpdate_Log log;
    const auto row = Last_Log_Row(dir_, log);
    // This is the exit code written as text, the one that goes with Interrupted. It has nothing to
    // do with the 10 that means not done on the status lines.
    EXPECT_EQ(Column(log, row, "exit"), "10");
    EXPECT_EQ(Column(log, row, "backup"), "not made");
    EXPECT_EQ(Column(log, row, "project"), "Interrupted");
}

// Each run says it is running from its first line to its last, also when it
// ends at the file check, and no longer once it has returned.
TEST_F(Sequence, RunningLastsAsLongAsEachRun) {
    // Asks the sequence whether it is running at each moment a status is shown, and then passes
    // the status on to the recording base.
    struct TWatching_Sink : TRecording_Sink {
        // Set after construction, because the sequence takes the sink in its constructor and so
        // the sink has to exist first. A status shown before that would be noted as not running
        // and fail the test.
        const TAutomatic_Update* seq = nullptr;
        std::vector<bool> running;
        void Show_Status(int i, int f, int p) override {
            running.push_back(seq && seq->Running());
            TRecording_Sink::Show_Status(i, f, p);
        }
    };
    struct TCase {
        const char* name;
        // Points the firmware at a file that does not exist, so the run ends at the file check,
        // the shortest path on which lines are still shown.
        bool files_missing;
        std::function<void(TAutomatic_Update&, const TUpdate_Request&, const fs::path&)> run;
    };
    const std::vector<TCase> cases = {
        {"update", false,
         [](TAutomatic_Update& s, const TUpdate_Request& r, const fs::path&) {
             s.Run_Automatic_Update(r);
         }},
        {"update, files missing", true,
         [](TAutomatic_Update& s, const TUpdate_Request& r, const fs::path&) {
             s.Run_Automatic_Update(r);
         }},
        {"bank read", false,
         [](TAutomatic_Update& s, const TUpdate_Request&, const fs::path& d) {
             s.Run_Read_Banks((d / "read").string());
         }},
        {"firmware step", false,
         [](TAutomatic_Update& s, const TUpdate_Request& r, const fs::path&) {
             s.Run_Firmware_Step(r);
         }},
    };
    for (const TCase& c : cases) {
        link_ = std::make_unique<TFake_Link>();
        // Only the general parameters are in memory, so the bank read may end in a failure. That
        // does not matter here: the result of the run is not looked at, only the running state
        // around it.
        link_->memory[TRegion_Kind::ParGen] = test_banks::Set(3, 5)[0];
        TWatching_Sink sink;
        auto params = TUpdate_Params::Usb(expected_);
        params.timing = Fast();
        TAutomatic_Update seq(*link_, sink, params);
        sink.seq = &seq;
        TUpdate_Request req = request_;
        req.fw = req.fr = req.pw = req.pr = true;
        if (c.files_missing)
            req.firmware_file = (dir_ / "missing.sim").string();
        EXPECT_FALSE(seq.Running()) << c.name;
        c.run(seq, req, dir_);
        // Has to come first: all_of is true for an empty list, so a run that showed nothing would
        // pass the next check.
        ASSERT_FALSE(sink.running.empty()) << c.name;
        EXPECT_TRUE(std::all_of(sink.running.begin(), sink.running.end(), [](bool b) { return b; }))
            << c.name;
        EXPECT_FALSE(seq.Running()) << c.name;
    }
}
