// CAN_93817_Update --batch end to end: the real program against converter-sim
// in CAN mode, both as processes; then the remaining exit codes in-process.
#include "CanRates.h"
#include "CanTestRig.h"
#include "Sim_Process.h"
#include "UCanBatch.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <vector>

using namespace can_test;
namespace exit_code = bootlink::exit_code;

namespace {

// KOLVEX_OUTPUT_DIR has to be a string literal set by the build, as QStringLiteral accepts nothing
// else. The updater and the kolvex compiler are both started from this folder.
const QString Out_Dir = QStringLiteral(KOLVEX_OUTPUT_DIR);

using TFolder = TUpdate_Folder;

// The sizes are firmware 150, ParGen 40, CAN 70 and REG 64 bytes. Make_Update_Folder ignores the
// 40 and rounds the 70 and 64 down to whole records. With the seed fixed at 21, folders made here
// differ in name but not in content.
TFolder Make_Folder(const std::string& name) {
    return Make_Update_Folder(name, {150, 40, 70, 64}, 21);
}

// converter-sim can, running until the test ends.
class TCan_Sim {
  public:
    // The link's parent folder also receives the dump and sim.log, so give each simulator a link
    // in a fresh folder. A failed start is not reported here: the link is then missing and Ready()
    // returns false, which is why the tests assert Ready() before they start an updater.
    TCan_Sim(const std::filesystem::path& link, QStringList extra) : link_(link) {
        QStringList args{QStringLiteral("can"), QStringLiteral("--link"),
                         QString::fromStdString(link.string()), QStringLiteral("--dump-dir"),
                         QString::fromStdString((link.parent_path() / "dump").string())};
        // It names the link once the link is there.
        if (sim_.Start(args + extra, (link.parent_path() / "sim.log").string(), 5000))
            sim_.Wait_For_Output("->", 5000);
    }
    // An ASSERT that fails returns from the test body at once, so the process is stopped here and
    // not at the end of each test.
    ~TCan_Sim() { sim_.Stop(3000, 2000); }
    // is_symlink looks at the link itself and does not follow it. Temp_Folder empties the folder
    // first, so a link left by an earlier run cannot make this true.
    bool Ready() const { return std::filesystem::is_symlink(link_); }
    // The simulator writes its memory here as it exits, so wait for the process to finish before
    // reading these files.
    std::filesystem::path Dump() const { return link_.parent_path() / "dump"; }
    QProcess& Process() { return sim_.Process(); }

