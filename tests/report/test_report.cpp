// The commissioning report's model and its HTML, without Qt.
#include <gtest/gtest.h>

#include <regex>

#include "../projectfiles/WorkedExample.h"
#include "Count_Word.h"
#include "Sha256.h"
#include "ULanguage.h"
#include "UReport.h"

namespace {

// The notation is the address plus one behind a 4, padded to four digits; a receive register also
// gets the form with a 3. So 99 becomes 40100 / 30100, and hex 0x64, which is 100, becomes 40101.
// Addresses above 65535 and text that is no number give an empty string.
TEST(Report, Register_Notation) {
    const struct {
        const char* address;
        TDirection dir;
        const char* text;
    } cases[] = {
        {"0", TDirection::Transmit, "40001"},
        {"99", TDirection::Receive, "40100 / 30100"},
        {"0x64", TDirection::Transmit, "40101"},
        {"9998", TDirection::Transmit, "49999"},
        // Past 9999 the notation takes six digits.
        {"9999", TDirection::Receive, "410000 / 310000"},
        {"65535", TDirection::Transmit, "465536"},
        {"65536", TDirection::Transmit, ""},
        {"abc", TDirection::Receive, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Register_Notation(c.address, c.dir), c.text) << c.address;
}

// The text a reader sees: tags dropped, entities read.
std::string Html_Text(const std::string& html) {
    // Tags go first, while typed markup is still written as entities; read the other way round, an
    // escaped "<script>" would be dropped as a tag. Each tag leaves a space, so numbers in
    // neighbouring cells do not run together and Count_Word can tell them apart.
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    // The ampersand comes last: "&amp;lt;" must end as "&lt;", not be read a second time into "<".
    for (auto [entity, c] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}})
        text = std::regex_replace(text, std::regex(entity), c);
    return text;
}

class Report_Test : public ::testing::Test {
  protected:
    // The text table is shared by the whole test program, so it is reset before and after each
    // test; otherwise the Italian texts of one test would leak into the next.
    void SetUp() override { Load_Default_Texts(); }
    void TearDown() override { Load_Default_Texts(); }
    // Reads the project folder anew at each call, so a test writes its files first and calls this
    // again after changing them. Time and version are fixed, which lets the tests search for them.
    TReport Make() const {
        return Make_Report(P.Folder(), "2026-12-17 10:00", "2.004", Text_Table);
    }
    TTemp_Project P{"Plant 7"};
};

TEST_F(Report_Test, Worked_Example_Holds_What_Was_Configured) {
    Put_Worked_Example(P);
    const TReport r = Make();
    EXPECT_EQ(r.Project_Name, "Plant 7");
    ASSERT_EQ(r.Receive.Frames.size(), 1u);
    ASSERT_EQ(r.Transmit.Frames.size(), 1u);
    EXPECT_EQ(r.Receive.Frames[0].Bits, "11");
    EXPECT_EQ(r.Receive.Frames[0].CobID, "0x181");
    EXPECT_EQ(r.Transmit.Frames[0].CobID, "0x00000201"); // 29-bit: eight digits
    EXPECT_EQ(r.Transmit.Frames[0].Bits, "29");
    EXPECT_EQ(r.Receive.Frames[0].Flag, "True"); // Cancel="Y"
    EXPECT_EQ(r.Transmit.Frames[0].Flag, "False");
    EXPECT_EQ(Strip_Used_Text(r.Receive.Frames[0].Strip), "2/8");
    EXPECT_EQ(Strip_Used_Text(r.Transmit.Frames[0].Strip), "1/4");
    EXPECT_TRUE(r.Problems.empty());
    EXPECT_TRUE(r.Banks.empty()); // not compiled yet

    const std::string text = Html_Text(Report_Html(r));
    // "0x201" is no part of "0x00000201", so the text has to hold the short form as well.
    for (const char* words :
         {"Commissioning report", "Plant 7", "2026-12-17 10:00", "2.004", "250K", "115200", "EVEN",
          "0x181", "0x201", "11-bit", "29-bit", "CAN 2.0B 29bits", "40011 / 30011", "40021",
          "The check finds no problems.", "The project's bin folder holds no bank files."})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    // Counted as a whole word, so a longer number containing these digits would not pass for the
    // register.
    for (const char* reg : {"40011", "40021"})
        EXPECT_EQ(Count_Word(text, reg), 1u) << reg;
}

