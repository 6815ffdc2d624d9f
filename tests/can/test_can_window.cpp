// TFMain offscreen: start-up layouts, the guards of the manual actions, a
// manual session against the simulated adapter, and the automatic mode.
#include "CanTestRig.h"
#include "PortClaim.h"
#include "Temp_Dir.h"
#include "UCAN_Update_Window.h"
#include "UMessage.h"
#include "UpdateLog.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace can_test;

namespace {

class CanWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_can_window";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override {
        Set_Message_Hook([this](const TMessage_Call& call) {
            boxes.push_back(call.text.toStdString());
            return call.kind == TMsg_Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    void TearDown() override { Set_Message_Hook({}); }

    static void Fast(TFMain& w) {
        w.Link_Timing = Fast_Timing();
        w.Sequence_Timing = Fast_Can_Params().timing;
    }

    std::vector<std::string> boxes;
};

TEST_F(CanWindow, StartUpLayouts) {
    {
        TFMain w({});
        w.FormCreate();
        w.show();
        EXPECT_EQ(w.windowTitle(), "SW93817 CAN Update");
        EXPECT_FALSE(w.Panel_Auto->isVisible());
        EXPECT_FALSE(w.GB_Protection->isVisible()); // edition 1
        EXPECT_TRUE(w.GB_Update->isVisible());
        EXPECT_EQ(w.size(), QSize(378, 592));
        EXPECT_EQ(w.LStatusCOMPort->text(), "Disconnect");
        // Only the rates the link can set: no 5000 or 10000.
        EXPECT_EQ(w.CB_CAN_Search->count(), 10);
        EXPECT_EQ(w.CB_CAN_Search->itemText(0), "Search Baudrate");
        EXPECT_EQ(w.CB_CAN_Search->itemText(1), "20000");
        EXPECT_EQ(w.CB_CAN_Search->itemData(1).toInt(), 3);
        EXPECT_EQ(w.CB_CAN_Search->itemText(9), "1000000");
        EXPECT_EQ(w.CB_BR_C0->currentText(), "250000");
        EXPECT_EQ(w.E_ID_Board->text(), "0x55");
        EXPECT_TRUE(w.CB_Read->isChecked());
    }
    {
        TFMain w({"COM5", "8", "FW", "NO", "NO", "NO", "fw.sim", "bin\\"});
        w.FormCreate();
        w.show();
        EXPECT_TRUE(w.Panel_Auto->isVisible());
        EXPECT_FALSE(w.GB_Update->isVisible());
        EXPECT_EQ(w.size(), QSize(402, TStatus_Panel::Panel_Height + 9));
        EXPECT_TRUE(w.T_Avvio_Auto->isActive());
        w.T_Avvio_Auto->stop();
    }
    {
        TFMain w({"COM5", "8", "NO", "FR", "NO", "PR", "fw.sim", "bin\\"});
        w.FormCreate();
        w.show();
        EXPECT_FALSE(w.T_Avvio_Auto->isActive()); // nothing starts
        EXPECT_TRUE(w.GB_Update->isVisible());
        EXPECT_TRUE(w.Panel_Auto->isVisible()); // lying over the groups
    }
}

// The layout is fixed: in both modes the window can be neither resized nor maximised.
TEST_F(CanWindow, FixedFrameInBothModes) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"COM5", "8", "FW", "NO", "NO", "NO", "fw.sim", "bin\\"}}) {
        TFMain w(args);
        w.FormCreate();
        w.T_Avvio_Auto->stop();
        EXPECT_EQ(w.minimumSize(), w.maximumSize()) << args.size();
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint) << args.size();
        EXPECT_TRUE(w.windowFlags() & Qt::MSWindowsFixedSizeDialogHint) << args.size();
        EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint) << args.size();
    }
}

