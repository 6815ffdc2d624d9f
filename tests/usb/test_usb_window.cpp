// TFUpdate offscreen: the start-up decisions, the automatic run against
// converter-sim with its status lines, and the error box of a missing port.
#include "Bank_Set.h"
#include "PortClaim.h"
#include "SimHarness.h"
#include "UMessage.h"
#include "UUSB_Update_Window.h"
#include "UpdateLog.h"
#include "progress.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::vector<TMessage_Call> boxes;

void Record_Boxes() {
    boxes.clear();
    Set_Message_Hook([](const TMessage_Call& c) {
        boxes.push_back(c);
        return QMessageBox::Ok;
    });
}

void Fast(TFUpdate& w) {
    w.Link_Timing.open_settle = 100ms;
    w.Link_Timing.boot_step = 10ms;
    w.Link_Timing.boot_quiet_steps = 20;
    w.Sequence_Timing.step_pause = 20ms;
    w.Sequence_Timing.end_pause = 20ms;
}

QString Colour(const QLabel* l) {
    return l->styleSheet();
}

} // namespace

TEST(UsbWindow, WithoutArgumentsAnEmptyYellowWindow) {
    TFUpdate w({});
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.windowTitle(), "SW93817 USB Update");
    EXPECT_EQ(w.size(), QSize(442, 237));
    EXPECT_FALSE(w.Panel_Auto->isVisibleTo(&w));
    EXPECT_TRUE(w.Panel_Button->isVisibleTo(&w));
    EXPECT_EQ(w.Panel_Button->palette().color(QPalette::Window), QColor(255, 255, 0));
    for (auto* child : w.Panel_Button->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisibleTo(w.Panel_Button)) << child->objectName().toStdString();
    EXPECT_FALSE(w.T_Avvio_Auto->isActive());
}

// The layout is fixed: in both modes the window can be neither resized nor
// maximised, and it carries the program's icon.
TEST(UsbWindow, FixedFrameInBothModes) {
    Record_Boxes();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"COM3", "FW", "NO", "NO", "NO", "fw", "bin\\"}}) {
        TFUpdate w(args);
        w.FormCreate();
        w.T_Avvio_Auto->stop();
        EXPECT_EQ(w.minimumSize(), w.maximumSize()) << args.size();
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint) << args.size();
        EXPECT_TRUE(w.windowFlags() & Qt::MSWindowsFixedSizeDialogHint) << args.size();
        EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint) << args.size();
        EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint) << args.size();
    }
    Set_Message_Hook({});
}

TEST(UsbWindow, NothingToUpdateShowsTheErrorAndEnds) {
    Record_Boxes();
    TFUpdate w({"COM3", "NO", "FR", "no", "PR", "fw", "bin\\"});
    EXPECT_FALSE(w.FormCreate());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
    EXPECT_EQ(boxes[0].text, "Error!!! No update must do into device.");
    Set_Message_Hook({});
}

TEST(UsbWindow, AutomaticRunShowsTheLines) {
    TSim sim({"--once"});
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(700, 1));
    TFUpdate w({sim.Port(), "fw", "fr", "NO", "PR", sim.File("MASTER/sim93817.sim"),
                sim.File("bin") + "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.size(), QSize(402, TStatus_Panel::Panel_Height + 9));
    EXPECT_TRUE(w.Panel_Auto->isVisibleTo(&w));
    EXPECT_FALSE(w.Panel_Button->isVisibleTo(&w));
    EXPECT_TRUE(w.T_Avvio_Auto->isActive());
    EXPECT_EQ(w.T_Avvio_Auto->interval(), 300);
    EXPECT_EQ(w.Status->LInit->text(), "Waiting...");
    w.show();
    w.T_Avvio_AutoTimer();
    ASSERT_TRUE(w.Sequence_Done);
    EXPECT_FALSE(w.T_Avvio_Auto->isActive());
    EXPECT_EQ(w.Status->LInit->text(), "OK");
    EXPECT_EQ(w.Status->LFirm->text(), "OK");
    EXPECT_EQ(w.Status->LProj->text(), "Not Used");
    EXPECT_EQ(Colour(w.Status->LInit), "color: rgb(0, 255, 0);");
    EXPECT_EQ(Colour(w.Status->LProj), "color: rgb(128, 128, 128);");
    EXPECT_EQ(w.Status->L_Version->text(), "Ver. 1.101");
    // The last transfer, the read-back, shows its bytes whole.
    EXPECT_EQ(w.Status->L_Transfer->text(), "700 bytes of 700 bytes");
    EXPECT_TRUE(w.isVisible()); // stays open until the user closes it
    w.grab().save(QStringLiteral(KOLVEX_OUTPUT_DIR "/../tests/usb_window_ok.png"));
    sim.Stop();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(700, 1));
}

