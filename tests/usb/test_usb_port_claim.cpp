// USB_93817_Update against converter-sim: one updater per port whatever the
// port is called, and an update whose port another program took in the boot
// entry's pause says so instead of blaming the converter.
#include "PortClaim.h"
#include "SimHarness.h"
#include "Wait_For.h"

#include <QFileInfo>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString Updater = QStringLiteral(KOLVEX_OUTPUT_DIR "/USB_93817_Update");

// The device the simulator's link leads to now ("/dev/pts/N").
QString Device(const TSim& sim) {
    return QFileInfo(sim.Path("port")).canonicalFilePath();
}

// "pts/N" for "/dev/pts/N": the bare name the updater opens under /dev.
QString Bare(const QString& device) {
    return device.startsWith("/dev/") ? device.mid(5) : device;
}

struct TFirst {
    QProcess process;
    explicit TFirst(TSim& sim) {
        sim.Put("MASTER/sim93817.sim", Pattern(40000, 9));
        process.setStandardOutputFile(sim.Path("first.txt"));
        process.setStandardErrorFile(sim.Path("first-err.txt"));
        process.start(Updater, {QStringLiteral("--batch"), sim.Path("port"), "FW", "NO", "NO", "NO",
                                sim.Path("MASTER/sim93817.sim"), sim.Path("bin") + "/"});
    }
};

} // namespace

// A second updater given the bare name of the device the first one uses sends
// nothing: in the boot entry's pause (the device the first opened before it)
// and while the transfer runs (the device it came back as).
TEST(UsbPortClaim, ABareNameAndItsDevicePathAreOnePort) {
    TSim sim({}, 1500); // a long pause at the boot entry
    ASSERT_TRUE(sim.Ready());
    const QString before = Device(sim);
    ASSERT_TRUE(before.startsWith("/dev/")) << before.toStdString();
    TFirst first(sim);
    ASSERT_TRUE(first.process.waitForStarted(5000));
    // `shown`: the port as the refusal names it (without a "\\.\" prefix).
    auto second = [&](const QString& port, const char* out, QString shown = {}) {
        SCOPED_TRACE(port.toStdString());
        QProcess p;
        p.setStandardOutputFile(sim.Path(out));
        p.start(Updater, {QStringLiteral("--read-banks"), port, sim.Path("read")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 8);
        EXPECT_TRUE(TSim::Read(sim.Path(out)).find("INIT: Port Error") != std::string::npos);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(
            err.contains("Another update is using port " + (shown.isEmpty() ? port : shown)))
            << err.toStdString();
    };
    ASSERT_TRUE(Wait_For([&] { return sim.Output().contains("port dropped"); }, 30s));
    second(Bare(before), "pause.txt");
    ASSERT_TRUE(Wait_For(
        [&] {
            return TSim::Read(sim.Path("first.txt")).find("Write in Progress") != std::string::npos;
        },
        30s));
    const QString after = Device(sim);
    ASSERT_TRUE(after.startsWith("/dev/")) << after.toStdString();
    second(Bare(after), "transfer.txt");
    second("\\\\.\\" + Bare(after), "prefixed.txt", Bare(after));
    EXPECT_FALSE(QFileInfo::exists(sim.Path("read")));

    ASSERT_TRUE(first.process.waitForFinished(120000));
    EXPECT_EQ(first.process.exitCode(), 0) << TSim::Read(sim.Path("first.txt"));
    sim.Stop();
    EXPECT_EQ(sim.Output().count("port dropped"), 1) << sim.Output().toStdString();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(40000, 9));
}

// A program (a terminal, a tool on Qt) holds the converter's device open: an
// update started on a link to it sends nothing and says who has the port.
TEST(UsbPortClaim, ADeviceAnotherProgramHoldsOpenIsLeftAlone) {
    TSim sim({}, 50);
    ASSERT_TRUE(sim.Ready());
    QSerialPort other;
    other.setPortName(Device(sim));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    TFirst update(sim);
    ASSERT_TRUE(update.process.waitForFinished(30000));
    const std::string out = TSim::Read(sim.Path("first.txt"));
    const std::string err = TSim::Read(sim.Path("first-err.txt"));
    EXPECT_EQ(update.process.exitCode(), 8) << out << err;
    EXPECT_NE(err.find("Another program is using port " + sim.Port() + ": nothing was sent"),
              std::string::npos)
        << err;
    other.close();
    sim.Stop();
    EXPECT_FALSE(sim.Output().contains("port dropped")) << sim.Output().toStdString();
}

