// The automatic update sequence over Tarm_SER against converter-sim: every
// fault of the simulator shows its outcome, and a line never reads "OK" after
// a failure. Pauses are shortened; transfers are a few blocks.
#include "../bootlink/RecordingSink.h"
#include "SimHarness.h"
#include "UpdateArgs.h"
#include "USerial_Link.h"

#include <gtest/gtest.h>

using namespace bootlink;
using namespace std::chrono_literals;
using Lines = TRecording_Sink::Lines;

namespace {

struct TRun {
    TUpdate_Outcome outcome;
    TRecording_Sink sink;
};

class UsbSequence : public testing::Test {
  protected:
    void Start(QStringList sim_args) {
        sim_ = std::make_unique<TSim>(sim_args);
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
        fw_ = Pattern(300, 7);
        sim_->Put("MASTER/sim93817.sim", fw_);
        banks_ = {Pattern(200, 8), Pattern(129, 9), Pattern(64, 10)};
        for (std::size_t i = 0; i < 3; ++i)
            sim_->Put(("bin/" + std::string(Bank_File_Name(Bank_Order[i]))).c_str(), banks_[i]);
    }
    TRun Run(bool fw, bool fr, bool pw, bool pr) {
        TSerial_Link_Timing lt;
        lt.open_settle = 100ms;
        lt.boot_step = 10ms;
        lt.boot_quiet_steps = 20;
        Tarm_SER link(sim_->Port(), lt);
        TUpdate_Params params = TUpdate_Params::Usb(Edition_Protection_Word());
        params.timing.step_pause = 20ms;
        params.timing.end_pause = 50ms;
        TUpdate_Request req;
        req.fw = fw;
        req.fr = fr;
        req.pw = pw;
        req.pr = pr;
        req.firmware_file = sim_->File("MASTER/sim93817.sim");
        req.bin_folder = sim_->File("bin") + "/";
        TRun run;
        TAutomatic_Update seq(link, run.sink, params);
        run.outcome = seq.Run_Automatic_Update(req);
        return run;
    }
    bool Readbacks_Left() const {
        return !QDir(sim_->Path("MASTER")).entryList({"*.b79"}).isEmpty() ||
               !QDir(sim_->Path("bin")).entryList({"*.b79"}).isEmpty();
    }
    static std::string Padded(const std::string& s) {
        return s + std::string((128 - s.size() % 128) % 128, '\0');
    }

    std::unique_ptr<TSim> sim_;
    std::string fw_;
    std::vector<std::string> banks_;
};

} // namespace

TEST_F(UsbSequence, FirmwareAndBanksWithReadBackEndOkAndMemoryEqualsTheFiles) {
    Start({"--once"});
    const TRun run = Run(true, true, true, true);
    EXPECT_EQ(run.sink.shown.back(), (Lines{1, 2, 2}));
    EXPECT_EQ(Exit_Code(run.outcome), exit_code::Ok);
    EXPECT_FALSE(Readbacks_Left());
    sim_->Stop();
    EXPECT_TRUE(sim_->Output().contains("jump to the application"));
    EXPECT_EQ(sim_->Dump("firmware.bin"), fw_);
    EXPECT_EQ(sim_->Dump("bank_ParGen.bin"), Padded(banks_[0]));
    EXPECT_EQ(sim_->Dump("bank_CAN.bin"), Padded(banks_[1]));
    EXPECT_EQ(sim_->Dump("bank_REG.bin"), Padded(banks_[2]));
}

