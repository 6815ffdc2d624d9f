// The shell's windows driven as a user would: start-up, the step buttons,
// creating and opening projects, the options dialog and the language switch.
#include "shell_fixture.h"

#include "Linux_Only.h"
#include "UPicture_Button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The whole settings file, as one string without line breaks, that a close writes when nothing was
// changed. Three tests compare it with the saved file by equality, so a new setting, another order
// of the groups or added white space in the writer must be repeated here.
const char* const Default_Settings =
    "<Conf_Settings><lastproj><projectname/></lastproj>"
    "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
    "<lastlang><language>English</language></lastlang>"
    "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
    "<enable_jump_field_tables>0</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

// Wraps the groups in the root element and adds nothing else: no XML declaration and no escaping.
// Callers pass finished elements, and a name or address goes into the file exactly as written. The
// root can be replaced to show that its name does not matter.
std::string Settings(const std::string& groups, const std::string& root = "Conf_Settings") {
    return "<" + root + ">" + groups + "</" + root + ">";
}

// Takes the real language file and its flag from the source tree, so the Italian texts expected
// below are those of the shipped Italiano.lng. The target folder must exist already, since
// copy_file creates no folders; callers run create_directories first.
void Copy_Italian(const fs::path& languages) {
    fs::copy_file(fs::path(KOLVEX_SOURCE_DIR) / "configurator/LANGUAGE/Italiano.lng",
                  languages / "Italiano.lng", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(KOLVEX_SOURCE_DIR) / "configurator/LANGUAGE/Italiano.bmp",
                  languages / "Italiano.bmp", fs::copy_options::overwrite_existing);
}

