// "New Configuration" from a converter, with a stand-in for the USB updater's
// --read-banks: what the dialog starts, the project it makes, and that every
// failure is told and leaves no project folder behind.
#include "shell_fixture.h"

#include "../projectfiles/WorkedExample.h"
#include "CmdLine.h"
#include "Linux_Only.h"
#include "Platform.h"
#include "UDecompile.h"
#include "ULanguage.h"
#include "URun_Program.h"
#include "UTitle_Band.h"
#include "UUpdate_Common.h"
#include "UWait_State.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

namespace {

const char* const Bank_Names[] = {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"};

// Replaces the start of the updater with a function that notes the program and its arguments,
// copies prepared bank files to the folder named by the last argument and returns a chosen exit
// code. The dialog's own work before and after that start runs for real.
class New_From_Converter : public Shell_Test {
  protected:
    void SetUp() override {
        Shell_Test::SetUp();
        KOLVEX_LINUX_ONLY("the converter's port is a link published below TMPDIR, which "
                          "Windows' port list does not show (the Wine road tests use a COM port)");
        // The port list shows the links published below TMPDIR; the read
        // banks' temporary folders go there too, where the test sees them.
        fs::create_directories(dir / "tmp" / "kolvex-ports");
        // Set before a dialog is made, since both the port list and the temporary folders depend
        // on it. The variable belongs to the whole process, so TearDown removes it again.
        qputenv("TMPDIR", QByteArray::fromStdString((dir / "tmp").string()));
        fs::create_symlink("/dev/null", dir / "tmp" / "kolvex-ports" / "ttySIM0");
        port = (dir / "tmp" / "kolvex-ports" / "ttySIM0").string();

        // What the converter holds: the worked example, compiled.
        Put_Worked_Example(site);
        ASSERT_TRUE(Compile_Banks(Project_Files(site.Folder()), site_banks));
        ASSERT_TRUE(Write_Bank_Files(site.Folder(), site_banks));
    }
    void TearDown() override {
        qunsetenv("TMPDIR");
        Shell_Test::TearDown();
    }

    // Opens the dialog from the main window and runs `act` on it.
    TFNew_Project& Dialog_Ready() {
        // Start replaces the main window, so each call gives a new dialog. A reference from an
        // earlier call is no longer valid after this.
        Start();
        auto* d = Dialog<TFNew_Project>(TWindow_Id::New_Project);
        // The function reads copy_banks and exit_code when it is called, not when it is set, so a
        // test may still change them between Dialog_Ready and the click on OK.
        d->Start_Program = [this](const std::string& program, const std::string& parameters, bool) {
            started_program = program;
            args = kolvex::Split_Command_Line(parameters);
            // With copy_banks false the folder stays empty, even if the exit code reports success.
            if (copy_banks && !args.empty())
                for (const char* name : Bank_Names)
                    fs::copy_file(site.Dir() / "bin" / name, fs::path(args.back()) / name);
            return exit_code;
        };
        // Shown with show and not run as a modal dialog, so control returns to the test, which can
        // then fill in the fields and see whether OK closed the window.
        d->show();
        return *d;
    }

    void Fill(TFNew_Project& d, const QString& name, bool pick_port = true) {
        d.E_New_Proj->setText(name);
        d.CB_From_Converter->click();
        // The port is found by the path stored with the item, not by the text on show, so the
        // wording of the list does not matter.
        if (pick_port)
            d.CB_COM_Port->setCurrentIndex(d.CB_COM_Port->findData(QString::fromStdString(port)));
    }

    // The read banks' temporary folder is gone, whatever the outcome.
    void Expect_No_Read_Banks_Left() {
        // The folder of the port links is the one entry that may remain, so any other name here is
        // something the read left behind.
        for (const auto& e : fs::directory_iterator(dir / "tmp"))
            EXPECT_EQ(e.path().filename(), "kolvex-ports") << e.path();
    }

    TTemp_Project site;
    TBank_Images site_banks;
    std::string port, started_program;
    std::vector<std::string> args;
    bool copy_banks = true;
    int exit_code = 0;
};

} // namespace

TEST_F(New_From_Converter, TheProjectCompilesToTheConvertersBanks) {
    TFNew_Project& d = Dialog_Ready();
    EXPECT_FALSE(d.CB_COM_Port->isEnabled()) << "no port is wanted for an empty project";
    Fill(d, QStringLiteral("Site 1"));
    ASSERT_TRUE(d.CB_COM_Port->isEnabled());
    QTest::mouseClick(d.Btn_OK, Qt::LeftButton);

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(started_program, (dir / platform::Program_File_Name("USB_93817_Update")).string());
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "--read-banks");
    EXPECT_EQ(args[1], platform::Port_Device_Form(port));
    // A folder of its own, in a temporary folder that also keeps the read's record.
    EXPECT_EQ(fs::path(args[2]).parent_path().parent_path(), dir / "tmp");
    EXPECT_FALSE(d.isVisible()) << "closed with OK";
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Kolvex.Project_Name, "Site 1");
    EXPECT_TRUE(fs::is_directory(Projects() / "Site 1" / "bin"));
    TBank_Images again;
    // The round trip: banks made into a project and compiled again must give the same bytes in all
    // three banks, which shows that the project lost nothing the banks hold.
    ASSERT_TRUE(Compile_Banks(Project_Files(Kolvex.Dir_Project), again));
    EXPECT_EQ(again.ParGen, site_banks.ParGen);
    EXPECT_EQ(again.CAN, site_banks.CAN);
    EXPECT_EQ(again.REG, site_banks.REG);
    Expect_No_Read_Banks_Left();
}

