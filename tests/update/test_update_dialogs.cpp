// The update dialogs driven offscreen: what command line each choice starts
// the updater with, and what the dialogs remember between openings.
#include "CmdLine.h"
#include "Desktop.h"
#include "Platform.h"
#include "Temp_Dir.h"
#include "UBank_Read.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "UDecompile.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "URun_Program.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"
#include "UUpdate_Common.h"
#include "UWait_State.h"
#include "UpdateSequence.h"
#include "Window_Test_Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kolvex::Split_Command_Line;

namespace {

struct Started {
    std::string program, parameters;
    bool tipo = true;
    int count = 0;
};

class UpdateDialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ensure_Application();
        Load_Default_Texts();
    }

    void SetUp() override {
        tmp = Program_Temp_Path("kolvex_update");
        fs::create_directories(tmp / "kolvex-ports");
        ::setenv("TMPDIR", tmp.c_str(), 1); // the published-port folder lives below it
        Kolvex.Dir_Program = "/opt/k";
        Kolvex.Dir_Master = "/opt/k/MASTER";
        Kolvex.Dir_Project = "/opt/k/PROJECTS/Plant A";
        messages.clear();
        Set_Message_Hook([this](const TMessage_Call& c) {
            messages.push_back(c.text.toStdString());
            kinds.push_back(c.kind);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        Describe_Ports = platform::Describe_Serial_Ports;
        Set_Message_Hook({});
        ::unsetenv("TMPDIR");
        fs::remove_all(tmp);
    }

    void Publish_Port(const std::string& name) {
        fs::create_symlink("/dev/null", tmp / "kolvex-ports" / name);
    }

    template <class Dialog> void Record(Dialog& d) {
        d.Start_Program = [this](const std::string& p, const std::string& a, bool t) {
            started.program = p;
            started.parameters = a;
            started.tipo = t;
            ++started.count;
            return 0;
        };
    }

    fs::path tmp;
    Started started;
    std::vector<std::string> messages;
    std::vector<TMsg_Kind> kinds;
};

void Select_Port(QComboBox* box, const QString& port) {
    box->clear();
    box->addItem(port);
    box->setCurrentIndex(0);
}

} // namespace

TEST_F(UpdateDialogs, UsbFirstOpeningAndEveryOptionCombination) {
    TFBoot boot;
    Record(boot);
    Last_Update_Option = 0;
    Last_Read_Back = false;
    boot.show();
    EXPECT_EQ(boot.size(), QSize(449, 69 + 51 + 128 + 40));
    EXPECT_EQ(boot.CB_Update_Options->currentText().toStdString(), "Firmware + Configuration");
    EXPECT_FALSE(boot.CB_Update_Option_Read_Back->isChecked());
    EXPECT_EQ(boot.windowTitle().toStdString(), "Update Device by USB");

    struct Case {
        int item;
        bool read_back;
        std::vector<std::string> words;
    } cases[] = {
        {0, true, {"FW", "FR", "PW", "PR"}}, {0, false, {"FW", "NO", "PW", "NO"}},
        {1, true, {"FW", "FR", "NO", "NO"}}, {1, false, {"FW", "NO", "NO", "NO"}},
        {2, true, {"NO", "NO", "PW", "PR"}}, {2, false, {"NO", "NO", "PW", "NO"}},
    };
    for (const auto& c : cases) {
        Select_Port(boot.CB_COM_Port, "COM3");
        boot.CB_Update_Options->setCurrentIndex(c.item);
        boot.CB_Update_Option_Read_Back->setChecked(c.read_back);
        QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
        EXPECT_EQ(started.program, "/opt/k/" + platform::Program_File_Name("USB_93817_Update"));
        EXPECT_FALSE(started.tipo);
        auto args = Split_Command_Line(started.parameters);
        ASSERT_EQ(args.size(), 7u) << started.parameters;
        EXPECT_EQ(args[0], platform::Port_Device_Form("COM3"));
        EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 5), c.words);
        // Paths with blanks arrive as one argument each; the folder keeps its final separator.
        EXPECT_EQ(args[5], "/opt/k/MASTER/sim93817.sim");
        EXPECT_EQ(args[6], "/opt/k/PROJECTS/Plant A/bin/");
    }
    EXPECT_EQ(started.count, 6);
    EXPECT_TRUE(boot.isVisible()) << "starting an update does not close the dialog";
}