// A leading point hides a folder on Linux; Windows hides it by an attribute.
void Make_Hidden(const fs::path& folder) {
#ifdef _WIN32
    // SetFileAttributesW replaces the whole set of attributes, so the hidden flag is joined to the
    // ones the folder already has. The folder must exist before the call.
    SetFileAttributesW(folder.c_str(), GetFileAttributesW(folder.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#else
    (void)folder;
#endif
}

} // namespace

// ---- start-up and settings ----------------------------------------------------

TEST_F(Shell_Test, FirstStartInEmptyFolder) {
    auto& m = Start();
    // None of the three folders is made by the test, so finding them shows that start-up creates
    // what it lacks.
    for (const char* name : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
    // Starting alone does not write the settings file; it appears only with the close further
    // down.
    EXPECT_FALSE(fs::exists(dir / "Kolvex.xml"));
    EXPECT_EQ(m.L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(m.L_Name_Conf_L2->text(),
              QStringLiteral("Use Step1 to open or create new configuration"));
    EXPECT_EQ(Kolvex.Language_Name, "English");
    // One check for four flags: the OR is false only when each of them is off.
    EXPECT_FALSE(Kolvex.Enable_Internet || Kolvex.Enable_Update || Kolvex.Enable_Jump_Field ||
                 Kolvex.Enable_Auto_Size);
    EXPECT_FALSE(m.Timer_Update->isActive());
    EXPECT_EQ(m.windowTitle(),
              QStringLiteral("Norvane - Configurator SW93817 - CAN / Modbus Slave "));
    EXPECT_EQ(m.L_SW_Code->text(), QStringLiteral("SW93817"));
    EXPECT_EQ(m.size(), QSize(694, 440));
    m.show();
    m.close();
    // Compared as a whole and not searched for single values, so an extra or missing element fails
    // too.
    EXPECT_EQ(Read_All(dir / "Kolvex.xml"), Default_Settings);
    EXPECT_TRUE(messages.empty());
}

// Each row writes one settings file, starts the shell on it and compares the flags read. The timer
// runs only where both flags count as 1: in the first row enable_internet is 1 but enable_update
// is the word "true", so internet is on, update is off and the timer stays still. "1 " with a
// blank is likewise not 1.
TEST_F(Shell_Test, SettingsFileVariants) {
    const struct {
        const char* name;
        std::string file;
        std::string language;
        bool internet, update;
        // Expected state of the update timer, written out by hand instead of derived from the two
        // flags, so the table itself states the rule.
        bool timer;
    } cases[] = {
        {"word true",
         Settings("<lastinternet><enable_internet>1</enable_internet>"
                  "<enable_update>true</enable_update></lastinternet>"),
         "English", true, false, false},
        {"1 and blank",
         Settings("<lastinternet><enable_internet>1</enable_internet>"
                  "<enable_update>1 </enable_update></lastinternet>"),
         "English", true, false, false},
        {"only lastlang", Settings("<lastlang><language>Deutsch</language></lastlang>"), "English",
         false, false, false},
        {"other root name",
         Settings("<lastinternet><enable_internet>1</enable_internet>"
                  "<enable_update>1</enable_update></lastinternet>",
                  "Whatever"),
         "English", true, true, true},
    };
    // The rows share one folder, and each pass overwrites Kolvex.xml before it starts the shell
    // again. The window reference is therefore fetched anew in each pass and not kept from the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write_All(dir / "Kolvex.xml", c.file);
        auto& m = Start();
        // A language without its file falls back to English.
        EXPECT_EQ(Kolvex.Language_Name, c.language);
        EXPECT_EQ(Kolvex.Enable_Internet, c.internet);
        EXPECT_EQ(Kolvex.Enable_Update, c.update);
        EXPECT_EQ(m.Timer_Update->isActive(), c.timer);
        if (c.timer) {
            // In milliseconds, so one minute. It is checked only when the timer should run.
            EXPECT_EQ(m.Timer_Update->interval(), 60000);
        }
        // No row has a lastipadd group, so each start has to fall back to the default address,
        // whatever else the file holds.
        EXPECT_EQ(Kolvex.IP_Address, "192.168.2.205");
    }
    EXPECT_TRUE(messages.empty());
}

// The address is treated as plain text. 300 is too large for an IPv4 part, and there are blanks at
// both ends and a stray x, yet it must come back unchanged; the search below includes the blanks,
// so trimming them would fail the test.
TEST_F(Shell_Test, StoredLanguageAndIpAddressSurviveAStartAndAClose) {
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    const std::string ip = " 10.0.0.300 x ";
    Write_All(dir / "Kolvex.xml", Settings("<lastipadd><ipaddress>" + ip +
                                           "</ipaddress></lastipadd>"
                                           "<lastlang><language>Italiano</language></lastlang>"));
    auto& m = Start();
    EXPECT_EQ(Kolvex.Language_Name, "Italiano");
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Passo 1"));
    m.close();
    const std::string saved = Read_All(dir / "Kolvex.xml");
    EXPECT_NE(saved.find("<ipaddress>" + ip + "</ipaddress>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<language>Italiano</language>"), std::string::npos);
}

// A remembered name without a folder is dropped, not recreated: the window shows the two texts for
// no project, and the next close writes an empty projectname, so the stale name does not return at
// later starts.
TEST_F(Shell_Test, RememberedProjectWhoseFolderWasDeleted) {
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>Gone</projectname></lastproj>"));
    auto& m = Start();
    EXPECT_TRUE(Kolvex.Dir_Project.empty());
    EXPECT_EQ(m.L_Name_Conf->text(), Txt(9));
    EXPECT_EQ(m.L_Name_Conf_L2->text(), Txt(10));
    m.close();
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<projectname/>"), std::string::npos);
}

TEST_F(Shell_Test, RememberedProjectIsRestored) {
    fs::create_directories(Projects() / "Plant_A");
    Write_All(dir / "Kolvex.xml",
              Settings("<lastproj><projectname>Plant_A</projectname></lastproj>"));
    auto& m = Start();
    EXPECT_EQ(Kolvex.Dir_Project, (Projects() / "Plant_A").string());
    // The path of the project's file is built from the folder and the file name as soon as the
    // project is opened. The file does not exist here, and that is no obstacle.
    EXPECT_EQ(Kolvex.File_RCobDef, (Projects() / "Plant_A" / "RCobDef.xml").string());
    EXPECT_EQ(m.L_Name_Conf->text(), QStringLiteral("Opened Configuration of the Converter : "));
    EXPECT_EQ(m.L_Name_Conf_L2->text(), QStringLiteral("Plant_A"));
}

TEST_F(Shell_Test, UnreadableSettingsFileIsKeptAsBadAndReportedAndStartUpCompletes) {
    // The language element is complete but the root is never closed. The file counts as unreadable
    // as a whole, so even the language that could be picked out is not used and English is
    // expected.
    const std::string broken = "<Conf_Settings><lastlang><language>Italiano</language>";
    Write_All(dir / "Kolvex.xml", broken);
    auto& m = Start();
    // Lets the event loop run for 20 ms before the messages are counted, so that a report queued
    // during start-up is included.
    QTest::qWait(20);
    EXPECT_EQ(Kolvex.Language_Name, "English");
    EXPECT_EQ(Read_All(dir / "Kolvex.xml.bad"), broken);
    // ASSERT and not EXPECT, because the next lines read messages[0], which does not exist when
    // the list is empty.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    const QString& text = messages[0].text;
    EXPECT_TRUE(text.startsWith(Txt(47))) << text.toStdString();
    // The message has a fixed build: it opens with text 47, then gives text 48 with the path of
    // the copy on the next line, and closes with text 50.
    EXPECT_TRUE(
        text.contains(Txt(48) + "\n" + QString::fromStdString((dir / "Kolvex.xml.bad").string())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(Txt(50))) << text.toStdString();
    EXPECT_EQ(m.L_Name_Conf->text(), Txt(9));
    // The close replaces the broken file with a fresh default one. The user's old content then
    // survives only in the .bad copy, which is why that copy is compared once more afterwards.
    m.close();
    EXPECT_EQ(Read_All(dir / "Kolvex.xml"), Default_Settings);
    EXPECT_EQ(Read_All(dir / "Kolvex.xml.bad"), broken) << "the copy outlives the save";
}

TEST_F(Shell_Test, SettingsFileThatCannotBeCopiedSaysSo) {
    fs::create_directories(dir / "Kolvex.xml"); // a folder: neither readable nor copyable
    Start();
    QTest::qWait(20);
    ASSERT_EQ(messages.size(), 1u);
    // Text 49 tells the user that no copy was kept. Start-up has to get this far even though the
    // settings path is a folder.
    EXPECT_TRUE(messages[0].text.contains(Txt(49))) << messages[0].text.toStdString();
    EXPECT_FALSE(fs::exists(dir / "Kolvex.xml.bad"));
}

// A declaration, a comment and Windows line ends before the root element are legal XML. A reader
// that expected the root at the first character would lose both values here.
TEST_F(Shell_Test, SettingsWithADeclarationKeepTheirValues) {
    fs::create_directories(Projects() / "Plant_A");
    Write_All(dir / "Kolvex.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- edited by hand -->\r\n" +
                  Settings("<lastproj><projectname>Plant_A</projectname></lastproj>"
                           "<lastipadd><ipaddress>10.1.1.1</ipaddress></lastipadd>"));
    auto& m = Start();
    EXPECT_EQ(Kolvex.Project_Name, "Plant_A");
    EXPECT_EQ(Kolvex.IP_Address, "10.1.1.1");
    m.close();
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<ipaddress>10.1.1.1</ipaddress>"),
              std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Shell_Test, RememberedProjectNameMustBeAProjectOfProjects) {
    fs::create_directories(Projects() / "Plant_A");
    // Joined to the projects folder, "../MASTER" and "Plant_A/../../LANGUAGE" lead to folders that
    // start-up itself creates, so checking that the folder exists is not enough to refuse them.
    // Plant_A is created above because the third path runs through it.
    for (const char* name : {"../MASTER", "..", "Plant_A/../../LANGUAGE", "PROJECTS/../MASTER"}) {
        SCOPED_TRACE(name);
        Write_All(dir / "Kolvex.xml", Settings(std::string("<lastproj><projectname>") + name +
                                               "</projectname></lastproj>"));
        auto& m = Start();
        EXPECT_TRUE(Kolvex.Dir_Project.empty());
        // Name and folder are emptied together; a name left without its folder would be a
        // half-open project.
        EXPECT_TRUE(Kolvex.Project_Name.empty());
        EXPECT_EQ(m.L_Name_Conf->text(), Txt(9));
    }
}

// ---- step buttons ---------------------------------------------------------------

class Step_Test : public Shell_Test {
  protected:
    std::map<TWindow_Id, TDummy_Window*> dummies;
    // Needs main_window, so it must come after Start(). It covers the step windows and the about
    // box; the dialogs for new project, open and options are not replaced and stay the real ones.
    void Register_Dummies() {
        for (TWindow_Id id : {TWindow_Id::ParGen, TWindow_Id::Boot, TWindow_Id::BootCAN,
                              TWindow_Id::Receive_Frames, TWindow_Id::Transmit_Frames,
                              TWindow_Id::Define_Rec, TWindow_Id::Define_Tra, TWindow_Id::About}) {
            dummies[id] = new TDummy_Window(main_window.get());
            main_window->Set_Window(id, dummies[id]);
        }
    }
    // Adds up the showings of the registered windows. Together with the count of a single window
    // this proves that a click opened the right one and no other.
    int Total_Shown() const {
        int n = 0;
        for (auto& [id, d] : dummies)
            n += d->Shown;
        return n;
    }
};

TEST_F(Step_Test, WithoutProjectEveryStepButStepOneIsRefused) {
    auto& m = Start();
    Register_Dummies();
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QPushButton* b : {(QPushButton*)m.Btn_Prm_Gen, (QPushButton*)m.Btn_Receive_COB,
                           (QPushButton*)m.Btn_Define_Receive_COB, (QPushButton*)m.Btn_Transmit_COB,
                           (QPushButton*)m.Btn_Define_Transmit_COB, (QPushButton*)m.Btn_CreateBin,
                           (QPushButton*)m.Btn_CreateBin_USB}) {
        // Cleared for each button, so that the size of 1 below means one refusal for this click
        // and not a sum over the loop.
        messages.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u) << b->text().toStdString();
        EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
        EXPECT_EQ(messages[0].text, QStringLiteral("Project not valid"));
    }
    EXPECT_EQ(Total_Shown(), 0);
    // With an empty project name, PROJECTS / name / "bin" would shrink to PROJECTS/bin. Its
    // absence shows that the refused update buttons did not write into the folder that holds the
    // projects.
    EXPECT_FALSE(fs::exists(dir / "PROJECTS" / "bin"));
    messages.clear();
    // The about box needs no project, so it must open without an error in the same state in which
    // the steps were refused.
    QTest::mouseClick(m.Btn_Info, Qt::LeftButton);
    EXPECT_EQ(dummies[TWindow_Id::About]->Shown, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Step_Test, WithProjectEachStepOpensItsWindow) {
    fs::create_directories(Projects() / "P");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    Register_Dummies();
    // Pairs each button with the window it must open. Btn_CreateBin_USB belongs to Boot and
    // Btn_CreateBin to BootCAN, which the button names do not make plain.
    const std::pair<QPushButton*, TWindow_Id> steps[] = {
        {m.Btn_Prm_Gen, TWindow_Id::ParGen},
        {m.Btn_Receive_COB, TWindow_Id::Receive_Frames},
        {m.Btn_Transmit_COB, TWindow_Id::Transmit_Frames},
        {m.Btn_Define_Receive_COB, TWindow_Id::Define_Rec},
        {m.Btn_Define_Transmit_COB, TWindow_Id::Define_Tra},
        {m.Btn_CreateBin_USB, TWindow_Id::Boot},
        {m.Btn_CreateBin, TWindow_Id::BootCAN},
    };
    for (auto [button, id] : steps) {
        const int before = Total_Shown();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return); // Enter presses the focused button
        EXPECT_EQ(dummies[id]->Shown, 1) << button->text().toStdString();
        // The total grows by exactly one for each step: after three steps it is 3, and the fourth
        // click must make it 4. A button that also opened a second window would give 5.
        EXPECT_EQ(Total_Shown(), before + 1);
    }
    // The part after << is evaluated only when the check fails, and then the list has at least one
    // entry, so reading messages[0] does no harm when it is empty.
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
}

// No window is registered here, although a project is open. The click has to end quietly, with
// neither an error message nor a crash on the absent window.
TEST_F(Step_Test, UnregisteredStepOpensNothing) {
    fs::create_directories(Projects() / "P");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    QTest::mouseClick(m.Btn_Prm_Gen, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Step_Test, UpdateWritesTheBankFilesEvenWhenTheDialogIsCancelled) {
    fs::create_directories(Projects() / "P" / "bin");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    Register_Dummies();
    // The dialog reports that it was cancelled. The bank files are still there afterwards, because
    // they are compiled before the dialog is shown and not as a result of it.
    dummies[TWindow_Id::Boot]->Result = QDialog::Rejected;
    QTest::mouseClick(m.Btn_CreateBin_USB, Qt::LeftButton);
    EXPECT_EQ(dummies[TWindow_Id::Boot]->Shown, 1);
    for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
        EXPECT_TRUE(fs::exists(Projects() / "P" / "bin" / bank)) << bank;
    EXPECT_TRUE(messages.empty());
}

// A project folder deleted, moved or on a drive that went away while it was
// open: the update says so and sends nothing, instead of compiling the
// defaults into a new folder in its place.
TEST_F(Step_Test, UpdateOfAProjectWhoseFolderIsGoneSaysSoAndWritesNothing) {
    fs::create_directories(Projects() / "P" / "bin");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    Register_Dummies();
    // Removed only after Start(), so the shell still holds the path of an open project. Removing
    // it earlier would merely repeat the case of a remembered project that is gone at start-up.
    fs::remove_all(Projects() / "P");
    // Both update buttons are tried, since each opens its own window and either could miss the
    // check.
    for (TPicture_Button* update : {m.Btn_CreateBin_USB, m.Btn_CreateBin}) {
        messages.clear();
        QTest::mouseClick(update, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("cannot be found")));
        EXPECT_TRUE(messages[0].text.contains(QString::fromStdString((Projects() / "P").string())));
    }
    EXPECT_EQ(dummies[TWindow_Id::Boot]->Shown, 0);
    EXPECT_EQ(dummies[TWindow_Id::BootCAN]->Shown, 0);
    // Checked after both clicks: the update must not bring the folder back, not even an empty one.
    EXPECT_FALSE(fs::exists(Projects() / "P"));
}

// The update runs the project check first: errors stop it with one list,
// warnings are shown with the choice to go on.
TEST_F(Step_Test, UpdateChecksTheProjectFirst) {
    fs::create_directories(Projects() / "P" / "bin");
    // An 11-bit identifier ends at 0x7FF, which is 2047; 0x800 is 2048 and so the first value that
    // is too large. The attribute name Dimensin is spelled this way in the project files and has
    // to stay so.
    Write_All(Projects() / "P" / "RCobDef.xml",
              "<COBID><row CobID=\"0x800\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
              "Mnemonic=\"Motor\"/></COBID>");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    Register_Dummies();
    QTest::mouseClick(m.Btn_CreateBin_USB, Qt::LeftButton);
    EXPECT_EQ(dummies[TWindow_Id::Boot]->Shown, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    // The message names the file, the row counted from 1, and the frame by its identifier and
    // mnemonic, so that the user can find the entry.
    EXPECT_TRUE(messages[0].text.contains(
        QStringLiteral("RCobDef.xml row 1 (frame 0x800 (Motor)): error: CobID")))
        << messages[0].text.toStdString();
    EXPECT_FALSE(fs::exists(Projects() / "P" / "bin" / "bank_CAN.bin"));

    // Only a warning (the same CobID twice): asked; No stops, Yes goes on.
    Write_All(Projects() / "P" / "RCobDef.xml",
              "<COBID><row CobID=\"1\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/>"
              "<row CobID=\"1\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/></COBID>");
    // The file was rewritten while the project stayed open. That the next click sees the new
    // content shows that the check reads it from disk each time.
    messages.clear();
    answer = QMessageBox::No;
    QTest::mouseClick(m.Btn_CreateBin_USB, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Question);
    // The second row is the one reported, and it points back to the first one that uses the same
    // identifier.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("also used by row 1")));
    EXPECT_EQ(dummies[TWindow_Id::Boot]->Shown, 0);
    // Only the answer differs from the click before, so the window that now opens is due to Yes
    // alone.
    answer = QMessageBox::Yes;
    QTest::mouseClick(m.Btn_CreateBin_USB, Qt::LeftButton);
    EXPECT_EQ(dummies[TWindow_Id::Boot]->Shown, 1);
    EXPECT_TRUE(fs::exists(Projects() / "P" / "bin" / "bank_CAN.bin"));
}

// The file is broken before start-up, yet the single message comes with the click on the update
// button: opening a project does not parse its files. The compile stops at the failure, so neither
// a bank file nor the dialog follows.
TEST_F(Step_Test, UnreadableProjectFileReachesTheErrorHandlerAndOpensNoDialog) {
    fs::create_directories(Projects() / "P" / "bin");
    Write_All(Projects() / "P" / "ParGen.xml", "<ParGen><unclosed>");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>P</projectname></lastproj>"));
    auto& m = Start();
    Register_Dummies();
    QTest::mouseClick(m.Btn_CreateBin, Qt::LeftButton);
    EXPECT_EQ(dummies[TWindow_Id::BootCAN]->Shown, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("ParGen.xml")))
        << messages[0].text.toStdString();
    EXPECT_FALSE(fs::exists(Projects() / "P" / "bin" / "bank_ParGen.bin"));
}

TEST_F(Step_Test, CloseButtonSavesTheSettings) {
    auto& m = Start();
    // Shown first because isVisible() would also be false for a window that was never shown, and
    // the check after the click would then prove nothing.
    m.show();
    QTest::mouseClick(m.Btn_Close, Qt::LeftButton);
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(Read_All(dir / "Kolvex.xml"), Default_Settings);
}

class TLocalized_Dummy : public TDummy_Window, public TLocalized {
  public:
    TLocalized_Dummy(QWidget* parent, std::vector<std::string>& log, std::string name)
        : TDummy_Window(parent), Log(log), Name(std::move(name)) {}
    void Set_Lang() override { Log.push_back(Name); }
    // A reference to the test's own vector, shared by the windows, so the vector must live as long
    // as Set_Lang() can still be called.
    std::vector<std::string>& Log;
    std::string Name;
};

TEST_F(Shell_Test, ChangeLanguageRetextsTheLocalizedWindowsInOrder) {
    auto& m = Start();
    std::vector<std::string> log;
    // Registered in a deliberately mixed order, so the log can only match if Change_Language()
    // follows its own fixed order. Boot and BootCAN are registered too but missing from the
    // expected list: they are not retexted by this call.
    const std::pair<TWindow_Id, const char*> windows[] = {
        {TWindow_Id::Define_Tra, "DefineTra"},
        {TWindow_Id::BootCAN, "BootCAN"},
        {TWindow_Id::Boot, "Boot"},
        {TWindow_Id::ParGen, "ParGen"},
        {TWindow_Id::Receive_Frames, "RecFr"},
        {TWindow_Id::Define_Rec, "DefineRec"},
        {TWindow_Id::Transmit_Frames, "TraFr"},
    };
    for (auto [id, name] : windows)
        m.Set_Window(id, new TLocalized_Dummy(&m, log, name));
    m.Change_Language();
    EXPECT_EQ(log,
              (std::vector<std::string>{"ParGen", "RecFr", "TraFr", "DefineRec", "DefineTra"}));
}

TEST_F(Shell_Test, SettingsThatCannotBeWrittenAreReported) {
    auto& m = Start();
    // Done after Start(), so start-up itself runs normally. A folder that is not empty now has the
    // name of the settings file, so the file can be neither opened for writing nor put in its
    // place by renaming.
    fs::create_directories(dir / "Kolvex.xml" / "in the way");
    m.close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Kolvex.xml")))
        << messages[0].text.toStdString();
}

// ---- creating a project ---------------------------------------------------------

TEST_F(Shell_Test, NewProjectRefusalsThenEnterCreates) {
    fs::create_directories(Projects() / "Old");
    auto& m = Start();
    // The close is used here for its save only. The window object lives on and is driven further
    // below.
    m.close(); // the settings file names no project yet
    std::vector<QString> seen;
    bool still_open_after_refusals = false;
    // Set up before the click, because the click on Btn_New does not return until the modal dialog
    // is closed, and it is this callback that closes it.
    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFNew_Project*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->E_New_Proj->text().isEmpty());
        // One name for each rule: empty gives text 107, an existing folder gives 106, and a
        // forbidden character gives 105 followed by 112 with the character filled in. The dialog
        // must stay open after each of them.
        for (const char* name : {"", "Old", "bad/name"}) {
            dlg->E_New_Proj->setText(QString::fromUtf8(name));
            QTest::mouseClick(dlg->Btn_OK, Qt::LeftButton);
        }
        // Stored here and checked after the click, since the dialog is closed by the time the test
        // goes on.
        still_open_after_refusals = dlg->isVisible();
        dlg->E_New_Proj->setText(QStringLiteral("Plant_A"));
        QTest::keyClick(dlg->E_New_Proj, Qt::Key_Return);
    });
    QTest::mouseClick(m.Btn_New, Qt::LeftButton);
    EXPECT_TRUE(still_open_after_refusals);
    // An invalid name is told which rule it breaks.
    EXPECT_EQ(Texts(),
              (std::vector<QString>{Txt(107), Txt(106), Txt(105) + "\n" + Txt(112).arg("\"/\"")}));
    EXPECT_EQ(Txt(105), QStringLiteral("Error! Name project is not valid"));
    EXPECT_TRUE(fs::is_directory(Projects() / "Plant_A" / "bin"));
    // With the slash taken as a separator, "bad/name" would have created a folder "bad" with
    // another one inside.
    EXPECT_FALSE(fs::exists(Projects() / "bad"));
    EXPECT_EQ(Kolvex.Project_Name, "Plant_A");
    EXPECT_EQ(m.L_Name_Conf->text(), Txt(11));
    EXPECT_EQ(m.L_Name_Conf_L2->text(), QStringLiteral("Plant_A"));
    // The file still holds what the close at the start of the test wrote. Creating a project
    // changes the state in memory only.
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<projectname/>"), std::string::npos)
        << "the settings file learns the project at the next save";
}