TEST_F(Report_Test, Bank_Files_Are_Named_By_Checksum_And_Compared) {
    Put_Worked_Example(P);
    TBank_Images images;
    // The bank files must be on disk before Make, which looks for them in the project's bin
    // folder.
    ASSERT_TRUE(Compile_Banks(Project_Files(P.Folder()), images));
    ASSERT_TRUE(Write_Bank_Files(P.Folder(), images));
    TReport r = Make();
    ASSERT_EQ(r.Banks.size(), 3u);
    for (const TReport_Bank& b : r.Banks) {
        EXPECT_TRUE(b.Present && b.Matches) << b.File;
        EXPECT_EQ(b.Sha256, kolvex::Sha256_Hex(P.Get("bin/" + b.File))) << b.File;
    }
    // A map changed after the compilation: the register bank no longer matches.
    P.Put(Name_TInfoCob, "<TInfoCob><row Index=\"21\" NrPdo=\"1\" PosComp=\"3\" "
                         "Write_CAN_Frame=\"1\"/></TInfoCob>");
    // Banks are told apart by position: the removed file is entry 1, the changed map affects entry
    // 2, and entry 0 stays a match.
    std::filesystem::remove(P.Dir() / "bin" / Bank_CAN_Name);
    r = Make();
    ASSERT_EQ(r.Banks.size(), 3u);
    EXPECT_TRUE(r.Banks[0].Matches);
    EXPECT_FALSE(r.Banks[1].Present);
    EXPECT_FALSE(r.Banks[2].Matches);
    const std::string text = Html_Text(Report_Html(r));
    EXPECT_NE(text.find("missing"), std::string::npos);
    EXPECT_NE(text.find("differs from the project"), std::string::npos);
    EXPECT_NE(text.find(r.Banks[0].Sha256), std::string::npos);
}

TEST_F(Report_Test, Problems_And_Typed_Text_Are_Shown_As_Text) {
    Put_Worked_Example(P);
    // A mnemonic is what the user typed: markup in it stays text.
    P.Put(Name_RCobDef,
          "<COBID><row CobID=\"0x181\" Dimensin=\"2\" Type=\"CAN 2.0A 11bits\" "
          "Cancel=\"Y\" Mnemonic=\"&lt;script&gt;x&lt;/script&gt; &amp; co\"/></COBID>");
    // PosComp packs both places into one number, high byte times 16 plus low byte: 19 is 1 * 16 +
    // 3.
    P.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"1\" PosComp=\"19\"/></RInfoCob>");
    const TReport r = Make();
    // Register 10 takes bytes 1 and 3 of a two-byte frame.
    EXPECT_EQ(r.Errors, 1u);
    // Only byte 1 lies inside the two-byte frame, so the low byte at 3 is not counted as used.
    EXPECT_EQ(Strip_Used_Text(r.Receive.Frames[0].Strip), "1/2");
    // The raw HTML is kept, since Html_Text would strip a real script tag and hide the very thing
    // looked for below.
    const std::string html = Report_Html(r);
    EXPECT_NE(Html_Text(html).find("1 error(s), 0 warning(s)"), std::string::npos);
    EXPECT_NE(Html_Text(html).find("low byte 3 is beyond"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt; &amp; co"), std::string::npos);
}

TEST_F(Report_Test, Follows_The_Language) {
    Put_Worked_Example(P);
    // Must come before Make, which hands the current Text_Table to the report.
    ASSERT_TRUE(Load_Language_File(KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"));
    const std::string text = Html_Text(Report_Html(Make()));
    for (const char* words : {"Rapporto di messa in servizio", "Impostazioni di comunicazione",
                              "Progetto", "Il controllo non trova problemi."})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_EQ(text.find("Commissioning report"), std::string::npos);
}

TEST_F(Report_Test, Large_Project_Holds_Every_Register_Once) {
    Put_Largest_Project(P);
    const TReport r = Make();
    EXPECT_EQ(r.Receive.Frames.size() + r.Transmit.Frames.size(), 500u);
    // Stored in decimal, shown in hex.
    EXPECT_EQ(r.Receive.Frames[0].CobID, "0x18FF0000");
    EXPECT_EQ(r.Receive.Frames[1].CobID, "0x101");
    EXPECT_EQ(r.Receive.Registers + r.Transmit.Registers, 4096u);
    const std::string text = Html_Text(Report_Html(r));
    // Addresses 0..4095: 40001..44096 in the register notation.
    std::size_t wrong = 0;
    // Address 0 gives n = "1" and the word "40001"; 4095 gives "4096" and "44096". With n never
    // longer than four digits, the padding length cannot wrap below zero.
    for (int a = 0; a < 4096; ++a) {
        std::string n = std::to_string(a + 1);
        wrong += Count_Word(text, "4" + std::string(4 - n.size(), '0') + n) != 1;
    }
    // Misses are summed, so a broken layout fails with one number instead of thousands of lines.
    EXPECT_EQ(wrong, 0u);
}

} // namespace
