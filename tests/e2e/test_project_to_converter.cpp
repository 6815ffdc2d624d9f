// The road an installer takes, driven through the configurator's own windows:
// create a project, fill it in, press an update button, pick the simulator's
// port and execute. The real update program runs against converter-sim, and
// the simulator's memory must then hold exactly the compiled bank files and
// the firmware image.
#include "../projectfiles/WorkedExample.h"
#include "CmdLine.h"
#include "Road_Steps.h"
#include "Temp_Dir.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "UCreate_Windows.h"
#include "UDecompile.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UParGen.h"
#include "UPicture_Button.h"
#include "UReceiveCANFrames_A.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"
#include "UTransmitCANFrames_A.h"
#include "UpdateLog.h"
#include "Window_Test_Support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path Out_Dir = KOLVEX_OUTPUT_DIR;

class Road : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Ensure_Application(); }

    void SetUp() override {
        root = Program_Temp_Path("kolvex_road");
        fs::remove_all(root);
        app = root / "app";
        fs::create_directories(app / "MASTER");
        fs::create_directories(root / "kolvex-ports");
        // The port list shows the links that pseudo-terminals publish below TMPDIR.
        ::setenv("TMPDIR", root.c_str(), 1);
        Put_Short_Image(Out_Dir, app);
        Record_Messages(messages);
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
    // batch mode, so the run ends by itself and leaves its exit code and lines;
    // it ends with the real one's exit code.
    void Install_Updater(const std::string& name) {
        fs::path script = app / name;
        std::ofstream(script) << "#!/bin/sh\n\"" << (Out_Dir / name).string()
                              << "\" --batch \"$@\" > \"" << (root / (name + ".log")).string()
                              << "\" 2>&1\nrc=$?\necho $rc > \"" << (root / (name + ".rc")).string()
                              << "\"\nexit $rc\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // Writes the banks in `bin` into the simulator with the real USB updater.
    void Load_Converter(const fs::path& bin) {
        QProcess updater;
        updater.setProcessChannelMode(QProcess::MergedChannels);
        updater.start(QString::fromStdString((Out_Dir / "USB_93817_Update").string()),
                      {"--batch", QString::fromStdString(sim_link.string()), "NO", "NO", "PW", "NO",
                       QString::fromStdString((app / "MASTER" / "sim93817.sim").string()),
                       QString::fromStdString(bin.string() + "/")});
        ASSERT_TRUE(updater.waitForFinished(120000));
        ASSERT_EQ(updater.exitCode(), 0) << updater.readAll().toStdString();
    }

    // Step 1 with "Start from the configuration of a converter" on the
    // simulator's port; `also` runs on the dialog once OK has been handled.
    void New_From_Converter(TFKolvexeFirmWare* m, const QString& name,
                            std::function<void(TFNew_Project*)> also = {}) {
        bool done = false;
        When_Modal([&](QDialog* d) {
            auto* dialog = qobject_cast<TFNew_Project*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->E_New_Proj->setText(name);
            dialog->CB_From_Converter->click();
            int i = dialog->CB_COM_Port->findData(QString::fromStdString(sim_link.string()));
            ASSERT_GE(i, 0) << "the simulator's port is not in the list";
            dialog->CB_COM_Port->setCurrentIndex(i);
            QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton); // returns when the read is over
            if (also)
                also(dialog);
            if (dialog->isVisible())
                dialog->reject();
            done = true;
        });
        QTest::mouseClick(m->Btn_New, Qt::LeftButton);
        ASSERT_TRUE(done);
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

    // The configurator's windows on screen, with a new project `name` filled in.
    std::unique_ptr<TFKolvexeFirmWare> Open_Filled_Project(const char* name) {
        auto main_window = Create_Windows(app.string());
        main_window->show();
        Create_Project(main_window.get(), name);
        Fill_Project(main_window.get(), messages);
        return main_window;
    }

    fs::path root, app, sim_link;
    QProcess sim;
    std::vector<std::string> messages;
};

// The roads share nothing but the programs, so they run side by side (the
// search with its silent rates is the longest).
class UsbRoad : public Road {};
class CanRoad : public Road {};
class CanSearchRoad : public Road {};

} // namespace