TEST_F(UpdateDialogs, UsbLineTextIsExact) {
    TFBoot boot;
    Record(boot);
    Last_Update_Option = 0;
    Last_Read_Back = false;
    boot.show();
    Select_Port(boot.CB_COM_Port, "COM3");
    QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(started.parameters, platform::Port_Device_Form("COM3") +
                                      " FW NO PW NO \"/opt/k/MASTER/sim93817.sim\" "
                                      "\"/opt/k/PROJECTS/Plant A/bin/\"");
}

TEST_F(UpdateDialogs, UsbRemembersTheLastStartedChoice) {
    TFBoot boot;
    Record(boot);
    Last_Update_Option = 0;
    Last_Read_Back = false;
    boot.show();
    boot.CB_Update_Options->setCurrentIndex(2);
    boot.CB_Update_Option_Read_Back->setChecked(true);
    QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    boot.hide();

    boot.show();
    EXPECT_EQ(boot.CB_Update_Options->currentIndex(), 2);
    EXPECT_TRUE(boot.CB_Update_Option_Read_Back->isChecked());

    // A choice that was not started is not remembered.
    boot.CB_Update_Options->setCurrentIndex(1);
    boot.hide();
    boot.show();
    EXPECT_EQ(boot.CB_Update_Options->currentIndex(), 2);
}

TEST_F(UpdateDialogs, UsbPortListAndNoPort) {
    Publish_Port("ttySIM1");
    Publish_Port("ttySIM0");
    TFBoot boot;
    Record(boot);
    Last_Update_Option = 0;
    boot.show();
    // Published pseudo-terminals are listed, sorted, first one selected.
    int sim0 = boot.CB_COM_Port->findText(
        QString::fromStdString((tmp / "kolvex-ports" / "ttySIM0").string()));
    int sim1 = boot.CB_COM_Port->findText(
        QString::fromStdString((tmp / "kolvex-ports" / "ttySIM1").string()));
    ASSERT_GE(sim0, 0);
    EXPECT_EQ(sim1, sim0 + 1);
    EXPECT_EQ(boot.CB_COM_Port->currentIndex(), 0);

    // No port at all: the updater still gets a first argument, and the others keep their places.
    boot.CB_COM_Port->clear();
    QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    auto args = Split_Command_Line(started.parameters);
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0], platform::Port_Device_Form(""));
    EXPECT_EQ(args[1], "FW");
}