// Cancel after typing a valid name: no folder is created for it and the project that was open
// stays active.
TEST_F(Shell_Test, NewProjectCancelKeepsTheActiveProject) {
    fs::create_directories(Projects() / "Kept");
    Write_All(dir / "Kolvex.xml", Settings("<lastproj><projectname>Kept</projectname></lastproj>"));
    auto& m = Start();
    When_Modal([](QDialog* d) {
        auto* dlg = dynamic_cast<TFNew_Project*>(d);
        dlg->E_New_Proj->setText(QStringLiteral("Other"));
        QTest::mouseClick(dlg->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_New, Qt::LeftButton);
    EXPECT_EQ(Kolvex.Project_Name, "Kept");
    EXPECT_FALSE(fs::exists(Projects() / "Other"));
}

// ---- opening a project ----------------------------------------------------------

TEST_F(Shell_Test, OpenPreselectsActiveProjectIgnoringCase) {
    fs::create_directories(Projects() / "plant_a");
    fs::create_directories(Projects() / "Alpha");
    fs::create_directories(Projects() / ".git");
    Write_All(Projects() / "notes.txt", "x");
    auto& m = Start();
    // Sets the active project directly, in a spelling that differs from the folder on disk. The
    // dialog must still find it, and after OK the spelling of the folder replaces the one given
    // here.
    Open_Project_Name(Kolvex, "PLANT_A");
    std::vector<QString> listed;
    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFOpenConf*>(d);
        for (int i = 0; i < dlg->ListBox1->count(); ++i)
            listed.push_back(dlg->ListBox1->item(i)->text());
        EXPECT_EQ(dlg->ListBox1->currentItem()->text(), QStringLiteral("plant_a"));
        EXPECT_EQ(dlg->Name_Conf, "plant_a");
        QTest::mouseClick(dlg->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    // The text file and .git are left out, and the remaining folders are in order.
    EXPECT_EQ(listed, (std::vector<QString>{"Alpha", "plant_a"}));
    EXPECT_EQ(Kolvex.Project_Name, "plant_a");
    EXPECT_EQ(m.L_Name_Conf_L2->text(), QStringLiteral("plant_a"));
}

TEST_F(Shell_Test, OpenListsSortedWithoutCaseAndHiddenFolders) {
    for (const char* name : {"zeta", "Beta", "alpha", "Gamma", ".cache", "beta"})
        fs::create_directories(Projects() / name);
    Make_Hidden(Projects() / ".cache");
    auto& m = Start();
    std::vector<QString> listed;
    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFOpenConf*>(d);
        for (int i = 0; i < dlg->ListBox1->count(); ++i)
            listed.push_back(dlg->ListBox1->item(i)->text());
        dlg->reject();
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    std::vector<QString> expected{"alpha", "Beta", "beta", "Gamma", "zeta"};
    // Where the file system ignores case, creating "beta" finds the existing "Beta" and makes no
    // second folder. The two paths are then equivalent and the third expected entry, index 2, is
    // removed, leaving alpha, Beta, Gamma and zeta.
    if (fs::equivalent(Projects() / "Beta", Projects() / "beta")) // names that ignore case
        expected.erase(expected.begin() + 2);
    EXPECT_EQ(listed, expected);
}

TEST_F(Shell_Test, OpenWithoutActiveProjectPreselectsNothingSoEnterOpensNothing) {
    fs::create_directories(Projects() / "One");
    fs::create_directories(Projects() / "Two");
    auto& m = Start();
    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFOpenConf*>(d);
        QTest::qWait(20); // the list has the focus by now
        EXPECT_TRUE(dlg->ListBox1->selectedItems().isEmpty());
        EXPECT_TRUE(dlg->Name_Conf.empty());
        QTest::keyClick(dlg->ListBox1, Qt::Key_Return);
        // Return may or may not have closed the dialog; both are accepted as long as no project
        // gets opened. Without this reject a dialog still open would keep the click below from
        // returning.
        if (dlg->isVisible())
            dlg->reject();
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    EXPECT_TRUE(Kolvex.Dir_Project.empty());
    EXPECT_EQ(m.L_Name_Conf->text(), Txt(9));

    std::string clicked;
    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFOpenConf*>(d);
        QListWidgetItem* item = dlg->ListBox1->item(1);
        // List entries are not widgets, so the click goes to the viewport, at the centre of the
        // entry's rectangle, which is given in viewport coordinates.
        QTest::mouseClick(dlg->ListBox1->viewport(), Qt::LeftButton, {},
                          dlg->ListBox1->visualItemRect(item).center());
        clicked = item->text().toStdString();
        EXPECT_EQ(dlg->Name_Conf, clicked);
        QTest::keyClick(dlg->ListBox1, Qt::Key_Return); // Enter confirms the choice
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    EXPECT_EQ(clicked, "Two");
    EXPECT_EQ(Kolvex.Project_Name, "Two");

    When_Modal([&](QDialog* d) {
        auto* dlg = dynamic_cast<TFOpenConf*>(d);
        // Two is active now and therefore preselected in row 1, so one key press upwards reaches
        // One in row 0.
        QTest::keyClick(dlg->ListBox1, Qt::Key_Up);
        EXPECT_EQ(dlg->Name_Conf, "One") << "the keys choose as well";
        QTest::mouseClick(dlg->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    EXPECT_EQ(Kolvex.Project_Name, "Two") << "Cancel changes nothing";
}

TEST_F(Shell_Test, OpenWithNoProjectsLeavesNoneOpen) {
    fs::create_directories(Projects() / "Gone");
    auto& m = Start();
    Open_Project_Name(Kolvex, "Gone");
    // fs::remove deletes a folder only when it is empty, so the test also relies on opening the
    // project having put nothing into it.
    fs::remove(Projects() / "Gone");
    When_Modal([](QDialog* d) {
        EXPECT_EQ(dynamic_cast<TFOpenConf*>(d)->ListBox1->count(), 0);
        QTest::mouseClick(dynamic_cast<TFOpenConf*>(d)->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Open, Qt::LeftButton);
    // OK with an empty list clears the active project instead of keeping a path that no longer
    // exists. The step button below is then refused with text 19, the only message of the whole
    // test, so the dialog itself reported nothing.
    EXPECT_TRUE(Kolvex.Dir_Project.empty());
    EXPECT_EQ(m.L_Name_Conf->text(), Txt(9));
    EXPECT_EQ(m.L_Name_Conf_L2->text(), Txt(10));
    QTest::mouseClick(m.Btn_Prm_Gen, Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<QString>{Txt(19)}));
}

// ---- options ----------------------------------------------------------------------

class Options_Test : public Shell_Test {
  protected:
    TFSoftOptions* Options() { return Dialog<TFSoftOptions>(TWindow_Id::Soft_Options); }
    // Only the file names matter to these tests, since each .lng file becomes one entry in the
    // dialog; the single text inside is a filler.
    void Languages_Named(std::initializer_list<const char*> names) {
        fs::create_directories(Languages());
        for (const char* n : names)
            Write_All(Languages() / (std::string(n) + ".lng"), "STR0 = x\r\n");
    }
    // Shows the options dialog, lets `act` work on it, then presses `close_with`.
    void With_Options(const std::function<void(TFSoftOptions&)>& act, bool ok) {
        // The flag is copied and the action captured by reference. That is enough because the
        // callback runs inside the click below, before this method returns.
        When_Modal([&, ok](QDialog* d) {
            auto* o = dynamic_cast<TFSoftOptions*>(d);
            act(*o);
            QTest::mouseClick(ok ? o->Btn_OK : o->Btn_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(main_window->Btn_Opz, Qt::LeftButton);
    }
    std::vector<bool> Slots_Visible(TFSoftOptions& o) {
        std::vector<bool> v;
        // isHidden() tells whether the label itself was hidden. isVisible() would also be false
        // because of a parent, such as a tab page that is not in front.
        for (auto* l : o.L_L)
            v.push_back(!l->isHidden());
        return v;
    }
};

// The dialog has six slots. Seven languages fill page 1 with A to F and leave G alone in the first
// slot of page 2, with the other five slots hidden. Prev is hidden on the first page and Next on
// the last.
TEST_F(Options_Test, SevenLanguagesMakeTwoPages) {
    Languages_Named({"A", "B", "C", "D", "E", "F", "G"});
    Start();
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_EQ(o.L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
            EXPECT_TRUE(o.Btn_Prev->isHidden());
            EXPECT_FALSE(o.Btn_Next->isHidden());
            EXPECT_EQ(Slots_Visible(o), std::vector<bool>(6, true));
            EXPECT_EQ(o.L_L[5]->text(), QStringLiteral("F"));
            QTest::mouseClick(o.Btn_Next, Qt::LeftButton);
            EXPECT_EQ(o.L_Page_Lang->text(), QStringLiteral("Page 2 / 2"));
            EXPECT_EQ(Slots_Visible(o),
                      (std::vector<bool>{true, false, false, false, false, false}));
            EXPECT_EQ(o.L_L[0]->text(), QStringLiteral("G"));
            EXPECT_TRUE(o.Btn_Next->isHidden());
            EXPECT_FALSE(o.Btn_Prev->isHidden());
            QTest::mouseClick(o.Btn_Prev, Qt::LeftButton);
            EXPECT_EQ(o.Show_Page, 1);
        },
        false);
}

TEST_F(Options_Test, SixOrNoLanguages) {
    // Exactly six is the limit case: it must give one full page, not a second empty one.
    Languages_Named({"A", "B", "C", "D", "E", "F"});
    Start();
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_TRUE(o.Btn_Prev->isHidden());
            EXPECT_TRUE(o.Btn_Next->isHidden());
            EXPECT_EQ(o.L_Page_Lang->text(), QStringLiteral("Page 1 / 1"));
        },
        false);
    // The folder is emptied without a new start, so the second opening also shows that the dialog
    // reads the list of languages each time.
    fs::remove_all(Languages());
    fs::create_directories(Languages());
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_EQ(Slots_Visible(o), std::vector<bool>(6, false));
            // Without a language the number of pages is 0 while the current page stays 1. Next is
            // shown in this state, and a click on it must not move to page 2.
            EXPECT_EQ(o.L_Page_Lang->text(), QStringLiteral("Page 1 / 0"));
            EXPECT_FALSE(o.Btn_Next->isHidden());
            QTest::mouseClick(o.Btn_Next, Qt::LeftButton);
            EXPECT_EQ(o.Show_Page, 1);
        },
        false);
}

TEST_F(Options_Test, FlagsAndOrder) {
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    Write_All(Languages() / "english.lng", "");
    Start();
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_EQ(o.L_L[0]->text(), QStringLiteral("english"));
            EXPECT_EQ(o.L_L[1]->text(), QStringLiteral("Italiano"));
            EXPECT_TRUE(o.I_L[0]->isHidden()) << "no own flag and no DefaultFlag.bmp";
            EXPECT_FALSE(o.I_L[1]->isHidden());
        },
        false);
    fs::copy_file(fs::path(KOLVEX_SOURCE_DIR) / "configurator/LANGUAGE/DefaultFlag.bmp",
                  Languages() / "DefaultFlag.bmp");
    Write_All(Languages() / "Broken.lng", "");
    Write_All(Languages() / "Broken.bmp", "not a bitmap");
    // The files added above shift the slots: Broken is now 0, english 1 and Italiano 2. An own
    // picture that cannot be read is not replaced by the default flag; the default is only for a
    // language without any picture.
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_EQ(o.L_L[0]->text(), QStringLiteral("Broken"));
            EXPECT_TRUE(o.I_L[0]->isHidden()) << "a picture that cannot be read is hidden";
            EXPECT_FALSE(o.L_L[0]->isHidden());
            EXPECT_FALSE(o.I_L[1]->isHidden()) << "english shows the default flag";
            EXPECT_EQ(o.I_L[1]->pixmap().size(), QSize(48, 34));
        },
        false);
}

TEST_F(Options_Test, SwitchToItalianRetextsAtOnceAndCancelKeepsTheSetting) {
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    auto& m = Start();
    // Fetched before the switch and never shown, to prove that a window not open at the time gets
    // the new texts too.
    auto* open_dialog = Dialog<TFOpenConf>(TWindow_Id::Open_Conf);
    answer = QMessageBox::Yes;
    With_Options(
        [&](TFSoftOptions& o) {
            ASSERT_EQ(o.L_L[0]->text(), QStringLiteral("Italiano"));
            QTest::mouseClick(o.L_L[0], Qt::LeftButton);
            // These checks run while the options dialog is still open, so the texts change with
            // the answer Yes and do not wait for OK.
            EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Passo 1"));
            EXPECT_EQ(m.Btn_New->text(), QStringLiteral("Nuova configurazione"));
            EXPECT_EQ(m.L_Name_Conf->text(), QStringLiteral("Nessuna configurazione aperta "));
            EXPECT_EQ(o.windowTitle(), QStringLiteral("Opzioni del software"));
            EXPECT_EQ(o.L_Sel_Lang->text(), QStringLiteral("Lingua selezionata : Italiano"));
            EXPECT_EQ(open_dialog->windowTitle(), QStringLiteral("Apri configurazione"));
        },
        false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Question);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Do you want to change the Language from English to Italiano?"));
    // Texts and setting part ways here: the windows stay Italian until the program ends, but the
    // stored language is still English. The close below therefore saves English, and the next
    // start shows English again.
    EXPECT_EQ(Kolvex.Language_Name, "English") << "Cancel keeps the old setting";
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Passo 1")) << "and the new texts";
    // Removes the question from the list, so that Texts() returns only the refusal of the next
    // click.
    messages.clear();
    QTest::mouseClick(m.Btn_Prm_Gen, Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<QString>{QStringLiteral("Progetto non valido")}));
    m.close();
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<language>English</language>"), std::string::npos);
    Start();
    // Read through main_window and not through m, which refers to the window from before the
    // second Start().
    EXPECT_EQ(main_window->L_Step[0]->text(), QStringLiteral("Step 1")) << "the next start";
}

