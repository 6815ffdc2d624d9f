// USB_93817_Update --batch against converter-sim: what it sends is what it
// checked before the boot entry. A file replaced, grown or cut during the run
// changes nothing; a pipe or a device as a file ends the run at once with
// nothing sent; a read-back file that cannot be made is known beforehand; and
// --read-banks checks what it read.
#include "Bank_Set.h"
#include "Sha256.h"
#include "SimHarness.h"
#include "UpdateLog.h"
#include "Wait_For.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const QString Updater = QStringLiteral(KOLVEX_OUTPUT_DIR "/USB_93817_Update");

struct TRun {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    std::string out;
    int exit = -1;
    bool ended = false;
};

// Starts the updater in batch mode with `words` (fw fr pw pr) on `sim`.
void Start(TRun& r, const TSim& sim, const QStringList& words, const QString& firmware,
           const QString& bin) {
    r.process->setStandardOutputFile(sim.Path("out.txt"));
    r.process->setStandardErrorFile(sim.Path("out.txt"), QIODevice::Append);
    r.process->start(Updater,
                     QStringList{"--batch", sim.Path("port")} + words + QStringList{firmware, bin});
    ASSERT_TRUE(r.process->waitForStarted(5000));
}

// Waits for the end within `limit`; a run that does not end is killed, so a
// test that fails leaves nothing running.
void Finish(TRun& r, const TSim& sim, std::chrono::milliseconds limit) {
    r.ended = r.process->waitForFinished(int(limit.count()));
    if (!r.ended) {
        r.process->kill();
        r.process->waitForFinished(5000);
    }
    r.exit = r.process->exitCode();
    r.out = TSim::Read(sim.Path("out.txt"));
}

void Put_Banks(const TSim& sim, const std::array<std::string, 3>& banks) {
    for (std::size_t i = 0; i < banks.size(); ++i)
        sim.Put(("bin/" + std::string(test_banks::Names[i])).c_str(), banks[i]);
}

// The value of `column` in the last line of the update log in `folder`.
std::string Logged(const QString& folder, const std::string& column) {
    kolvex::TUpdate_Log log;
    if (!kolvex::Read_Update_Log((folder + "/updates.log").toStdString(), log) || log.rows.empty())
        return "(no log)";
    for (std::size_t i = 0; i < log.columns.size(); ++i)
        if (log.columns[i] == column)
            return log.rows.back().at(i);
    return "(no column)";
}

std::string Padded(std::string bytes) {
    bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
    return bytes;
}

} // namespace

// The image and a bank are replaced while the update writes: the converter
// gets the files as they were checked, the read-back compares with those, and
// the record holds their digests. Before, a grown image was written over the
// banks and the protection word, and a cut one left zeros behind an
// information block that called it whole.
TEST(UsbFiles, FilesReplacedDuringTheRunAreSentAsTheyWereChecked) {
    struct Case {
        const char* name;
        QStringList words;
        const char* when;        // the line after which the files change
        std::size_t image_after; // bytes of the image put in its place
        std::size_t frames_after;
    } cases[] = {
        {"image grows over the banks",
         {"FW", "FR", "NO", "NO"},
         "FIRMWARE: Write in Progress...",
         458756,
         3},
        {"image cut", {"FW", "FR", "NO", "NO"}, "FIRMWARE: Write in Progress...", 12288, 3},
        {"a bank grows", {"NO", "NO", "PW", "PR"}, "PROJECT: Write in Progress...", 12288, 300},
    };
    const std::string image = Pattern(60000, 3);
    const auto banks = test_banks::Set(3, 5, 1);
    std::vector<std::unique_ptr<TSim>> sims;
    std::vector<TRun> runs(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        sims.push_back(std::make_unique<TSim>(QStringList{"--once"}));
        ASSERT_TRUE(sims[i]->Ready());
        sims[i]->Put("MASTER/sim93817.sim", image);
        Put_Banks(*sims[i], banks);
        Start(runs[i], *sims[i], cases[i].words, sims[i]->Path("MASTER/sim93817.sim"),
              sims[i]->Path("bin") + "/");
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        TSim& sim = *sims[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Wait_For(
            [&] { return TSim::Read(sim.Path("out.txt")).find(c.when) != std::string::npos; },
            60s));
        sim.Put("MASTER/sim93817.sim", Pattern(c.image_after, 9));
        Put_Banks(sim, test_banks::Set(std::uint32_t(c.frames_after), 5, 2));
        Finish(runs[i], sim, 120s);
        EXPECT_EQ(runs[i].exit, 0) << runs[i].out;
        sim.Stop();
        const bool fw = c.words[0] == "FW";
        if (fw) {
            EXPECT_TRUE(sim.Dump("firmware.bin") == image);
            EXPECT_EQ(Logged(sim.Path(""), "firmware_sha256"), kolvex::Sha256_Hex(image));
            // Nothing beyond the image's own region.
            EXPECT_EQ(sim.Dump("bank_ParGen.bin"), "");
        } else {
            EXPECT_TRUE(sim.Dump("bank_ParGen.bin") == Padded(banks[0]));
            EXPECT_TRUE(sim.Dump("bank_CAN.bin") == Padded(banks[1]));
            EXPECT_TRUE(sim.Dump("bank_REG.bin") == Padded(banks[2]));
            EXPECT_EQ(Logged(sim.Path(""), "can_sha256"), kolvex::Sha256_Hex(banks[1]));
        }
    }
}

