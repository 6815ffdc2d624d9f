// USB_93817_Update --batch end to end against converter-sim: the printed
// lines and one exit code per outcome. The runs go side by side, each with
// its own simulator, because every run keeps the program's real pauses.
#include "Bank_Set.h"
#include "SimHarness.h"
#include "Wait_For.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString Updater = QStringLiteral(KOLVEX_OUTPUT_DIR "/USB_93817_Update");

struct TBatch_Case {
    const char* name;
    QStringList sim_args;      // {"none"}: no simulator, the port does not exist
    QStringList words;         // fw fr pw pr
    long firmware_size = 1000; // -1: no firmware file
    int exit_code;
    const char* line; // a line the output must hold
};

struct TBatch_Run : TBatch_Case {
    explicit TBatch_Run(const TBatch_Case& c) : TBatch_Case(c) {}
    std::unique_ptr<TSim> sim;
    std::unique_ptr<QProcess> process;
    QString out, err;
};

void Start(TBatch_Run& r) {
    const bool with_sim = r.sim_args.isEmpty() || r.sim_args.front() != "none";
    r.sim = with_sim ? std::make_unique<TSim>(r.sim_args)
                     : std::make_unique<TSim>(TSim::No_Simulator{});
    if (with_sim) {
        ASSERT_TRUE(r.sim->Ready()) << r.name;
    }
    if (r.firmware_size >= 0)
        r.sim->Put("MASTER/sim93817.sim", Pattern(std::size_t(r.firmware_size), 1));
    const auto banks = test_banks::Set(12, 25, 2);
    r.sim->Put("bin/bank_ParGen.bin", banks[0]);
    r.sim->Put("bin/bank_CAN.bin", banks[1]);
    r.sim->Put("bin/bank_REG.bin", banks[2]);
    QStringList args = {QStringLiteral("--batch"), r.sim->Path("port")};
    args += r.words;
    args << r.sim->Path("MASTER/sim93817.sim") << r.sim->Path("bin") + "/";
    r.process = std::make_unique<QProcess>();
    // Into files: a test waiting on one child must not spin on the others' pipes.
    r.process->setStandardOutputFile(r.sim->Path("out.txt"));
    r.process->setStandardErrorFile(r.sim->Path("err.txt"));
    r.process->start(Updater, args);
    ASSERT_TRUE(r.process->waitForStarted(5000)) << r.name;
}

} // namespace