TEST_F(Options_Test, SwitchConfirmedWithOkIsSaved) {
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    Start();
    // Clicks the flag instead of the name, as both choose the language. Nothing closes the main
    // window in this test, so the file read below was written by OK itself.
    With_Options([&](TFSoftOptions& o) { QTest::mouseClick(o.I_L[0], Qt::LeftButton); }, true);
    EXPECT_EQ(Kolvex.Language_Name, "Italiano");
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<language>Italiano</language>"),
              std::string::npos);
}

TEST_F(Options_Test, AnsweringNoChangesNothing) {
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    auto& m = Start();
    answer = QMessageBox::No;
    With_Options(
        [&](TFSoftOptions& o) {
            QTest::mouseClick(o.L_L[0], Qt::LeftButton);
            EXPECT_EQ(o.Language_In_Use, "English");
        },
        true);
    EXPECT_EQ(m.L_Step[0]->text(), QStringLiteral("Step 1"));
    EXPECT_EQ(Kolvex.Language_Name, "English");
}

TEST_F(Options_Test, CheckBoxesAndTimer) {
    auto& m = Start();
    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_FALSE(o.CB_Update->isEnabled());
            EXPECT_FALSE(o.Btn_Check_Update->isEnabled());
            // click() acts like the user and sends the clicked signal, which setChecked() does
            // not. The controls depend on each other in a chain: the connection box enables the
            // update box, and the check button needs both to be ticked.
            o.CB_En_Con->click();
            EXPECT_TRUE(o.CB_Update->isEnabled());
            EXPECT_FALSE(o.Btn_Check_Update->isEnabled());
            o.CB_Update->click();
            EXPECT_TRUE(o.Btn_Check_Update->isEnabled());
            o.CB_Soft_Set_Jump_Table->click();
        },
        true);
    EXPECT_TRUE(Kolvex.Enable_Internet && Kolvex.Enable_Update && Kolvex.Enable_Jump_Field);
    EXPECT_FALSE(Kolvex.Enable_Auto_Size);
    // The timer follows the new flags as soon as the dialog is confirmed, without a restart.
    EXPECT_TRUE(m.Timer_Update->isActive());
    EXPECT_NE(Read_All(dir / "Kolvex.xml").find("<enable_update>1</enable_update>"),
              std::string::npos);

    With_Options(
        [&](TFSoftOptions& o) {
            EXPECT_TRUE(o.CB_Update->isChecked());
            o.CB_En_Con->click(); // CB_Update is disabled but stays checked
            EXPECT_FALSE(o.CB_Update->isEnabled());
            EXPECT_FALSE(o.Btn_Check_Update->isEnabled());
            o.CB_DoubleClick_Auto_Size->click();
        },
        true);
    EXPECT_FALSE(Kolvex.Enable_Internet);
    // What is stored is the tick, not whether the box is enabled. The update choice thus survives
    // while the connection is off, and the timer stays stopped because it needs both.
    EXPECT_TRUE(Kolvex.Enable_Update);
    EXPECT_TRUE(Kolvex.Enable_Auto_Size);
    EXPECT_FALSE(m.Timer_Update->isActive());

    // The click turns the connection on inside the dialog only; after Cancel the flag must still
    // be off as before.
    With_Options([&](TFSoftOptions& o) { o.CB_En_Con->click(); }, false);
    EXPECT_FALSE(Kolvex.Enable_Internet) << "Cancel keeps the choices out";
}

