// The road an installer takes, driven through the configurator's own windows:
// create a project, fill it in, press an update button, pick the simulator's
// port and execute. The real update program runs against converter-sim, and
// the simulator's memory must then hold exactly the compiled bank files and
// the firmware image.
#include "UBoot.h"
#include "UBootCAN.h"
#include "UCreate_Windows.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UParGen.h"
#include "UPicture_Button.h"
#include "UReceiveCANFrames_A.h"
#include "UState.h"
#include "UText.h"
#include "UTransmitCANFrames_A.h"
#include "Window_Test_Support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path Out_Dir = KOLVEX_OUTPUT_DIR;

class Road : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Ensure_Application(); }

    void SetUp() override {
        root = fs::temp_directory_path() / ("kolvex_road_" + std::to_string(::getpid()));
        fs::remove_all(root);
        app = root / "app";
        fs::create_directories(app / "MASTER");
        fs::create_directories(root / "kolvex-ports");
        // The port list shows the links that pseudo-terminals publish below TMPDIR.
        ::setenv("TMPDIR", root.c_str(), 1);
        // The build's sample image, cut to a few blocks to keep the run short.
        std::string image = Read_All(Out_Dir / "MASTER" / "sim93817.sim").substr(0, 640);
        ASSERT_EQ(image.size(), 640u);
        std::ofstream(app / "MASTER" / "sim93817.sim", std::ios::binary) << image;
        Set_Message_Hook([this](const TMessage_Call& c) {
            messages.push_back(c.text.toStdString());
            return c.kind == TMsg_Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }

    void TearDown() override {
        Set_Message_Hook({});
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(2000);
        }
        ::unsetenv("TMPDIR");
        fs::remove_all(root);
    }

    // An update program beside the configurator that runs the real one in
    // batch mode, so the run ends by itself and leaves its exit code and lines.
    void Install_Updater(const std::string& name) {
        fs::path script = app / name;
        std::ofstream(script) << "#!/bin/sh\n\"" << (Out_Dir / name).string()
                              << "\" --batch \"$@\" > \"" << (root / (name + ".log")).string()
                              << "\" 2>&1\necho $? > \"" << (root / (name + ".rc")).string()
                              << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // `once`: the simulator ends after its first jump to the application.
    void Start_Simulator(const QStringList& mode_args, bool once = true) {
        sim_link = root / "kolvex-ports" / "ttySIM0";
        QStringList args = mode_args;
        args << "--link" << QString::fromStdString(sim_link.string()) << "--dump-dir"
             << QString::fromStdString((root / "dump").string());
        if (once)
            args << "--once";
        sim.setProcessChannelMode(QProcess::ForwardedChannels);
        sim.start(QString::fromStdString((Out_Dir / "converter-sim").string()), args);
        ASSERT_TRUE(sim.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!fs::exists(sim_link) && t.elapsed() < 5000)
            QTest::qWait(20);
        ASSERT_TRUE(fs::exists(sim_link)) << "the simulator published no port";
    }

    void Create_Project(TFKolvexeFirmWare* m, const QString& name) {
        When_Modal([name](QDialog* d) {
            auto* dialog = qobject_cast<TFNew_Project*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->E_New_Proj->setText(name);
            QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
        });
        QTest::mouseClick(m->Btn_New, Qt::LeftButton);
        ASSERT_EQ(Kolvex.Project_Name, name.toStdString());
    }

    // Runs `fill` on the window a step button opens, then presses its OK.
    template <class Window> void Step(QAbstractButton* button, std::function<void(Window*)> fill) {
        bool done = false;
        When_Modal([&](QDialog* d) {
            auto* w = dynamic_cast<Window*>(d);
            ASSERT_NE(w, nullptr);
            fill(w);
            w->Btn_OK->click();
            done = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(done);
        ASSERT_TRUE(messages.empty()) << messages.front();
    }

    // Steps 2 to 4 through the editors: settings, one frame each way, one register each way.
    void Fill_Project(TFKolvexeFirmWare* m) {
        Step<TFParGen>(m->Btn_Prm_Gen, [](TFParGen* w) { w->CB_CAN_Baud->setCurrentIndex(6); });
        Step<TFReceiveCANFrames_A>(m->Btn_Receive_COB, [](TFReceiveCANFrames_A* w) {
            Type_Cell(w->ASG, 0, 0, "0x181");
            Type_Cell(w->ASG, 0, 1, "8");
            Choose_Cell(w->ASG, 0, 2, 0);
        });
        Step<TFTransmitCANFrames_A>(m->Btn_Transmit_COB, [](TFTransmitCANFrames_A* w) {
            Type_Cell(w->ASG, 0, 0, "0x201");
            Type_Cell(w->ASG, 0, 1, "4");
            Choose_Cell(w->ASG, 0, 3, 1);
        });
        Step<TFDefineRecCAN>(m->Btn_Define_Receive_COB, [](TFDefineRecCAN* w) {
            w->LB_CAN_Frames->setCurrentRow(0);
            Type_Into(w->E_Index_Modbus, "10");
            w->CB_Byte_High_Part->setCurrentIndex(1);
            w->CB_Byte_Low_Part->setCurrentIndex(2);
            w->Btn_Create->click();
        });
        Step<TFDefineTraCAN>(m->Btn_Define_Transmit_COB, [](TFDefineTraCAN* w) {
            w->LB_CAN_Frames->setCurrentRow(0);
            Type_Into(w->E_Index_Modbus, "20");
            w->CB_Byte_Low_Part->setCurrentIndex(3);
            w->Btn_Create->click();
        });
    }

    void Expect_Memory_Holds_The_Update() {
        // --once: the simulator ends after the jump and leaves its memory in the dump.
        if (sim.state() != QProcess::NotRunning) {
            ASSERT_TRUE(sim.waitForFinished(20000))
                << "the converter never jumped to its application";
        }
        ASSERT_EQ(sim.exitCode(), 0);
        fs::path bin = fs::path(Kolvex.Dir_Project) / "bin";
        for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"}) {
            ASSERT_TRUE(fs::exists(bin / bank)) << bank;
            EXPECT_GT(fs::file_size(bin / bank), 0u) << bank;
            // Banks travel as whole blocks: the region starts with the file.
            std::string file = Read_All(bin / bank);
            EXPECT_EQ(Read_All(root / "dump" / bank).substr(0, file.size()), file) << bank;
        }
        EXPECT_EQ(Read_All(root / "dump" / "firmware.bin"),
                  Read_All(app / "MASTER" / "sim93817.sim"));
    }

    fs::path root, app, sim_link;
    QProcess sim;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(Road, UsbUpdateFromTheMainWindow) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"});
    auto main_window = Create_Windows(app.string());
    main_window->show();
    Create_Project(main_window.get(), "Plant A");
    Fill_Project(main_window.get());

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* boot = qobject_cast<TFBoot*>(d);
        ASSERT_NE(boot, nullptr);
        int i = boot->CB_COM_Port->findText(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        boot->CB_COM_Port->setCurrentIndex(i);
        boot->CB_Update_Options->setCurrentIndex(0);
        boot->CB_Update_Option_Read_Back->setChecked(true);
        QTest::mouseClick(boot->Btn_Update, Qt::LeftButton); // returns when the updater has ended
        executed = true;
        boot->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin_USB, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Read_All(root / "USB_93817_Update.rc"), "0\n")
        << Read_All(root / "USB_93817_Update.log");
    Expect_Memory_Holds_The_Update();
}

TEST_F(Road, UsbCompareWithTheConverterAfterAnUpdate) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"}, false);
    auto main_window = Create_Windows(app.string());
    main_window->show();
    Create_Project(main_window.get(), "Plant C");
    Fill_Project(main_window.get());

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* boot = qobject_cast<TFBoot*>(d);
        ASSERT_NE(boot, nullptr);
        int i = boot->CB_COM_Port->findData(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        boot->CB_COM_Port->setCurrentIndex(i);
        boot->CB_Update_Options->setCurrentIndex(2); // configuration only
        QTest::mouseClick(boot->Btn_Update, Qt::LeftButton);
        ASSERT_EQ(Read_All(root / "USB_93817_Update.rc"), "0\n")
            << Read_All(root / "USB_93817_Update.log");
        // The converter now holds the project: the real updater reads it back.
        QTest::mouseClick(boot->Btn_Compare, Qt::LeftButton);
        executed = true;
        boot->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin_USB, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_EQ(Read_All(root / "USB_93817_Update.rc"), "0\n")
        << Read_All(root / "USB_93817_Update.log");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Txt(754).toStdString());
}

TEST_F(Road, CanUpdateFromTheMainWindow) {
    Install_Updater("CAN_93817_Update");
    Start_Simulator({"can", "--can-rate", "250000"});
    auto main_window = Create_Windows(app.string());
    main_window->show();
    Create_Project(main_window.get(), "Plant B");
    Fill_Project(main_window.get());

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* can = qobject_cast<TFBootCAN*>(d);
        ASSERT_NE(can, nullptr);
        int i = can->CB_Com->findText(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        can->CB_Com->setCurrentIndex(i);
        can->CB_CAN_Search->setCurrentIndex(can->CB_CAN_Search->findText("250000"));
        QTest::mouseClick(can->Btn_Next, Qt::LeftButton);
        ASSERT_TRUE(can->On_Page_2());
        QTest::mouseClick(can->Btn_Update, Qt::LeftButton); // returns when the updater has ended
        executed = true;
        can->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Read_All(root / "CAN_93817_Update.rc"), "0\n")
        << Read_All(root / "CAN_93817_Update.log");
    Expect_Memory_Holds_The_Update();
}