TEST(UsbBatch, ExitCodesAndLines) {
    const QStringList all = {"FW", "FR", "PW", "PR"};
    const TBatch_Case cases[] = {
        {"ok", {"--once"}, all, 1000, 0, "PROJECT: OK"},
        {"protection", {"--protection", "0x1"}, all, 1000, 3, "INIT: PROTECTION"},
        {"device not found", {"--fault", "port-gone"}, all, 1000, 2, "INIT: Device Not Found"},
        {"write error", {"--fault", "no-ack=1:0"}, all, 1000, 5, "FIRMWARE: Error"},
        {"read-back differs",
         {"--fault", "readback-differs=0x68000"},
         {"NO", "NO", "pw", "pr"},
         1000,
         6,
         "PROJECT: Error After Read"},
        {"file not found", {"--once"}, all, -1, 7, "FIRMWARE: File Firmware not found"},
        {"port error", {"none"}, all, 1000, 8, "INIT: Port Error"},
        {"nothing asked", {"none"}, {"NO", "FR", "NO", "PR"}, 1000, 1, nullptr},
        // A converter in its application: nothing answers, never "PROTECTION".
        {"silent", {"--fault", "no-boot"}, all, 1000, 2, "INIT: Device Not Found"},
        {"image one block too long", {}, all, 327680 + 128, 9, "FIRMWARE: File Too Large"},
        {"empty image", {}, all, 0, 9, "FIRMWARE: File Empty"},
        {"protection answer spoiled twice",
         {"--fault", "bad-protection=1:2"},
         all,
         1000,
         4,
         "INIT: No Valid Answer"},
        // Acknowledged, but every answer to the first read spoiled: the read is named.
        {"read-back cannot be read",
         {"--fault", "bad-checksum=1:10"},
         {"FW", "FR", "NO", "NO"},
         1000,
         6,
         "FIRMWARE: Error After Read"},
        {"read-back differs inside a bank",
         {"--fault", "readback-differs=0x68105"},
         {"NO", "NO", "pw", "pr"},
         1000,
         6,
         "PROJECT: Error After Read"},
    };
    std::vector<TBatch_Run> runs(std::begin(cases), std::end(cases));
    for (auto& r : runs)
        Start(r);
    for (auto& r : runs) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.process->waitForFinished(60000));
        r.out = QString::fromStdString(TSim::Read(r.sim->Path("out.txt")));
        r.err = QString::fromStdString(TSim::Read(r.sim->Path("err.txt")));
        const QString& out = r.out;
        const QString& err = r.err;
        EXPECT_EQ(r.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.process->exitCode(), r.exit_code) << out.toStdString() << err.toStdString();
        if (r.line) {
            EXPECT_TRUE(out.split('\n').contains(QString::fromLatin1(r.line))) << out.toStdString();
        }
        // Never "OK" on a line after it showed a failure.
        for (const char* line : {"FIRMWARE", "PROJECT"}) {
            const QString failed = QString::fromLatin1(line) + ": Error";
            const int at = out.indexOf(failed);
            if (at >= 0) {
                EXPECT_FALSE(out.mid(at).contains(QString::fromLatin1(line) + ": OK"))
                    << out.toStdString();
            }
        }
    }
    // The whole road: the simulator's memory equals the files.
    TBatch_Run& ok = runs[0];
    // The banks are backed up first (a new converter has none to keep), then written.
    EXPECT_TRUE(ok.out.startsWith("INIT: Waiting...\nFIRMWARE: Waiting...\nPROJECT: Waiting...\n"
                                  "INIT: OK\nKeeping the converter's configuration in "))
        << ok.out.toStdString();
    const auto read = ok.out.indexOf("before it is written.\nPROJECT: Read in Progress...\n");
    EXPECT_GT(read, 0) << ok.out.toStdString();
    EXPECT_GT(ok.out.indexOf("PROJECT: Waiting...\nFIRMWARE: Write in Progress...\n"), read)
        << ok.out.toStdString();
    // Every run that started an update left one line in the log beside the bin
    // folder, failures included: its exit code, and the steps asked.
    for (auto& r : runs) {
        SCOPED_TRACE(r.name);
        const QStringList log =
            QString::fromStdString(TSim::Read(r.sim->Path("updates.log"))).split('\n');
        if (r.exit_code == 1) {
            EXPECT_EQ(log.size(), 1); // not an update: no log
            continue;
        }
        ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString(); // header, entry, end
        EXPECT_TRUE(log[0].startsWith("time\tprogram\tversion\tport\t"));
        const QStringList f = log[1].split('\t');
        ASSERT_EQ(f.size(), 17);
        EXPECT_EQ(f[1], "USB_93817_Update");
        EXPECT_EQ(f[3], r.sim->Path("port"));
        EXPECT_EQ(f[5], r.words.join(' ').toUpper().replace("NO ", "").replace(" NO", ""));
        EXPECT_EQ(f[14], QString::number(r.exit_code));
    }
    ok.sim->Stop();
    EXPECT_EQ(ok.sim->Dump("firmware.bin"), Pattern(1000, 1));
    EXPECT_EQ(ok.sim->Dump("bank_REG.bin").substr(0, 200), test_banks::Registers(25, 12, 2));
    // The serial layer's error names the port; a request of nothing says so.
    EXPECT_TRUE(runs[6].err.startsWith("ERROR: ")) << runs[6].err.toStdString();
    EXPECT_TRUE(runs[6].err.contains(runs[6].sim->Path("port"))) << runs[6].err.toStdString();
    EXPECT_TRUE(runs[7].err.startsWith("Error!!! No update must do into device."));
    // The steps that will not run say so; a finished update says so.
    EXPECT_TRUE(runs[3].out.contains("PROJECT: Not Done")) << runs[3].out.toStdString();
    EXPECT_TRUE(ok.out.contains("Update finished: the converter may be disconnected."));
    // A refused image names the file and its size against the limit; nothing
    // reached the converter.
    EXPECT_TRUE(runs[9].out.contains(runs[9].sim->Path("MASTER/sim93817.sim") +
                                     " has 327808 bytes, more than its memory region holds "
                                     "(327680 bytes)"))
        << runs[9].out.toStdString();
    runs[9].sim->Stop();
    EXPECT_FALSE(runs[9].sim->Output().contains("boot entry"));
    // A read that failed is not a write that failed; a difference says where it lies.
    EXPECT_FALSE(runs[12].out.contains("FIRMWARE: Error\n")) << runs[12].out.toStdString();
    EXPECT_TRUE(runs[12].out.contains("The written data could not be read back."))
        << runs[12].out.toStdString();
    EXPECT_FALSE(runs[12].out.contains("not written completely")) << runs[12].out.toStdString();
    EXPECT_TRUE(runs[13].out.contains("in the bank_ParGen.bin region (0x068000-0x077FFF): first "
                                      "difference at address 0x068105, byte 261 of the file"))
        << runs[13].out.toStdString();
}