// ---- about box and programs ---------------------------------------------------------

TEST_F(Shell_Test, AboutBox) {
    Start();
    When_Modal([](QDialog* d) {
        auto* a = dynamic_cast<TFAbout*>(d);
        EXPECT_EQ(a->size(), QSize(406, 148));
        EXPECT_EQ(a->Label9->text(), QStringLiteral("SW93817"));
        EXPECT_EQ(a->Label10->text(), QStringLiteral("2.004"));
        EXPECT_EQ(a->Label12->text(), QStringLiteral("MN93817"));
        EXPECT_EQ(a->Label2->text(), QStringLiteral("CAN / Modbus Slave - Converter"));
        QTest::keyClick(a->Btn_OK, Qt::Key_Return);
    });
    QTest::mouseClick(main_window->Btn_Info, Qt::LeftButton);
    // Return on the OK button must have closed the box, so no modal window is left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Shell_Test, StartProgram) {
    KOLVEX_LINUX_ONLY("/bin/sh stands in for the program; test_shell_core's bounded wait "
                      "runs test_child on every system");
    using clock = std::chrono::steady_clock;
    // With false as the last argument the call does not wait, and a program that does not exist
    // gives no message. The steady clock is used because it is not moved by changes of the system
    // time.
    auto t0 = clock::now();
    TFKolvexeFirmWare::Start_Program(QStringLiteral("/nonexistent/USB_93817_Update"),
                                     QStringLiteral("x"), false);
    EXPECT_LT(clock::now() - t0, std::chrono::milliseconds(500));

    const fs::path marker = dir / "ran";
    t0 = clock::now();
    TFKolvexeFirmWare::Start_Program(
        QStringLiteral("/bin/sh"),
        QString::fromStdString("-c \"sleep 2; touch '" + marker.string() + "'\""), true);
    const auto waited = clock::now() - t0;
    // The script sleeps for 2000 ms. The lower limit leaves 100 ms for timer tolerance, and the
    // upper one catches a wait that goes on long after the program has ended.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    EXPECT_TRUE(fs::exists(marker)) << "the hidden program ran to its end";
    EXPECT_TRUE(messages.empty());
}