  private:
    std::filesystem::path link_;
    TSim_Process sim_;
};

struct TBatch_Run {
    int exit_code = -1;
    std::string out, err;
};

// Blocks until the program ends, for at most 60 s, so it suits runs that end by themselves. Tests
// that send SIGINT or need two updaters at once drive their own QProcess. Both output channels are
// buffered by QProcess during the wait, so a long output does not stall the program on a full
// pipe.
TBatch_Run Run_Program(const QStringList& args) {
    QProcess p;
    p.start(Out_Dir + QStringLiteral("/CAN_93817_Update"), QStringList{"--batch"} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// A missing file reads as an empty string and raises no error. A comparison between two results
// therefore proves something only if one side is known not to be empty.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class CanBatchProgram : public ::testing::Test {
  protected:
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static.
    // The object is made once and left alive, and the instance check avoids a second one, which Qt
    // does not allow in a process. No event loop runs: the tests rely on QProcess's blocking
    // waitFor calls.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_can_batch";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

TEST_F(CanBatchProgram, FirmwareUpdateEndsOkWithExitCodeZero) {
    const TFolder f = Make_Folder("batch-ok");
    // The simulated bus rate and the index on the command line have to agree: 125000 goes with
    // index 7 here, while the in-process rig's 250000 goes with index 8.
    TCan_Sim sim(f.dir / "adapter", {"--can-rate", "125000"});
    ASSERT_TRUE(sim.Ready());
    // Keywords in any case; PR without PW is dropped.
    const TBatch_Run run = Run_Program(
        {QString::fromStdString((f.dir / "adapter").string()), "7", "fw", "Fr", "NO", "pr",
         QString::fromStdString(f.Firmware_Path()), QString::fromStdString(f.Bin())});
    EXPECT_EQ(run.exit_code, exit_code::Ok) << run.out << run.err;
    EXPECT_NE(run.out.find("INIT: OK\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("FIRMWARE: Write in Progress...\n"), std::string::npos);
    EXPECT_NE(run.out.find("FIRMWARE: Read in Progress...\n"), std::string::npos);
    EXPECT_NE(run.out.find("FIRMWARE: OK\n"), std::string::npos);
    // The dropped PR shows in two ways: the project step is reported as not used, and it never
    // reaches its waiting state.
    EXPECT_NE(run.out.find("PROJECT: Not Used\n"), std::string::npos);
    EXPECT_EQ(run.out.find("PROJECT: Waiting"), std::string::npos);
    sim.Process().terminate(); // dumps its memory on the way out
    // The dump is complete only after the process has ended, so reading firmware.bin before this
    // wait could find it missing or cut short.
    ASSERT_TRUE(sim.Process().waitForFinished(5000));
    // The whole file is compared, so the dump must hold exactly the 150 bytes written, with no
    // padding after them.
    EXPECT_EQ(Read(sim.Dump() / "firmware.bin"), f.firmware);
}

TEST_F(CanBatchProgram, ForeignProtectionWordExitsThree) {
    const TFolder f = Make_Folder("batch-prot");
    TCan_Sim sim(f.dir / "adapter", {"--protection", "0x11223344"});
    ASSERT_TRUE(sim.Ready());
    const TBatch_Run run = Run_Program(
        {QString::fromStdString((f.dir / "adapter").string()), "8", "FW", "NO", "NO", "NO",
         QString::fromStdString(f.Firmware_Path()), QString::fromStdString(f.Bin())});
    // A refusal has a code of its own: the converter did answer, unlike the silent one that gives
    // Device_Not_Found.
    EXPECT_EQ(run.exit_code, exit_code::Protection_Refused);
    EXPECT_NE(run.out.find("INIT: PROTECTION\n"), std::string::npos) << run.out;
}

// While an update writes, a second updater on the adapter's port (by the
// device its link leads to) sends nothing and ends with the port's code; then
// Ctrl+C ends the first cleanly: its own code and line, no read-back file,
// and the port let go.
TEST_F(CanBatchProgram, OneUpdaterPerPortAndCtrlCEndsCleanly) {
    // 4000 bytes of firmware instead of Make_Folder's 150 stretch the write, so that the second
    // updater's whole run and the SIGINT both fall inside it. A much smaller image could be
    // finished before the second program has even started.
    const TFolder f = Make_Update_Folder("batch-held", {4000, 40, 70, 64}, 33);
    TCan_Sim sim(f.dir / "adapter", {"--can-rate", "125000"});
    ASSERT_TRUE(sim.Ready());
    const QString port = QString::fromStdString((f.dir / "adapter").string());
    QProcess first;
    first.start(Out_Dir + QStringLiteral("/CAN_93817_Update"),
                {"--batch", port, "7", "FW", "FR", "NO", "NO",
                 QString::fromStdString(f.Firmware_Path()), QString::fromStdString(f.Bin())});
    ASSERT_TRUE(first.waitForStarted(5000));
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Output arrives in arbitrary pieces, so it is gathered in `out` and the whole text is
    // searched each time. A line split between two reads would be missed if each piece were
    // searched alone.
    while (out.find("FIRMWARE: Write in Progress...\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        first.waitForReadyRead(100);
        out += first.readAllStandardOutput().toStdString();
    }
    ASSERT_NE(out.find("FIRMWARE: Write in Progress...\n"), std::string::npos) << out;

    QProcess second;
    // canonical() follows the link to the pseudo-terminal device, so the two updaters name the
    // same port by different paths. A lock that compared just the names given would let the second
    // one in.
    const QString device =
        QString::fromStdString(std::filesystem::canonical(f.dir / "adapter").string());
    second.start(Out_Dir + QStringLiteral("/CAN_93817_Update"),
                 {"--read-banks", device, "7", QString::fromStdString((f.dir / "read").string())});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), exit_code::Port_Error);
    EXPECT_NE(second.readAllStandardError().toStdString().find("Another update is using port"),
              std::string::npos);
    // The folder for the banks must not exist either, so the refusal has to come before the
    // program creates its output.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "read"));

    ::kill(pid_t(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(30000));
    out += first.readAllStandardOutput().toStdString();
    // A process killed by an unhandled SIGINT would be reported as CrashExit. NormalExit shows
    // that the program caught the signal and left by its own path.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), exit_code::Interrupted) << out;
    EXPECT_NE(out.find("FIRMWARE: Interrupted\n"), std::string::npos) << out;
    for (const auto& e : std::filesystem::directory_iterator(f.dir))
        EXPECT_NE(e.path().extension(), ".b79") << e.path();
    // The lock file is named after the port's path with each slash turned into an underscore:
    // /tmp/x/adapter gives /var/lock/LCK.._tmp_x_adapter. The first updater was given the link, so
    // the link's path is used here and not the device's.
    std::string lock = (f.dir / "adapter").string();
    std::replace(lock.begin(), lock.end(), '/', '_');
    EXPECT_FALSE(std::filesystem::exists("/var/lock/LCK.." + lock));
}

// Ctrl+C during the bit-rate search (a converter that never answers: about
// 15 s per rate) ends it at once, not after the nine rates.
TEST_F(CanBatchProgram, CtrlCEndsTheSearch) {
    const TFolder f = Make_Folder("batch-search-int");
    TCan_Sim sim(f.dir / "adapter", {"--fault", "no-boot"});
    ASSERT_TRUE(sim.Ready());
    QProcess run;
    // Rate index 0 asks for the search instead of one fixed rate.
    run.start(Out_Dir + QStringLiteral("/CAN_93817_Update"),
              {"--batch", QString::fromStdString((f.dir / "adapter").string()), "0", "FW", "NO",
               "NO", "NO", QString::fromStdString(f.Firmware_Path()),
               QString::fromStdString(f.Bin())});
    ASSERT_TRUE(run.waitForStarted(5000));
    // This wait is meant to time out: it serves as a 3 s delay, and the state check after it
    // proves that the program is still at work when the signal is sent.
    run.waitForFinished(3000); // into the search
    ASSERT_EQ(run.state(), QProcess::Running);
    ::kill(pid_t(run.processId()), SIGINT);
    // Nine rates at about 15 s each would take some 135 s, so a search that ignored the signal and
    // ran to its end would fail this 30 s wait.
    ASSERT_TRUE(run.waitForFinished(30000));
    const std::string out = run.readAllStandardOutput().toStdString();
    EXPECT_EQ(run.exitCode(), exit_code::Interrupted) << out;
    EXPECT_NE(out.find("INIT: Interrupted\n"), std::string::npos) << out;
    // The search said which rate it was trying.
    EXPECT_NE(out.find("Searching... 20000 bit/s, 8 rates after it\n"), std::string::npos) << out;
}

// Ctrl+C before the boot request (the program waits 700 ms for the adapter
// first) sends nothing to the converter, and the run says so.
TEST_F(CanBatchProgram, CtrlCBeforeTheBootRequestSendsNothing) {
    const TFolder f = Make_Folder("batch-before-boot");
    TCan_Sim sim(f.dir / "adapter", {"--can-rate", "125000"});
    ASSERT_TRUE(sim.Ready());
    QProcess run;
    run.start(Out_Dir + QStringLiteral("/CAN_93817_Update"),
              {"--batch", QString::fromStdString((f.dir / "adapter").string()), "7", "FW", "NO",
               "NO", "NO", QString::fromStdString(f.Firmware_Path()),
               QString::fromStdString(f.Bin())});
    ASSERT_TRUE(run.waitForStarted(5000));
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find("INIT: Waiting...\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        // The signal has to arrive within the 700 ms before the boot request, so the output is
        // polled every 10 ms. A slower poll would use up part of that time before the waiting line
        // is noticed.
        run.waitForReadyRead(10);
        out += run.readAllStandardOutput().toStdString();
    }
    ::kill(pid_t(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(30000));
    out += run.readAllStandardOutput().toStdString();
    EXPECT_EQ(run.exitCode(), exit_code::Interrupted) << out;
    EXPECT_NE(out.find("INIT: Interrupted\n"), std::string::npos) << out;
    // The exit code and the INIT line are the same as for an interrupted search. This text is what
    // tells the user that the converter was not touched.
    EXPECT_NE(out.find("Interrupted before anything was sent"), std::string::npos) << out;
}

TEST_F(CanBatchProgram, NoUpdateRequestedIsAUsageError) {
    // FR and PR ask for a read-back, but with FW and PW both NO there is nothing to write. The
    // port and the paths are made up, so getting Usage and not a port or file code shows that the
    // words are judged first.
    const TBatch_Run run = Run_Program({"COM5", "8", "NO", "FR", "NO", "PR", "x", "y"});
    EXPECT_EQ(run.exit_code, exit_code::Usage);
    EXPECT_NE(run.err.find("Error!!! No update must do into device."), std::string::npos);
}

// The whole road over CAN: a project folder, the compiler, the batch update
// against converter-sim, and its memory compared with the bank files.
TEST_F(CanBatchProgram, ProjectToConverter) {
    const QString kolvex = Out_Dir + QStringLiteral("/kolvex");
    if (!std::filesystem::exists(kolvex.toStdString()))
        GTEST_SKIP() << "kolvex is not built";
    // Only the firmware file and the parent folder are used from here. The banks sent to the
    // converter are the ones compiled into Plant1/bin.
    const TFolder f = Make_Folder("batch-road");
    const auto project = f.dir / "Plant1";
    std::filesystem::create_directories(project);
    std::string frames, registers;
    // Twelve frames and twelve registers, with register i pointing at frame i. to_string writes
    // decimal, so the CobID values run from 385 (0x181) to 396 (0x18C).
    for (int i = 1; i <= 12; ++i) {
        frames += "<row CobID=\"" + std::to_string(0x180 + i) +
                  "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"N\" Mnemonic=\"\"/>";
        registers += "<row Index=\"" + std::to_string(i) + "\" NrPdo=\"" + std::to_string(i) +
                     "\" PosComp=\"0\"/>";
    }
    Write(project / "ParGen.xml", "<GeneralParameter><BaudRateCAN>8</BaudRateCAN>"
                                  "<Baud_Ser>7</Baud_Ser><IDDev_Ser>5</IDDev_Ser>"
                                  "</GeneralParameter>");
    Write(project / "RCobDef.xml", "<COBID>" + frames + "</COBID>");
    Write(project / "RInfoCob.xml", "<RInfoCob>" + registers + "</RInfoCob>");
    QProcess compile;
    compile.start(kolvex, {QStringLiteral("compile"), QString::fromStdString(project.string())});
    ASSERT_TRUE(compile.waitForFinished(30000));
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();

    TCan_Sim sim(f.dir / "adapter", {"--once"});
    ASSERT_TRUE(sim.Ready());
    // FW is NO, yet the firmware path is still passed, because the arguments are found by
    // position.
    const TBatch_Run run =
        Run_Program({QString::fromStdString((f.dir / "adapter").string()), "8", "NO", "NO", "PW",
                     "PR", QString::fromStdString(f.Firmware_Path()),
                     QString::fromStdString((project / "bin").string() + "/")});
    EXPECT_EQ(run.exit_code, exit_code::Ok) << run.out << run.err;
    ASSERT_TRUE(sim.Process().waitForFinished(5000)); // --once: ends after the jump
    for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"}) {
        SCOPED_TRACE(bank);
        const std::string file = Read(project / "bin" / bank);
        const std::string memory = Read(sim.Dump() / bank);
        // Read gives an empty string for a missing file, and an empty file would pass the
        // comparisons below against zeroed memory. This check rules that out.
        EXPECT_GT(file.size(), 0u);
        // Has to be an ASSERT: substr(file.size()) below throws if the memory image is shorter
        // than the file.
        ASSERT_GE(memory.size(), file.size());
        EXPECT_EQ(memory.substr(0, file.size()), file);
        // The dump may be longer than the bank file. What lies beyond the file must be zero, so
        // nothing stray was written after the bank.
        EXPECT_EQ(memory.substr(file.size()), std::string(memory.size() - file.size(), '\0'));
    }
}

// The other exit codes, through the same batch runner in-process with the
// converter's long waits shortened.
TEST(CanBatchRunner, ExitCodes) {
    // `words` goes between the rate index and the two paths, in the order given. `line` is looked
    // for in the normal output. The "nofile" case also asks for PW, so it shows that a missing
    // firmware file decides the exit code even when a project update was requested.
    struct Case {
        const char* name;
        std::vector<sim::TFault> faults;
        std::vector<std::string> words; // fw fr pw pr
        bool remove_firmware;
        bool bad_port;
        int expected;
        const char* line;
    } cases[] = {
        {"notfound",
         {{sim::TFault_Kind::No_Boot}},
         {"FW", "NO", "NO", "NO"},
         false,
         false,
         exit_code::Device_Not_Found,
         "INIT: Device Not Found\n"},
        {"writefail",
         {{sim::TFault_Kind::No_Ack, 1, 0}},
         {"FW", "NO", "NO", "NO"},
         false,
         false,
         exit_code::Write_Error,
         "FIRMWARE: Error\n"},
        {"differs",
         {{sim::TFault_Kind::Readback_Differs, 1, 1, 0x8001}},
         {"FW", "FR", "NO", "NO"},
         false,
         false,
         exit_code::Readback_Differs,
         "FIRMWARE: Error After Read\n"},
        {"nofile",
         {},
         {"FW", "NO", "PW", "NO"},
         true,
         false,
         exit_code::File_Not_Found,
         "FIRMWARE: File Firmware not found\n"},
        {"noport", {}, {"FW", "NO", "NO", "NO"}, false, true, exit_code::Port_Error, ""},
    };
    for (const auto& c : cases) {
        // The faults are handed over when the rig is built, so each case needs its own simulator,
        // and no state passes from one case to the next.
        TSim_Rig rig(250000, c.faults);
        const TFolder f = Make_Folder(c.name);
        if (c.remove_firmware)
            std::filesystem::remove(f.Firmware_Path());
        std::vector<std::string> args{c.bad_port ? "/nonexistent/adapter" : rig.server.Slave_Name(),
                                      "8"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        args.push_back(f.Firmware_Path());
        args.push_back(f.Bin());
        std::ostringstream out, err;
        // A converter that never answers only decides how soon the case ends.
        const bool silent = !c.faults.empty() && c.faults[0].kind == sim::TFault_Kind::No_Boot;
        EXPECT_EQ(
            kolvex::can::Run_Can_Batch(args, out, err, silent ? Silent_Timing() : Fast_Timing()),
            c.expected)
            << c.name << "\n"
            << out.str() << err.str();
        // An empty `line` is found in any text, so this check says nothing for "noport". Its
        // message goes to the error stream and is checked below.
        EXPECT_NE(out.str().find(c.line), std::string::npos) << c.name << "\n" << out.str();
        if (c.bad_port) {
            EXPECT_NE(err.str().find("ERROR: Cannot write to /nonexistent/adapter"),
                      std::string::npos)
                << err.str();
        }
    }
}

} // namespace

namespace {

// The JSON objects of --json output, one per line; a line that is not one fails.
std::vector<QJsonObject> Json_Lines(const std::string& text) {
    std::vector<QJsonObject> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // EXPECT_TRUE does not stop the loop: a line that is not an object is reported and then
        // added as an empty object, so the later checks still run. The line break at the end of
        // the output adds no extra entry, but an empty line in the middle fails.
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        EXPECT_TRUE(d.isObject()) << line;
        lines.push_back(d.object());
    }
    return lines;
}

// A general-parameter bank of one block that counts `frames` and `registers`.
} // namespace

// Banks written by an update come back by --read-banks as the converter holds
// them: the general-parameter bank's 2048 bytes, the others as long as it counts.
TEST(CanReadBanks, WhatWasWrittenComesBack) {
    TSim_Rig rig;
    ASSERT_EQ(rig.open_error, "");
    const TFolder f = Make_Folder("readbanks");
    // Three frames and five registers, with a seed other than Make_Folder's. These banks replace
    // the ones it wrote, and Names[i] has to be the file name for banks[i].
    const auto banks = test_banks::Set(3, 5, 5);
    const std::string& pargen = banks[0];
    for (std::size_t i = 0; i < banks.size(); ++i)
        Write(f.dir / "bin" / test_banks::Names[i], banks[i]);
    std::ostringstream out, err;
    // PW without PR: the banks are written but not read back in this run, so the comparison rests
    // on the separate --read-banks run against the same simulator.
    ASSERT_EQ(kolvex::can::Run_Can_Batch({rig.server.Slave_Name(), "8", "NO", "NO", "PW", "NO",
                                          f.Firmware_Path(), f.Bin()},
                                         out, err, Fast_Timing()),
              exit_code::Ok)
        << out.str() << err.str();

    const auto folder = f.dir / "read";
    std::ostringstream jout, jerr;
    EXPECT_EQ(kolvex::can::Run_Can_Batch(
                  {"--read-banks", "--json", rig.server.Slave_Name(), "8", folder.string()}, jout,
                  jerr, Fast_Timing()),
              exit_code::Ok)
        << jout.str() << jerr.str();
    // The general-parameter bank whole, as the converter holds it.
    const std::string read_pargen = Read(folder / "bank_ParGen.bin");
    // The general-parameter bank lies at 0x68000 in the program memory and takes up 2048 bytes, up
    // to 0x687FF. Core() returns a copy, so the simulator's thread can go on while it is examined.
    const std::string held = As_String(rig.Core().Program()).substr(0x68000, 2048);
    EXPECT_TRUE(read_pargen == held);
    EXPECT_EQ(read_pargen, pargen);
    EXPECT_EQ(Read(folder / "bank_CAN.bin"), banks[1]);
    EXPECT_EQ(Read(folder / "bank_REG.bin"), banks[2]);
    // Three frame records of 8 bytes make 24. The image may be longer than the bank, so just its
    // start is compared.
    EXPECT_EQ(As_String(rig.Core().Bank_Image(bootlink::TRegion_Kind::CAN)).substr(0, 24),
              banks[1]);
    const auto lines = Json_Lines(jout.str());
    // back() on an empty vector is undefined, so the test has to stop here if there was no output.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"].toString(), "end");
    EXPECT_EQ(lines.back()["exit"].toInt(), 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QJsonObject& o) {
        return o["step"].toString() == "PROJECT" && o["text"].toString() == "Read in Progress...";
    }));
    // Sent back to its application; the jump is not answered, so the
    // simulator may take a moment to see it.
    EXPECT_TRUE(Wait_For([&] { return !rig.Core().In_Boot_Loader(); }, std::chrono::seconds(10)));
}

TEST(CanReadBanks, RefusedOrSilentWritesNoFile) {
    struct Case {
        const char* name;
        std::vector<sim::TFault> faults;
        std::uint32_t protection;
        int expected;
    } cases[] = {
        {"protection", {}, Protection ^ 0x1, exit_code::Protection_Refused},
        {"silent", {{sim::TFault_Kind::No_Boot}}, Protection, exit_code::Device_Not_Found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "protection" case flips the lowest bit of the word, which makes it differ from the
        // expected one whatever the build setting is.
        TSim_Rig rig(250000, c.faults, false, c.protection);
        ASSERT_EQ(rig.open_error, "");
        const auto folder = Temp_Folder(std::string("readbanks-") + c.name);
        std::ostringstream out, err;
        EXPECT_EQ(kolvex::can::Run_Can_Batch(
                      {"--read-banks", rig.server.Slave_Name(), "8", folder.string()}, out, err,
                      c.faults.empty() ? Fast_Timing() : Silent_Timing()),
                  c.expected)
            << out.str() << err.str();
        // Temp_Folder has already created this folder, so is_empty has something to look at, and a
        // file left behind by a failed read would show up.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

// The help's rate argument says what the rate-index table holds.
TEST(CanBatch, HelpNamesTheRateIndexesOfTheTable) {
    using namespace kolvex::updater;
    std::string fallback, others;
    std::vector<int> fallback_indexes;
    // Indexes whose rate equals the fallback are gathered to be named together. The others are
    // appended as ", index rate" in table order, so the help has to keep that order too.
    for (const TCan_Rate_Index& r : Can_Rate_Indexes)
        if (r.set == Can_Fallback_Rate)
            fallback_indexes.push_back(r.index);
        else
            others += ", " + std::to_string(r.index) + " " + std::to_string(r.set);
    // Joins the indexes as prose: one gives "1", two give "1 and 2", three give "1, 2 and 3".
    for (std::size_t i = 0; i < fallback_indexes.size(); ++i)
        fallback += (i == 0                             ? ""
                     : i + 1 == fallback_indexes.size() ? " and "
                                                        : ", ") +
                    std::to_string(fallback_indexes[i]);
    // The closing space matters: without it a longer number in the help that merely begins with
    // the last rate would also match.
    const std::string expected = std::to_string(Can_Search_Index) + " searches " +
                                 std::to_string(Can_Rate_Of_Index(Can_First_Search_Index)) +
                                 " to " + std::to_string(Can_Rate_Of_Index(Can_Last_Search_Index)) +
                                 " bit/s; " + fallback + " are " +
                                 std::to_string(Can_Fallback_Rate) + others + " ";
    std::string help;
    // Line breaks become spaces and a run of blanks shrinks to one, so "to\n    500" turns into
    // "to 500". The help can then be wrapped and indented differently without failing the search.
    for (char c : kolvex::can::Can_Usage_Text())
        if (!(c == ' ' || c == '\n') || (help.empty() || help.back() != ' '))
            help += c == '\n' ? ' ' : c;
    EXPECT_NE(help.find(expected), std::string::npos) << expected;
}