TEST_F(New_From_Converter, EveryFailureIsToldAndLeavesNoProject) {
    const struct Case {
        const char* what;
        int exit_code;
        bool copy_banks;
        std::function<void()> spoil; // on the converter's banks
        int text, reason;            // reason: a text the message also holds, 0 for none
    } cases[] = {
        {"no converter", 2, false, {}, 948, 953},
        {"port error", 8, false, {}, 948, 958},
        {"updater missing", Program_Not_Started, false, {}, 948, 949},
        {"updater says done, no files", 0, false, {}, 948, 951},
        {"inconsistent banks", 0, true,
         [this] {
             // Only a copy is changed, so site_banks stays good for the rows that follow.
             TBank_Images spoilt = site_banks;
             spoilt.ParGen[100] = 1; // the checksum no longer fits
             ASSERT_TRUE(Write_Bank_Files(site.Folder(), spoilt));
         },
         121, 0},
        // The read worked: the converter holds no configuration to make a project of.
        {"no configuration yet", Exit_No_Configuration, false, {}, 970, 0},
        {"erased banks written all the same", 0, true,
         [this] {
             TBank_Images erased;
             erased.ParGen.assign(2048, 0xFF);
             ASSERT_TRUE(Write_Bank_Files(site.Folder(), erased));
         },
         970, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left spoilt files, so the good ones are written back before this
        // row spoils them in its own way.
        ASSERT_TRUE(Write_Bank_Files(site.Folder(), site_banks));
        if (c.spoil)
            c.spoil();
        TFNew_Project& d = Dialog_Ready();
        exit_code = c.exit_code;
        copy_banks = c.copy_banks;
        // Emptied after the configurator has started, so that only messages caused by the click on
        // OK are counted.
        messages.clear();
        Fill(d, QStringLiteral("Site 2"));
        QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u);
        // An empty converter is not an error, as the read itself worked, so text 970 comes as
        // information and the rest as errors.
        EXPECT_EQ(messages[0].kind,
                  c.text == 970 ? TMsg_Kind::Information : TMsg_Kind::Error);
        const std::string text = messages[0].text.toStdString();
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the text.
        EXPECT_EQ(text.rfind(Txt(c.text).toStdString(), 0), 0u) << text;
        if (c.reason) {
            EXPECT_NE(text.find(Txt(c.reason).toStdString()), std::string::npos) << text;
        }
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(Kolvex.Project_Name.empty());
        // The rows share one project name, so a folder left by one row would also get in the way
        // of the next.
        EXPECT_FALSE(fs::exists(Projects() / "Site 2"));
        Expect_No_Read_Banks_Left();
        d.hide();
    }
}