TEST_F(CanWindow, PortListShowsWhatIsBehindEachPortAndConnectsByName) {
    namespace fs = std::filesystem;
    TSim_Rig rig;
    const fs::path tmp = Program_Temp_Path("kolvex_can_ports");
    fs::create_directories(tmp / "kolvex-ports");
    const std::string adapter = (tmp / "kolvex-ports" / "ttySIM0").string();
    const std::string other = (tmp / "kolvex-ports" / "ttySIM1").string();
    fs::create_symlink(rig.server.Slave_Name(), adapter);
    ::setenv("TMPDIR", tmp.c_str(), 1); // the published-port folder lives below it
    {
        TFMain w({});
        Fast(w);
        w.Describe_Ports = [&](const std::vector<std::string>& ports) {
            std::vector<kolvex::TPort_Details> details(ports.size());
            for (std::size_t i = 0; i < ports.size(); ++i)
                if (ports[i] == adapter)
                    details[i] = {"USB-CAN adapter", "Kolvex", "", 0x1234, 0x5678};
            return details;
        };
        w.FormCreate();
        const int at = w.CB_COMPort_List->findData(QString::fromStdString(adapter));
        ASSERT_GE(at, 0);
        EXPECT_EQ(w.CB_COMPort_List->itemText(at).toStdString(),
                  adapter + " \xE2\x80\x94 USB-CAN adapter (Kolvex, USB 1234:5678)");
        w.CB_COMPort_List->setCurrentIndex(at);
        w.Btn_ConnectClick(); // the link gets the bare name
        EXPECT_EQ(w.LStatusCOMPort->text(), "COM Port Connected");
        w.Btn_DisconnectClick();

        fs::create_symlink("/dev/null", other);
        w.Btn_Search_COMPortClick();
        EXPECT_GE(w.CB_COMPort_List->findData(QString::fromStdString(other)), 0);
        EXPECT_EQ(w.CB_COMPort_List->currentData().toString().toStdString(), adapter);
    }
    ::unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

TEST_F(CanWindow, GuardsOfTheManualActions) {
    TSim_Rig rig;
    TFMain w({});
    Fast(w);
    w.FormCreate();
    for (auto click : {&TFMain::CreateBinClick, &TFMain::Btn_Write_ProjectClick,
                       &TFMain::Btn_Read_ProjectClick, &TFMain::Btn_Write_FirmwareClick,
                       &TFMain::Btn_Read_ProtectionClick, &TFMain::BtnSearchDeviceClick})
        (w.*click)();
    ASSERT_EQ(boxes.size(), 6u);
    for (const auto& b : boxes)
        EXPECT_EQ(b, "Error! Connect ComPort and Search the device before");

    boxes.clear();
    w.CB_COMPort_List->setEditable(true);
    w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
    w.Btn_ConnectClick();
    EXPECT_EQ(w.LStatusCOMPort->text(), "COM Port Connected");
    w.CreateBinClick(); // connected, but no search yet
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error! Protection isn't correct");
    EXPECT_EQ(rig.server.Trace().packets, 0);

    w.Btn_DisconnectClick();
    EXPECT_EQ(w.LStatusCOMPort->text(), "Disconnect");

    // A port that another update holds: refused with the reason, nothing sent.
    boxes.clear();
    {
        platform::TPort_Claim other;
        ASSERT_TRUE(platform::Claim_Port(rig.server.Slave_Name(), other).ok);
        w.Btn_ConnectClick();
        EXPECT_EQ(w.LStatusCOMPort->text(), "Error!!");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Another update is using port"), std::string::npos) << boxes[0];
        EXPECT_EQ(w.Link, nullptr);
    }
    w.Btn_ConnectClick();
    EXPECT_EQ(w.LStatusCOMPort->text(), "COM Port Connected");
    w.Btn_DisconnectClick();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(w.Connected_Mark);
}

// A search names the rate the converter answered at, not the list's entry.
TEST_F(CanWindow, SearchShowsTheRateItFound) {
    TSim_Rig rig(20000);
    TFMain w({});
    Fast(w);
    w.FormCreate();
    w.CB_COMPort_List->setEditable(true);
    w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
    w.Btn_ConnectClick();
    w.CB_CAN_Search->setCurrentIndex(0);
    w.BtnSearchDeviceClick();
    EXPECT_EQ(w.Label7->text(), "Device Found (@ 20000)");
}

TEST_F(CanWindow, ManualSessionSearchesReadsProtectionAndTheProjectBlock) {
    TSim_Rig rig(500000);
    TFMain w({});
    Fast(w);
    w.FormCreate();
    w.CB_COMPort_List->setEditable(true);
    w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
    w.Btn_ConnectClick();
    w.CB_CAN_Search->setCurrentIndex(w.CB_CAN_Search->findText("500000"));
    w.BtnSearchDeviceClick();
    EXPECT_EQ(w.Label7->text(), "Device Found (@ 500000)");
    EXPECT_EQ(w.Label8->text(), QString("OK %1").arg(Protection, 8, 16, QChar('0')).toUpper());
    EXPECT_TRUE(w.Protection_Mark);

    // A block whose CAN 1 rate is 0 decodes with an error but fills the rest.
    w.CB_BR_C0->setCurrentText("125000");
    w.CB_BR_C1->setCurrentText("0");
    w.E_ID_Board->setText("26");
    w.Btn_Write_ProjectClick();
    w.CB_BR_C0->setCurrentText("250000");
    w.E_ID_Board->setText("");
    w.Btn_Read_ProjectClick();
    EXPECT_EQ(w.Label9->text(), "Project error - Error Baud CAN 1 ");
    EXPECT_EQ(w.CB_BR_C0->currentText(), "125000");
    EXPECT_EQ(w.E_ID_Board->text(), "0x1A");

    w.CB_BR_C1->setCurrentText("1000000");
    w.Btn_Write_ProjectClick();
    w.Btn_Read_ProjectClick();
    EXPECT_EQ(w.Label9->text(), "Project readed correctly");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanWindow, ManualFirmwareWriteWithReadBack) {
    TSim_Rig rig;
    TFMain w({});
    Fast(w);
    const auto dir = Temp_Folder("window-fw");
    std::filesystem::create_directories(dir / "master");
    const std::string image = Random_Bytes(100, 31);
    Write(dir / "master" / "Sim93xxx.sim", image);
    w.Program_Folder = dir.string();
    w.FormCreate();
    w.CB_COMPort_List->setEditable(true);
    w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
    w.Btn_ConnectClick();
    w.CB_CAN_Search->setCurrentIndex(w.CB_CAN_Search->findText("250000"));
    w.BtnSearchDeviceClick();
    ASSERT_TRUE(w.Protection_Mark);
    // While the transfer runs, no other action can be started.
    bool disabled_during = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { disabled_during = disabled_during || !w.GB_Update->isEnabled(); });
    probe.start(50);
    w.Btn_Write_FirmwareClick();
    probe.stop();
    EXPECT_TRUE(disabled_during);
    EXPECT_TRUE(w.GB_Update->isEnabled());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Do you really want to update the firmware?");
    EXPECT_EQ(w.Label11->text(), "Update Done");
    EXPECT_EQ(As_String(rig.Core().Firmware_Image()), image);
    EXPECT_EQ(rig.Core().Info_Block().end, 0x8000u + 100);
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "master"))
        left += e.path().extension() == ".b79";
    EXPECT_EQ(left, 0);
}