// ---- pictures of the windows for a person to look at ------------------------------
// Run with --gtest_also_run_disabled_tests; writes PNGs into $KOLVEX_SHOT_DIR.
TEST_F(Options_Test, DISABLED_Screenshots) {
    // The folder must exist already, because saving a picture does not create it.
    const QString out = qEnvironmentVariable("KOLVEX_SHOT_DIR", QStringLiteral("/tmp"));
    fs::create_directories(Languages());
    Copy_Italian(Languages());
    fs::copy_file(fs::path(KOLVEX_SOURCE_DIR) / "configurator/LANGUAGE/DefaultFlag.bmp",
                  Languages() / "DefaultFlag.bmp");
    for (const char* n : {"Deutsch", "Espanol", "Francais", "Nederlands", "Portugues"})
        Write_All(Languages() / (std::string(n) + ".lng"), "");
    fs::create_directories(Projects() / "Plant_A");
    fs::create_directories(Projects() / "Harbour crane 2");
    auto& m = Start();
    m.show();
    m.grab().save(out + "/main_none.png");
    // Opens a dialog by its button, lets the optional step prepare it, gives it 20 ms to paint,
    // saves the picture and rejects the dialog, so that nothing set for a picture is stored.
    // Without a step the function object is empty and is skipped.
    auto shoot = [&](QPushButton* opener, const QString& name,
                     const std::function<void(QDialog*)>& before = {}) {
        When_Modal([&, name](QDialog* d) {
            if (before)
                before(d);
            QTest::qWait(20);
            d->grab().save(out + "/" + name + ".png");
            d->reject();
        });
        QTest::mouseClick(opener, Qt::LeftButton);
    };
    shoot(m.Btn_New, QStringLiteral("new_project"));
    shoot(m.Btn_Open, QStringLiteral("open_conf"));
    shoot(m.Btn_Info, QStringLiteral("about"));
    shoot(m.Btn_Opz, QStringLiteral("options_language"));
    shoot(m.Btn_Opz, QStringLiteral("options_page2"), [](QDialog* d) {
        QTest::mouseClick(dynamic_cast<TFSoftOptions*>(d)->Btn_Next, Qt::LeftButton);
    });
    shoot(m.Btn_Opz, QStringLiteral("options_connection"), [](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        o->PC_Options->setCurrentIndex(1);
        o->CB_En_Con->setChecked(true);
        o->CB_Update->setChecked(true);
        o->LL_Check_Update->setText(Txt(315));
        // Shown by hand, since no update check has run that would bring the link up.
        o->LL_Check_Update->show();
    });
    shoot(m.Btn_Opz, QStringLiteral("options_settings"),
          [](QDialog* d) { dynamic_cast<TFSoftOptions*>(d)->PC_Options->setCurrentIndex(2); });
    // Works on the shared state and does not touch the window, so Set_Lang() has to rewrite the
    // labels before the picture is taken.
    Open_Project_Name(Kolvex, "Plant_A");
    m.LL_Update->show();
    m.Set_Lang();
    m.grab().save(out + "/main_project.png");
    // Answers the language question in the next step. The dialog is rejected afterwards, but the
    // new texts stay, so the pictures from there on are Italian.
    answer = QMessageBox::Yes;
    shoot(m.Btn_Opz, QStringLiteral("options_italiano"), [](QDialog* d) {
        // Looks for the label by its text, because its slot depends on how the other languages
        // sort.
        for (auto* label : dynamic_cast<TFSoftOptions*>(d)->L_L)
            if (label->text() == QStringLiteral("Italiano"))
                QTest::mouseClick(label, Qt::LeftButton);
    });
    m.grab().save(out + "/main_italiano.png");
    shoot(m.Btn_New, QStringLiteral("new_project_it"));
    shoot(m.Btn_Open, QStringLiteral("open_conf_it"));
    shoot(m.Btn_Opz, QStringLiteral("options_connection_it"), [](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        o->PC_Options->setCurrentIndex(1);
        o->LL_Check_Update->setText(QStringLiteral("<a href=\"x\">%1</a>").arg(Txt(314)));
        o->LL_Check_Update->show();
    });
    shoot(m.Btn_Opz, QStringLiteral("options_settings_it"),
          [](QDialog* d) { dynamic_cast<TFSoftOptions*>(d)->PC_Options->setCurrentIndex(2); });
}

// ---- general error handler ----------------------------------------------------------

namespace {
// Throws out of its event handler for QEvent::User, as a slot or handler of a real window might;
// other events go to QObject as usual.
class TThrowing : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Cannot read C:\\x\\ParGen.xml");
        return QObject::event(e);
    }
};
} // namespace

TEST_F(Shell_Test, AnErrorNoWindowHandlesIsShownAndTheProgramGoesOn) {
    TThrowing target;
    QEvent event(QEvent::User);
    // sendEvent() delivers at once and without the queue, so the exception has been caught and
    // shown when it returns. An exception that got through would end the test here. Since the
    // event is not queued, it may live on the stack.
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Error);
    // The text of the exception is shown unchanged, with its backslashes.
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot read C:\\x\\ParGen.xml"));
}