// The system describes the first simulator port as a USB device; the other is a bare link.
std::vector<kolvex::TPort_Details> Describe_Sim0(const std::vector<std::string>& ports) {
    std::vector<kolvex::TPort_Details> details(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (fs::path(ports[i]).filename() == "ttySIM0")
            details[i] = {"Converter USB", "Kolvex", "K123", 0x1234, 0x5678};
    return details;
}

TEST_F(UpdateDialogs, PortsShowWhatIsBehindThemAndRefreshKeepsTheChoice) {
    Describe_Ports = Describe_Sim0;
    Publish_Port("ttySIM0");
    Publish_Port("ttySIM1");
    const std::string sim0 = (tmp / "kolvex-ports" / "ttySIM0").string();
    const std::string sim1 = (tmp / "kolvex-ports" / "ttySIM1").string();
    const std::string sim2 = (tmp / "kolvex-ports" / "ttySIM2").string();
    Last_Update_Option = 2;
    Last_Read_Back = false;

    TFBoot boot;
    TFBootCAN can;
    Record(boot);
    Record(can);
    boot.show();
    can.show();
    for (QComboBox* box : {boot.CB_COM_Port, can.CB_Com}) {
        const int i0 = box->findData(QString::fromStdString(sim0));
        const int i1 = box->findData(QString::fromStdString(sim1));
        ASSERT_GE(i0, 0);
        ASSERT_GE(i1, 0);
        EXPECT_EQ(box->itemText(i0).toStdString(),
                  sim0 + " \xE2\x80\x94 Converter USB (Kolvex, K123, USB 1234:5678)");
        EXPECT_EQ(box->itemText(i1).toStdString(), sim1);
        box->setCurrentIndex(i0);
    }
    // The command lines carry the bare name.
    QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(Split_Command_Line(started.parameters).at(0), platform::Port_Device_Form(sim0));
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_TRUE(can.On_Page_2());
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(Split_Command_Line(started.parameters).at(0), sim0);
    can.hide();
    can.show();

    // A port that appears is listed by the refresh button, and the chosen one stays chosen.
    boot.CB_COM_Port->setCurrentIndex(boot.CB_COM_Port->findData(QString::fromStdString(sim1)));
    can.CB_Com->setCurrentIndex(can.CB_Com->findData(QString::fromStdString(sim1)));
    Publish_Port("ttySIM2");
    QTest::mouseClick(boot.Btn_COM_List, Qt::LeftButton);
    QTest::mouseClick(can.Btn_COM_List, Qt::LeftButton);
    for (QComboBox* box : {boot.CB_COM_Port, can.CB_Com}) {
        EXPECT_GE(box->findData(QString::fromStdString(sim2)), 0);
        EXPECT_EQ(box->currentData().toString().toStdString(), sim1);
    }
    // One that disappears leaves the list; the choice falls back to the first port.
    fs::remove(tmp / "kolvex-ports" / "ttySIM1");
    QTest::mouseClick(boot.Btn_COM_List, Qt::LeftButton);
    QTest::mouseClick(can.Btn_COM_List, Qt::LeftButton);
    for (QComboBox* box : {boot.CB_COM_Port, can.CB_Com}) {
        EXPECT_EQ(box->findData(QString::fromStdString(sim1)), -1);
        EXPECT_EQ(box->currentIndex(), 0);
    }
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(Split_Command_Line(started.parameters).at(0),
              can.CB_Com->itemData(0).toString().toStdString());
}

// Both dialogs compare through the same reading and comparison; what differs
// is the updater and its command line.
TEST_F(UpdateDialogs, CompareReadsTheConverterIntoAFolderOfItsOwnAndShowsTheDifferences) {
    // The project holds nothing; the other configuration one receive frame.
    const fs::path project = tmp / "project", other = tmp / "other";
    TProject_Content with_frame;
    with_frame.Receive_Frames.push_back({"0x181", "8", Type_11_Bits, "Y", "", ""});
    ASSERT_TRUE(Write_Project_Content(project.string(), TProject_Content()));
    ASSERT_TRUE(Write_Project_Content(other.string(), with_frame));
    for (const fs::path& dir : {project, other}) {
        TBank_Images images;
        ASSERT_TRUE(Compile_Banks(Project_Files(dir.string()), images));
        ASSERT_TRUE(Write_Bank_Files(dir.string(), images));
    }
    Kolvex.Dir_Project = project.string();
    Publish_Port("ttySIM0");
    const std::string sim0 = (tmp / "kolvex-ports" / "ttySIM0").string();

    // The stand-in updater copies the banks of `converter` into the folder it
    // is given (the last argument) and ends with `exit_code`.
    fs::path converter;
    int exit_code = 0;
    std::string program;
    std::vector<std::string> args;
    const TStart_Program updater = [&](const std::string& p, const std::string& parameters, bool) {
        program = p;
        args = Split_Command_Line(parameters);
        if (!converter.empty() && !args.empty())
            for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
                fs::copy_file(converter / "bin" / name, fs::path(args.back()) / name);
        return exit_code;
    };
    // Erased banks as an updater that does not tell them apart writes them.
    const fs::path erased = tmp / "erased";
    fs::create_directories(erased / "bin");
    for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
        std::ofstream(erased / "bin" / name, std::ios::binary)
            << std::string(name == std::string("bank_ParGen.bin") ? 2048 : 0, '\0');
    TFBoot boot;
    boot.Start_Program = updater;
    boot.show();
    boot.CB_COM_Port->setCurrentIndex(boot.CB_COM_Port->findData(QString::fromStdString(sim0)));
    TFBootCAN can;
    can.Start_Program = updater;
    can.show();
    can.CB_Com->setCurrentIndex(can.CB_Com->findData(QString::fromStdString(sim0)));
    can.CB_CAN_Search->setCurrentIndex(can.CB_CAN_Search->findData(7));
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_TRUE(can.Btn_Compare->isVisible());

    struct Case {
        fs::path converter;
        int exit_code;
        int text, reason; // reason: the second line's text, 0 for none
        bool more_lines;
    } cases[] = {
        {project, 0, 880, 0, false},
        {other, 0, 881, 0, true},
        {{}, 2, 948, 953, false},
        {{}, 0, 948, 951, false},
        {{}, 3, 948, 954, false},
        {{}, 8, 948, 958, false},
        {{}, Program_Not_Started, 948, 949, false},
        // The read worked and found nothing: said as such, no read failure.
        {{}, Exit_No_Configuration, 970, 0, false},
        {erased, 0, 970, 0, false},
    };
    for (bool usb : {true, false}) {
        for (const auto& c : cases) {
            converter = c.converter;
            exit_code = c.exit_code;
            messages.clear();
            args.clear();
            QTest::mouseClick(usb ? boot.Btn_Compare : can.Btn_Compare, Qt::LeftButton);
            const std::vector<std::string> expected =
                usb ? std::vector<std::string>{"--read-banks", platform::Port_Device_Form(sim0)}
                    : std::vector<std::string>{"--read-banks", sim0, "7"};
            ASSERT_EQ(args.size(), expected.size() + 1);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), args.begin()));
            EXPECT_EQ(program, "/opt/k/" + platform::Program_File_Name(usb ? "USB_93817_Update"
                                                                           : "CAN_93817_Update"));
            EXPECT_FALSE(fs::exists(args.back())) << "the read banks are not left behind";
            EXPECT_NE(fs::path(args.back()).parent_path(), project / "bin");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].rfind(Txt(c.text).toStdString(), 0), 0u) << messages[0];
            EXPECT_EQ(kinds.back() == TMsg_Kind::Error, c.text == 948) << messages[0];
            if (c.text == 970) {
                EXPECT_EQ(messages[0], Txt(970).toStdString());
            }
            if (c.reason) {
                EXPECT_NE(messages[0].find(Txt(c.reason).toStdString()), std::string::npos)
                    << messages[0];
            }
            EXPECT_EQ(messages[0].find("0x181") != std::string::npos, c.more_lines) << messages[0];
            if (c.more_lines) { // in the user's language and the editors' words
                EXPECT_NE(messages[0].find("receive:\n  frame 0x181: not in the project, length 8, "
                                           "11-bit in the converter"),
                          std::string::npos)
                    << messages[0];
            }
        }
    }
    // The project's own bank files are untouched by a comparison.
    TBank_Images images;
    ASSERT_TRUE(Read_Bank_Files((project / "bin").string(), images));
}