// A second updater on a port that an update is using sends nothing: not in the
// boot entry's pause, when the first has closed the port and the link is away,
// and not by another name of the same device while the transfer runs. It ends
// with the port's exit code and says why; the first update goes on unharmed.
TEST(UsbBatch, ASecondUpdaterOnTheSamePortSendsNothing) {
    TSim sim({}, 1500); // a long pause at the boot entry
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(40000, 7));
    QProcess first;
    first.setStandardOutputFile(sim.Path("first.txt"));
    first.start(Updater, {QStringLiteral("--batch"), sim.Path("port"), "FW", "NO", "NO", "NO",
                          sim.Path("MASTER/sim93817.sim"), sim.Path("bin") + "/"});
    ASSERT_TRUE(first.waitForStarted(5000));
    auto second = [&](const QString& port, const char* out) {
        QProcess p;
        p.setStandardOutputFile(sim.Path(out));
        p.start(Updater, {QStringLiteral("--read-banks"), port, sim.Path("read")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 8);
        EXPECT_TRUE(TSim::Read(sim.Path(out)).find("INIT: Port Error") != std::string::npos);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains("Another update is using port " + port)) << err.toStdString();
    };
    // In the pause: the port is closed and its link is away.
    ASSERT_TRUE(Wait_For([&] { return sim.Output().contains("port dropped"); }, 30s));
    second(sim.Path("port"), "pause.txt");
    // In the transfer, by the device the link leads to.
    ASSERT_TRUE(Wait_For(
        [&] {
            return TSim::Read(sim.Path("first.txt")).find("Write in Progress") != std::string::npos;
        },
        30s));
    const QString device = QFileInfo(sim.Path("port")).canonicalFilePath();
    ASSERT_FALSE(device.isEmpty());
    second(device, "transfer.txt");
    EXPECT_FALSE(QFileInfo::exists(sim.Path("read")));

    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << TSim::Read(sim.Path("first.txt"));
    sim.Stop();
    EXPECT_EQ(sim.Output().count("port dropped"), 1) << sim.Output().toStdString();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(40000, 7));
}