// Counts the paint events of a window and its children.
class TPaint_Counter : public QObject {
  public:
    explicit TPaint_Counter(QWidget& w) : w_(w) { qApp->installEventFilter(this); }
    ~TPaint_Counter() override { qApp->removeEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == &w_ || w_.isAncestorOf(static_cast<QWidget*>(o))))
            ++paints;
        return false;
    }

  private:
    QWidget& w_;
};

// The boot request at the first rate has gone out, and the link now waits
// at the boot loader's rate for an answer.
bool Asking_The_Boot_Loader(TSim_Rig& rig) {
    const sim::TCan_Trace t = rig.server.Trace();
    return !t.boot_requests_at.empty() && t.adapter_rates.back() == 1000000;
}

// A bit-rate search against a converter that never answers (its bus runs at
// 5000 bit/s, a rate the search does not try) takes minutes. Meanwhile the
// window repaints, shows the rate being tried, and a second click on the
// search button, or closing the window, stops the search within a second
// (the link's close bound) instead of starting another.
TEST_F(CanWindow, SearchKeepsTheWindowAliveAndCanBeStopped) {
    enum class How { Second_Click, Close };
    for (How how : {How::Second_Click, How::Close}) {
        SCOPED_TRACE(how == How::Close ? "close" : "second click");
        boxes.clear();
        TSim_Rig rig(5000);
        TFMain w({});
        Fast(w);
        w.FormCreate();
        w.show();
        w.CB_COMPort_List->setEditable(true);
        w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
        w.Btn_ConnectClick();
        ASSERT_TRUE(w.Connected_Mark);
        w.CB_CAN_Search->setCurrentIndex(0);

        TPaint_Counter counter(w);
        QString shown;
        QString button;
        bool others_disabled = false;
        int paints_before_stop = -1;
        std::chrono::steady_clock::time_point stop_at{};
        QTimer poke;
        poke.setInterval(20);
        QObject::connect(&poke, &QTimer::timeout, [&] {
            // Stopped while it waits for an answer at its first rate.
            if (!w.Link || w.Link->Rate_Tried.load() == 0 || paints_before_stop >= 0 ||
                !Asking_The_Boot_Loader(rig))
                return;
            w.Label7->repaint(); // a paint while the search runs
            shown = w.Label7->text();
            button = w.BtnSearchDevice->text();
            others_disabled = !w.Btn_Connect->isEnabled() && !w.GB_Project->isEnabled() &&
                              w.BtnSearchDevice->isEnabled();
            paints_before_stop = counter.paints;
            stop_at = std::chrono::steady_clock::now();
            if (how == How::Close)
                w.close();
            else
                w.BtnSearchDevice->click();
        });
        poke.start();
        w.BtnSearchDevice->click();
        const auto stopped_after = std::chrono::steady_clock::now() - stop_at;
        poke.stop();
        QApplication::processEvents();

        ASSERT_GE(paints_before_stop, 0) << "the search did not run";
        EXPECT_GT(paints_before_stop, 0);
        EXPECT_EQ(shown, "Searching... 20000 bit/s, 8 rates after it");
        EXPECT_EQ(button, "Stop");
        EXPECT_TRUE(others_disabled);
        EXPECT_LT(stopped_after, bootlink::Close_Bound);
        EXPECT_EQ(w.Link ? w.Link->Rate_Tried.load() : 0, 0);
        // One search, stopped at its first rate.
        EXPECT_EQ(rig.server.Trace().boot_requests_at.size(), 1u);
        if (how == How::Close) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], TFMain::Close_Question);
            EXPECT_FALSE(w.isVisible()); // closed once the search had returned
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(w.Label7->text(), "Search stopped");
            EXPECT_EQ(w.BtnSearchDevice->text(), "Search Device");
            EXPECT_TRUE(w.Btn_Connect->isEnabled());
            EXPECT_FALSE(w.Protection_Mark);
        }
    }
}

