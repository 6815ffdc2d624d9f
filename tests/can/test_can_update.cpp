// The shared automatic update sequence over the CAN link, with the CAN
// differences, against the simulated adapter and converter.
#include "AtomicFile.h"
#include "BankLayout.h"
#include "CanArgs.h"
#include "CanTestRig.h"
#include "LittleEndian.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace can_test;
using bootlink::TRegion_Kind;
namespace status = bootlink::status;

namespace {

struct TRun {
    bootlink::TUpdate_Outcome outcome;
    std::vector<std::array<int, 3>> lines;
    sim::TCan_Trace trace;
};

using TFiles = TUpdate_Folder;

TFiles Make_Files(const std::string& name) {
    return Make_Update_Folder(name, {200, 70, 64, 100}, 11);
}

bootlink::TUpdate_Request Request(const TFiles& f, bool fw, bool fr, bool pw, bool pr) {
    return {fw, fr, pw, pr, f.Firmware_Path(), f.Bin()};
}

TRun Run_Update(TSim_Rig& rig, const bootlink::TUpdate_Request& request, int index = 8,
                const kolvex::can::TCan_Timing& timing = Fast_Timing()) {
    kolvex::can::TUSB_CAN link(rig.server.Slave_Name(), timing);
    link.Rate_Index = index;
    TRecording_Sink sink;
    bootlink::TAutomatic_Update update(link, sink, Fast_Can_Params());
    TRun run;
    run.outcome = update.Run_Automatic_Update(request);
    EXPECT_TRUE(rig.Wait_Handled()); // the last packets have reached the simulator
    run.lines = sink.lines;
    run.trace = rig.server.Trace();
    return run;
}

std::array<int, 3> Last(const TRun& run) {
    return run.lines.empty() ? std::array<int, 3>{-1, -1, -1} : run.lines.back();
}

int B79_Files(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        n += e.path().extension() == ".b79";
    return n;
}

// A firmware-only update that ends OK starts the new application, as every
// successful update does.
TEST(CanUpdate, FirmwareWithReadBackEndsOkAndJumps) {
    TSim_Rig rig;
    const TFiles f = Make_Files("fw");
    const TRun run =
        Run_Update(rig, Request(f, true, true, false, true)); // PR without PW is dropped
    EXPECT_EQ(Last(run), (std::array<int, 3>{status::Ok_Or_Waiting, status::Ok, status::Waiting}));
    for (const auto& line : run.lines)
        EXPECT_EQ(line[2], status::Waiting) << "PROJECT reads Not Used throughout";
    EXPECT_EQ(run.trace.jumps, 1);
    EXPECT_EQ(As_String(rig.Core().Firmware_Image()), f.firmware);
    std::uint32_t sum = 0;
    for (unsigned char c : f.firmware)
        sum += c;
    const auto info = rig.Core().Info_Block();
    EXPECT_EQ(info.start, 0x8000u);
    EXPECT_EQ(info.end, 0x8000u + 200);
    EXPECT_EQ(info.sum, sum);
    EXPECT_EQ(B79_Files(f.dir), 0);
    EXPECT_EQ(bootlink::Exit_Code(run.outcome), bootlink::exit_code::Ok);
}

TEST(CanUpdate, BanksWithReadBackEndOkAndJump) {
    TSim_Rig rig(250000, {}, true); // foreign reports mixed into every answer
    const TFiles f = Make_Files("banks");
    const TRun run = Run_Update(rig, Request(f, false, false, true, true));
    EXPECT_EQ(Last(run), (std::array<int, 3>{status::Ok_Or_Waiting, status::Waiting, status::Ok}));
    EXPECT_EQ(run.trace.jumps, 1);
    EXPECT_TRUE(As_String(rig.Core().Bank_Image(TRegion_Kind::ParGen)).substr(0, 2048) == f.pargen);
    EXPECT_TRUE(As_String(rig.Core().Bank_Image(TRegion_Kind::CAN)).substr(0, 64) == f.can);
    EXPECT_TRUE(As_String(rig.Core().Bank_Image(TRegion_Kind::REG)).substr(0, 96) == f.reg);
    EXPECT_EQ(B79_Files(f.dir), 0);
}

// No jump into a half-written application: the converter stays in its boot
// loader, ready for another try, and the banks are not written.
TEST(CanUpdate, FailedFirmwareStepStaysInTheBootLoaderAndSkipsTheBanks) {
    struct Case {
        const char* name;
        std::vector<sim::TFault> faults;
        bool refuse_info;
        int firmware;
        std::string message; // the closing line
    } cases[] = {
        // every block refused: ten tries, then the step fails
        {"refused",
         {{sim::TFault_Kind::No_Ack, 1, 0}},
         false,
         status::Error,
         std::string(bootlink::message::Firmware_Failed)},
        // an information block the converter did not take is no "OK" either
        {"info", {}, true, status::Error, std::string(bootlink::message::Firmware_Failed)},
        // read-back differs: where, and that the converter waits in its boot loader
        {"differs",
         {{sim::TFault_Kind::Readback_Differs, 1, 1, 0x8010}},
         false,
         status::Error_After_Read,
         "The read-back differs from sim93817.sim in the firmware region (0x008000-0x057FFF): "
         "first difference at address 0x008010, byte 16 of the file. " +
             std::string(bootlink::message::Boot_Loader_Kept)},
    };
    for (const auto& c : cases) {
        TSim_Rig rig(250000, c.faults, false, Protection, c.refuse_info);
        const TFiles f = Make_Files(c.name);
        const TRun run = Run_Update(rig, Request(f, true, true, true, true));
        EXPECT_EQ(Last(run),
                  (std::array<int, 3>{status::Ok_Or_Waiting, c.firmware, status::Not_Done}))
            << c.name;
        EXPECT_EQ(run.trace.jumps, 0) << c.name;
        EXPECT_EQ(run.outcome.message, c.message) << c.name;
        EXPECT_TRUE(rig.Core().Bank_Image(TRegion_Kind::ParGen).empty()) << c.name;
        EXPECT_NE(bootlink::Exit_Code(run.outcome), bootlink::exit_code::Ok);
    }
}

TEST(CanUpdate, MissingBankFileIsFoundBeforeTheConverterIsTouched) {
    TSim_Rig rig;
    const TFiles f = Make_Files("nobank");
    std::filesystem::remove(f.dir / "bin" / "bank_REG.bin");
    const TRun run = Run_Update(rig, Request(f, false, false, true, false));
    EXPECT_EQ(Last(run),
              (std::array<int, 3>{status::Not_Done, status::Waiting, status::File_Not_Found}));
    EXPECT_EQ(run.trace.packets, 0);
    EXPECT_EQ(bootlink::Exit_Code(run.outcome), bootlink::exit_code::File_Not_Found);
}

TEST(CanUpdate, SilentConverterShowsDeviceNotFoundAndNothingMoreIsSent) {
    TSim_Rig rig(250000, {{sim::TFault_Kind::No_Boot}});
    const TFiles f = Make_Files("silent");
    const TRun run = Run_Update(rig, Request(f, true, false, true, false), 8, Silent_Timing());
    EXPECT_EQ(Last(run),
              (std::array<int, 3>{status::Init_Not_Found, status::Not_Done, status::Not_Done}));
    // 3 wake frames, the boot request, two presence queries; no jump, no transfer.
    EXPECT_EQ(run.trace.packets, 10);
    EXPECT_EQ(bootlink::Exit_Code(run.outcome), bootlink::exit_code::Device_Not_Found);
}

// A spoiled answer to the protection read (a spoiled report) is read once
// more; spoiled twice, nothing is written and the line says so.
TEST(CanUpdate, SpoiledProtectionAnswerIsReadOnceMore) {
    struct Case {
        int spoiled;
        std::array<int, 3> lines;
        int exit;
    } cases[] = {
        {1, {status::Ok_Or_Waiting, status::Ok, status::Waiting}, bootlink::exit_code::Ok},
        {2,
         {status::Init_No_Valid_Answer, status::Not_Done, status::Waiting},
         bootlink::exit_code::No_Valid_Answer},
    };
    for (const auto& c : cases) {
        TSim_Rig rig(250000, {{sim::TFault_Kind::Bad_Protection, 1, c.spoiled}});
        const TFiles f = Make_Files("spoiled" + std::to_string(c.spoiled));
        const TRun run = Run_Update(rig, Request(f, true, false, false, false));
        EXPECT_EQ(Last(run), c.lines) << c.spoiled;
        EXPECT_EQ(bootlink::Exit_Code(run.outcome), c.exit) << c.spoiled;
        if (c.exit != bootlink::exit_code::Ok) {
            EXPECT_TRUE(rig.Core().Firmware_Image().empty());
        }
    }
}

TEST(CanUpdate, ForeignProtectionWordStopsEverything) {
    TSim_Rig rig(250000, {}, false, 0x12345678);
    const TFiles f = Make_Files("prot");
    const TRun run = Run_Update(rig, Request(f, true, false, true, false));
    EXPECT_EQ(Last(run), (std::array<int, 3>{status::Init_Protection, status::Firmware_Protection,
                                             status::Project_Protection}));
    EXPECT_EQ(run.trace.jumps, 0);
    EXPECT_EQ(run.trace.messages, 2); // the presence query and the protection read
}

// The converter drops out of its boot loader between the search and the
// protection read: nothing answers the read, which is "Device Not Found", not
// "PROTECTION", and nothing is written.
TEST(CanUpdate, UnansweredProtectionReadIsDeviceNotFound) {
    TSim_Rig rig;
    class TDropping_Link : public kolvex::can::TUSB_CAN {
      public:
        TDropping_Link(const TSim_Rig& rig, const std::string& port,
                       const kolvex::can::TCan_Timing& timing)
            : TUSB_CAN(port, timing), rig_(rig) {}
        bootlink::TStart_Result Read_Protection() override {
            Jump_To_Application();
            // The jump is not answered: the simulator takes it a moment later.
            EXPECT_TRUE(rig_.Wait_Trace([](const sim::TCan_Trace& t) { return t.jumps == 1; }));
            return TUSB_CAN::Read_Protection();
        }

      private:
        const TSim_Rig& rig_;
    };
    const TFiles f = Make_Files("prot-failed");
    kolvex::can::TCan_Timing timing = Fast_Timing();
    timing.answer_empty_polls = 3; // nothing will answer
    TDropping_Link link(rig, rig.server.Slave_Name(), timing);
    link.Rate_Index = 8;
    TRecording_Sink sink;
    bootlink::TAutomatic_Update update(link, sink, Fast_Can_Params());
    const auto outcome = update.Run_Automatic_Update(Request(f, true, true, true, true));
    ASSERT_TRUE(rig.Wait_Handled());
    ASSERT_EQ(link.Error_Flag.load(), 1); // the read did fail
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.back(),
              (std::array<int, 3>{status::Init_Not_Found, status::Not_Done, status::Not_Done}));
    EXPECT_EQ(bootlink::Exit_Code(outcome), bootlink::exit_code::Device_Not_Found);
    EXPECT_EQ(rig.server.Trace().jumps, 1); // only the drop itself
    EXPECT_TRUE(rig.Core().Firmware_Image().empty());
    EXPECT_TRUE(rig.Core().Bank_Image(TRegion_Kind::ParGen).empty());
}