// The texts that explain a failed --read-banks follow the updaters' own exit codes.
TEST(Run_Program, ReadBanksFailuresAreExplainedByTheUpdatersExitCodes) {
    namespace code = bootlink::exit_code;
    const struct {
        int exit_code, text;
    } cases[] = {
        {Program_Not_Started, 949},
        {Program_Still_Running, 950},
        {code::Usage, 952},
        {code::Device_Not_Found, 953},
        {code::Protection_Refused, 954},
        {code::No_Valid_Answer, 955},
        {code::Write_Error, 956},
        {code::File_Not_Found, 957},
        {code::Port_Error, 958},
        {code::Readback_Differs, Text_Other_Exit_Code},
        {Exit_No_Configuration, 970},
        {42, Text_Other_Exit_Code},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read_Banks_Failure_Text(c.exit_code), c.text) << c.exit_code;
}

// The configurator reads the updaters' own code for an erased converter.
static_assert(Exit_No_Configuration == bootlink::exit_code::No_Configuration);

// A converter that holds no configuration yet, whether the updater says so
// by its exit code or writes its erased banks all the same.
TEST(Run_Program, ReadBanksOutcomeTellsAnErasedConverterFromAFailedRead) {
    const fs::path dir = Program_Temp_Path("kolvex_read_outcome");
    const struct {
        int exit_code;
        std::string pargen; // bank_ParGen.bin as the read left it; "-" for none
        TBanks_Read outcome;
    } cases[] = {
        {Exit_No_Configuration, "-", TBanks_Read::No_Configuration},
        {0, std::string(2048, '\xFF'), TBanks_Read::No_Configuration},
        {0, std::string(2048, '\0'), TBanks_Read::No_Configuration},
        {0, std::string(2047, '\0') + '\x01', TBanks_Read::Read},
        {0, std::string(2048, '\x55'), TBanks_Read::Read},
        {0, "-", TBanks_Read::Read}, // the dialog then says no bank file came back
        {bootlink::exit_code::Write_Error, std::string(2048, '\xFF'), TBanks_Read::Failed},
        {bootlink::exit_code::Device_Not_Found, "-", TBanks_Read::Failed},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.pargen != "-")
            std::ofstream(dir / "bank_ParGen.bin", std::ios::binary) << c.pargen;
        EXPECT_EQ(Read_Banks_Outcome(c.exit_code, dir.string()), c.outcome)
            << c.exit_code << " " << c.pargen.size();
    }
    fs::remove_all(dir);
}