// Connects the window to the rig and brings the converter into its boot
// loader at 250 kbit/s; the protection is accepted.
void Connect_And_Search(TFMain& w, TSim_Rig& rig) {
    w.CB_COMPort_List->setEditable(true);
    w.CB_COMPort_List->setEditText(QString::fromStdString(rig.server.Slave_Name()));
    w.Btn_ConnectClick();
    w.CB_CAN_Search->setCurrentIndex(w.CB_CAN_Search->findText("250000"));
    w.BtnSearchDeviceClick();
}

int Readback_Files_In(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().extension() == ".b79";
    return n;
}

// A firmware write that did not go through never ends as "Update Done": a
// refused start, a block the converter refused 10 times in a row, a refused
// information block.
TEST_F(CanWindow, ManualFirmwareWriteFailuresAreShown) {
    using sim::TFault;
    using sim::TFault_Kind;
    struct Case {
        const char* name;
        std::vector<TFault> faults;
        bool refuse_info;
        bool image_present;
        const char* label;
        int messages; // boot-protocol messages the click sent
    } cases[] = {
        {"start refused: no image", {}, false, false, "Error in Write Firmware", 0},
        // Ten tries of the first block, then nothing more: no information block.
        {"every block refused",
         {{TFault_Kind::No_Ack, 1, 0}},
         false,
         true,
         "Error in Write Firmware",
         10},
        // Two blocks and the information block; no read-back.
        {"information block refused", {}, true, true, "Error in Write Firmware", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TSim_Rig rig(250000, c.faults, false, Protection, c.refuse_info);
        ASSERT_EQ(rig.open_error, "");
        TFMain w({});
        Fast(w);
        const auto dir = Temp_Folder("window-fw-fail");
        std::filesystem::create_directories(dir / "master");
        if (c.image_present)
            Write(dir / "master" / "Sim93xxx.sim", Random_Bytes(100, 7));
        w.Program_Folder = dir.string();
        w.FormCreate();
        w.T_Auto->setInterval(20); // a transfer's end is seen at the next tick
        // The link's pauses between lines stay, as the adapter needs them.
        Connect_And_Search(w, rig);
        ASSERT_TRUE(w.Protection_Mark);
        const auto info_before = rig.Core().Info_Block();
        const int messages_before = rig.server.Trace().messages;

        w.Btn_Write_FirmwareClick();
        EXPECT_EQ(w.Label11->text(), c.label);
        if (c.image_present) {
            ASSERT_EQ(boxes.size(), 1u); // the question only
        } else {
            ASSERT_EQ(boxes.size(), 2u); // the question, then the missing file named
            EXPECT_EQ(boxes[1], "Sim93xxx.sim not found in " + (dir / "master").string());
        }
        EXPECT_TRUE(w.GB_Update->isEnabled());
        EXPECT_EQ(rig.server.Trace().messages - messages_before, c.messages);
        EXPECT_EQ(rig.Core().Info_Block().end, info_before.end); // no valid image claimed
        EXPECT_EQ(Readback_Files_In(dir / "master"), 0);
        std::filesystem::remove_all(dir);
    }
}

// A protection read that failed changes nothing: the accepted mark stays
// clear and Label8 keeps its text, even one left from an earlier good read.
TEST_F(CanWindow, FailedProtectionReadIsNeverAccepted) {
    TSim_Rig rig;
    TFMain w({});
    Fast(w);
    w.FormCreate();
    Connect_And_Search(w, rig);
    ASSERT_TRUE(w.Protection_Mark);
    const QString shown = w.Label8->text();
    ASSERT_TRUE(shown.startsWith("OK "));

    // The converter leaves its boot loader and no longer answers; a new
    // connect clears the mark. A missing answer must be noticed within the
    // action's 200 ms wait.
    const int jumps = rig.server.Trace().jumps;
    w.CreateBinClick();
    // The jump reaches the simulator before the port closes.
    ASSERT_TRUE(rig.Wait_Trace([&](const sim::TCan_Trace& t) { return t.jumps > jumps; }));
    w.Link_Timing.answer_empty_polls = 3;
    w.Btn_ConnectClick();
    ASSERT_TRUE(w.Connected_Mark);
    ASSERT_FALSE(w.Protection_Mark);

    w.Btn_Read_ProtectionClick();
    ASSERT_TRUE(w.Link->Done_Flag);  // the read has ended ...
    ASSERT_TRUE(w.Link->Error_Flag); // ... and failed
    EXPECT_EQ(w.Link->Protection_Word, 0xFFFFFFFFu);
    EXPECT_FALSE(w.Protection_Mark);
    EXPECT_EQ(w.Label8->text(), shown);
    EXPECT_TRUE(boxes.empty());

    // Without the mark the guarded actions stay closed.
    w.Btn_Write_FirmwareClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error! Protection isn't correct");
}

TEST_F(CanWindow, AutomaticModeShowsTheSequencesLines) {
    TSim_Rig rig;
    const auto dir = Temp_Folder("window-auto");
    Write(dir / "sim93817.sim", Random_Bytes(80, 41));
    TFMain w({rig.server.Slave_Name(), "8", "FW", "NO", "NO", "NO", (dir / "sim93817.sim").string(),
              (dir / "bin").string() + "/"});
    Fast(w);
    w.FormCreate();
    w.show();
    w.T_Avvio_AutoTimer();
    EXPECT_TRUE(w.Sequence_Done);
    EXPECT_EQ(w.Panel_Auto->LInit->text(), "OK");
    EXPECT_EQ(w.Panel_Auto->LFirm->text(), "OK");
    EXPECT_EQ(w.Panel_Auto->LProj->text(), "Not Used");
    EXPECT_FALSE(w.T_Avvio_Auto->isActive());
}

// The last line of the update log beside `dir`/bin, column by column.
std::map<std::string, std::string> Last_Record(const std::filesystem::path& dir) {
    kolvex::TUpdate_Log log;
    std::map<std::string, std::string> row;
    if (!kolvex::Read_Update_Log((dir / "updates.log").string(), log).ok || log.rows.empty())
        return row;
    for (std::size_t i = 0; i < log.columns.size() && i < log.rows.back().size(); ++i)
        row[log.columns[i]] = log.rows.back()[i];
    return row;
}

// The automatic update's bit-rate search keeps the window alive too: its
// message line names the rate being tried, and closing the window asks,
// stops the search within a second and ends the update as stopped.
TEST_F(CanWindow, ClosingDuringTheAutomaticSearchStopsIt) {
    TSim_Rig rig(5000); // a rate the search does not try: nothing answers
    const auto dir = Temp_Folder("window-auto-search");
    Write(dir / "sim93817.sim", Random_Bytes(80, 47));
    TFMain w({rig.server.Slave_Name(), "0", "FW", "NO", "NO", "NO", (dir / "sim93817.sim").string(),
              (dir / "bin").string() + "/"});
    Fast(w);
    w.FormCreate();
    w.show();
    TPaint_Counter counter(w);
    QString shown;
    int paints_before_close = -1;
    std::chrono::steady_clock::time_point close_at{};
    QTimer poke;
    poke.setInterval(20);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!w.Link || w.Link->Rate_Tried.load() == 0 || paints_before_close >= 0 ||
            !Asking_The_Boot_Loader(rig))
            return;
        w.T_SearchTimer();
        w.Panel_Auto->repaint();
        shown = w.Panel_Auto->L_Message->text();
        paints_before_close = counter.paints;
        close_at = std::chrono::steady_clock::now();
        w.close();
    });
    poke.start();
    w.T_Avvio_AutoTimer();
    const auto stopped_after = std::chrono::steady_clock::now() - close_at;
    poke.stop();

    ASSERT_GE(paints_before_close, 0) << "the search did not run";
    EXPECT_GT(paints_before_close, 0);
    EXPECT_EQ(shown, "Searching... 20000 bit/s, 8 rates after it");
    EXPECT_LT(stopped_after, bootlink::Close_Bound);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], TFMain::Close_Question);
    EXPECT_TRUE(w.Sequence_Done);
    EXPECT_TRUE(w.Outcome.stopped);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(rig.server.Trace().boot_requests_at.size(), 1u);
    EXPECT_EQ(rig.server.Trace().messages, 0);
    const auto row = Last_Record(dir);
    EXPECT_EQ(row.at("exit"), "10");
    EXPECT_EQ(row.at("init"), "Interrupted");
    EXPECT_EQ(row.at("firmware"), "Not Done");
    std::filesystem::remove_all(dir);
}