// A clean-up removes the first update's claim files in the boot entry's
// pause, when its port is closed: a second updater on the same port still
// sends nothing, and the first goes on unharmed.
TEST(UsbPortClaim, RemovedClaimFilesLetNoSecondUpdaterIn) {
    TSim sim({}, 1500);
    ASSERT_TRUE(sim.Ready());
    TFirst first(sim);
    ASSERT_TRUE(first.process.waitForStarted(5000));
    ASSERT_TRUE(sim.Wait_For_Output("port dropped", 30000));
    // The files that name the first update as their holder.
    int removed = 0;
    for (const auto& e : std::filesystem::directory_iterator(platform::Port_Claim_Folder())) {
        std::ifstream in(e.path());
        long pid = 0;
        if (e.path().filename().string().starts_with("kolvex-port-") && in >> pid &&
            pid == long(first.process.processId())) {
            std::filesystem::remove(e.path());
            ++removed;
        }
    }
    EXPECT_GT(removed, 0);
    QProcess second;
    second.setStandardOutputFile(sim.Path("second.txt"));
    second.start(Updater, {QStringLiteral("--read-banks"), sim.Path("port"), sim.Path("read")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 8);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains("Another update is using port " + sim.Path("port")))
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sim.Path("read")));
    ASSERT_TRUE(first.process.waitForFinished(120000));
    EXPECT_EQ(first.process.exitCode(), 0) << TSim::Read(sim.Path("first.txt"));
    sim.Stop();
    EXPECT_EQ(sim.Output().count("port dropped"), 1) << sim.Output().toStdString();
}

// The converter is back under another device while the first update waits
// out the boot entry's pause, and a second updater is started on that device
// by its bare name: the first has followed its claim to it, so the second
// sends nothing, and the first goes on unharmed.
TEST(UsbPortClaim, TheDeviceTheConverterComesBackAsIsClaimedInThePause) {
    TSim sim({}, 50);
    ASSERT_TRUE(sim.Ready());
    TFirst first(sim);
    ASSERT_TRUE(first.process.waitForStarted(5000));
    // Back: the link is published a second time, well within the pause.
    ASSERT_TRUE(sim.Wait_For_Output("port dropped", 30000));
    ASSERT_TRUE(sim.Wait_For_Output("->", 30000, 2));
    const QString device = Device(sim);
    ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();
    // Time for the first to see it (the pause lasts two seconds).
    std::this_thread::sleep_for(300ms);
    QProcess second;
    second.setStandardOutputFile(sim.Path("second.txt"));
    second.start(Updater, {QStringLiteral("--read-banks"), Bare(device), sim.Path("read")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 8);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains("Another update is using port " + Bare(device))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sim.Path("read")));
    ASSERT_TRUE(first.process.waitForFinished(120000));
    EXPECT_EQ(first.process.exitCode(), 0) << TSim::Read(sim.Path("first.txt"));
    sim.Stop();
    EXPECT_EQ(sim.Output().count("port dropped"), 1) << sim.Output().toStdString();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(40000, 9));
}

// Another program opens the device the converter came back as while the
// first update waits out the boot entry's pause. The first update sends
// nothing more and says that the port was taken, not that the converter did
// not answer.
TEST(UsbPortClaim, APortTakenInTheBootPauseIsSaidSo) {
    TSim sim({}, 50);
    ASSERT_TRUE(sim.Ready());
    TFirst first(sim);
    ASSERT_TRUE(first.process.waitForStarted(5000));
    ASSERT_TRUE(sim.Wait_For_Output("port dropped", 30000));
    ASSERT_TRUE(sim.Wait_For_Output("->", 30000, 2));
    const QString device = Device(sim);
    ASSERT_FALSE(device.isEmpty());
    QSerialPort other;
    other.setPortName(device);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    ASSERT_TRUE(first.process.waitForFinished(60000));
    const std::string out = TSim::Read(sim.Path("first.txt"));
    const std::string err = TSim::Read(sim.Path("first-err.txt"));
    EXPECT_EQ(first.process.exitCode(), 8) << out << err;
    EXPECT_NE(out.find("INIT: Port Error"), std::string::npos) << out;
    EXPECT_NE(err.find("Port " + sim.Port() + " was taken by another program"), std::string::npos)
        << err;
    EXPECT_EQ(out.find("did not answer"), std::string::npos) << out;
    EXPECT_EQ(out.find("FIRMWARE: Write"), std::string::npos) << out;
}
