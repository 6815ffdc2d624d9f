// The road an installer takes, driven through the configurator's own windows:
// create a project, fill it in, press an update button, pick the simulator's
// port and execute. The real update program runs against converter-sim, and
// the simulator's memory must then hold exactly the compiled bank files and
// the firmware image.
#include "UBoot.h"
#include "UBootCAN.h"
#include "UCreate_Windows.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UPicture_Button.h"
#include "UState.h"
#include "Window_Test_Support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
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
        fs::copy_file(Out_Dir / "MASTER" / "sim93817.sim", app / "MASTER" / "sim93817.sim");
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

    void Start_Simulator(const QStringList& mode_args) {
        sim_link = root / "kolvex-ports" / "ttySIM0";
        QStringList args = mode_args;
        args << "--link" << QString::fromStdString(sim_link.string()) << "--dump-dir"
             << QString::fromStdString((root / "dump").string()) << "--once";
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
            EXPECT_EQ(Read_All(root / "dump" / bank), Read_All(bin / bank)) << bank;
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