// A FIFO or a device as the image or a bank: refused by its kind before the
// boot entry, never opened, and the run ends at once (before, it said "not
// found", then hung in hashing the refused file for the record).
TEST(UsbFiles, PipesAndDevicesEndTheRunAtOnceWithNothingSent) {
    struct Case {
        const char* name;
        bool bank; // else the image
        bool fifo; // else /dev/zero
    } cases[] = {
        {"image a FIFO", false, true},
        {"image /dev/zero", false, false},
        {"bank a FIFO", true, true},
        {"bank /dev/zero", true, false},
    };
    std::vector<std::unique_ptr<TSim>> sims;
    std::vector<TRun> runs(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        sims.push_back(std::make_unique<TSim>());
        TSim& sim = *sims[i];
        ASSERT_TRUE(sim.Ready());
        sim.Put("MASTER/sim93817.sim", Pattern(1000, 1));
        Put_Banks(sim, test_banks::Set(3, 5));
        const std::string odd = c.fifo ? sim.File("fifo") : std::string("/dev/zero");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
        }
        QString firmware = sim.Path("MASTER/sim93817.sim");
        if (c.bank) {
            QFile::remove(sim.Path("bin/bank_CAN.bin"));
            ASSERT_TRUE(QFile::link(QString::fromStdString(odd), sim.Path("bin/bank_CAN.bin")));
        } else {
            firmware = QString::fromStdString(odd);
        }
        Start(runs[i], sim, {"FW", "FR", "PW", "PR"}, firmware, sim.Path("bin") + "/");
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TSim& sim = *sims[i];
        // The check takes milliseconds; the bound only keeps a hung run from
        // hanging the test.
        Finish(runs[i], sim, 30s);
        EXPECT_TRUE(runs[i].ended) << "still running: " << runs[i].out;
        EXPECT_EQ(runs[i].exit, 9) << runs[i].out;
        EXPECT_NE(
            runs[i].out.find(cases[i].bank ? "PROJECT: File Refused" : "FIRMWARE: File Refused"),
            std::string::npos)
            << runs[i].out;
        EXPECT_NE(runs[i].out.find("not a regular file"), std::string::npos) << runs[i].out;
        EXPECT_NE(runs[i].out.find("Nothing was sent to the converter."), std::string::npos);
        EXPECT_EQ(Logged(sim.Path(""), "firmware_sha256"), "-");
        EXPECT_EQ(Logged(sim.Path(""), "can_sha256"), "-");
        sim.Stop();
        EXPECT_FALSE(sim.Output().contains("boot entry")) << sim.Output().toStdString();
    }
}