TEST(UsbWindow, PortThatCannotBeOpenedShowsTheSerialError) {
    Record_Boxes();
    TSim folder(TSim::No_Simulator{});
    folder.Put("fw.sim", "x");
    TFUpdate w({folder.Port(), "FW", "NO", "NO", "NO", folder.File("fw.sim"), "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    w.T_Avvio_AutoTimer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(folder.Port())))
        << boxes[0].text.toStdString();
    // The lines show the error; the step that will not run says so.
    EXPECT_EQ(w.Status->LInit->text(), "Port Error");
    EXPECT_EQ(w.Status->LFirm->text(), "Not Done");
    EXPECT_EQ(w.Status->LProj->text(), "Not Used");
    Set_Message_Hook({});
}

// The manual panel's Init on a port that another update holds says so, sends
// nothing, and a later Init takes the port once it is free.
TEST(UsbWindow, ManualInitOnAPortAnotherUpdateHoldsSaysSo) {
    Record_Boxes();
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    TFUpdate w({});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    w.CB_ComPort->addItem(QString::fromStdString(sim.Port()));
    w.CB_ComPort->setCurrentIndex(w.CB_ComPort->count() - 1);
    platform::TPort_Claim other;
    ASSERT_TRUE(platform::Claim_Port(sim.Port(), other).ok);
    w.Button2->click();
    EXPECT_EQ(w.Label1->text(), "Error in init");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(boxes[0].text.contains("Another update is using port"))
        << boxes[0].text.toStdString();
    EXPECT_EQ(w.Link, nullptr);
    other.Release();
    w.Button2->click();
    EXPECT_EQ(w.Label1->text(), "Initialized");
    EXPECT_EQ(boxes.size(), 1u);
    Set_Message_Hook({});
}

// The manual panel's writes get the same check as an automatic update: an
// empty or oversized file is refused with its name and size, and nothing
// starts on the link.
TEST(UsbWindow, ManualWriteChecksTheChosenFile) {
    Record_Boxes();
    TSim folder(TSim::No_Simulator{});
    TFUpdate w({});
    ASSERT_TRUE(w.FormCreate());
    w.Link = std::make_unique<Tarm_SER>(folder.Port(), w.Link_Timing);
    struct Case {
        bootlink::TArea area;
        const char* region;
        std::size_t size;
        const char* says;
    } cases[] = {
        {bootlink::TArea::Program, "", 327680 + 1,
         "has 327681 bytes, more than its memory region holds (327680 bytes)"},
        {bootlink::TArea::Program, "", 0, "is empty"},
        {bootlink::TArea::External, "PG", 65537, "has 65537 bytes"},
        {bootlink::TArea::External, "Var", 65537, "has 65537 bytes"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        folder.Put("chosen.bin", std::string(c.size, 'x'));
        w.Manual_Transfer_File(true, c.area, QString::fromLatin1(c.region),
                               folder.File("chosen.bin"));
        ASSERT_EQ(boxes.size(), 1u) << c.says;
        EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
        EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(folder.File("chosen.bin"))));
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.says))) << boxes[0].text.toStdString();
        EXPECT_EQ(w.Link->Command.load(), bootlink::cmd::Idle);
    }
    Set_Message_Hook({});
}

// Closing the window while the update writes asks first. No keeps it
// running; Yes stops the transfer, closes the port, sends no jump and then
// closes the window: nothing is left running unseen.
TEST(UsbWindow, ClosingWhileTransferringAsksAndStopsCleanly) {
    TSim sim({"--fault", "silent-ack=3:0"}); // the third block hangs the transfer
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(1280, 5));
    const auto banks = test_banks::Set(4, 6, 6);
    for (std::size_t i = 0; i < banks.size(); ++i)
        sim.Put(("bin/" + std::string(test_banks::Names[i])).c_str(), banks[i]);
    TFUpdate w({sim.Port(), "FW", "NO", "PW", "NO", sim.File("MASTER/sim93817.sim"),
                sim.File("bin") + "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    w.show();
    boxes.clear();
    int answers = 0;
    Set_Message_Hook([&](const TMessage_Call& c) {
        boxes.push_back(c);
        return ++answers == 1 ? QMessageBox::No : QMessageBox::Yes;
    });
    // Close twice once the write is under way: No first, then Yes.
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (w.Link && w.Link->Command.load() == bootlink::cmd::Write_File && answers < 2)
            w.close();
    });
    poke.start();
    w.T_Avvio_AutoTimer();
    poke.stop();
    Set_Message_Hook({});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Question);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(TFUpdate::Close_Question));
    EXPECT_TRUE(w.Sequence_Done);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Outcome.stopped);
    EXPECT_EQ(w.Status->LFirm->text(), "Interrupted");
    EXPECT_EQ(w.Status->LProj->text(), "Not Done");
    EXPECT_EQ(w.Link->Command.load(), bootlink::cmd::Idle);
    EXPECT_EQ(w.Link->Connected.load(), 0); // the port is closed
    // Recorded as interrupted (exit 10), naming what was written and only a
    // backup folder that is there.
    kolvex::TUpdate_Log log;
    ASSERT_TRUE(kolvex::Read_Update_Log(sim.File("updates.log"), log).ok);
    ASSERT_EQ(log.rows.size(), 1u);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < log.columns.size() && i < log.rows[0].size(); ++i)
        row[log.columns[i]] = log.rows[0][i];
    EXPECT_EQ(row["exit"], "10");
    EXPECT_EQ(row["firmware"], "Interrupted (partly written: firmware image)");
    EXPECT_EQ(row["project"], "Not Done");
    const std::string backup = row["backup"].substr(0, row["backup"].find(" ("));
    EXPECT_TRUE(backup == "not made" || std::filesystem::is_directory(backup)) << row["backup"];
    sim.Stop();
    EXPECT_FALSE(sim.Output().contains("jump to the application"));
}