TEST_F(UsbRoad, UpdateFromTheMainWindow) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"});
    auto main_window = Open_Filled_Project("Plant A");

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

TEST_F(UsbRoad, CompareWithTheConverterAfterAnUpdate) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"}, false);
    auto main_window = Open_Filled_Project("Plant C");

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
    EXPECT_EQ(messages[0], Txt(880).toStdString());
}

// A converter that was never configured: its banks are erased. The real
// updater reads them, and the Compare says that the converter holds no
// configuration yet, not that a read failed.
TEST_F(UsbRoad, CompareWithAConverterThatHoldsNoConfigurationYet) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"}, false);
    auto main_window = Open_Filled_Project("Plant E");
    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* boot = qobject_cast<TFBoot*>(d);
        ASSERT_NE(boot, nullptr);
        int i = boot->CB_COM_Port->findData(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        boot->CB_COM_Port->setCurrentIndex(i);
        QTest::mouseClick(boot->Btn_Compare, Qt::LeftButton);
        executed = true;
        boot->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin_USB, Qt::LeftButton);
    ASSERT_TRUE(executed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Txt(970).toStdString());
}

TEST_F(CanRoad, CompareWithTheConverterAfterAnUpdate) {
    Install_Updater("CAN_93817_Update");
    Start_Simulator({"can", "--can-rate", "250000"}, false);
    auto main_window = Open_Filled_Project("Plant D");

    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* can = qobject_cast<TFBootCAN*>(d);
        ASSERT_NE(can, nullptr);
        int i = can->CB_Com->findData(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        can->CB_Com->setCurrentIndex(i);
        can->CB_CAN_Search->setCurrentIndex(can->CB_CAN_Search->findText("250000"));
        QTest::mouseClick(can->Btn_Next, Qt::LeftButton);
        can->CB_Firmware->setChecked(false);
        can->CB_Read_Firm->setChecked(false);
        QTest::mouseClick(can->Btn_Update, Qt::LeftButton);
        ASSERT_EQ(Read_All(root / "CAN_93817_Update.rc"), "0\n")
            << Read_All(root / "CAN_93817_Update.log");
        // The converter now holds the project: the real CAN updater reads it back.
        QTest::mouseClick(can->Btn_Compare, Qt::LeftButton);
        executed = true;
        can->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_EQ(Read_All(root / "CAN_93817_Update.rc"), "0\n")
        << Read_All(root / "CAN_93817_Update.log");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Txt(880).toStdString());
}