TEST_F(New_From_Converter, ARefusedNameOrNoPortReadsNothing) {
    // Makes the second row's name one that is already taken.
    fs::create_directories(Projects() / "Old");
    const struct {
        const char* name;
        bool pick_port;
        int text;
    } cases[] = {{"", true, 107}, {"Old", true, 106}, {"a:b", true, 105}, {"New", false, 123}};
    for (const auto& c : cases) {
        TFNew_Project& d = Dialog_Ready();
        messages.clear();
        args.clear();
        Fill(d, QString::fromUtf8(c.name), c.pick_port);
        // Not picking a port could still leave an entry selected in the list, so the list is
        // emptied to be sure there is none.
        if (!c.pick_port)
            d.CB_COM_Port->clear();
        QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
        EXPECT_TRUE(args.empty()) << c.name << ": the converter is not read";
        ASSERT_EQ(Texts().size(), 1u) << c.name;
        EXPECT_TRUE(Texts()[0].startsWith(Txt(c.text))) << c.name; // 105 says the rule after it
        d.hide();
    }
    EXPECT_FALSE(fs::exists(Projects() / "New"));
    EXPECT_TRUE(fs::is_empty(Projects() / "Old"));
}

namespace {

// Compares the width each label or button asks for with the width it has: a hint of 120 in a
// widget 100 wide fails. Hidden widgets and those without text are skipped.
void Expect_Texts_Fit(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (!text.isEmpty() && w->isVisibleTo(&window)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << text.toStdString();
            // Labels that size themselves must still end inside the window.
            EXPECT_LE(w->mapTo(&window, QPoint(w->sizeHint().width(), 0)).x(), window.width())
                << text.toStdString();
        }
    }
}

// Does nothing unless the variable is set, so a normal run writes no pictures.
void Save_Picture(QWidget& w, const std::string& name) {
    if (const char* dir = std::getenv("KOLVEX_SCREENSHOT_DIR"))
        w.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

} // namespace

// Every text of the dialog shows whole, with the converter's row in use, in
// both shipped languages; KOLVEX_SCREENSHOT_DIR keeps a picture of each.
TEST_F(New_From_Converter, TextsFitInEnglishAndItalian) {
    for (const char* language : {"English", "Italiano"}) {
        std::string name = language;
        TFNew_Project& d = Dialog_Ready();
        Load_Language(name, std::string(KOLVEX_SOURCE_DIR) + "/configurator/LANGUAGE");
        // A load that put another language's name in place of the one asked for would stop the
        // test here, before the wrong texts are measured.
        ASSERT_EQ(name, language);
        // The dialog was built before this language was loaded, so it has to take its texts again.
        d.Set_Lang();
        Fill(d, QStringLiteral("Harbour crane 2"));
        // Gives the chosen port a long description, so the row is measured with more than a short
        // device path.
        d.CB_COM_Port->setItemText(d.CB_COM_Port->currentIndex(),
                                   QString::fromStdString(port) +
                                       QStringLiteral(" — USB Serial Device (FTDI, A50285BI)"));
        Expect_Texts_Fit(d);
        Save_Picture(d, "new_from_converter_" + name);
        {
            // The waiting text is measured while this object lives; the inner block ends it before
            // the dialog is hidden.
            TWait_State waiting(d.P_Title->L_SW_Desc, Txt(Text_Waiting_Read));
            Expect_Texts_Fit(d);
            Save_Picture(d, "new_from_converter_waiting_" + name);
        }
        d.hide();
    }
    // The text table is shared by the whole process, so the built-in texts are put back for the
    // tests that follow.
    Load_Default_Texts();
}