// A request to end the program (SIGTERM) while the window updates stops the
// update as the close question's Yes does: the line says "Interrupted", the
// update log records exit code 10, no jump is sent, and the window closes.
TEST(UsbWindow, ATerminationRequestStopsTheUpdateAndClosesTheWindow) {
    TSim sim({"--fault", "silent-ack=3:0"}); // the third block hangs the transfer
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(1280, 5));
    TFUpdate w({sim.Port(), "FW", "NO", "NO", "NO", sim.File("MASTER/sim93817.sim"),
                sim.File("bin") + "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    w.show();
    bool sent = false;
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!sent && w.Link && w.Link->Command.load() == bootlink::cmd::Write_File) {
            sent = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    poke.start();
    w.T_Avvio_AutoTimer();
    poke.stop();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(w.Outcome.interrupted);
    EXPECT_EQ(w.Status->LFirm->text(), "Interrupted");
    EXPECT_FALSE(w.isVisible());
    kolvex::TUpdate_Log log;
    ASSERT_TRUE(kolvex::Read_Update_Log(sim.File("updates.log"), log).ok);
    ASSERT_EQ(log.rows.size(), 1u);
    const auto at = std::find(log.columns.begin(), log.columns.end(), "exit");
    ASSERT_NE(at, log.columns.end());
    EXPECT_EQ(log.rows[0][std::size_t(at - log.columns.begin())], "10");
    sim.Stop();
    EXPECT_FALSE(sim.Output().contains("jump to the application"));
}

namespace {

std::unique_ptr<Tarm_SER> Booted_Link(const TSim& sim) {
    TSerial_Link_Timing t;
    t.open_settle = 100ms;
    t.boot_step = 10ms;
    t.boot_quiet_steps = 20;
    auto link = std::make_unique<Tarm_SER>(sim.Port(), t);
    struct : bootlink::TEvent_Pump {
        void Process_Messages() override {}
    } pump;
    link->Bring_Up(pump);
    return link;
}

bool Wait_Hidden(QWidget& w, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (w.isVisible() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    return !w.isVisible();
}

} // namespace

TEST(UsbProgressWindow, FollowsATransferAndClosesAtItsEnd) {
    TSim sim;
    ASSERT_TRUE(sim.Ready());
    auto link = Booted_Link(sim);
    ASSERT_EQ(link->Connected.load(), 1);
    sim.Put("fw.sim", Pattern(640, 3));
    TFprogress p;
    EXPECT_EQ(p.windowTitle(), "Progress");
    ASSERT_TRUE(link->Write_File(bootlink::TRegion_Kind::Firmware, sim.File("fw.sim")).ok());
    p.Follow(link.get());
    EXPECT_TRUE(p.isVisible());
    ASSERT_TRUE(Wait_Hidden(p, 10s));
    EXPECT_EQ(p.ProgressBar1->value(), 100);
    EXPECT_EQ(link->Block_Count.load(), 5);
}

TEST(UsbProgressWindow, CancelStopsTheTransfer) {
    TSim sim({"--fault", "silent-ack=1:0"});
    ASSERT_TRUE(sim.Ready());
    auto link = Booted_Link(sim);
    sim.Put("fw.sim", Pattern(640, 3));
    TFprogress p;
    ASSERT_TRUE(link->Write_File(bootlink::TRegion_Kind::Firmware, sim.File("fw.sim")).ok());
    p.Follow(link.get());
    p.Btn_Cancel->click();
    ASSERT_TRUE(Wait_Hidden(p, 2s));
    EXPECT_EQ(link->Command.load(), bootlink::cmd::Idle);
    // The file is closed: a new transfer starts at once.
    EXPECT_TRUE(link->Write_File(bootlink::TRegion_Kind::Firmware, sim.File("fw.sim")).ok());
    link->Stop_Transfer();
}