// The record of a run says the bit rate it reached the converter at: the rate
// asked, or the rate a search found; a search that found nothing says
// "search". A read is recorded beside its bank folder as an update is beside
// its bin folder, and a read that made its folders and failed leaves none.
TEST(CanUpdate, TheRecordSaysTheRateASearchFound) {
    namespace fs = std::filesystem;
    const struct Case {
        const char* name;
        std::vector<sim::TFault> faults;
        int index;
        bool read;
        const char* bit_rate;
        int exit;
    } cases[] = {
        {"found-update", {}, 0, false, "50000 (searched)", bootlink::exit_code::Ok},
        {"found-read", {}, 0, true, "50000 (searched)", bootlink::exit_code::Ok},
        {"asked-update", {}, 4, false, "50000", bootlink::exit_code::Ok},
        {"silent-read",
         {{sim::TFault_Kind::No_Boot}},
         0,
         true,
         "search",
         bootlink::exit_code::Device_Not_Found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSim_Rig rig(50000, c.faults); // one silent rate before it in a search
        ASSERT_EQ(rig.open_error, "");
        const TFiles f = Make_Files(std::string("record-") + c.name);
        if (c.read && c.faults.empty()) { // banks to read: one frame, one register
            const auto banks = test_banks::Set(1, 1);
            for (std::size_t i = 0; i < banks.size(); ++i)
                Write(f.dir / "bin" / test_banks::Names[i], banks[i]);
            ASSERT_EQ(bootlink::Exit_Code(
                          Run_Update(rig, Request(f, false, false, true, false), 4).outcome),
                      bootlink::exit_code::Ok);
        }
        kolvex::can::TUSB_CAN link(rig.server.Slave_Name(),
                                   c.faults.empty() ? Fast_Timing() : Silent_Timing());
        link.Rate_Index = c.index;
        TRecording_Sink sink;
        bootlink::TUpdate_Params params = Fast_Can_Params();
        params.program = kolvex::can::Can_Program_Name;
        params.port = rig.server.Slave_Name();
        bootlink::TAutomatic_Update update(link, sink, params);
        bootlink::TUpdate_Request request = Request(f, false, false, true, false);
        request.backup = true;
        const auto outcome = c.read ? update.Run_Read_Banks((f.dir / "read" / "banks").string())
                                    : update.Run_Automatic_Update(request);
        EXPECT_EQ(bootlink::Exit_Code(outcome), c.exit);
        EXPECT_TRUE(rig.Wait_Handled());

        // The read's folders were made by it: a failed read leaves none, record included.
        const fs::path record = c.read ? f.dir / "read" : f.dir;
        EXPECT_EQ(fs::exists(record), c.exit == bootlink::exit_code::Ok);
        if (!fs::exists(record))
            continue;
        kolvex::TUpdate_Log log;
        ASSERT_TRUE(kolvex::Read_Update_Log((record / "updates.log").string(), log));
        ASSERT_EQ(log.rows.size(), 1u);
        auto field = [&](std::string_view name) {
            const auto at = std::find(log.columns.begin(), log.columns.end(), name);
            return log.rows[0].at(std::size_t(at - log.columns.begin()));
        };
        EXPECT_EQ(field("bit_rate"), c.bit_rate);
        EXPECT_EQ(field("port"), rig.server.Slave_Name());
        EXPECT_EQ(field("steps"), c.read ? "READ" : "PW");
        EXPECT_EQ(field("exit"), std::to_string(c.exit));
        if (!c.read) { // the backup's note says the same
            const fs::path backup = fs::directory_iterator(f.dir / "backup")->path();
            std::string note;
            ASSERT_TRUE(kolvex::Read_File(backup / "backup.txt", note)) << backup;
            EXPECT_NE(note.find(std::string("bit rate: ") + c.bit_rate + "\n"), std::string::npos)
                << note;
        }
    }
}

// A read that fails into a folder whose parent is there is recorded all the same.
TEST(CanUpdate, AFailedReadIsRecordedBesideAFolderThatWasThere) {
    TSim_Rig rig(50000, {{sim::TFault_Kind::No_Boot}});
    ASSERT_EQ(rig.open_error, "");
    const TFiles f = Make_Files("record-silent-there");
    kolvex::can::TUSB_CAN link(rig.server.Slave_Name(), Silent_Timing());
    link.Rate_Index = 4;
    TRecording_Sink sink;
    bootlink::TUpdate_Params params = Fast_Can_Params();
    params.program = kolvex::can::Can_Program_Name;
    params.port = rig.server.Slave_Name();
    bootlink::TAutomatic_Update update(link, sink, params);
    const auto outcome = update.Run_Read_Banks((f.dir / "banks").string());
    EXPECT_EQ(bootlink::Exit_Code(outcome), bootlink::exit_code::Device_Not_Found);
    EXPECT_TRUE(rig.Wait_Handled());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "banks"));
    kolvex::TUpdate_Log log;
    ASSERT_TRUE(kolvex::Read_Update_Log((f.dir / "updates.log").string(), log));
    ASSERT_EQ(log.rows.size(), 1u);
    const auto rate = std::find(log.columns.begin(), log.columns.end(), "bit_rate");
    EXPECT_EQ(log.rows[0].at(std::size_t(rate - log.columns.begin())), "50000");
}

} // namespace
