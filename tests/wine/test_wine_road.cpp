// The road a technician takes on Windows, run under Wine: the Windows
// configurator's own windows compile a project and start the Windows update
// program through the platform seam, on a COM port that Wine maps to the
// pseudo-terminal of the Linux converter-sim. The update must end OK and the
// simulator's memory must hold the bank files byte for byte. This is where the
// configurator's command line meets Windows' process start for real (the bank
// folder ends with a backslash before its closing quote).
//
// Set by the script that starts the simulator: KOLVEX_ROAD_COM (the COM port
// mapped to it) and KOLVEX_ROAD_DUMP (where it leaves its memory after the
// jump to the application).
#include "Road_Steps.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "UCreate_Windows.h"
#include "UMessage.h"
#include "UState.h"
#include "Window_Test_Support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class Wine_Road : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Ensure_Application(); }

    void SetUp() override {
        port = Env("KOLVEX_ROAD_COM");
        dump = Env("KOLVEX_ROAD_DUMP");
        ASSERT_FALSE(port.empty()) << "KOLVEX_ROAD_COM names no port";
        ASSERT_FALSE(dump.empty()) << "KOLVEX_ROAD_DUMP names no folder";
        // The simulator writes its memory there only after the jump: what is
        // there now is an earlier run's.
        for (const char* f : {"firmware.bin", "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
            fs::remove(dump / f);
        out = fs::absolute(KOLVEX_OUTPUT_DIR);
        // A blank in the folder's name, as below "Program Files".
        root = fs::temp_directory_path() /
               ("kolvex road " + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(root);
        app = root / "app";
        fs::create_directories(app / "MASTER");
        Put_Short_Image(out, app);
        Record_Messages(messages);
    }

    void TearDown() override {
        Set_Message_Hook({});
        fs::remove_all(root);
    }

    // The stand-in beside the configurator that runs the real program in batch mode.
    void Install_Updater(const std::string& name) {
        fs::copy_file(fs::absolute(KOLVEX_ROAD_SHIM), app / (name + ".exe"));
        std::ofstream(app / (name + ".road")) << (out / (name + ".exe")).string() << "\n"
                                              << (root / (name + ".log")).string() << "\n"
                                              << (root / (name + ".rc")).string() << "\n";
    }

    // The port list shows the COM port Wine maps to the simulator.
    int Port_Index(QComboBox* ports) {
        const int i = ports->findData(QString::fromStdString(port));
        EXPECT_GE(i, 0) << port << " is not in the port list";
        return i;
    }

    void Expect_Updater_Ended_Ok(const std::string& name) {
        EXPECT_EQ(Read_All(root / (name + ".rc")), "0\n") << Read_All(root / (name + ".log"));
    }

    // The simulator leaves its memory in the dump after the jump.
    void Expect_Memory_Holds_The_Update(bool firmware) {
        const fs::path memory = dump;
        QElapsedTimer t;
        t.start();
        while (!fs::exists(memory / "bank_REG.bin") && t.elapsed() < 20000)
            QTest::qWait(50);
        const fs::path bin = fs::path(Kolvex.Dir_Project) / "bin";
        for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"}) {
            const std::string file = Read_All(bin / bank);
            ASSERT_FALSE(file.empty()) << bank;
            // Banks travel as whole blocks: the region starts with the file.
            EXPECT_EQ(Read_All(memory / bank).substr(0, file.size()), file) << bank;
        }
        if (firmware) {
            EXPECT_EQ(Read_All(memory / "firmware.bin"), Read_All(app / "MASTER" / "sim93817.sim"));
        }
    }

    std::string port;
    fs::path out, root, app, dump;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(Wine_Road, UsbUpdateFromTheMainWindow) {
    Install_Updater("USB_93817_Update");
    auto main_window = Create_Windows(app.string());
    main_window->show();
    Create_Project(main_window.get(), "Plant A");
    Fill_Project(main_window.get(), messages);

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* boot = qobject_cast<TFBoot*>(d);
        ASSERT_NE(boot, nullptr);
        const int i = Port_Index(boot->CB_COM_Port);
        ASSERT_GE(i, 0);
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
    Expect_Updater_Ended_Ok("USB_93817_Update");
    Expect_Memory_Holds_The_Update(true);
}

TEST_F(Wine_Road, CanUpdateFromTheMainWindow) {
    Install_Updater("CAN_93817_Update");
    auto main_window = Create_Windows(app.string());
    main_window->show();
    Create_Project(main_window.get(), "Plant B");
    Fill_Project(main_window.get(), messages);

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* can = qobject_cast<TFBootCAN*>(d);
        ASSERT_NE(can, nullptr);
        const int i = Port_Index(can->CB_Com);
        ASSERT_GE(i, 0);
        can->CB_Com->setCurrentIndex(i);
        can->CB_CAN_Search->setCurrentIndex(can->CB_CAN_Search->findText("250000"));
        QTest::mouseClick(can->Btn_Next, Qt::LeftButton);
        ASSERT_TRUE(can->On_Page_2());
        can->CB_Firmware->setChecked(false);
        can->CB_Read_Firm->setChecked(false);
        QTest::mouseClick(can->Btn_Update, Qt::LeftButton); // returns when the updater has ended
        executed = true;
        can->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(messages.empty()) << messages.front();
    Expect_Updater_Ended_Ok("CAN_93817_Update");
    Expect_Memory_Holds_The_Update(false);
}