// Compare with a search says which rate the real CAN updater tries, and its
// Stop ends the updater on its own clean path (exit 10) long before the nine
// silent rates have passed; the dialog then says the read was stopped.
TEST_F(CanRoad, CompareWithASearchShowsTheRateAndStops) {
    fs::create_symlink(Out_Dir / "CAN_93817_Update", app / "CAN_93817_Update");
    Start_Simulator({"can", "--fault", "no-boot"}, false); // nothing answers at any rate
    auto main_window = Open_Filled_Project("Plant S");

    QString seen;
    bool stop_was_usable = false, executed = false;
    QElapsedTimer took;
    When_Modal([&](QDialog* d) {
        auto* can = qobject_cast<TFBootCAN*>(d);
        ASSERT_NE(can, nullptr);
        int i = can->CB_Com->findData(QString::fromStdString(sim_link.string()));
        ASSERT_GE(i, 0) << "the simulator's port is not in the list";
        can->CB_Com->setCurrentIndex(i);
        can->CB_CAN_Search->setCurrentIndex(0); // "Search Baudrate"
        QTest::mouseClick(can->Btn_Next, Qt::LeftButton);
        QTimer poke;
        poke.setInterval(50);
        QObject::connect(&poke, &QTimer::timeout, [&] {
            const QString note = can->P_Title->L_SW_Desc->text();
            auto* stop = can->findChild<QPushButton*>(QStringLiteral("Btn_Stop_Read"));
            if (!seen.isEmpty() || !note.startsWith(QStringLiteral("Searching... ")) || !stop)
                return;
            seen = note;
            stop_was_usable = stop->isVisible() && stop->isEnabled();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        poke.start();
        took.start();
        QTest::mouseClick(can->Btn_Compare, Qt::LeftButton); // returns when the read is over
        poke.stop();
        executed = true;
        EXPECT_EQ(can->findChild<QPushButton*>(QStringLiteral("Btn_Stop_Read")), nullptr);
        can->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_EQ(seen, "Searching... 20000 bit/s, 8 rates after it");
    EXPECT_TRUE(stop_was_usable);
    EXPECT_LT(took.elapsed(), 60000); // nine silent rates take over two minutes
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Txt(981).toStdString()), std::string::npos) << messages[0];
}

TEST_F(CanRoad, UpdateFromTheMainWindow) {
    Install_Updater("CAN_93817_Update");
    Start_Simulator({"can", "--can-rate", "250000"});
    auto main_window = Open_Filled_Project("Plant B");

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

// A search that found the converter's rate is not made again: the update
// searches (the converter is at 50000 bit/s, the second rate tried), the
// Compare after it reads at the found rate. Then a new converter is on the
// port, on a bus at 20000 bit/s: the Compare at the found rate gets no answer,
// the dialog says so and, on Yes, reads again searching, and finds the new
// rate (although the new converter holds no configuration to compare).
TEST_F(CanSearchRoad, ARateASearchFoundIsUsedByTheNextCompare) {
    Install_Updater("CAN_93817_Update");
    Start_Simulator({"can", "--can-rate", "50000"}, false);
    auto main_window = Open_Filled_Project("Plant E");

    std::vector<std::string> rates; // the rate argument of every run
    bool executed = false;
    When_Modal([&](QDialog* d) {
        auto* can = qobject_cast<TFBootCAN*>(d);
        ASSERT_NE(can, nullptr);
        const TStart_Program real = can->Start_Program;
        can->Start_Program = [&](const std::string& p, const std::string& a, bool t) {
            const auto args = kolvex::Split_Command_Line(a);
            rates.push_back(args.at(args[0] == "--read-banks" ? 2 : 1));
            return real(p, a, t);
        };
        can->CB_Com->setCurrentIndex(
            can->CB_Com->findData(QString::fromStdString(sim_link.string())));
        can->CB_CAN_Search->setCurrentIndex(0); // Search Baudrate
        QTest::mouseClick(can->Btn_Next, Qt::LeftButton);
        can->CB_Firmware->setChecked(false);
        can->CB_Read_Firm->setChecked(false);
        QTest::mouseClick(can->Btn_Update, Qt::LeftButton);
        ASSERT_EQ(Read_All(root / "CAN_93817_Update.rc"), "0\n")
            << Read_All(root / "CAN_93817_Update.log");
        EXPECT_EQ(can->CB_CAN_Search->currentText().toStdString(), "50000");
        QTest::mouseClick(can->Btn_Compare, Qt::LeftButton);
        EXPECT_EQ(Read_All(root / "CAN_93817_Update.rc"), "0\n")
            << Read_All(root / "CAN_93817_Update.log");

        // The converter moves to another bus.
        sim.terminate();
        ASSERT_TRUE(sim.waitForFinished(10000));
        std::error_code ec;
        fs::remove(sim_link, ec);
        Start_Simulator({"can", "--can-rate", "20000"}, false);
        QTest::mouseClick(can->Btn_Compare, Qt::LeftButton); // Yes: search again
        EXPECT_EQ(can->CB_CAN_Search->currentText().toStdString(), "20000");
        executed = true;
        can->reject();
    });
    QTest::mouseClick(main_window->Btn_CreateBin, Qt::LeftButton);
    ASSERT_TRUE(executed);
    EXPECT_EQ(rates, (std::vector<std::string>{"0", "4", "4", "0"}));
    // The update's record says the rate it found; the first Compare finds the
    // same configuration, the silent one is said, and the new converter has none.
    kolvex::TUpdate_Log log;
    ASSERT_TRUE(kolvex::Read_Update_Log(Kolvex.Dir_Project + "/updates.log", log));
    ASSERT_EQ(log.rows.size(), 1u);
    const auto bit_rate = std::find(log.columns.begin(), log.columns.end(), "bit_rate");
    EXPECT_EQ(log.rows[0].at(std::size_t(bit_rate - log.columns.begin())), "50000 (searched)");
    const std::string told =
        Txt(1084).arg(QString::fromStdString(sim_link.string()), "50000").toStdString();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], Txt(880).toStdString());
    EXPECT_EQ(messages[2].rfind(told, 0), 0u) << messages[2];
    EXPECT_EQ(messages[3].rfind(Txt(970).toStdString(), 0), 0u) << messages[3];
}

// A site without its project: the configurator makes one from what the
// converter holds, read by the real USB updater, and that project compiles to
// the converter's very banks.
TEST_F(UsbRoad, NewConfigurationFromAConverter) {
    Install_Updater("USB_93817_Update");
    Start_Simulator({"usb"}, false);
    TTemp_Project site;
    Put_Worked_Example(site);
    TBank_Images banks;
    ASSERT_TRUE(Compile_Banks(Project_Files(site.Folder()), banks));
    ASSERT_TRUE(Write_Bank_Files(site.Folder(), banks));
    Load_Converter(site.Dir() / "bin");

    const auto entries = [&] {
        std::set<fs::path> all;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().extension() != ".log" && e.path().extension() != ".rc")
                all.insert(e.path()); // the stand-in updater's own records
        return all;
    };
    const std::set<fs::path> before = entries();
    auto main_window = Create_Windows(app.string());
    main_window->show();
    New_From_Converter(main_window.get(), "Site from converter");
    EXPECT_EQ(entries(), before) << "the read banks' temporary folder is removed";
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Read_All(root / "USB_93817_Update.rc"), "0\n")
        << Read_All(root / "USB_93817_Update.log");
    ASSERT_EQ(Kolvex.Project_Name, "Site from converter");
    EXPECT_EQ(main_window->L_Name_Conf_L2->text(), QStringLiteral("Site from converter"));
    TBank_Images again;
    ASSERT_TRUE(Compile_Banks(Project_Files(Kolvex.Dir_Project), again));
    EXPECT_EQ(again.ParGen, banks.ParGen);
    EXPECT_EQ(again.CAN, banks.CAN);
    EXPECT_EQ(again.REG, banks.REG);
}

