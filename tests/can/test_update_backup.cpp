// The backup before the banks are written, its restoring through the same
// sequence, and the update log with one entry per run, failures included:
// the shared sequence over the CAN link (slcan) against the simulated converter.
#include "AtomicFile.h"
#include "BankLayout.h"
#include "CanArgs.h"
#include "CanTestRig.h"
#include "LittleEndian.h"
#include "Sha256.h"
#include "SlcanBridge.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace can_test;
using bootlink::TRegion_Kind;
namespace can = kolvex::can;
namespace status = bootlink::status;
namespace exit_code = bootlink::exit_code;
namespace fs = std::filesystem;

namespace {

// A bank set the converter takes as a configuration: counts that match the
// other two banks, a checksum that holds, records as the compiler writes them.
struct TBanks {
    std::string pargen, can, reg;
};

TBanks Valid_Banks(std::uint32_t frames, std::uint32_t registers, unsigned seed) {
    const auto b = test_banks::Set(frames, registers, seed);
    return {b[0], b[1], b[2]};
}

void Put_Banks(const fs::path& bin, const TBanks& b) {
    fs::create_directories(bin);
    Write(bin / "bank_ParGen.bin", b.pargen);
    Write(bin / "bank_CAN.bin", b.can);
    Write(bin / "bank_REG.bin", b.reg);
}

std::string Read(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(kolvex::Read_File(p, bytes)) << p;
    return bytes;
}

// The backup folders, oldest first (their names are their times).
std::vector<fs::path> Backups(const fs::path& project) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    if (fs::is_directory(project / "backup", ec))
        for (const auto& e : fs::directory_iterator(project / "backup"))
            dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

bootlink::TUpdate_Outcome Update(TSim_Rig& rig, const std::string& bin, bool backup,
                                 std::uint32_t expected = Protection) {
    const std::string port = std::string(can::Slcan_Prefix) + rig.server.Slave_Name();
    can::TUSB_CAN link(port, Fast_Timing());
    link.Rate_Index = 8;
    TRecording_Sink sink;
    bootlink::TUpdate_Params params = Fast_Can_Params();
    params.expected_protection = expected;
    params.program = can::Can_Program_Name;
    params.port = port;
    bootlink::TUpdate_Request request{false, false, true, true, "", bin};
    request.backup = backup;
    bootlink::TAutomatic_Update update(link, sink, params);
    const auto outcome = update.Run_Automatic_Update(request);
    EXPECT_TRUE(rig.Wait_Handled());
    return outcome;
}

std::string Memory(const TSim_Rig& rig, TRegion_Kind kind, std::size_t length) {
    return As_String(rig.Core().Bank_Image(kind)).substr(0, length);
}

void Expect_Memory(const TSim_Rig& rig, const TBanks& b) {
    EXPECT_EQ(Memory(rig, TRegion_Kind::ParGen, b.pargen.size()), b.pargen);
    EXPECT_EQ(Memory(rig, TRegion_Kind::CAN, b.can.size()), b.can);
    EXPECT_EQ(Memory(rig, TRegion_Kind::REG, b.reg.size()), b.reg);
}

TEST(UpdateBackup, BackupThenRestoreGivesTheOldBanksBackAndEveryRunIsLogged) {
    TSim_Rig rig(250000, {}, false, Protection, false, true);
    ASSERT_EQ(rig.open_error, "");
    const fs::path project = Temp_Folder("backup-restore");
    const std::string bin = (project / "bin").string() + "/";
    const TBanks old_banks = Valid_Banks(3, 5, 7), new_banks = Valid_Banks(2, 9, 17);

    // A new converter: nothing to keep, noted, and the update goes on.
    Put_Banks(project / "bin", old_banks);
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, bin, true)), exit_code::Ok);
    auto backups = Backups(project);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_FALSE(fs::exists(backups[0] / "bank_ParGen.bin"));
    EXPECT_NE(Read(backups[0] / "backup.txt").find("no valid configuration"), std::string::npos);
    Expect_Memory(rig, old_banks);

    // The next update keeps what the converter held, byte for byte.
    Put_Banks(project / "bin", new_banks);
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, bin, true)), exit_code::Ok);
    backups = Backups(project);
    ASSERT_EQ(backups.size(), 2u);
    const fs::path kept = backups[1];
    EXPECT_EQ(Read(kept / "bank_ParGen.bin"), old_banks.pargen);
    EXPECT_EQ(Read(kept / "bank_CAN.bin"), old_banks.can);
    EXPECT_EQ(Read(kept / "bank_REG.bin"), old_banks.reg);
    const std::string note = Read(kept / "backup.txt");
    EXPECT_NE(note.find("port: slcan:" + rig.server.Slave_Name()), std::string::npos) << note;
    EXPECT_NE(note.find("protection word: 0x"), std::string::npos) << note;
    EXPECT_NE(note.find("bit rate: 250000"), std::string::npos) << note;
    Expect_Memory(rig, new_banks);

    // Restoring the backup writes it through the same sequence; its own
    // backup and log entry go beside the others.
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, kept.string() + "/", true)), exit_code::Ok);
    Expect_Memory(rig, old_banks);
    EXPECT_EQ(Backups(project).size(), 3u);
    EXPECT_FALSE(fs::exists(kept / "backup"));
    EXPECT_FALSE(fs::exists(kept / "updates.log"));

    // Without a backup, and a run that fails: logged all the same.
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, bin, false)), exit_code::Ok);
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, bin, true, 0x12345678)),
              exit_code::Protection_Refused);
    EXPECT_EQ(Backups(project).size(), 3u);

    kolvex::TUpdate_Log log;
    ASSERT_TRUE(kolvex::Read_Update_Log((project / "updates.log").string(), log));
    ASSERT_EQ(log.rows.size(), 5u);
    auto column = [&](std::string_view name) {
        return std::size_t(std::find(log.columns.begin(), log.columns.end(), name) -
                           log.columns.begin());
    };
    const std::string new_digest = kolvex::Sha256_Hex(new_banks.pargen);
    const std::string old_digest = kolvex::Sha256_Hex(old_banks.pargen);
    const struct {
        const char* exit;
        const char* project;
        std::string pargen_sha256;
        std::string backup; // the start of the field
    } rows[] = {
        {"0", "OK", old_digest, (project / "backup").string()},
        {"0", "OK", new_digest, kept.string()},
        {"0", "OK", old_digest, (project / "backup").string()},
        {"0", "OK", new_digest, "off"},
        {"3", "PROTECTION", new_digest, "not made"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& row = log.rows[i];
        ASSERT_EQ(row.size(), log.columns.size());
        EXPECT_EQ(row[column("program")], "CAN_93817_Update");
        EXPECT_EQ(row[column("port")], "slcan:" + rig.server.Slave_Name());
        EXPECT_EQ(row[column("bit_rate")], "250000");
        EXPECT_EQ(row[column("steps")], "PW PR");
        EXPECT_EQ(row[column("firmware_sha256")], "-");
        EXPECT_EQ(row[column("pargen_sha256")], rows[i].pargen_sha256);
        EXPECT_EQ(row[column("exit")], rows[i].exit);
        EXPECT_EQ(row[column("project")], rows[i].project);
        EXPECT_EQ(row[column("backup")].rfind(rows[i].backup, 0), 0u) << row[column("backup")];
        EXPECT_EQ(row[column("protection")].rfind("0x", 0), 0u);
    }
    EXPECT_NE(log.rows[0][column("backup")].find("no valid configuration"), std::string::npos);
    fs::remove_all(project);
}