// Ctrl+C or a termination request ends a run cleanly: its own exit code and
// line, no read-back file, no folder of its own, and the port let go (the
// serial layer's lock file is gone and another update can take the port).
TEST(UsbBatch, InterruptLeavesNothingBehind) {
    const struct {
        const char* name;
        int signal;
        bool read_banks;
        const char* when; // in the output; empty: in the boot entry's pause
        const char* line;
    } cases[] = {
        {"Ctrl+C in the firmware's read-back", SIGINT, false, "FIRMWARE: Read in Progress...",
         "FIRMWARE: Interrupted"},
        {"termination in the firmware's write", SIGTERM, false, "FIRMWARE: Write in Progress...",
         "FIRMWARE: Interrupted"},
        {"termination of --read-banks", SIGTERM, true, "", "INIT: Interrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSim sim({}, 1500);
        ASSERT_TRUE(sim.Ready());
        sim.Put("MASTER/sim93817.sim", Pattern(40000, 5));
        QProcess run;
        run.setStandardOutputFile(sim.Path("out.txt"));
        run.setStandardErrorFile(sim.Path("err.txt"));
        if (c.read_banks)
            run.start(Updater,
                      {QStringLiteral("--read-banks"), sim.Path("port"), sim.Path("read/a/b")});
        else
            run.start(Updater, {QStringLiteral("--batch"), sim.Path("port"), "FW", "FR", "NO", "NO",
                                sim.Path("MASTER/sim93817.sim"), sim.Path("bin") + "/"});
        ASSERT_TRUE(run.waitForStarted(5000));
        const std::string when = c.when;
        ASSERT_TRUE(Wait_For(
            [&] {
                return when.empty()
                           ? sim.Output().contains("port dropped")
                           : TSim::Read(sim.Path("out.txt")).find(when) != std::string::npos;
            },
            60s));
        ::kill(pid_t(run.processId()), c.signal);
        ASSERT_TRUE(run.waitForFinished(30000));
        const std::string out = TSim::Read(sim.Path("out.txt"));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 10) << out << TSim::Read(sim.Path("err.txt"));
        EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Interrupted: the transfer was stopped"), std::string::npos) << out;
        EXPECT_TRUE(QDir(sim.Path("MASTER")).entryList({"*.b79"}, QDir::Files).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(sim.Path("read")));
        QString lock = sim.Path("port");
        EXPECT_FALSE(QFileInfo::exists("/var/lock/LCK.." + lock.replace('/', '_')));
        // The port is free: a read of the banks takes it (and finds no banks
        // there). A stop in the boot entry's pause ends it at once, so the
        // converter's port may still be away for a moment.
        ASSERT_TRUE(Wait_For([&] { return QFileInfo::exists(sim.Path("port")); }, 30s));
        QProcess next;
        next.start(Updater, {QStringLiteral("--read-banks"), sim.Path("port"), sim.Path("next")});
        ASSERT_TRUE(next.waitForFinished(60000));
        EXPECT_NE(next.exitCode(), 8) << next.readAllStandardError().toStdString();
        EXPECT_NE(next.exitCode(), 10);
    }
}