// A converter that does not answer, and one whose banks no configurator made:
// each is told, and no project folder is left.
TEST_F(UsbRoad, NewConfigurationFromAConverterThatGivesNone) {
    Install_Updater("USB_93817_Update");
    TTemp_Project site;
    Put_Worked_Example(site);
    TBank_Images spoilt;
    ASSERT_TRUE(Compile_Banks(Project_Files(site.Folder()), spoilt));
    // The CAN rate's copies disagree, with a checksum that holds: the updater
    // writes it, the decompiler refuses it.
    spoilt.ParGen[pargen_at::CAN_Rate_Copy] ^= 1;
    kolvex::Put_U32_LE(spoilt.ParGen, pargen_at::Checksum, ParGen_Checksum(spoilt.ParGen));
    ASSERT_TRUE(Write_Bank_Files(site.Folder(), spoilt));

    const struct {
        const char* what;
        QStringList sim_args;
        bool load;
        int text, reason;
    } cases[] = {
        {"not there", {"usb", "--fault", "no-boot"}, false, 948, 953},
        {"never configured", {"usb"}, false, 970, 0},
        {"inconsistent banks", {"usb"}, true, 121, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Start_Simulator(c.sim_args, false);
        if (c.load)
            Load_Converter(site.Dir() / "bin");
        auto main_window = Create_Windows(app.string());
        main_window->show();
        bool stayed_open = false;
        New_From_Converter(main_window.get(), "Site",
                           [&](TFNew_Project* d) { stayed_open = d->isVisible(); });
        EXPECT_TRUE(stayed_open);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(Txt(c.text).toStdString(), 0), 0u) << messages[0];
        if (c.reason) {
            EXPECT_NE(messages[0].find(Txt(c.reason).toStdString()), std::string::npos)
                << messages[0];
        }
        EXPECT_FALSE(fs::exists(app / "PROJECTS" / "Site"));
        EXPECT_TRUE(Kolvex.Project_Name.empty());
        sim.kill();
        sim.waitForFinished(2000);
    }
}
