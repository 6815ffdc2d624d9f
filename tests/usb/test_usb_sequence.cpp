// The automatic update sequence over Tarm_SER against converter-sim: every
// fault of the simulator shows its outcome, and a line never reads "OK" after
// a failure. Pauses are shortened; transfers are a few blocks.
#include "../bootlink/RecordingSink.h"
#include "BankLayout.h"
#include "Bank_Set.h"
#include "Interrupt.h"
#include "LittleEndian.h"
#include "SimHarness.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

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
        const auto banks = test_banks::Set(16, 8, 8); // 2048, 128 and 64 bytes
        banks_.assign(banks.begin(), banks.end());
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

// A real SIGINT at chosen moments of a run (the program's own watch takes
// it): before the boot entry nothing is sent at all; in a pause or a
// transfer the running line says "Interrupted", never "OK" for what was not
// written, and the closing message and the update record name what was and
// was not written. The step pause is long, so the signal lands inside it.
TEST_F(UsbSequence, ASignalAtEachMomentEndsTheRunTruthfully) {
    using clock = std::chrono::steady_clock;
    struct TMoment {
        const char* name;
        bool fw;
        // When the signal goes: given the last lines shown and the link.
        std::function<bool(const Lines&, const TBoot_Link&)> when;
        Lines final_lines;
        const char* message; // the closing message holds it
        const char *firmware_record, *project_record;
        bool boot_entry;            // the boot entry reached the converter
        const char* written_bank;   // a bank the converter holds afterwards
        const char* unwritten_bank; // one it does not
    };
    // Fires once the line has shown `code` and the link has been idle 200 ms.
    auto idle_after = [](bool firmware_line, int code) {
        auto since = std::make_shared<clock::time_point>();
        return [=](const Lines& l, const TBoot_Link& link) {
            const int shown = firmware_line ? l.firmware : l.project;
            if (shown != code || link.Command.load() != cmd::Idle)
                return false;
            if (*since == clock::time_point{})
                *since = clock::now();
            return clock::now() - *since >= 200ms;
        };
    };
    const TMoment moments[] = {
        // Sent from another thread 100 ms into the port's 3 s settle.
        {"before the boot entry", true, nullptr, Lines{13, 10, 10},
         "Interrupted before anything was sent", "Not Done", "Not Done", false, nullptr,
         "bank_ParGen.bin"},
        {"in the pause after the protection check", true,
         [](const Lines& l, const TBoot_Link&) { return l.init == status::Ok_Or_Waiting; },
         Lines{1, 10, 10}, "Nothing was written.", "Not Done", "Not Done", true, nullptr,
         "bank_ParGen.bin"},
        {"in the pause after the firmware", true, idle_after(true, status::Writing),
         Lines{1, 13, 10},
         "Written: the firmware image. Not written: bank_ParGen.bin, bank_CAN.bin, bank_REG.bin.",
         "Interrupted", "Not Done", true, nullptr, "bank_ParGen.bin"},
        {"in the pause after bank_ParGen.bin", false, idle_after(false, status::Writing),
         Lines{1, 0, 13}, "Written: bank_ParGen.bin. Not written: bank_CAN.bin, bank_REG.bin.",
         "Not Used",
         "Interrupted (written: bank_ParGen.bin; not written: bank_CAN.bin, bank_REG.bin)", true,
         "bank_ParGen.bin", "bank_CAN.bin"},
        {"while the firmware is written", true,
         [](const Lines& l, const TBoot_Link& link) {
             return l.firmware == status::Writing && link.Command.load() == cmd::Write_File &&
                    link.Address.load() > link.Start_Address.load();
         },
         Lines{1, 13, 10},
         "Partly written: the firmware image. Not written: bank_ParGen.bin, bank_CAN.bin, "
         "bank_REG.bin.",
         "Interrupted (partly written: firmware image)", "Not Done", true, nullptr,
         "bank_ParGen.bin"},
    };
    for (const TMoment& m : moments) {
        SCOPED_TRACE(m.name);
        Start({});
        if (HasFatalFailure())
            return;
        // A bank set the updater takes (no frames, no registers), and an
        // image of many blocks, so the signal meets a write under way.
        banks_[0] = std::string(ParGen_Image_Size, '\0');
        kolvex::Put_U32_LE(banks_[0], pargen_at::CAN_Rate, 250000);
        kolvex::Put_U32_LE(banks_[0], pargen_at::Device_Address, 1);
        kolvex::Put_U32_LE(banks_[0], pargen_at::Checksum, ParGen_Checksum(banks_[0]));
        sim_->Put("bin/bank_ParGen.bin", banks_[0]);
        sim_->Put("bin/bank_CAN.bin", "");
        sim_->Put("bin/bank_REG.bin", "");
        sim_->Put("MASTER/sim93817.sim", Pattern(128 * 60, 7));
        TSerial_Link_Timing lt;
        lt.open_settle = m.when ? 300ms : 3000ms;
        lt.boot_step = 10ms;
        lt.boot_quiet_steps = 20;
        Tarm_SER link(sim_->Port(), lt);
        const platform::TInterrupt_Watch watch;
        TUpdate_Params params = TUpdate_Params::Usb(Edition_Protection_Word());
        params.timing.step_pause = 1500ms;
        params.timing.end_pause = 50ms;
        params.interrupted = [&watch] { return watch.Requested(); };
        params.program = "USB_93817_Update";
        params.port = sim_->Port();
        struct TSignal_Sink : TRecording_Sink {
            std::function<bool(const Lines&, const TBoot_Link&)> when;
            const TBoot_Link* link = nullptr;
            bool sent = false;
            void Process_Messages() override {
                const Lines last = shown.empty() ? Lines{0, 0, 0} : shown.back();
                if (!sent && when && when(last, *link)) {
                    sent = true;
                    std::raise(SIGINT);
                }
            }
        } sink;
        sink.when = m.when;
        sink.link = &link;
        TUpdate_Request req;
        req.fw = m.fw;
        req.pw = true;
        req.firmware_file = sim_->File("MASTER/sim93817.sim");
        req.bin_folder = sim_->File("bin") + "/";
        TAutomatic_Update seq(link, sink, params);
        std::thread signal;
        if (!m.when) {
            sink.sent = true;
            signal = std::thread([] {
                std::this_thread::sleep_for(100ms);
                ::kill(::getpid(), SIGINT);
            });
        }
        const TUpdate_Outcome out = seq.Run_Automatic_Update(req);
        if (signal.joinable())
            signal.join();
        EXPECT_TRUE(sink.sent);
        EXPECT_EQ(sink.shown.back(), m.final_lines);
        EXPECT_EQ(Exit_Code(out), exit_code::Interrupted);
        EXPECT_NE(out.message.find(m.message), std::string::npos) << out.message;
        EXPECT_FALSE(Readbacks_Left());
        kolvex::TUpdate_Log log;
        ASSERT_TRUE(kolvex::Read_Update_Log(sim_->File("updates.log"), log).ok);
        ASSERT_EQ(log.rows.size(), 1u);
        const auto column = [&](std::string_view name) {
            const auto at = std::find(log.columns.begin(), log.columns.end(), name);
            return log.rows[0][std::size_t(at - log.columns.begin())];
        };
        EXPECT_EQ(column("exit"), "10");
        EXPECT_EQ(column("firmware"), m.firmware_record);
        EXPECT_EQ(column("project"), m.project_record);
        EXPECT_EQ(column("backup"), "off");
        sim_->Stop();
        EXPECT_EQ(sim_->Output().contains("boot entry"), m.boot_entry);
        EXPECT_FALSE(sim_->Output().contains("jump to the application"));
        if (m.written_bank) {
            EXPECT_EQ(sim_->Dump(m.written_bank), Padded(banks_[0]));
        }
        EXPECT_EQ(sim_->Dump(m.unwritten_bank), "");
    }
}