TEST(UsbBatch, HelpNamesTheExitCodes) {
    QProcess p;
    p.start(Updater, {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char* s :
         {"--batch", "Exit codes", "protection refused", "read-back differs", "file not found",
          "device not found", "write error", "  4  ", "  9  ", "nothing answered",
          "files are checked", "--read-banks [--json] <port> <folder>", "--json",
          R"({"event":"end","exit":0)", "kolvex decompile"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s;
}

// The whole road: a project folder, the compiler, the batch update against the
// simulator, and the simulator's memory compared with the bank files.
TEST(UsbBatch, ProjectToConverter) {
    const QString kolvex = QStringLiteral(KOLVEX_OUTPUT_DIR "/kolvex");
    if (!QFile::exists(kolvex))
        GTEST_SKIP() << "kolvex is not built";
    TSim sim({"--once"});
    ASSERT_TRUE(sim.Ready());
    std::string frames, registers;
    for (int i = 1; i <= 20; ++i) {
        frames += "<row CobID=\"" + std::to_string(0x180 + i) +
                  "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"N\" Mnemonic=\"\"/>";
        for (int b = 0; b < 2; ++b)
            registers += "<row Index=\"" + std::to_string(2 * i + b) + "\" NrPdo=\"" +
                         std::to_string(i) + "\" PosComp=\"" + std::to_string(2 * b) + "\"/>";
    }
    sim.Put("Plant1/ParGen.xml", "<GeneralParameter><BaudRateCAN>6</BaudRateCAN>"
                                 "<Baud_Ser>7</Baud_Ser><IDDev_Ser>5</IDDev_Ser>"
                                 "</GeneralParameter>");
    sim.Put("Plant1/RCobDef.xml", "<COBID>" + frames + "</COBID>");
    sim.Put("Plant1/RInfoCob.xml", "<RInfoCob>" + registers + "</RInfoCob>");
    QProcess compile;
    compile.start(kolvex, {QStringLiteral("compile"), sim.Path("Plant1")});
    ASSERT_TRUE(compile.waitForFinished(30000));
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();

    QProcess update;
    update.setStandardOutputFile(sim.Path("out.txt"));
    update.start(Updater, {QStringLiteral("--batch"), sim.Path("port"), "NO", "NO", "PW", "PR",
                           sim.Path("MASTER/sim93817.sim"), sim.Path("Plant1/bin") + "/"});
    ASSERT_TRUE(update.waitForFinished(60000));
    EXPECT_EQ(update.exitCode(), 0) << TSim::Read(sim.Path("out.txt"));
    sim.Stop();
    for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"}) {
        SCOPED_TRACE(bank);
        const std::string file = TSim::Read(sim.Path("Plant1/bin/") + bank);
        const std::string memory = sim.Dump(bank);
        EXPECT_GT(file.size(), 0u);
        ASSERT_GE(memory.size(), file.size());
        EXPECT_EQ(memory.substr(0, file.size()), file);
        EXPECT_EQ(memory.substr(file.size()), std::string(memory.size() - file.size(), '\0'));
    }
    EXPECT_EQ(TSim::Read(sim.Path("Plant1/bin/bank_CAN.bin")).size(), 20u * 8);
    EXPECT_EQ(TSim::Read(sim.Path("Plant1/bin/bank_REG.bin")).size(), 40u * 8);
}

namespace {

struct TRead_Run {
    const char* name;
    QStringList sim_args;
    int exit_code;
    std::unique_ptr<TSim> sim;
    std::unique_ptr<QProcess> process;
};

void Start_Read(TRead_Run& r) {
    r.process = std::make_unique<QProcess>();
    r.process->setStandardOutputFile(r.sim->Path("out.txt"));
    r.process->setStandardErrorFile(r.sim->Path("err.txt"));
    r.process->start(Updater, {QStringLiteral("--read-banks"), QStringLiteral("--json"),
                               r.sim->Path("port"), r.sim->Path("read")});
    ASSERT_TRUE(r.process->waitForStarted(5000)) << r.name;
}

} // namespace

// Banks written by an update come back by --read-banks; a converter of another
// edition or one that stays silent gives the update's exit code and no file.
// Every run reports in JSON lines only.
TEST(UsbReadBanks, WhatWasWrittenComesBack) {
    std::vector<TRead_Run> runs;
    runs.push_back({"written", {}, 0, nullptr, nullptr});
    runs.push_back({"protection", {"--protection", "0x1"}, 3, nullptr, nullptr});
    runs.push_back({"silent", {"--fault", "no-boot"}, 2, nullptr, nullptr});
    for (auto& r : runs) {
        r.sim = std::make_unique<TSim>(r.sim_args);
        ASSERT_TRUE(r.sim->Ready()) << r.name;
    }
    TRead_Run& written = runs[0];
    const auto banks = test_banks::Set(3, 5, 7);
    for (std::size_t i = 0; i < banks.size(); ++i)
        written.sim->Put(("bin/" + std::string(test_banks::Names[i])).c_str(), banks[i]);
    QProcess update;
    update.setStandardOutputFile(written.sim->Path("update.txt"));
    update.start(Updater, {QStringLiteral("--batch"), written.sim->Path("port"), "NO", "NO", "PW",
                           "NO", written.sim->Path("none.sim"), written.sim->Path("bin") + "/"});
    for (std::size_t i = 1; i < runs.size(); ++i)
        Start_Read(runs[i]);
    ASSERT_TRUE(update.waitForFinished(60000));
    ASSERT_EQ(update.exitCode(), 0) << TSim::Read(written.sim->Path("update.txt"));
    Start_Read(written);

    for (auto& r : runs) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.process->waitForFinished(60000));
        const std::string out = TSim::Read(r.sim->Path("out.txt"));
        EXPECT_EQ(r.process->exitCode(), r.exit_code) << out << TSim::Read(r.sim->Path("err.txt"));
        // Nothing but JSON objects on the output, the end line last.
        QJsonObject last;
        for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
            QJsonParseError e{};
            const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &e);
            ASSERT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
            last = d.object();
        }
        EXPECT_EQ(last["event"].toString(), "end");
        EXPECT_EQ(last["exit"].toInt(), r.exit_code);
        EXPECT_FALSE(last["result"].toString().isEmpty());
        const bool files = r.exit_code == 0;
        for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
            EXPECT_EQ(QFile::exists(r.sim->Path("read") + "/" + bank), files) << bank;
    }
    const QString read = written.sim->Path("read") + "/";
    EXPECT_EQ(TSim::Read(read + "bank_ParGen.bin"), banks[0]);
    EXPECT_EQ(TSim::Read(read + "bank_CAN.bin"), banks[1]);
    EXPECT_EQ(TSim::Read(read + "bank_REG.bin"), banks[2]);
    // No read-back file left beside them.
    EXPECT_EQ(QDir(read).entryList(QDir::Files).size(), 3);
    // Sent back to its application at the end.
    written.sim->Stop();
    EXPECT_EQ(written.sim->Output().count("jump to the application"), 2)
        << written.sim->Output().toStdString();
}

