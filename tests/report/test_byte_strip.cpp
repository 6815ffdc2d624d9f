// The byte strip: which byte of a frame carries which register.
#include <gtest/gtest.h>

#include "UByte_Strip.h"

namespace {

// In regs the second value is the place of the high byte and the third that of the low byte,
// counted from 1, with 0 for none: {"1", 1, 2, 0} gives "HL".
struct TStrip_Case {
    const char* name;
    int num_byte;
    std::vector<TMod_Reg> regs;
    std::string uses; // one letter per byte: . free, H, L, ! clash; lower case beyond the length
    std::string used; // "used/len"
};

// Draws the strip as one letter per byte so a whole layout compares as one string. Lower-casing
// leaves '.' and '!' as they are, so a clash beyond the length still reads '!'.
std::string Uses(const TByte_Strip& s) {
    std::string out;
    for (const TStrip_Byte& b : s.Bytes) {
        char c = b.Use == TByte_Use::Free ? '.' : Byte_Use_Mark(b.Use)[0];
        out += b.Beyond ? char(std::tolower(c)) : c;
    }
    return out;
}

TEST(Byte_Strip, Marks_Each_Byte) {
    const TStrip_Case cases[] = {
        {"empty frame", 8, {}, "........", "0/8"},
        {"two registers", 8, {{"1", 1, 2, 0}, {"2", 3, 4, 0}}, "HLHL....", "4/8"},
        {"low only", 4, {{"1", 0, 3, 0}}, "..L.", "1/4"},
        {"same byte twice", 8, {{"1", 1, 2, 0}, {"2", 2, 3, 0}}, "H!L.....", "3/8"},
        {"both halves on one byte", 8, {{"1", 5, 5, 0}}, "....!...", "1/8"},
        {"beyond the length", 4, {{"1", 3, 6, 0}}, "..H..l", "1/4"},
        {"clash beyond", 2, {{"1", 3, 0, 0}, {"2", 0, 3, 0}}, "..!", "0/2"},
        {"no byte at all", 8, {{"1", 0, 0, 0}}, "........", "0/8"},
        {"byte past what a field holds", 8, {{"1", 16, 1, 0}}, "L.......", "1/8"},
        {"length past what a field holds", 20, {}, "...............", "0/15"},
    };
    for (const TStrip_Case& c : cases) {
        TCAN_Frame f;
        f.Num_Byte = c.num_byte;
        f.Lista_Mod_Reg = c.regs;
        const TByte_Strip s = Make_Byte_Strip(f);
        EXPECT_EQ(Uses(s), c.uses) << c.name;
        EXPECT_EQ(Strip_Used_Text(s), c.used) << c.name;
        // The expected clash flag is read from the picture itself, and it counts beyond the length
        // too: "..!" on a two-byte frame expects true.
        EXPECT_EQ(s.Clash, c.uses.find_first_of("!") != std::string::npos) << c.name;
    }
}

TEST(Byte_Strip, Names_The_Registers_Of_A_Byte_In_List_Order) {
    TCAN_Frame f;
    f.Num_Byte = 8;
    f.Lista_Mod_Reg = {{"10", 1, 2, 0}, {"11", 2, 2, 0}, {"12", 0, 2, 0}};
    const TByte_Strip s = Make_Byte_Strip(f);
    // Regs holds positions in Lista_Mod_Reg, not register addresses: 0 stands for register "10".
    EXPECT_EQ(s.Bytes[0].Regs, std::vector<int>({0}));
    // Register 11 takes byte 2 with both halves: named once.
    EXPECT_EQ(s.Bytes[1].Regs, std::vector<int>({0, 1, 2}));
    EXPECT_TRUE(s.Bytes[2].Regs.empty());
}

TEST(Byte_Strip, Register_Colours_Differ_For_Neighbours) {
    for (int k = 0; k < 30; ++k)
        EXPECT_STRNE(Register_Colour(k), Register_Colour(k + 1)) << k;
    // Twelve steps apart gives the same colour, also below zero; the loop above runs far enough to
    // cross the wrap from 11 to 12.
    EXPECT_STREQ(Register_Colour(-1), Register_Colour(11));
}

} // namespace
