/*
 * Tests the checks on frame tables, communication settings and whole project folders. The
 * single-value checks return a fault code, which is turned into a text number per direction; the
 * project check reads the files of a folder and returns a list of problems, each with file, row,
 * text and a flag that separates warnings from errors. Tests of that list write small XML files
 * into a scratch folder, run the check and search the result. Texts are tested both in the
 * built-in English and through the global text table, which has to be loaded before it is used.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ProjectFixture.h"
#include "ULanguage.h"
#include "UProjectCheck.h"

namespace {

// Sets just the three fields the frame check is tested on; the others stay as a new row has them.
TCob_Row Row(const char* cob_id, const char* dimensin, const char* type) {
    TCob_Row r;
    r.CobID = cob_id;
    r.Dimensin = dimensin;
    r.Type = type;
    return r;
}

} // namespace

TEST(ProjectCheck, FrameRowChecksInTheEditorsOrder) {
    struct TCase {
        TCob_Row row;
        TFrame_Fault fault;
    };
    const char* A = "CAN 2.0A 11bits";
    const char* B = "CAN 2.0B 29bits";
    // The type is judged first, since it decides which CobID limit applies: 2047 (0x7FF) for 11
    // bits, 0x1FFFFFFF for 29. Hexadecimal needs "0x" or "$" in front, so a bare "A" is refused.
    // Unlike the type, the dimension is not trimmed.
    const TCase cases[] = {
        {Row("2047", "8", A), TFrame_Fault::None},
        {Row("0x7FF", "1", A), TFrame_Fault::None},
        {Row("$7FF", "1", " can 2.0a 11BITS "), TFrame_Fault::None}, // trimmed, any case
        {Row("2048", "8", A), TFrame_Fault::CobID_11},
        {Row("0x1FFFFFFF", "8", B), TFrame_Fault::None},
        {Row("0x20000000", "8", B), TFrame_Fault::CobID_29},
        {Row("A", "8", A), TFrame_Fault::CobID_11},
        {Row("A", "8", B), TFrame_Fault::CobID_29},
        {Row("-1", "8", A), TFrame_Fault::CobID_11},
        {Row("5", "", ""), TFrame_Fault::Type}, // type before CobID and dimension
        {Row("99999", "0", "CAN 2.0A"), TFrame_Fault::Type},
        {Row("5", "0", A), TFrame_Fault::Dimension},
        {Row("5", "9", A), TFrame_Fault::Dimension},
        {Row("5", "8 ", A), TFrame_Fault::Dimension}, // trailing blank
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Check_Frame_Row(c.row), c.fault)
            << c.row.CobID << "/" << c.row.Dimensin << "/" << c.row.Type;
}

TEST(ProjectCheck, FrameTableStopsAtTheFirstEmptyCobID) {
    std::vector<TCob_Row> rows = {Row("1", "8", "CAN 2.0A 11bits"),
                                  Row("2", "9", "CAN 2.0A 11bits"), Row("  ", "", ""),
                                  Row("x", "", "")};
    // A CobID of blanks alone counts as empty, so the table ends after two rows.
    EXPECT_EQ(Frame_Rows_Used(rows), 2u);
    TFrame_Check c = Check_Frame_Rows(rows);
    EXPECT_EQ(c.Fault, TFrame_Fault::Dimension);
    // Row numbers in results count from 1: the bad dimension "9" is in rows[1], reported as row 2.
    EXPECT_EQ(c.Row, 2);
    rows[1].Dimensin = "8";
    EXPECT_EQ(Check_Frame_Rows(rows).Fault, TFrame_Fault::None); // row 4 is never examined
    // The result is an entry number of the text table, and the two directions have entries of
    // their own.
    EXPECT_EQ(Frame_Fault_Text(TDirection::Receive, TFrame_Fault::Type), 1126);
    EXPECT_EQ(Frame_Fault_Text(TDirection::Transmit, TFrame_Fault::Dimension), 1229);
    EXPECT_EQ(Frame_Error_Row_Text(TDirection::Transmit), 1225);
}

TEST(ProjectCheck, CommunicationSettings) {
    struct TCase {
        const char *timeout, *modreg, *iddev;
        TParGen_Fault fault;
    };
    // The fields are checked from left to right and the first fault wins: {"12 ", "0", "0"} has
    // three bad values but reports the timeout. Accepted are 0 to 255, 1 to 65535 and 1 to 247. A
    // leading blank passes, a trailing one does not.
    const TCase cases[] = {
        {"$FF", "65535", "247", TParGen_Fault::None},
        {" 12", "1", "1", TParGen_Fault::None},
        {"12 ", "0", "0", TParGen_Fault::TimeOut_Data},
        {"256", "1", "1", TParGen_Fault::TimeOut_Data},
        {"0", "0", "0", TParGen_Fault::TO_ModReg},
        {"0", "65536", "1", TParGen_Fault::TO_ModReg},
        {"0", "1", "248", TParGen_Fault::IDDev_Ser},
        {"0", "1", "", TParGen_Fault::IDDev_Ser},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Check_ParGen(c.timeout, c.modreg, c.iddev), c.fault) << c.timeout;
    EXPECT_EQ(ParGen_Fault_Text(TParGen_Fault::TO_ModReg), 449);
}

namespace {

// True if one single problem matches in all four respects; `words` may be any part of its text.
// Row 0 stands for a problem of the file as a whole. Matching a part keeps the tests independent
// of the full wording.
bool Has(const std::vector<TProblem>& ps, bool warning, const std::string& file, int row,
         const std::string& words) {
    return std::any_of(ps.begin(), ps.end(), [&](const TProblem& p) {
        return p.Warning == warning && p.File == file && p.Row == row &&
               p.Text.find(words) != std::string::npos;
    });
}

} // namespace

TEST(ProjectCheck, ProjectListsEveryProblemWithFileAndRow) {
    TTemp_Project p;
    p.Put(Name_ParGen, "<GeneralParameter><TimeOut_Data>300</TimeOut_Data>"
                       "<IDDev_Ser>0</IDDev_Ser><Cancel_Data>yes</Cancel_Data></GeneralParameter>");
    // 2048 and $800 are the same number in the same 29-bit format, so row 4 is a twin of row 3.
    // Row 1 has that number too, but as an 11-bit frame, where it is out of range instead.
    p.Put(Name_RCobDef, "<COBID><row CobID=\"0x800\" Dimensin=\"2\" Type=\"CAN 2.0A 11bits\"/>"
                        "<row CobID=\"1\" Dimensin=\"0\" Type=\"\"/>"
                        "<row CobID=\"2048\" Dimensin=\"2\" Type=\"CAN 2.0B 29bits\"/>"
                        "<row CobID=\"$800\" Dimensin=\"8\" Type=\"CAN 2.0B 29bits\"/></COBID>");
    // The empty CobID in row 2 ends the table although row 3 is filled, which gives a warning and
    // not an error.
    p.Put(Name_TCobDef, "<COBID><row CobID=\"1\" Dimensin=\"2\" Type=\"CAN 2.0A 11bits\"/>"
                        "<row CobID=\"\"/><row CobID=\"3\"/></COBID>");
    // One fault per row or more: row 1 points at byte 3 of a 2-byte frame, row 2 repeats Index 10
    // as 0xA, row 3 names frame 5 where the table has four, and row 4 names none.
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"1\" PosComp=\"19\"/>"
                         "<row Index=\"0xA\" NrPdo=\"3\" PosComp=\"0\"/>"
                         "<row Index=\"70000\" NrPdo=\"5\" PosComp=\"18\"/>"
                         "<row Index=\"11\" PosComp=\"18\"/></RInfoCob>");
    p.Put(Name_TInfoCob, "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/>"
                         "<row Index=\"2\" NrPdo=\"1\" PosComp=\"32\"/></TInfoCob>");
    std::vector<TProblem> ps = Check_Project(Project_Files(p.Folder()));
    std::string all;
    for (const TProblem& x : ps)
        all += Problem_Text(x) + "\n";
    // Prints the complete problem list with any expectation that fails, as a plain true or false
    // would not show what was found.
    SCOPED_TRACE(all);

    EXPECT_TRUE(Has(ps, false, Name_ParGen, 0, "TimeOut_Data \"300\""));
    EXPECT_TRUE(Has(ps, false, Name_ParGen, 0, "IDDev_Ser \"0\""));
    EXPECT_TRUE(Has(ps, true, Name_ParGen, 0, "Cancel_Data \"yes\""));
    EXPECT_TRUE(Has(ps, false, Name_RCobDef, 1, "CobID \"0x800\""));
    EXPECT_TRUE(Has(ps, false, Name_RCobDef, 2, "Type"));
    EXPECT_TRUE(Has(ps, false, Name_RCobDef, 2, "Dimension \"0\""));
    EXPECT_TRUE(Has(ps, true, Name_RCobDef, 4, "also used by row 3"));
    EXPECT_TRUE(Has(ps, true, Name_TCobDef, 2, "empty CobID"));
    EXPECT_TRUE(Has(ps, false, Name_RInfoCob, 1, "low byte 3")); // frame has 2 bytes
    EXPECT_TRUE(Has(ps, false, Name_RInfoCob, 2, "already used by row 1"));
    EXPECT_TRUE(Has(ps, true, Name_RInfoCob, 2, "None"));
    EXPECT_TRUE(Has(ps, false, Name_RInfoCob, 3, "names no frame"));
    EXPECT_TRUE(Has(ps, false, Name_RInfoCob, 4, "no NrPdo"));
    EXPECT_TRUE(Has(ps, true, Name_TInfoCob, 2, "byte 2 of frame 1 is also written by row 1"));
}

// Whatever the compiler would build differently from what the editors show is
// reported, and the list comes sorted by file and row.
TEST(ProjectCheck, CheckAgreesWithTheCompiler) {
    TTemp_Project p;
    p.Put(Name_ParGen, "<GeneralParameter><Par_Ser>5</Par_Ser></GeneralParameter>");
    // The blank in front of the type passes Check_Frame_Row, which trims, but the project check
    // reports it as an error.
    p.Put(Name_TCobDef, "<COBID><row CobID=\"1\" Dimensin=\"2\" RTR=\"yes\" "
                        "Type=\" CAN 2.0B 29bits\" Mnemonic=\"Motor\"/></COBID>");
    p.Put(Name_RCobDef, "<!--note--><COBID><row CobID=\"1\" Dimensin=\"2\" "
                        "Type=\"CAN 2.0A 11bits\"/></COBID>");
    p.Put(Name_TInfoCob, "<Map><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></Map>");
    std::vector<TProblem> ps = Check_Project(Project_Files(p.Folder()));
    std::string all;
    for (const TProblem& x : ps)
        all += Problem_Text(x) + "\n";
    SCOPED_TRACE(all);
    // The compiler takes the parity list's default entry, as the editor shows it.
    EXPECT_TRUE(Has(ps, true, Name_ParGen, 0, "Par_Ser \"5\" is not a list position 0 to 2"));
    // Together with the line above this fixes the severity: the parity value has to be a warning
    // and must not appear as an error as well.
    EXPECT_FALSE(Has(ps, false, Name_ParGen, 0, "Par_Ser"));
    EXPECT_TRUE(Has(ps, false, Name_TCobDef, 1, "blanks around it"));
    EXPECT_TRUE(Has(ps, true, Name_TCobDef, 1, "RTR \"yes\" is not Y or N"));
    EXPECT_TRUE(Has(ps, true, Name_TInfoCob, 0, "root element is <Map>"));
    // The row is named by its number and by the frame's CobID, with the mnemonic in brackets when
    // there is one.
    EXPECT_NE(all.find("TCobDef.xml row 1 (frame 1 (Motor)): error: Type"), std::string::npos);
    // A file whose root comes after a comment: the readers either find it or
    // the check says that the compiler reads nothing from it.
    std::vector<TCob_Row> rows;
    Read_Cob_File(p.Path(Name_RCobDef), rows);
    // Comparing the two results accepts either behaviour of the reader, but not an empty table
    // without a message, nor a message about a table that was read.
    EXPECT_EQ(rows.empty(), Has(ps, false, Name_RCobDef, 0, "does not begin with its root"));
    for (std::size_t i = 1; i < ps.size(); ++i) {
        // The rank is the file's place in the fixed order and then the row, compared in that
        // sequence. Equal ranks are allowed, as one row can have several problems.
        auto rank = [](const TProblem& x) {
            const std::string order[] = {Name_ParGen, Name_RCobDef, Name_TCobDef, Name_RInfoCob,
                                         Name_TInfoCob};
            return std::make_pair(
                std::find(std::begin(order), std::end(order), x.File) - std::begin(order), x.Row);
        };
        EXPECT_LE(rank(ps[i - 1]), rank(ps[i]));
    }
}

TEST(ProjectCheck, CleanProjectHasNoProblem) {
    TTemp_Project p;
    p.Put(Name_RCobDef, "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                        "Cancel=\"\" Mnemonic=\"\"/></COBID>");
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>");
    EXPECT_TRUE(Check_Project(Project_Files(p.Folder())).empty());
    // No folder "empty" is ever created, so this shows that missing files alone are no problem.
    EXPECT_TRUE(Check_Project(Project_Files(p.Path("empty"))).empty());
}

TEST(ProjectCheck, BrokenFileIsOneError) {
    TTemp_Project p;
    // The text breaks off inside a tag, so no rows can be judged and the parse error remains the
    // only entry.
    p.Put(Name_TCobDef, "<COBID><row");
    std::vector<TProblem> ps = Check_Project(Project_Files(p.Folder()));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_FALSE(ps[0].Warning);
    EXPECT_NE(ps[0].Text.find("not well-formed"), std::string::npos);
}

// The lines the update window shows come from the text table, so they follow
// the language; kolvex keeps the built-in English.
TEST(ProjectCheck, ProblemLinesFollowTheLanguage) {
    TTemp_Project p;
    p.Put(Name_RCobDef, "<COBID><row CobID=\"0x800\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                        "Mnemonic=\"Motor\"/></COBID>");
    std::vector<TProblem> ps = Check_Project(Project_Files(p.Folder()));
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(Problem_Text(ps[0]),
              "RCobDef.xml row 1 (frame 0x800 (Motor)): error: CobID \"0x800\" must be between 0 "
              "and 0x7FF");
    Load_Default_Texts();
    // Loading replaces entries of the global Text_Table, which is then passed on explicitly;
    // Problem_Text above took no table and gave English.
    ASSERT_TRUE(Load_Language_File(KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"));
    EXPECT_EQ(Problem_Lines(ps, false, 10, Text_Table),
              std::vector<std::string>{"RCobDef.xml riga 1 (frame 0x800 (Motor)): errore: Il CobID "
                                       "\"0x800\" deve essere compreso tra 0 e 0x7FF"});
    // Back to the built-in texts, since the last expectation is in English and the table is
    // shared.
    Load_Default_Texts();
    // Beyond the longest list, one line says how many more there are.
    ps.resize(3, ps[0]);
    // With room for one line out of three, the result is that line plus a closing one that counts
    // the other two.
    std::vector<std::string> lines = Problem_Lines(ps, false, 1, Text_Table);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "... and 2 more lines.");
}