TEST_F(UpdateDialogs, CanCommandLines) {
    TFBootCAN can;
    Record(can);
    EXPECT_EQ(can.size(), QSize(350, 285));
    for (QCheckBox* b : {can.CB_Firmware, can.CB_Read_Firm, can.CB_Conf, can.CB_Read_Conf})
        EXPECT_TRUE(b->isChecked());
    can.show();
    // Only the rates the CAN updater can set: 5000 and 10000 are not offered;
    // each item passes its own index.
    ASSERT_EQ(can.CB_CAN_Search->count(), 10);
    EXPECT_EQ(can.CB_CAN_Search->itemText(0).toStdString(), "Search Baudrate");
    EXPECT_EQ(can.CB_CAN_Search->itemText(1).toStdString(), "20000");
    EXPECT_EQ(can.CB_CAN_Search->itemText(5).toStdString(), "125000");
    EXPECT_EQ(can.CB_CAN_Search->itemText(9).toStdString(), "1000000");
    EXPECT_EQ(can.CB_CAN_Search->findText("5000"), -1);
    EXPECT_EQ(can.CB_CAN_Search->findText("10000"), -1);

    Select_Port(can.CB_Com, "COM5");
    can.CB_CAN_Search->setCurrentIndex(5);
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_TRUE(can.On_Page_2());
    EXPECT_FALSE(can.Btn_Cancel->isVisible());
    EXPECT_EQ(can.Btn_Update->x(), 16);
    can.CB_Firmware->setChecked(false);
    can.CB_Read_Firm->setChecked(false);
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(started.program, "/opt/k/" + platform::Program_File_Name("CAN_93817_Update"));
    EXPECT_EQ(started.parameters, "COM5 7 NO NO PW PR \"/opt/k/MASTER/sim93817.sim\" "
                                  "\"/opt/k/PROJECTS/Plant A/bin/\"");
    EXPECT_TRUE(can.On_Page_2()) << "the dialog stays on page 2";

    // Closing and reopening: page 1 again, with the earlier choices kept.
    can.hide();
    can.show();
    EXPECT_FALSE(can.On_Page_2());
    EXPECT_EQ(can.CB_CAN_Search->currentText(), "125000");
    EXPECT_FALSE(can.CB_Firmware->isChecked());
    EXPECT_TRUE(can.CB_Read_Conf->isChecked());

    // "Search Baudrate" is index 0.
    Select_Port(can.CB_Com, "COM5");
    can.CB_CAN_Search->setCurrentIndex(0);
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(Split_Command_Line(started.parameters).at(1), "0");
}

TEST_F(UpdateDialogs, CanNextWithoutPortStaysOnPageOne) {
    TFBootCAN can;
    Record(can);
    can.show();
    can.CB_Com->clear();
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error! Select the COM port to use for the Update");
    EXPECT_FALSE(can.On_Page_2());
    EXPECT_TRUE(can.Btn_Next->isVisible());
    EXPECT_EQ(started.count, 0);
}

