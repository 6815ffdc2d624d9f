// Where the configurator keeps PROJECTS and Kolvex.xml when its own folder
// cannot be written to, and that such a folder is never blamed on a name.
#include "shell_fixture.h"

#include "UWorkspace.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QTest>

#include <fstream>

namespace {

// Creates a project the way a user does, through Btn_New and the dialog it opens. The click
// returns only after the dialog has closed.
void Create_Through_Dialog(TFKolvexeFirmWare& m, const QString& name) {
    When_Modal([name](QDialog* d) {
        auto* dlg = dynamic_cast<TFNew_Project*>(d);
        dlg->E_New_Proj->setText(name);
        QTest::mouseClick(dlg->Btn_OK, Qt::LeftButton);
        // A refused name leaves the dialog open; without reject() the click on Btn_New would never
        // come back and the test would hang.
        if (dlg->isVisible())
            dlg->reject();
    });
    QTest::mouseClick(m.Btn_New, Qt::LeftButton);
}

} // namespace

TEST_F(Shell_Test, ProgramFolderThatTakesNoFolderMovesTheWorkspaceToTheUserFolderOnce) {
    // A plain file in the folder's place stops its creation even for the superuser, whom
    // permissions would not stop.
    Write_All(dir / "PROJECTS", "a file where the folder should be");
    const fs::path user = dir / "user data";
    dir_user = user.string();
    auto& m = Start();
    // Lets the event loop run, so that work queued at the start is done before the messages are
    // counted.
    QTest::qWait(20);
    EXPECT_EQ(Kolvex.Dir_Projects, (user / "PROJECTS").string());
    EXPECT_EQ(Kolvex.Dir_Master, (dir / "MASTER").string()) << "still read beside the program";
    EXPECT_EQ(Kolvex.Dir_Language, (dir / "LANGUAGE").string());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Information);
    EXPECT_EQ(messages[0].text, Txt(52) + "\n" + QString::fromStdString(user.string()));

    // Emptied so that the next expectation sees only what creating the project says.
    messages.clear();
    Create_Through_Dialog(m, QStringLiteral("Plant_A"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::is_directory(user / "PROJECTS" / "Plant_A" / "bin"));
    // The settings must be in the user folder once the window has closed; the second start below
    // depends on them to find Plant_A.
    m.close();
    EXPECT_TRUE(fs::exists(user / "Kolvex.xml"));
    EXPECT_FALSE(fs::exists(dir / "Kolvex.xml"));

    // From then on the user folder is where it looks first, without a word.
    auto& again = Start();
    QTest::qWait(20);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Kolvex.Project_Name, "Plant_A");
    EXPECT_EQ(again.L_Name_Conf_L2->text(), QStringLiteral("Plant_A"));
}

TEST_F(Shell_Test, UserFolderHoldingSettingsIsLookedAtFirst) {
    const fs::path user = dir / "user";
    // Both halves are needed: the settings name the project Mine, and its folder has to exist for
    // it to be opened. Nothing blocks the program folder here, so the user folder is chosen by
    // precedence and not as a way out.
    fs::create_directories(user / "PROJECTS" / "Mine");
    Write_All(
        user / "Kolvex.xml",
        "<Conf_Settings><lastproj><projectname>Mine</projectname></lastproj></Conf_Settings>");
    dir_user = user.string();
    Start();
    QTest::qWait(20);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Settings_File(Kolvex), (user / "Kolvex.xml").string());
    EXPECT_EQ(Kolvex.Dir_Project, (user / "PROJECTS" / "Mine").string());
}

