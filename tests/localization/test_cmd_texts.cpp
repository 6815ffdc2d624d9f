/*
 * Runs the texts command in-process and checks its exit code, normal output and error output.
 * Run_Texts hands Cmd_Texts string streams in place of the console and returns what they caught;
 * Lines then cuts the output so that row n can be compared with entry n. Language files come from
 * a TTemp_Dir that lives as long as the test using it.
 */
#include "Cmd_Texts.h"
#include "Temp_Dir.h"
#include "ULanguage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct TRun {
    int code;
    std::string out, err;
};

TRun Run_Texts(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = Cmd_Texts(args, out, err);
    return {code, out.str(), err.str()};
}

// getline yields no extra element for a final line end, so "a\nb\n" gives two lines and the count
// can be compared with Text_Count directly.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(Cmd_Texts, Prints_Every_Entry_With_Its_Index_In_Quotes) {
    TRun r = Run_Texts({});
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), std::size_t(Text_Count));
    EXPECT_EQ(lines[0], "0 \"Begin\"");
    EXPECT_EQ(lines[9], "9 \"None Configuration Opened \"");
    EXPECT_EQ(lines[1499], "1499 \" \"");
}

TEST(Cmd_Texts, Language_File_And_Report) {
    TTemp_Dir dir;
    auto file = dir.Write("Italiano.lng", "\xEF\xBB\xBF; header\r\nSTR12 = Nuova\r\n"
                                          "STR317 = \xC2\xB6 a \xC2\xB6\r\nSTR2000 = no\r\n");
    TRun plain = Run_Texts({"--language", file.string()});
    ASSERT_EQ(plain.code, 0) << plain.err;
    auto lines = Lines(plain.out);
    ASSERT_EQ(lines.size(), std::size_t(Text_Count));
    EXPECT_EQ(lines[12], "12 \"Nuova\"");
    EXPECT_EQ(lines[317], "317 \" a \"");

    TRun rep = Run_Texts({"--report", "--language=" + file.string()});
    ASSERT_EQ(rep.code, 0) << rep.err;
    auto rlines = Lines(rep.out);
    ASSERT_GT(rlines.size(), std::size_t(Text_Count));
    // If the heading is missing, find returns npos and substr throws, so the test fails here
    // instead of searching the listing.
    const std::string tail(rep.out.substr(rep.out.find("\nIgnored lines")));
    EXPECT_NE(tail.find("Ignored lines of " + file.string() + ": 2"), std::string::npos) << tail;
    EXPECT_NE(tail.find("line 1: does not begin with STR: ; header"), std::string::npos) << tail;
    EXPECT_NE(tail.find("line 4: index 2000 is outside 0 to 1499: STR2000 = no"), std::string::npos)
        << tail;
}

TEST(Cmd_Texts, Wrong_Arguments_And_Unreadable_Files) {
    TTemp_Dir dir;
    const struct {
        std::vector<std::string> args;
        // 2 for arguments that cannot be used, 1 for a file that cannot be read.
        int code;
        const char* says;
    } cases[] = {
        {{"--frobnicate"}, 2, "unknown argument \"--frobnicate\""},
        {{"--language"}, 2, "--language needs a file name"},
        {{"--language="}, 2, "--language needs a file name"},
        {{"--language", (dir.path() / "missing.lng").string()}, 1, "missing.lng"},
        {{"--language", dir.path().string()}, 1, "folder"},
    };
    for (const auto& c : cases) {
        TRun r = Run_Texts(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_TRUE(r.out.empty()) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(Cmd_Texts, Help) {
    TRun r = Run_Texts({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: kolvex texts [--language FILE] [--report]"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

} // namespace