TEST(UsbBatch, JsonWithoutBatchIsAUsageError) {
    QProcess p;
    p.start(Updater, {QStringLiteral("--json"), "COM3", "FW", "NO", "NO", "NO", "a", "b/"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    const QJsonDocument d = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed());
    EXPECT_EQ(d.object()["event"].toString(), "end");
    EXPECT_EQ(d.object()["exit"].toInt(), 1);
}

namespace {

// A bank set the updater takes: a general-parameter bank with its checksum
// that counts no frames and no registers, and the two empty banks.
void Put_Empty_Configuration(const TSim& sim, const char* bin) {
    std::string pargen(2048, '\0');
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            pargen[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    put(0, 250000); // CAN bit rate
    put(20, 1);     // device address
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 < pargen.size(); ++i)
        sum += static_cast<unsigned char>(pargen[i]);
    put(2048 - 4, sum);
    const std::string folder = bin;
    sim.Put((folder + "/bank_ParGen.bin").c_str(), pargen);
    sim.Put((folder + "/bank_CAN.bin").c_str(), "");
    sim.Put((folder + "/bank_REG.bin").c_str(), "");
}

} // namespace

// A reader that goes away (`| head -n 5`) does not end the update: it goes
// on to its end (exit 0, converter written and started, its record written,
// no read-back file left, the port let go).
TEST(UsbBatch, AClosedOutputDoesNotEndTheUpdate) {
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(6000, 3));
    Put_Empty_Configuration(sim, "bin");
    QProcess run;
    run.setStandardErrorFile(sim.Path("err.txt"));
    run.start(QStringLiteral("/bin/bash"),
              {QStringLiteral("-c"),
               QStringLiteral(R"("$0" "$@" | head -n 5; exit ${PIPESTATUS[0]})"), Updater,
               QStringLiteral("--batch"), sim.Path("port"), "FW", "FR", "PW", "PR",
               sim.Path("MASTER/sim93817.sim"), sim.Path("bin") + "/"});
    ASSERT_TRUE(run.waitForFinished(180000));
    const std::string shown = run.readAllStandardOutput().toStdString();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5) << shown;
    // 141 would be a death by SIGPIPE.
    EXPECT_EQ(run.exitCode(), 0) << shown << TSim::Read(sim.Path("err.txt"));
    const std::string log = TSim::Read(sim.Path("updates.log"));
    EXPECT_NE(log.find("\tOK\tOK\tOK\t"), std::string::npos) << log;
    QDirIterator it(sim.Path("."), {"*.b79"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    QProcess next;
    next.start(Updater, {QStringLiteral("--read-banks"), sim.Path("port"), sim.Path("next")});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_NE(next.exitCode(), 8) << next.readAllStandardError().toStdString();
    sim.Stop();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(6000, 3));
    EXPECT_TRUE(sim.Output().contains("jump to the application"));
}