namespace {

// Every label, box and button shows its whole text (in the loaded language).
void Expect_Texts_Fit(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (text.isEmpty()) // picture-only buttons
            continue;
        EXPECT_LE(w->sizeHint().width(), w->width())
            << w->metaObject()->className() << " '" << text.toStdString() << "' is clipped";
    }
}

void Save_Picture(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("KOLVEX_SCREENSHOT_DIR"))
        w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

} // namespace

TEST_F(UpdateDialogs, TextsFitInEnglishAndItalian) {
    for (const char* language : {"English", "Italiano"}) {
        std::string name = language;
        Load_Language(name, std::string(KOLVEX_SOURCE_DIR) + "/configurator/LANGUAGE");
        ASSERT_EQ(name, language);
        TFBoot boot;
        Record(boot);
        boot.show();
        Select_Port(boot.CB_COM_Port, "/dev/ttyACM0");
        Expect_Texts_Fit(&boot);
        Save_Picture(&boot, (name + "_usb.png").c_str());
        {
            TWait_State waiting(boot.P_Title->L_SW_Desc, Txt(Text_Waiting_Read));
            Expect_Texts_Fit(&boot);
            Save_Picture(&boot, (name + "_usb_waiting.png").c_str());
        }

        TFBootCAN can;
        Record(can);
        can.show();
        Select_Port(can.CB_Com, "/dev/ttyUSB0");
        Expect_Texts_Fit(&can);
        Save_Picture(&can, (name + "_can_page1.png").c_str());
        QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
        Expect_Texts_Fit(&can);
        Save_Picture(&can, (name + "_can_page2.png").c_str());
        {
            TWait_State waiting(can.P_Title->L_SW_Desc, Txt(Text_Waiting_Read));
            Expect_Texts_Fit(&can);
            Save_Picture(&can, (name + "_can_waiting.png").c_str());
        }
    }
    Load_Default_Texts();
}

// While the configurator waits for an updater, clicks on the dialog are
// dropped, not queued: none of them starts a further update or closes the
// dialog after the updater has ended. The dialog shows that it waits.
TEST_F(UpdateDialogs, ClicksDuringTheUpdaterAreDroppedNotReplayed) {
    for (bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "CAN");
        TFBoot boot;
        TFBootCAN can;
        QDialog& dialog = usb ? static_cast<QDialog&>(boot) : static_cast<QDialog&>(can);
        QPushButton* execute = usb ? boot.Btn_Update : can.Btn_Update;
        QPushButton* cancel = usb ? boot.Btn_Cancel : can.Btn_Cancel;
        QLabel* note = usb ? boot.P_Title->L_SW_Desc : can.P_Title->L_SW_Desc;
        dialog.show();
        if (!usb) {
            Publish_Port("COM5");
            can.update_ComPort();
            QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
            ASSERT_TRUE(can.On_Page_2());
            cancel = can.Btn_Update; // page 2 has no Cancel: a second Execute instead
        }
        const QString normal = note->text();
        int runs = 0;
        QString shown_while_waiting;
        TStart_Program real_wait = [&](const std::string&, const std::string&, bool tipo) {
            ++runs;
            // Clicks arriving while the updater runs: sent at once and posted.
            QTimer::singleShot(100, [&] {
                shown_while_waiting = note->text();
                QTest::mouseClick(execute, Qt::LeftButton);
                QTest::mouseClick(cancel, Qt::LeftButton);
                const QPoint at = execute->rect().center();
                for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(
                        execute, new QMouseEvent(t, at, execute->mapToGlobal(at), Qt::LeftButton,
                                                 Qt::LeftButton, Qt::NoModifier));
            });
            return Main_Start_Program("/bin/sh", "-c \"sleep 1\"", tipo);
        };
        if (usb)
            boot.Start_Program = real_wait;
        else
            can.Start_Program = real_wait;
        QTest::mouseClick(execute, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(shown_while_waiting, Txt(Text_Waiting_Update));
        EXPECT_EQ(Txt(Text_Waiting_Update), "Updating the converter, please wait...");
        EXPECT_EQ(note->text(), normal);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Once the wait is over, a click works again.
        if (usb)
            boot.Start_Program = [&](const std::string&, const std::string&, bool) {
                ++runs;
                return 0;
            };
        else
            can.Start_Program = [&](const std::string&, const std::string&, bool) {
                ++runs;
                return 0;
            };
        QTest::mouseClick(execute, Qt::LeftButton);
        EXPECT_EQ(runs, 2);
        dialog.hide();
    }
}

