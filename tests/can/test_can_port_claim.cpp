// CAN_93817_Update against converter-sim: the adapter's port is one port
// whether it is named by its device path or by the bare name the updater
// opens under /dev; a second updater on it sends nothing.
#include "CanTestRig.h"
#include "UpdateSequence.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace can_test;
namespace exit_code = bootlink::exit_code;

namespace {

const QString Updater = QStringLiteral(KOLVEX_OUTPUT_DIR "/CAN_93817_Update");

// Provides the one QCoreApplication of the process for the QProcess objects used below.
class CanPortClaim : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Qt keeps references to argc and argv for as long as the application object exists, so
        // they are static and not locals of this function.
        static int argc = 1;
        static char name[] = "test_can_claim";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

} // namespace

// A first updater is stopped at no point: while it writes, a second one tries the same port under
// its other name, and must fail without disturbing it. Both orders are run, because the claim has
// to match whichever form came first.
TEST_F(CanPortClaim, ABareNameAndItsDevicePathAreOnePort) {
    const struct {
        const char* name;
        bool bare_first;
    } cases[] = {{"by its path, then by its bare name", false},
                 {"by its bare name, then by its path", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TUpdate_Folder f = Make_Update_Folder("claim-bare", {4000, 40, 70, 64}, 41);
        QProcess sim;
        sim.start(QStringLiteral(KOLVEX_OUTPUT_DIR "/converter-sim"),
                  {"can", "--link", QString::fromStdString((f.dir / "adapter").string()),
                   "--can-rate", "125000"});
        ASSERT_TRUE(sim.waitForStarted(5000));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The link appears only once the simulator has its pseudo-terminal, some time after the
        // process has started. The deadline keeps a simulator that failed from hanging the test.
        while (!std::filesystem::is_symlink(f.dir / "adapter") &&
               std::chrono::steady_clock::now() < until)
            sim.waitForReadyRead(50);
        const std::string device = std::filesystem::canonical(f.dir / "adapter").string();
        ASSERT_TRUE(device.starts_with("/dev/")) << device;
        const QString path = QString::fromStdString(device);
        // Cuts the five characters of "/dev/", which the assertion above has made sure are there.
        const QString bare = path.mid(5); // "pts/N"
        const QString first_name = c.bare_first ? bare : path;
        const QString second_name = c.bare_first ? path : bare;

        QProcess first;
        // Index 7 is 125000, the rate the simulator was started with.
        first.start(Updater,
                    {"--batch", first_name, "7", "FW", "NO", "NO", "NO",
                     QString::fromStdString(f.Firmware_Path()), QString::fromStdString(f.Bin())});
        ASSERT_TRUE(first.waitForStarted(5000));
        std::string out;
        const auto writing = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The second updater may start only when the first surely holds the port, and its progress
        // line shows that. Output is collected because the line can arrive in pieces, and the loop
        // also ends if the process exits early.
        while (out.find("FIRMWARE: Write in Progress...\n") == std::string::npos &&
               first.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < writing) {
            first.waitForReadyRead(100);
            out += first.readAllStandardOutput().toStdString();
        }
        ASSERT_NE(out.find("FIRMWARE: Write in Progress...\n"), std::string::npos) << out;

        QProcess second;
        second.start(Updater, {"--read-banks", second_name, "7",
                               QString::fromStdString((f.dir / "read").string())});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), exit_code::Port_Error);
        const std::string err = second.readAllStandardError().toStdString();
        // The message names the port as the second updater was given it, not in the form the first
        // one used.
        EXPECT_NE(err.find("Another update is using port " + second_name.toStdString()),
                  std::string::npos)
            << err;
        // The refusal comes before the target folder is created.
        EXPECT_FALSE(std::filesystem::exists(f.dir / "read"));

        ASSERT_TRUE(first.waitForFinished(120000));
        out += first.readAllStandardOutput().toStdString();
        // The first update still ends well, which shows that the refused one did not spoil its
        // transfer.
        EXPECT_EQ(first.exitCode(), exit_code::Ok) << out;
        sim.terminate();
        if (!sim.waitForFinished(3000))
            sim.kill();
        std::filesystem::remove_all(f.dir);
    }
}