// Ctrl+C before the boot entry (the program waits 1.2 s for the port first)
// sends nothing at all, and the run says so.
TEST(UsbBatch, CtrlCBeforeTheBootEntrySendsNothing) {
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(1000, 1));
    QProcess run;
    run.setStandardOutputFile(sim.Path("out.txt"));
    run.setStandardErrorFile(sim.Path("err.txt"));
    const auto started = std::chrono::steady_clock::now();
    run.start(Updater, {QStringLiteral("--batch"), sim.Path("port"), "FW", "NO", "NO", "NO",
                        sim.Path("MASTER/sim93817.sim"), sim.Path("bin") + "/"});
    ASSERT_TRUE(run.waitForStarted(5000));
    // Once its watch is up (it prints its first lines after), 0.3 s in.
    ASSERT_TRUE(Wait_For(
        [&] {
            return TSim::Read(sim.Path("out.txt")).find("INIT: Waiting...") != std::string::npos;
        },
        10s));
    std::this_thread::sleep_until(started + 300ms);
    ::kill(pid_t(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(30000));
    const std::string out = TSim::Read(sim.Path("out.txt"));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 10) << out;
    EXPECT_NE(out.find("INIT: Interrupted\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Interrupted before anything was sent"), std::string::npos) << out;
    std::this_thread::sleep_for(1500ms); // nothing goes out later either
    sim.Stop();
    EXPECT_FALSE(sim.Output().contains("boot entry")) << sim.Output().toStdString();
}

// --json stays JSON for a path that is not UTF-8: read by Python's own json
// module, which takes nothing but well-formed UTF-8.
TEST(UsbBatch, JsonLinesOfANonUtf8PathAreJson) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        GTEST_SKIP() << "no /usr/bin/python3";
    TSim sim(TSim::No_Simulator{});
    QProcess run;
    run.setStandardOutputFile(sim.Path("out.json"));
    // The firmware folder's name is Latin-1 "Pr\xf6ve"; the image is missing there.
    run.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral(R"sh(exec "$0" --batch --json COM3 FW NO NO NO "$(printf "$1")" "$2")sh"),
         Updater, sim.Path("Pr\\366ve/sim93817.sim"), sim.Path("bin") + "/"});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 7);
    QProcess check;
    check.setStandardInputFile(sim.Path("out.json"));
    check.start(python, {QStringLiteral("-c"), QStringLiteral(R"py(import json, sys
lines = [json.loads(l) for l in sys.stdin.buffer.read().splitlines()]
assert lines[-1]["event"] == "end" and lines[-1]["exit"] == 7, lines[-1]
assert "Pr\ufffdve" in lines[-1]["result"], lines[-1]["result"]
print(len(lines)))py")});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0)
        << check.readAllStandardError().toStdString() << TSim::Read(sim.Path("out.json"));
}