// Through the whole search the message line names the rate being tried and
// how many follow, from the window's own search timer (which once stopped on
// its first tick, before a rate was tried, and left the line empty).
TEST_F(CanWindow, TheAutomaticSearchSaysWhichRateItTries) {
    TSim_Rig rig(5000); // a rate the search does not try: nothing answers
    const auto dir = Temp_Folder("window-auto-search-line");
    Write(dir / "sim93817.sim", Random_Bytes(80, 47));
    TFMain w({rig.server.Slave_Name(), "0", "FW", "NO", "NO", "NO", (dir / "sim93817.sim").string(),
              (dir / "bin").string() + "/"});
    Fast(w);
    w.FormCreate();
    w.show();
    std::vector<QString> seen;
    QTimer poke;
    poke.setInterval(20);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        const QString text = w.Panel_Auto->L_Message->text();
        if (seen.empty() || seen.back() != text)
            seen.push_back(text);
        // The second rate named: the line has followed the search.
        if (text.startsWith(QStringLiteral("Searching... 50000")) && boxes.empty())
            w.close();
    });
    poke.start();
    w.T_Avvio_AutoTimer();
    poke.stop();
    const auto has = [&](const char* text) {
        return std::find(seen.begin(), seen.end(), QString::fromLatin1(text)) != seen.end();
    };
    EXPECT_TRUE(has("Searching... 20000 bit/s, 8 rates after it"));
    EXPECT_TRUE(has("Searching... 50000 bit/s, 7 rates after it"));
    EXPECT_EQ(w.Panel_Auto->LInit->text(), "Interrupted");
    EXPECT_TRUE(w.Outcome.stopped);
    std::filesystem::remove_all(dir);
}

