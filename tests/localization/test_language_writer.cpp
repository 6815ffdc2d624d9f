// Language files written from a table (the shipped English.lng among them),
// and the translator's warnings about lines read other than meant.
#include "Cmd_Texts.h"
#include "Temp_Dir.h"
#include "ULanguage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs and the byte-order mark exactly as stored, which the byte
// comparisons below depend on. A file that cannot be opened gives an empty string, so the
// expectation on its content fails instead of an exception.
std::string Read_Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Resets the global Text_Table as a side effect and hands back a copy, so a test can edit its own
// table without touching the one the loader fills.
std::vector<std::string> Builtin() {
    Load_Default_Texts();
    return Text_Table;
}

TEST(Language_Writer, Shipped_English_File_Gives_Exactly_The_Builtin_Texts) {
#ifndef KOLVEX_SHIPS_ENGLISH
    GTEST_SKIP() << "this build writes no English.lng (no configurator, or a cross-build)";
#endif
    const fs::path dir = fs::path(KOLVEX_OUTPUT_DIR) / "LANGUAGE";
    const std::string bytes = Read_Bytes(dir / "English.lng");
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF")) << "UTF-8 with byte-order mark";
    // The first LF has to sit directly behind the first CR. In a file without any CR LF the right
    // side wraps from npos to 0, so the comparison fails there too.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "CR LF line ends";
    EXPECT_TRUE(fs::is_regular_file(dir / "English.bmp")) << "a flag of its own";

    // Start from something else, so that every entry has to come from the file.
    Load_Default_Texts();
    for (auto& t : Text_Table)
        t = "x";
    TLanguage_Report report;
    ASSERT_TRUE(Load_Language_File(dir / "English.lng", &report));
    for (int i = 0; i < Text_Count; ++i) {
        // An entry whose built-in text is a single blank gets no line in a written file, so there
        // is nothing to compare for it.
        if (Builtin_Text(i) != " ") {
            EXPECT_EQ(Text_Table[std::size_t(i)], Builtin_Text(i)) << "entry " << i;
        }
    }
    EXPECT_TRUE(report.ignored.empty());
    EXPECT_TRUE(report.doubtful.empty());
    EXPECT_TRUE(report.warning.empty());
}

TEST(Language_Writer, Round_Trip_Keeps_Outer_Blanks_And_Leaves_Out_What_No_Line_Can_Carry) {
    std::vector<std::string> table = Builtin();
    table[9] = "Nessuna configurazione aperta ";
    table[317] = " a ";
    table[12] = "\tTab in front";
    table[13] = "a /#/ b";
    table[14] = "two\r\nlines";
    table[16] = "pilcrow \xC2\xB6 inside";
    table[17] = "";
    table[500] = "was a blank";
    std::vector<int> cannot;
    const std::string file = Language_File_Text(table, &cannot);
    // Entry 13 contains "/#/", 14 a line break, 16 a pilcrow and 17 is empty. The leading tab of
    // entry 12 is no obstacle.
    EXPECT_EQ(cannot, (std::vector<int>{13, 14, 16, 17}));
    // Outer blanks survive because the writer puts a pilcrow (C2 B6 in UTF-8) at both ends of the
    // text.
    EXPECT_NE(file.find("STR317 = \xC2\xB6 a \xC2\xB6\r\n"), std::string::npos);
    EXPECT_EQ(file.find("STR1499 ="), std::string::npos) << "one-blank entries need no line";

    Load_Default_Texts();
    Apply_Language_Text(file);
    // Entry 500 is a single blank by default, but its changed text does get a line and comes back.
    for (int i : {9, 317, 12, 500})
        EXPECT_EQ(Text_Table[std::size_t(i)], table[std::size_t(i)]) << i;
    // The defaults were loaded before the file was applied, so an entry without a line keeps its
    // built-in text.
    for (int i : cannot)
        EXPECT_EQ(Text_Table[std::size_t(i)], Builtin_Text(i)) << i;
}

TEST(Language_Writer, Report_Warns_About_Lines_Read_Other_Than_Meant) {
    Load_Default_Texts();
    TLanguage_Report report;
    // Without a blank in front of "=", the last digit of the number is lost: "STR12=" addresses
    // entry 1, not 12. A doubtful line is still applied; the report only tells about it.
    Apply_Language_Text("\xEF\xBB\xBF"
                        "STR12=Nuova\r\n"                               // sets entry 1
                        "STR13 = Apri\r\n"                              // fine
                        "STR103 = Conferma il nome\r\n"                 // "OK": far too long
                        "STR0 = Inizio\r\n"                             // 6 for 5: fits
                        "STR304 =\xC2\xB6Lingua scelta : \xC2\xB6\r\n", // 17 for 20
                        &report);
    ASSERT_EQ(report.doubtful.size(), 2u);
    EXPECT_EQ(report.doubtful[0].line_no, 1);
    EXPECT_NE(report.doubtful[0].reason.find("sets entry 1"), std::string::npos)
        << report.doubtful[0].reason;
    EXPECT_EQ(report.doubtful[1].line_no, 3);
    EXPECT_NE(report.doubtful[1].reason.find("16 characters for a built-in text of 2"),
              std::string::npos)
        << report.doubtful[1].reason;
    EXPECT_EQ(Text_Table[1], "Nuova") << "the loader itself still follows the rule";
}

TEST(Language_Writer, Kolvex_Texts_Saves_A_Language_File_And_Reports_Doubts) {
    TTemp_Dir dir;
    const fs::path in = dir.Write("Mine.lng", "\xEF\xBB\xBFSTR0 = Anfang\r\nSTR15=Schritt\r\n");
    const fs::path out = dir.path() / "Saved.lng";
    std::ostringstream o, e;
    ASSERT_EQ(Cmd_Texts({"--language", in.string(), "--save-language", out.string()}, o, e), 0)
        << e.str();
    EXPECT_TRUE(o.str().empty()) << "the table goes to the file, not the screen";
    // "STR15=Schritt" was read as entry 1, so the saved file carries it as a proper "STR1 =
    // Schritt" line.
    const std::string saved = Read_Bytes(out);
    EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBFSTR0 = Anfang\r\nSTR1 = Schritt\r\n")) << saved;

    std::ostringstream o2, e2;
    ASSERT_EQ(Cmd_Texts({"--report", "--language", in.string()}, o2, e2), 0);
    EXPECT_NE(o2.str().find("Doubtful lines of " + in.string() + ": 1"), std::string::npos);
    EXPECT_NE(o2.str().find("line 2: no blank in front of \"=\""), std::string::npos) << o2.str();

    std::ostringstream o3, e3;
    // An option without its value ends with code 2; a target in a folder that does not exist ends
    // with code 1.
    EXPECT_EQ(Cmd_Texts({"--save-language"}, o3, e3), 2);
    EXPECT_EQ(Cmd_Texts({"--save-language", (dir.path() / "no" / "x.lng").string()}, o3, e3), 1);
}

} // namespace