// A backup that cannot be made stops the update before anything is written,
// with its own status text and exit code; the converter goes back to its
// application.
TEST(UpdateBackup, BackupThatFailsStopsTheUpdateBeforeAnythingIsWritten) {
    TSim_Rig rig(250000, {}, false, Protection, false, true);
    ASSERT_EQ(rig.open_error, "");
    const fs::path project = Temp_Folder("backup-fails");
    const std::string bin = (project / "bin").string() + "/";
    const TBanks first = Valid_Banks(1, 1, 3), second = Valid_Banks(4, 4, 5);
    Put_Banks(project / "bin", first);
    ASSERT_EQ(bootlink::Exit_Code(Update(rig, bin, true)), exit_code::Ok);
    fs::remove_all(project / "backup");
    Write(project / "backup", "a file where the backup folder goes");
    Put_Banks(project / "bin", second);
    const int jumps = rig.server.Trace().jumps;
    const auto outcome = Update(rig, bin, true);
    EXPECT_TRUE(outcome.backup_failed);
    EXPECT_EQ(bootlink::Exit_Code(outcome), exit_code::Backup_Failed);
    EXPECT_EQ(outcome.project, status::Backup_Failed);
    EXPECT_EQ(bootlink::Status_Text(bootlink::TStatus_Line::Project, outcome.project),
              "Backup Failed");
    EXPECT_NE(outcome.message.find("nothing was written"), std::string::npos) << outcome.message;
    Expect_Memory(rig, first);
    EXPECT_TRUE(rig.Wait_Trace([&](const sim::TCan_Trace& t) { return t.jumps == jumps + 1; }));
    // The same with no backup asked: the update goes on.
    EXPECT_EQ(bootlink::Exit_Code(Update(rig, bin, false)), exit_code::Ok);
    Expect_Memory(rig, second);
    fs::remove_all(project);
}

} // namespace