// Closing the window while the automatic update writes asks first; No keeps
// it running, Yes stops the transfer, sends no jump, closes the port and
// then the window.
TEST_F(CanWindow, ClosingWhileTransferringAsksAndStopsCleanly) {
    TSim_Rig rig;
    const auto dir = Temp_Folder("window-close");
    Write(dir / "sim93817.sim", Random_Bytes(64 * 40, 43)); // 40 blocks: seconds of writing
    TFMain w({rig.server.Slave_Name(), "8", "FW", "NO", "NO", "NO", (dir / "sim93817.sim").string(),
              (dir / "bin").string() + "/"});
    Fast(w);
    w.FormCreate();
    w.show();
    std::vector<QString> questions;
    Set_Message_Hook([&](const TMessage_Call& c) {
        questions.push_back(c.text);
        return questions.size() == 1 ? QMessageBox::No : QMessageBox::Yes;
    });
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (w.Link && w.Link->Command == bootlink::cmd::Write_File && w.Link->Block_Count > 2 &&
            questions.size() < 2)
            w.close();
    });
    poke.start();
    w.T_Avvio_AutoTimer();
    poke.stop();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], QString::fromLatin1(TFMain::Close_Question));
    EXPECT_TRUE(w.Sequence_Done);
    EXPECT_TRUE(w.Outcome.stopped);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Panel_Auto->LFirm->text(), "Interrupted");
    EXPECT_EQ(w.Link->Connected.load(), 0); // the worker has ended and the port is closed
    EXPECT_EQ(rig.server.Trace().jumps, 0);
    // Recorded as interrupted (exit 10), with what was written.
    const auto row = Last_Record(dir);
    EXPECT_EQ(row.at("exit"), "10");
    EXPECT_EQ(row.at("firmware"), "Interrupted (partly written: firmware image)");
    EXPECT_LT(rig.Core().Firmware_Image().size(), 64u * 40);
    std::filesystem::remove_all(dir);
}

} // namespace