// A bin folder in which the read-back file cannot be made (its name would be
// longer than a path may be, though the bank files' are not): refused before
// the boot entry, where it used to show after the first bank was written.
TEST(UsbFiles, ReadBackFileThatCannotBeMadeIsKnownBeforeTheBootEntry) {
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(1000, 1));
    // A folder whose path is 4080 characters with its separator: bank_ParGen.bin
    // fits within 4095, ParGen_<time>.b79 does not.
    fs::path deep = sim.File("d");
    const std::size_t want = 4079;
    while (deep.string().size() + 201 < want)
        deep /= std::string(200, 'd');
    deep /= std::string(want - deep.string().size() - 1, 'e');
    ASSERT_EQ(deep.string().size(), want);
    fs::create_directories(deep);
    const auto banks = test_banks::Set(3, 5);
    for (std::size_t i = 0; i < banks.size(); ++i)
        std::ofstream(deep / test_banks::Names[i], std::ios::binary) << banks[i];
    TRun run;
    Start(run, sim, {"NO", "NO", "PW", "PR"}, sim.Path("MASTER/sim93817.sim"),
          QString::fromStdString(deep.string() + "/"));
    Finish(run, sim, 60s);
    EXPECT_EQ(run.exit, 9) << run.out;
    EXPECT_NE(run.out.find("The read-back file cannot be created in"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("PROJECT: File Refused"), std::string::npos) << run.out;
    sim.Stop();
    EXPECT_FALSE(sim.Output().contains("boot entry"));
    EXPECT_EQ(sim.Dump("bank_ParGen.bin"), "");
    fs::remove_all(sim.File("d"));
}

// --read-banks checks what it read as an update checks what it sends: a read
// whose general-parameter bank is spoiled is a failed read and writes no
// file; a converter that was never configured says so with its own exit code.
TEST(UsbFiles, ReadBanksChecksWhatItRead) {
    struct Case {
        const char* name;
        QStringList sim_args;
        bool load; // banks written first
        int exit;
        const char* says;
    } cases[] = {
        {"as written", {}, true, 0, "PROJECT: OK"},
        // Every read of the block at 0x68000 comes back with one byte changed.
        {"spoiled read",
         {"--fault", "readback-differs=0x68000"},
         true,
         5,
         "checksum does not hold"},
        {"never configured", {}, false, 12, "PROJECT: No Configuration"},
    };
    const auto banks = test_banks::Set(3, 5, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSim sim(c.sim_args);
        ASSERT_TRUE(sim.Ready());
        if (c.load) {
            Put_Banks(sim, banks);
            TRun load;
            Start(load, sim, {"NO", "NO", "PW", "NO"}, sim.Path("none.sim"), sim.Path("bin") + "/");
            Finish(load, sim, 60s);
            ASSERT_EQ(load.exit, 0) << load.out;
        }
        TRun read;
        read.process->setStandardOutputFile(sim.Path("read.txt"));
        read.process->setStandardErrorFile(sim.Path("read.txt"), QIODevice::Append);
        read.process->start(Updater, {"--read-banks", sim.Path("port"), sim.Path("read")});
        ASSERT_TRUE(read.process->waitForFinished(60000));
        const std::string out = TSim::Read(sim.Path("read.txt"));
        EXPECT_EQ(read.process->exitCode(), c.exit) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        const bool files = c.exit == 0;
        EXPECT_EQ(QFile::exists(sim.Path("read/bank_ParGen.bin")), files);
        if (files) {
            EXPECT_TRUE(TSim::Read(sim.Path("read/bank_ParGen.bin")) == banks[0]);
        }
    }
}

// A refused image is not read for the record either: a 5 GB sparse file is
// refused by its length, at once, and the update log names no digest of it
// (before, the record hashed all of it).
TEST(UsbFiles, AHugeImageIsRefusedUnreadAndUnhashed) {
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    Put_Banks(sim, test_banks::Set(3, 5));
    sim.Put("MASTER/sim93817.sim", "");
    std::error_code ec;
    fs::resize_file(sim.File("MASTER/sim93817.sim"), 5ull << 30, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file here: " << ec.message();
    TRun run;
    Start(run, sim, {"FW", "FR", "PW", "PR"}, sim.Path("MASTER/sim93817.sim"),
          sim.Path("bin") + "/");
    Finish(run, sim, 30s);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exit, 9) << run.out;
    EXPECT_NE(run.out.find("FIRMWARE: File Too Large"), std::string::npos) << run.out;
    EXPECT_EQ(Logged(sim.Path(""), "firmware_sha256"), "-");
    EXPECT_EQ(Logged(sim.Path(""), "pargen_sha256"), "-");
    fs::remove(sim.File("MASTER/sim93817.sim"), ec);
}