TEST_F(Shell_Test, ReadOnlyProgramFolderMovesTheWorkspace) {
    fs::create_directories(dir / "program");
    fs::permissions(dir / "program", fs::perms::owner_read | fs::perms::owner_exec);
    // Tries a real write, because permission bits alone do not tell whether this user is held
    // back. If the file opens, the permissions are restored and the test is skipped.
    if (std::ofstream(dir / "program" / "probe")) {
        fs::permissions(dir / "program", fs::perms::owner_all);
        GTEST_SKIP() << "permissions do not stop this user (the superuser; on Windows a "
                        "folder's read-only mark does not stop writing into it)";
    }
    main_window =
        std::make_unique<TFKolvexeFirmWare>((dir / "program").string(), (dir / "user").string());
    QTest::qWait(20);
    // Restored before the expectations, so that the folder can be cleared away whatever their
    // outcome.
    fs::permissions(dir / "program", fs::perms::owner_all);
    EXPECT_EQ(Kolvex.Dir_Projects, (dir / "user" / "PROJECTS").string());
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Shell_Test, FolderThatCannotBeCreatedIsNotBlamedOnTheName) {
    auto& m = Start();
    // Removed only after the start, so the failure falls on the creation of the project and not on
    // the choice of workspace.
    fs::remove_all(Projects()); // PROJECTS gone: no name can be created there
    Create_Through_Dialog(m, QStringLiteral("Plant_A"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              Txt(Text_Projects_Not_Writable) + "\n" + QString::fromStdString(Projects().string()));
    EXPECT_NE(messages[0].text, Txt(105));
    // The failed creation must not leave a project selected.
    EXPECT_TRUE(Kolvex.Dir_Project.empty());
}

// An earlier installation's projects: the main window names them and where
// both folders are, and on Yes copies them; the question comes once.
TEST_F(Shell_Test, EarlierInstallationsProjectsAreNamedAndCopiedOnYes) {
    const fs::path earlier = dir / "earlier install";
    fs::create_directories(earlier / "PROJECTS" / "Site 4" / "bin");
    Write_All(earlier / "PROJECTS" / "Site 4" / "ParGen.xml", "<GeneralParameter/>");
    fs::create_directories(dir / "program");
    main_window = std::make_unique<TFKolvexeFirmWare>((dir / "program").string());
    // Set after construction but before the event loop runs, which is when the question is asked;
    // after qWait() it would come too late.
    main_window->Earlier_Workspace = earlier.string();
    QTest::qWait(20);
    // The question comes first and the report of what was copied second, so the indexes below
    // depend on this order.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, TMsg_Kind::Question);
    const QString question = messages[0].text;
    EXPECT_TRUE(question.startsWith(Txt(58) + "\n" +
                                    QString::fromStdString((earlier / "PROJECTS").string())))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Site 4")));
    EXPECT_TRUE(question.contains(Txt(59) + "\n" +
                                  QString::fromStdString((dir / "program" / "PROJECTS").string())));
    EXPECT_TRUE(question.endsWith(Txt(60)));
    EXPECT_EQ(messages[1].kind, TMsg_Kind::Information);
    EXPECT_EQ(messages[1].text, Txt(61) + "\n    Site 4");
    EXPECT_TRUE(fs::exists(dir / "program" / "PROJECTS" / "Site 4" / "ParGen.xml"));
    EXPECT_TRUE(fs::exists(earlier / "PROJECTS" / "Site 4" / "ParGen.xml")) << "never moved";

    // No a second time: asked once.
    messages.clear();
    // The new window is built before the old one is destroyed. That the question was already asked
    // must therefore be known outside the window object.
    main_window = std::make_unique<TFKolvexeFirmWare>((dir / "program").string());
    main_window->Earlier_Workspace = earlier.string();
    QTest::qWait(20);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Shell_Test, EarlierInstallationsProjectsStayOnNo) {
    const fs::path earlier = dir / "earlier install";
    fs::create_directories(earlier / "PROJECTS" / "Site 4");
    fs::create_directories(dir / "program");
    // Must be in place before the event loop runs, as the question is answered from it.
    answer = QMessageBox::No;
    main_window = std::make_unique<TFKolvexeFirmWare>((dir / "program").string());
    main_window->Earlier_Workspace = earlier.string();
    QTest::qWait(20);
    // Only the question: after No there is no report of copied projects.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "program" / "PROJECTS" / "Site 4"));
    messages.clear();
    main_window = std::make_unique<TFKolvexeFirmWare>((dir / "program").string());
    main_window->Earlier_Workspace = earlier.string();
    QTest::qWait(20);
    // Site 4 was not copied in this case, so the silence cannot come from the project being there
    // already.
    EXPECT_TRUE(messages.empty()) << "asked once, whatever the answer";
}

// Every window shows the configurator's icon in its title bar and the taskbar.
TEST_F(Shell_Test, WindowsCarryTheProgramsIcon) {
    auto& m = Start();
    // Null icons share one cache key, so without this stop the comparisons below would pass with
    // no icon at all.
    ASSERT_FALSE(QApplication::windowIcon().isNull()) << "set at the program's start";
    // An icon can be non-null and still hold no picture, for instance when its file could not be
    // loaded.
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());
    // Copies of one QIcon share their cache key, so equal keys mean the same icon and not merely a
    // similar one.
    EXPECT_EQ(m.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    // Only the windows listed here are checked; a new one has to be added to be covered.
    for (TWindow_Id id : {TWindow_Id::New_Project, TWindow_Id::Open_Conf, TWindow_Id::About,
                          TWindow_Id::Soft_Options})
        EXPECT_EQ(m.Window(id)->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}
