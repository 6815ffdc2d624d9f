// The main window's Report button: both documents into the project's folder.
#include "../editors/Editor_Fixture.h"
#include "../projectfiles/WorkedExample.h"

#include "UReport_Button.h"

namespace {

// Adds nothing to Editor_Test but a suite name of its own for these tests.
class Report_Button_Test : public Editor_Test {};

TEST_F(Report_Button_Test, Writes_Both_Documents_Into_The_Project) {
    TTemp_Project p("Line 3");
    Put_Worked_Example(p);
    Kolvex.Dir_Project = p.Folder();
    Kolvex.Project_Name = "Line 3";
    TReport_Button b(nullptr, 0, 0, 170, 40);
    b.Set_Lang();
    EXPECT_EQ(b.text().toStdString(), "Report");
    b.click();
    // Exactly one message may appear, and the check stops the test here because Kinds[0] is read
    // next.
    ASSERT_EQ(Kinds.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Information) << Last_Message();
    EXPECT_NE(Last_Message().find("Line 3_report.pdf"), std::string::npos) << Last_Message();
    EXPECT_TRUE(p.Get("Line 3_report.pdf").starts_with("%PDF-"));
    EXPECT_NE(p.Get("Line 3_report.html").find("Line 3"), std::string::npos);
}

TEST_F(Report_Button_Test, Without_A_Project_Says_So_And_Writes_Nothing) {
    Kolvex.Dir_Project.clear();
    TReport_Button b(nullptr, 0, 0, 170, 40);
    b.click();
    ASSERT_EQ(Kinds.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Error);
    EXPECT_EQ(Last_Message(), Builtin_Text(19));
}

TEST_F(Report_Button_Test, A_Folder_That_Cannot_Be_Written_Is_Said_So) {
    TTemp_Project p;
    Put_Worked_Example(p);
    Kolvex.Dir_Project = p.Folder();
    // A folder where the report should go blocks it.
    Kolvex.Project_Name = "blocked";
    // A directory of the same name keeps the HTML file from being opened for writing, whatever
    // rights the user running the tests has.
    std::filesystem::create_directories(p.Dir() / "blocked_report.html");
    TReport_Button b(nullptr, 0, 0, 170, 40);
    b.click();
    ASSERT_EQ(Kinds.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Error);
    // Searched for rather than compared whole, so the message may say more than text 66.
    EXPECT_NE(Last_Message().find(Builtin_Text(66)), std::string::npos) << Last_Message();
}

} // namespace