TEST_F(UsbSequence, FaultsShowTheirOutcome) {
    struct Case {
        QStringList sim_args;
        Lines final_lines;
        int exit;
        const char* unwritten; // a dump that must stay empty
        bool jump;             // the converter is sent to its application
    } cases[] = {
        // Not ours: nothing more is sent.
        {{"--protection", "0x12345678"},
         {3, 8, 9},
         exit_code::Protection_Refused,
         "firmware.bin",
         false},
        // The application ignores the boot entry: nothing answers the
        // protection read, which is "Device Not Found", not "PROTECTION".
        {{"--fault", "no-boot"}, {2, 10, 10}, exit_code::Device_Not_Found, "firmware.bin", false},
        // The port does not come back.
        {{"--fault", "port-gone"}, {2, 10, 10}, exit_code::Device_Not_Found, "firmware.bin", false},
        // A spoiled protection answer is read once more ...
        {{"--fault", "bad-protection=1"}, {1, 2, 2}, exit_code::Ok, nullptr, true},
        // ... and spoiled twice the update is refused, nothing written.
        {{"--fault", "bad-protection=1:2"},
         {12, 10, 10},
         exit_code::No_Valid_Answer,
         "firmware.bin",
         false},
        // A block refused every time: firmware "Error", project not done, and
        // no jump into the half-written application.
        {{"--fault", "no-ack=2:0"}, {1, 5, 10}, exit_code::Write_Error, "bank_ParGen.bin", false},
        // Read-back answers always corrupt: the write was acknowledged, the read failed.
        {{"--fault", "bad-checksum=1:0"},
         {1, 6, 10},
         exit_code::Readback_Differs,
         "bank_ParGen.bin",
         false},
        {{"--fault", "readback-differs"},
         {1, 6, 10},
         exit_code::Readback_Differs,
         "bank_ParGen.bin",
         false},
        // A differing CAN bank stops before the register bank.
        {{"--fault", "readback-differs=0x58000"},
         {1, 2, 6},
         exit_code::Readback_Differs,
         "bank_REG.bin",
         true},
        // Survivable misbehaviour.
        {{"--fault", "garbage"}, {1, 2, 2}, exit_code::Ok, nullptr, true},
        {{"--fault", "no-ack=3", "--fault", "bad-checksum=2"},
         {1, 2, 2},
         exit_code::Ok,
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sim_args.join(' ').toStdString());
        Start(c.sim_args);
        if (HasFatalFailure())
            return;
        const TRun run = Run(true, true, true, true);
        EXPECT_EQ(run.sink.shown.back(), c.final_lines);
        EXPECT_EQ(Exit_Code(run.outcome), c.exit);
        EXPECT_TRUE(run.sink.Never_Ok_After_Failure());
        EXPECT_FALSE(Readbacks_Left());
        sim_->Stop();
        if (c.unwritten) {
            EXPECT_EQ(sim_->Dump(c.unwritten), "");
        }
        EXPECT_EQ(sim_->Output().contains("jump to the application"), c.jump);
    }
}

// Files are checked before the boot-entry text goes out: a refused file
// leaves the converter in its application, untouched.
TEST_F(UsbSequence, FilesAreCheckedBeforeTheBootEntry) {
    Start({});
    QFile::remove(sim_->Path("bin/bank_CAN.bin"));
    TRun run = Run(false, false, true, true);
    EXPECT_EQ(run.sink.shown.back(), (Lines{10, 0, 7}));
    ASSERT_FALSE(run.sink.messages.empty());
    EXPECT_EQ(run.sink.messages.front(), "bank_CAN.bin not found in " + sim_->File("bin") +
                                             "\nNothing was sent to the converter.");
    sim_->Stop();
    EXPECT_FALSE(sim_->Output().contains("boot entry"));
    EXPECT_EQ(sim_->Dump("bank_ParGen.bin"), ""); // no bank is written

    Start({});
    sim_->Put("MASTER/sim93817.sim", std::string(327680 + 128, 'x')); // one block too long
    run = Run(true, true, true, true);
    EXPECT_EQ(run.sink.shown.back(), (Lines{10, 11, 10}));
    EXPECT_EQ(Exit_Code(run.outcome), exit_code::File_Refused);
    sim_->Stop();
    EXPECT_FALSE(sim_->Output().contains("boot entry"));
    EXPECT_EQ(sim_->Dump("bank_CAN.bin"), "");
}