// While the updater runs, the dialog's controls are disabled (the waiting note
// stays readable) and a start asked for meanwhile is refused; afterwards the
// controls are as they were, a control disabled before included.
TEST_F(UpdateDialogs, ControlsRestWhileTheUpdaterRunsAndASecondStartIsRefused) {
    TFBoot boot;
    boot.show();
    boot.Btn_Compare->setEnabled(false);
    int runs = 0, second = 0;
    bool execute_enabled = true, options_enabled = true, note_enabled = false;
    boot.Start_Program = [&](const std::string&, const std::string&, bool) {
        ++runs;
        execute_enabled = boot.Btn_Update->isEnabled();
        options_enabled = boot.CB_Update_Options->isEnabled();
        note_enabled = boot.P_Title->L_SW_Desc->isEnabled();
        second = Run_Updater(boot, boot.P_Title->L_SW_Desc, boot.Start_Program, "again", "");
        return 0;
    };
    QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(second, Program_Not_Started);
    EXPECT_FALSE(execute_enabled);
    EXPECT_FALSE(options_enabled);
    EXPECT_TRUE(note_enabled);
    EXPECT_TRUE(boot.Btn_Update->isEnabled());
    EXPECT_TRUE(boot.CB_Update_Options->isEnabled());
    EXPECT_FALSE(boot.Btn_Compare->isEnabled()) << "disabled before, so disabled after";
}

// Each project remembers the port (and the CAN rate) its last update or
// comparison used; the dialogs select them when they open, if the port is
// still there. The CAN dialog follows a language switch like the USB one, and
// its port list shows a whole port name.
TEST_F(UpdateDialogs, The_Project_Remembers_Its_Port_And_Rate) {
    Kolvex.Dir_Project = (tmp / "Plant B").string();
    fs::create_directories(Kolvex.Dir_Project);
    Publish_Port("ttySIM0");
    Publish_Port("ttySIM1");
    const QString sim1 = QString::fromStdString((tmp / "kolvex-ports" / "ttySIM1").string());
    {
        TFBoot boot;
        Record(boot);
        boot.show();
        EXPECT_EQ(boot.CB_COM_Port->currentIndex(), 0);
        boot.CB_COM_Port->setCurrentIndex(boot.CB_COM_Port->findData(sim1));
        QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
    }
    {
        TFBoot boot;
        Record(boot);
        boot.show();
        EXPECT_EQ(boot.CB_COM_Port->currentData().toString(), sim1);
    }
    {
        TFBootCAN can;
        Record(can);
        can.show();
        EXPECT_GE(can.CB_Com->width(), 250);
        EXPECT_EQ(can.CB_Com->currentData().toString(), sim1); // the project's port
        EXPECT_EQ(can.CB_CAN_Search->currentIndex(), 0);
        can.CB_Com->setCurrentIndex(0);
        can.CB_CAN_Search->setCurrentIndex(can.CB_CAN_Search->findData(7)); // 125000
        QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
        QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    }
    {
        TFBootCAN can;
        Record(can);
        can.show();
        EXPECT_EQ(can.CB_Com->currentIndex(), 0);
        EXPECT_EQ(can.CB_CAN_Search->currentText().toStdString(), "125000");
        // A language chosen while the dialog was closed is shown at its next opening.
        can.hide();
        std::string name = "Italiano";
        Load_Language(name, std::string(KOLVEX_SOURCE_DIR) + "/configurator/LANGUAGE");
        can.show();
        EXPECT_EQ(can.windowTitle().toStdString(), "Aggiorna il dispositivo via CAN");
        EXPECT_EQ(can.CB_CAN_Search->currentText().toStdString(), "125000");
        Load_Default_Texts();
    }
    // A port that is gone leaves the first one selected.
    fs::remove(tmp / "kolvex-ports" / "ttySIM0");
    fs::remove(tmp / "kolvex-ports" / "ttySIM1");
    Publish_Port("ttySIM2");
    TFBoot boot;
    boot.show();
    EXPECT_EQ(boot.CB_COM_Port->currentIndex(), 0);
}

