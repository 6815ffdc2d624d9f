/*
 * Checks how language files turn into table entries, from a single line up to choosing a file by
 * language name. Parse_Language_Line is tested alone first, then Decode_To_Utf8 and
 * Apply_Language_Text on bytes in memory, and last Load_Language_File and Load_Language on real
 * paths. The results land in Text_Table, which the tests share, so a test that compares entries
 * first loads the defaults or sets the table itself. Without that step a text left by an earlier
 * test could pass or fail the check.
 */
#include "Temp_Dir.h"
#include "ULanguage.h"
#include "UText_Decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace std::string_literals;

// True when `s` is well-formed UTF-8 (what Qt and the tool's output expect).
bool Is_Utf8(std::string_view s) {
    // The lead byte gives the sequence length n, and 0 marks a byte that cannot lead, such as 0x80
    // or 0xC0. The length check comes before the inner loop so that a cut sequence, say E2 82 at
    // the end with n = 3, is refused without reading past the view.
    for (std::size_t i = 0; i < s.size();) {
        auto b = (unsigned char)s[i];
        std::size_t n = b < 0x80                 ? 1
                        : b >= 0xC2 && b <= 0xDF ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if (((unsigned char)s[i + k] & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

struct TLine_Case {
    std::string line;
    int index; // -1: the line is ignored
    std::string text;
};

TEST(Language_Line, Index_Text_Comment_And_Pilcrow_Rules) {
    // The index field ends one character before "=", whatever that character is: "STR12 =" gives
    // 12, "STR12=" gives 1, and "STR1=" leaves no digit and is ignored. A character may be several
    // bytes long, as the accent and euro cases show. Literals are split after some pilcrows
    // because a hex escape would otherwise swallow a following letter such as "a" or "d".
    const TLine_Case cases[] = {
        {"STR12 = Hello", 12, "Hello"},
        // The character in front of "=" never belongs to the index.
        {"STR12=Hello", 1, "Hello"},
        {"STR12x= Hello", 12, "Hello"},
        {"STR12\xC3\xA9= accent in front of =", 12, "accent in front of ="},
        {"STR12\xE2\x82\xAC= euro in front of =", 12, "euro in front of ="},
        {"   STR0005 = Step Five   ", 5, "Step Five"},
        {"\tSTR7 = tab and blanks around\t ", 7, "tab and blanks around"},
        {"STR 9  = inner blanks of the index field", 9, "inner blanks of the index field"},
        {"STR428 = \xC2\xB6 CAN \xC2\xB6", 428, " CAN "},
        {"STR317 = \xC2\xB6 to \xC2\xB6 /#/ quoted", 317, " to "},
        {"STR3 = \xC2\xB6"
         "abc\xC2\xB6"
         "def",
         3, "abc"},
        {"STR3 = abc\xC2\xB6"
         "def",
         3, "abc"},
        {"STR3 = \xC2\xB6 lone pilcrow keeps the rest ", 3, " lone pilcrow keeps the rest"},
        {"STR4 = word /#/ a note", 4, "word"},
        {"STR4 = a=b=c", 4, "a=b=c"},
        {"STR1499 = last", 1499, "last"},
        {"STR0 = first", 0, "first"},
        {"STR+6 = plus sign", 6, "plus sign"},
        // Passed over: no STR, wrong case, no "=", bad or out-of-range index, empty text.
        {"str12 = lower case", -1, ""},
        {" ; STR12 = not first", -1, ""},
        {"STR12 Hello", -1, ""},
        {"STR1500 = too far", -1, ""},
        {"STR-3 = negative", -1, ""},
        {"STRA = letter", -1, ""},
        {"STR$A = hex", -1, ""},
        {"STR=x", -1, ""},
        {"STR1=x", -1, ""},
        {"STR99999999999 = overflow", -1, ""},
        {"STR12 =", -1, ""},
        {"STR12 =     ", -1, ""},
        {"STR12 = /#/ only a comment", -1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        TLanguage_Line r = Parse_Language_Line(c.line);
        EXPECT_EQ(r.index, c.index) << c.line;
        // The text is compared only for accepted lines; an ignored line must give a reason
        // instead, which the report later shows.
        if (c.index >= 0)
            EXPECT_EQ(r.text, c.text) << c.line;
        else
            EXPECT_FALSE(r.reason.empty()) << c.line;
    }
}

TEST(Language_Line, Two_Pilcrows_Alone_Give_An_Empty_Text) {
    TLanguage_Line r = Parse_Language_Line("STR20 = \xC2\xB6\xC2\xB6");
    EXPECT_EQ(r.index, 20);
    EXPECT_EQ(r.text, "");
}

// Builds a UTF-16 file image, byte order mark first, independent of the machine's own byte order.
// The euro sign 0x20AC becomes AC 20 in little-endian and 20 AC in big-endian.
std::string Utf16(std::u16string_view s, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : s) {
        char hi = char(u >> 8), lo = char(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

struct TEncoding_Case {
    const char* name;
    std::string bytes;
};

TEST(Language_File, Every_Encoding_And_Line_End_Gives_The_Same_Texts) {
    // Entry 11: an accented word, the pilcrow quoting and the euro sign.
    const std::u16string body =
        u"STR10 = Caf\u00e9\r\nSTR11 = \u00b6 \u20ac 5 \u00b6\nSTR12 = last";
    // In Windows-1252 the pilcrow is the single byte B6 and the euro sign 80, while UTF-8 needs
    // two and three bytes for them. The Unicode samples mix CR LF with LF, and several samples end
    // without a line end, so the last line must count even then.
    const TEncoding_Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF"
                           "STR10 = Caf\xC3\xA9\r\nSTR11 = \xC2\xB6 \xE2\x82\xAC 5 "
                           "\xC2\xB6\nSTR12 = last"},
        {"UTF-16LE", Utf16(body, false)},
        {"UTF-16BE", Utf16(body, true)},
        {"Windows-1252, CR LF", "STR10 = Caf\xE9\r\nSTR11 = \xB6 \x80 5 \xB6\r\nSTR12 = last\r\n"},
        {"Windows-1252, LF", "STR10 = Caf\xE9\nSTR11 = \xB6 \x80 5 \xB6\nSTR12 = last\n"},
        {"Windows-1252, CR", "STR10 = Caf\xE9\rSTR11 = \xB6 \x80 5 \xB6\rSTR12 = last"},
    };
    for (const auto& c : cases) {
        // Reloading for each sample keeps the texts of the previous encoding from satisfying the
        // checks.
        Load_Default_Texts();
        Apply_Language_Text(c.bytes);
        EXPECT_EQ(Text_Table[10], "Caf\xC3\xA9") << c.name;
        EXPECT_EQ(Text_Table[11], " \xE2\x82\xAC 5 ") << c.name;
        EXPECT_EQ(Text_Table[12], "last") << c.name;
        EXPECT_EQ(Text_Table[13], Builtin_Text(13)) << c.name;
    }
}

TEST(Language_File, Windows_1252_Upper_Half_Maps_To_Its_Characters) {
    // Bytes 80 to 9F need a lookup, as 80 becomes U+20AC, whereas A0 to FF keep their value as
    // code point. 81 has no character in Windows-1252 and is expected to pass through as U+0081.
    const std::pair<char, std::string> cases[] = {
        {'\x80', "\xE2\x82\xAC"}, {'\x85', "\xE2\x80\xA6"}, {'\x8A', "\xC5\xA0"},
        {'\x93', "\xE2\x80\x9C"}, {'\x9F', "\xC5\xB8"},     {'\x81', "\xC2\x81"},
        {'\xA0', "\xC2\xA0"},     {'\xB6', "\xC2\xB6"},     {'\xFF', "\xC3\xBF"},
    };
    for (const auto& [byte, utf8] : cases)
        EXPECT_EQ(Decode_To_Utf8("x"s + byte), "x" + utf8) << int((unsigned char)byte);
}

TEST(Language_File, Malformed_Unicode_Becomes_Replacement_Characters) {
    // The s suffix keeps the zero bytes of the UTF-16 samples, where a plain literal would end at
    // the first one. Pieces are split where the next letter is a hex digit and would extend the
    // escape before it.
    const std::string bad[] = {
        "\xEF\xBB\xBF"
        "a\xC0\xAF"
        "b\xED\xA0\x80"
        "c\xF8\xFF", // overlong, surrogate, junk
        "\xEF\xBB\xBF"
        "tail\xE2\x82", // cut sequence
        "\xFF\xFE"
        "A\0\x00\xD8"
        "B\0"s, // lone high surrogate
        "\xFF\xFE"
        "A\0\x00\xDC"s,   // lone low surrogate
        "\xFE\xFF\0A\0"s, // odd byte at the end
    };
    for (const auto& b : bad) {
        std::string s = Decode_To_Utf8(b);
        EXPECT_TRUE(Is_Utf8(s)) << s;
        // EF BF BD is U+FFFD; finding it shows that the damage was marked and not silently
        // dropped.
        EXPECT_NE(s.find("\xEF\xBF\xBD"), std::string::npos) << s;
    }
    // D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in
    // UTF-8.
    EXPECT_EQ(Decode_To_Utf8("\xFF\xFE\x3D\xD8\x00\xDE"s), "\xF0\x9F\x98\x80"); // a surrogate pair
}

TEST(Language_File, Last_Line_Wins_And_Ignored_Lines_Are_Reported) {
    Load_Default_Texts();
    TLanguage_Report report;
    Apply_Language_Text("; Italiano\r\n"
                        "STR12 = Uno\r\n"
                        "\r\n"
                        "STR1500 = fuori\r\n"
                        "STR12 = Due\r\n"
                        "str13 = minuscolo\r\n",
                        &report);
    EXPECT_EQ(Text_Table[12], "Due");
    EXPECT_EQ(Text_Table[13], Builtin_Text(13));
    ASSERT_EQ(report.ignored.size(), 3u); // the blank line is not worth a mention
    EXPECT_EQ(report.ignored[0].line_no, 1);
    // Line numbers start at 1 and count the blank third line too, so they match what an editor
    // shows.
    EXPECT_EQ(report.ignored[1].line_no, 4);
    EXPECT_EQ(report.ignored[1].line, "STR1500 = fuori");
    EXPECT_NE(report.ignored[1].reason.find("outside"), std::string::npos);
    EXPECT_EQ(report.ignored[2].line_no, 6);
}

TEST(Language_File, Nul_Bytes_Neither_Stop_The_Loading_Nor_Cut_A_Text) {
    Load_Default_Texts();
    // Zero bytes at the edges of a line are stripped like blanks, while the one inside "a\0b"
    // belongs to the text. The s suffix is needed to pass the whole input on.
    Apply_Language_Text("STR10 = a\0b\n\0\0STR11 = after nul\n\0\nSTR12 = end\0"s);
    EXPECT_EQ(Text_Table[10], "a\0b"s);
    EXPECT_EQ(Text_Table[11], "after nul");
    EXPECT_EQ(Text_Table[12], "end");
}

TEST(Language_File, Ten_Megabytes_Of_Garbage_Leave_A_Complete_Table) {
    // A fixed seed repeats the same garbage on each run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    std::string garbage(10 * 1024 * 1024, '\0');
    for (std::size_t k = 0; k < garbage.size(); k += 4) {
        const std::uint32_t r = rng();
        std::memcpy(&garbage[k], &r, 4);
    }
    // The replacement is also 14 bytes long, so the size does not change. Its own line ends
    // separate the good line from the garbage on both sides.
    garbage.replace(5000, 14, "\nSTR77 = kept\n");
    for (const char* bom : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        Load_Default_Texts();
        TLanguage_Report report;
        Apply_Language_Text(bom + garbage, &report);
        ASSERT_EQ(Text_Table.size(), std::size_t(Text_Count));
        for (const auto& t : Text_Table)
            ASSERT_TRUE(Is_Utf8(t));
        // After a UTF-16 mark the bytes are read in pairs and no longer spell STR77, so the line
        // can only be expected with the UTF-8 mark or none.
        if (*bom == '\0' || bom[0] == '\xEF') {
            EXPECT_EQ(Text_Table[77], "kept");
        }
    }
}

TEST(Language_File, Unreadable_File_Leaves_The_Table_As_It_Was) {
    TTemp_Dir dir;
    Load_Default_Texts();
    // This marker differs from the built-in text, so it also reveals a failed load that resets the
    // table to the defaults.
    Text_Table[5] = "changed before";
    const std::filesystem::path unreadable[] = {dir.path() / "missing.lng", dir.path()};
    for (const auto& p : unreadable) {
        TLanguage_Report report;
        EXPECT_FALSE(Load_Language_File(p, &report)) << p;
        EXPECT_FALSE(report.error.empty()) << p;
        ASSERT_EQ(Text_Table.size(), std::size_t(Text_Count));
        EXPECT_EQ(Text_Table[5], "changed before");
    }
}

TEST(Language_File, Applying_Onto_An_Empty_Table_Starts_From_The_Builtin_Texts) {
    Text_Table.clear();
    Apply_Language_Text("STR3 = x");
    ASSERT_EQ(Text_Table.size(), std::size_t(Text_Count));
    EXPECT_EQ(Text_Table[3], "x");
    EXPECT_EQ(Text_Table[4], Builtin_Text(4));
}

TEST(Load_Language, Named_File_Else_English_Else_Builtin) {
    TTemp_Dir dir;
    dir.Write("Italiano.lng", "\xEF\xBB\xBFSTR12 = Nuova Configurazione\r\n");
    const std::string lang_dir = dir.path().string();

    std::string name = "Italiano";
    // Stale entries show that Load_Language starts from the defaults: entry 13 is not in the file,
    // yet must come back as its built-in text.
    Text_Table.assign(Text_Count, "stale");
    Load_Language(name, lang_dir);
    EXPECT_EQ(name, "Italiano");
    EXPECT_EQ(Text_Table[12], "Nuova Configurazione");
    EXPECT_EQ(Text_Table[13], Builtin_Text(13));

    name = "Deutsch"; // no file: English, and English.lng is missing too
    Load_Language(name, lang_dir);
    EXPECT_EQ(name, "English");
    // A copy is taken because the next call overwrites the shared table with the defaults it is
    // compared against.
    const std::vector<std::string> loaded = Text_Table;
    Load_Default_Texts();
    EXPECT_EQ(loaded, Text_Table);

    dir.Write("English.lng", "STR12 = New Project\n");
    name = "Deutsch";
    Load_Language(name, lang_dir);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(Text_Table[12], "New Project");
}

TEST(Load_Language, Folder_With_The_Language_Name_Counts_As_Missing) {
    TTemp_Dir dir;
    // A folder passes a plain existence test, so the fallback to English must depend on more than
    // the name being present.
    std::filesystem::create_directory(dir.path() / "Odd.lng");
    std::string name = "Odd";
    Load_Language(name, dir.path().string());
    EXPECT_EQ(name, "English");
    ASSERT_EQ(Text_Table.size(), std::size_t(Text_Count));
}

} // namespace

namespace {

TEST(Language_File, Utf8_Without_Byte_Order_Mark_Is_Read_As_1252_With_A_Warning) {
    const struct {
        std::string bytes;
        bool warned;
    } cases[] = {
        {"STR10 = Caf\xC3\xA9\r\n", true}, // UTF-8 saved without its mark
        {"STR10 = Caf\xE9\r\n", false},    // genuine 1252
        {"STR10 = Cafe\r\n", false},       // plain ASCII reads the same either way
        {"\xEF\xBB\xBFSTR10 = Caf\xC3\xA9\r\n", false},
    };
    for (const auto& c : cases) {
        Load_Default_Texts();
        TLanguage_Report report;
        Apply_Language_Text(c.bytes, &report);
        EXPECT_EQ(!report.warning.empty(), c.warned) << c.bytes;
    }
    Load_Default_Texts();
    Apply_Language_Text("STR10 = Caf\xC3\xA9");
    // Read as 1252, C3 and A9 are two separate characters, U+00C3 and U+00A9, and each becomes two
    // bytes in UTF-8.
    EXPECT_EQ(Text_Table[10], "Caf\xC3\x83\xC2\xA9"); // the rule stays: no mark, 1252
}

} // namespace

#ifndef _WIN32 // pipes, devices and link loops as files exist here
// Only a regular file is read: a pipe or a device never blocks or fills the
// memory, and the table stays complete.
TEST(Language_File, Only_A_Regular_File_Is_Read) {
    TTemp_Dir dir;
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never reaches an end,
    // so a loader that simply opened and read these paths would hang here or run out of memory
    // instead of failing an expectation.
    const auto fifo = dir.path() / "Pipe.lng";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& p : {fifo, std::filesystem::path("/dev/zero")}) {
        Load_Default_Texts();
        TLanguage_Report report;
        EXPECT_FALSE(Load_Language_File(p, &report)) << p;
        EXPECT_NE(report.error.find(p.filename().string()), std::string::npos) << report.error;
        EXPECT_EQ(Text_Table.size(), std::size_t(Text_Count));
    }
    // The same pipe is now reached by language name; the folder holds no English.lng, so the
    // fallback ends at the built-in texts.
    std::string name = "Pipe";
    Load_Language(name, dir.path().string());
    EXPECT_EQ(name, "English");
}
#endif
