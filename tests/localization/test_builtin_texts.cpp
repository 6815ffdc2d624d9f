#include "UDefault_Texts.h"
#include "ULanguage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

struct TQuoted {
    int index;
    const char* text;
};

// A sample of the texts the windows and messages rely on, letter for letter,
// outer blanks and odd spellings included.
const TQuoted Quoted[] = {
    {0, "Begin"},
    {1, "Step 1"},
    {8, "Step 8"},
    {9, "None Configuration Opened "},
    {10, "Use Step1 to open or create new configuration"},
    {11, "Opened Configuration of the Converter : "},
    {19, "Project not valid"},
    {25, "Open an exists configuration"},
    {42, "Update the actual Firmware and/or Configuration in the device using the CAN port"},
    {105, "Error! Name project is not valid"},
    {107, "Error! Name Project is not valid"},
    {202, "List of Avaliable Configurations"},
    {304, "Selected Language : "},
    {305, "Page "},
    {306, " / "},
    {316, "Do you want to change the Language from "},
    {317, " to "},
    {318, "?"},
    {428, " CAN "},
    {437, " Modbus Slave "},
    {449, "Error CAN!! Modbus Rerister TimeOut must be between 1 and 65535"},
    {820, "Execute Update Firmware"},
    {902, "Error!!! Copy a valid row before Paste it"},
    {1004, "Select the BaudRate of CAN "},
    {1005, "Search Baudrate"},
    {1012, "125000"},
    {1016, "1000000"},
    {1025, "Error! Select the COM port to use for the Update"},
    {1120, "Insert the CobID of CAN frame (from 0x000 to 0x7FF in 2.0A, from 0x00000000 to "
           "0x1FFFFFFF in 2.0B)"},
    {1125, "Error row "},
    {1127, "!! CobID must be between 0 and 2048"},
    {1130, "Are you sure to delete the Row number "},
    {1211, "RTR Bit"},
    {1225, "Error row "},
    {1229, "!! Dimension must be between 1 and 8"},
    {1303, "CobID           Type"},
    {1324, "Byte "},
    {1413, "False"},
    {1426, "None"},
    {1427, "Byte "},
    {1428, "The import Function cancel all Modbus registers created. Are you sure to import the "
           "file?"},
};

TEST(Builtin_Texts, Quoted_Texts_Letter_For_Letter) {
    for (const auto& q : Quoted)
        EXPECT_EQ(Builtin_Text(q.index), q.text) << "text " << q.index;
}

TEST(Builtin_Texts, Uncited_Entries_Hold_One_Blank) {
    for (int i : {15, 21, 29, 30, 99, 160, 208, 350, 404, 453, 800, 836, 999, 1026, 1139, 1239,
                  1340, 1444, 1499})
        EXPECT_EQ(Builtin_Text(i), " ") << "text " << i;
    // 500-799 belong to another product's language files, which fill them:
    // a text of ours there would show that product's words.
    for (int i = 500; i < 800; ++i)
        ASSERT_EQ(Builtin_Text(i), " ") << "text " << i;
}

TEST(Builtin_Texts, Each_Index_Once_In_Ascending_Order) {
    // A text moved onto an index already taken would silently replace it.
    for (std::size_t k = 1; k < Default_Text_Entries; ++k)
        ASSERT_LT(Default_Texts[k - 1].index, Default_Texts[k].index) << "entry " << k;
}

// The shipped Italian file follows the built-in table: a line for every text
// with a letter to translate, none for an entry the table leaves blank (a
// stale line after a text moved, or one in another product's block), and its
// lines in the table's order.
TEST(Builtin_Texts, Italian_File_Follows_The_Table) {
    const char* path = KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng";
    const std::string unset = "\x01";
    Load_Default_Texts();
    std::fill(Text_Table.begin(), Text_Table.end(), unset);
    TLanguage_Report report;
    ASSERT_TRUE(Load_Language_File(path, &report));
    EXPECT_TRUE(report.ignored.empty() && report.warning.empty());
    for (int i = 0; i < Text_Count; ++i) {
        const std::string& english = Builtin_Text(i);
        const bool given = Text_Table[std::size_t(i)] != unset;
        const bool words = std::any_of(english.begin(), english.end(),
                                       [](unsigned char c) { return std::isalpha(c); });
        if (english == " ") {
            EXPECT_FALSE(given) << "text " << i << " is blank in the built-in table";
        } else if (words) {
            EXPECT_TRUE(given) << "text " << i << " has no Italian line";
        }
    }

    std::ifstream in(path, std::ios::binary);
    std::string line;
    int last = -1;
    while (std::getline(in, line)) {
        if (line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        const int index = Parse_Language_Line(line).index;
        EXPECT_GT(index, last) << line;
        last = index;
    }
}

TEST(Builtin_Texts, Cited_Hints_Have_Wording) {
    for (int i : {433, 445, 452, 1114, 1124, 1301, 1308, 1311, 1326, 1339, 1401, 1429, 1443}) {
        EXPECT_GT(Builtin_Text(i).size(), 1u) << "text " << i;
        EXPECT_NE(Builtin_Text(i).front(), ' ') << "text " << i;
    }
}

TEST(Builtin_Texts, Load_Default_Texts_Fills_The_Whole_Table) {
    Text_Table.assign(3, "stale");
    Load_Default_Texts();
    ASSERT_EQ(Text_Table.size(), std::size_t(Text_Count));
    for (int i = 0; i < Text_Count; ++i) {
        ASSERT_FALSE(Text_Table[std::size_t(i)].empty()) << "text " << i;
        ASSERT_EQ(Text_Table[std::size_t(i)], Builtin_Text(i));
    }
}

TEST(Builtin_Texts, Index_Outside_The_Table_Is_Refused) {
    EXPECT_THROW(Builtin_Text(-1), std::out_of_range);
    EXPECT_THROW(Builtin_Text(Text_Count), std::out_of_range);
}

} // namespace