// The bank files the configurator wrote before the dialog opened may have been
// written again meanwhile (another program, a second configurator): an update
// that sends the configuration asks first which banks to send.
TEST_F(UpdateDialogs, BanksChangedOnDiskSinceTheyWereWrittenAreAskedAbout) {
    const fs::path bin = tmp / "Plant B" / "bin";
    fs::create_directories(bin);
    Kolvex.Dir_Project = (tmp / "Plant B").string();
    const std::string ours[] = {std::string(128, '\1'), "can-ours", "reg-ours"};
    const char* names[] = {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"};
    auto write = [&](const fs::path& p, const std::string& b) {
        std::ofstream(p, std::ios::binary) << b;
    };
    TWritten_Banks written;
    for (int i = 0; i < 3; ++i)
        written.push_back({(bin / names[i]).string(), ours[i]});

    struct Case {
        const char* name;
        int item;                           // of the USB dialog's options
        QMessageBox::StandardButton answer; // to the question, when asked
        bool asked, started;
        const char* can_now; // bank_CAN.bin afterwards
    } cases[] = {
        {"go back", 0, QMessageBox::Cancel, true, false, "can-theirs"},
        {"send them as they are", 2, QMessageBox::Discard, true, true, "can-theirs"},
        {"write ours again", 0, QMessageBox::Yes, true, true, "can-ours"},
        {"firmware only sends no banks", 1, QMessageBox::Cancel, false, true, "can-theirs"},
    };
    TFBoot boot;
    Record(boot);
    boot.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i)
            write(bin / names[i], ours[i]);
        Remember_Written_Banks(written);
        write(bin / "bank_CAN.bin", "can-theirs");
        std::vector<TMessage_Call> asked;
        Set_Message_Hook([&](const TMessage_Call& call) {
            asked.push_back(call);
            return call.kind == TMsg_Kind::Question ? c.answer : QMessageBox::Ok;
        });
        started.count = 0;
        Select_Port(boot.CB_COM_Port, "COM3");
        boot.CB_Update_Options->setCurrentIndex(c.item);
        QTest::mouseClick(boot.Btn_Update, Qt::LeftButton);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(asked[0].text.toStdString().find((bin / "bank_CAN.bin").string()),
                      std::string::npos);
            EXPECT_EQ(asked[0].text.toStdString().find("bank_REG.bin"), std::string::npos);
            EXPECT_EQ(asked[0].buttons.size(), 3);
        }
        EXPECT_EQ(started.count, c.started ? 1 : 0);
        EXPECT_EQ(Read_All(bin / "bank_CAN.bin"), c.can_now);
    }

    // The CAN dialog asks the same when it sends the configuration.
    for (int i = 0; i < 3; ++i)
        write(bin / names[i], ours[i]);
    Remember_Written_Banks(written);
    write(bin / "bank_REG.bin", "reg-theirs");
    int questions = 0;
    Set_Message_Hook([&](const TMessage_Call& call) {
        questions += call.kind == TMsg_Kind::Question;
        return QMessageBox::Cancel;
    });
    TFBootCAN can;
    Record(can);
    can.show();
    Select_Port(can.CB_Com, "COM5");
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_TRUE(can.On_Page_2());
    started.count = 0;
    can.CB_Conf->setChecked(false);
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(started.count, 1);
    can.CB_Conf->setChecked(true);
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(started.count, 1); // went back

    // The project's folder gone while the dialog was open: said, nothing sent.
    fs::remove_all(tmp / "Plant B");
    std::vector<TMessage_Call> said;
    Set_Message_Hook([&](const TMessage_Call& call) {
        said.push_back(call);
        return QMessageBox::Yes;
    });
    QTest::mouseClick(can.Btn_Update, Qt::LeftButton);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("cannot be found")));
    EXPECT_EQ(started.count, 1);
    EXPECT_FALSE(fs::exists(tmp / "Plant B"));
    Remember_Written_Banks({});
}
