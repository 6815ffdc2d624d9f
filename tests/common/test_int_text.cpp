/*
 * Checks the reading of numbers from text and the writing of hex digits. Parse_Int64 takes the
 * forms a person may type, Parse_Int and Str_To_Int_Def read the same forms into narrower or
 * defaulted results, and Parse_Hex_Digits takes bare digits only. On the way out, Hex_Text and
 * Hex_0x treat the digit count as a minimum, while Append_Hex treats it as exact. Readers answer
 * bad text with an empty result or the caller's default, never with a partly read number.
 */
#include "IntText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using kolvex::Parse_Int;
using kolvex::Parse_Int64;

// Blanks may lead, then one sign, then a hex prefix: $, x or 0x in either case. The sign applies
// to the whole number, so -$10 is minus 16. Both ends of the 64-bit range are accepted.
TEST(IntText, AcceptsTheDocumentedForms) {
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"  42", 42},
        {"+7", 7},
        {"-3", -3},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x64", 100},
        {"0X64", 100},
        {"-$10", -16},
        {"  -0x7FF", -2047},
        {"0x1FFFFFFF", 536870911},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) {
        auto v = Parse_Int64(c.text);
        // Ends the test on a refused text, since the next line reads the value out.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(IntText, RefusesEverythingElse) {
    // Blanks are allowed only in front, and a tab is not a blank here. A prefix needs a digit
    // directly after it. The two long numbers are one above INT64_MAX and a hex number of 17
    // digits.
    const char* bad[] = {"",
                         " ",
                         "12 ",
                         "1 2",
                         "A",
                         "0x",
                         "$",
                         "x",
                         "--1",
                         "+-1",
                         "1.5",
                         "\t1",
                         "0xG",
                         "12a",
                         "- 1",
                         "1e3",
                         "9223372036854775808",
                         "0x10000000000000000",
                         "$ 1"};
    for (const char* t : bad)
        EXPECT_FALSE(Parse_Int64(t).has_value()) << '"' << t << '"';
}

TEST(IntText, ThirtyTwoBitReadingRefusesWhatDoesNotFit) {
    EXPECT_EQ(Parse_Int("2147483647"), 2147483647);
    EXPECT_EQ(Parse_Int("-2147483648"), INT32_MIN);
    EXPECT_FALSE(Parse_Int("2147483648").has_value());
    // Read as 4294967295, which is too large; it must not wrap round to -1.
    EXPECT_FALSE(Parse_Int("0xFFFFFFFF").has_value());
    EXPECT_EQ(kolvex::Str_To_Int_Def("junk", -1), -1);
    EXPECT_EQ(kolvex::Str_To_Int_Def(" 0x64", -1), 100);
}

// No sign, blank or prefix is allowed, and eight digits are the most, so the result fits 32 bits.
TEST(IntText, DeviceHexDigitsAreExactlyTheDigitsGiven) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 0u},
        {"7ff", 0x7FFu},
        {"1FfFfFfF", 0x1FFFFFFFu},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"", std::nullopt},
        {"123456789", std::nullopt},
        {"0x1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-1", std::nullopt},
        {"G", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kolvex::Parse_Hex_Digits(c.text), c.value) << '"' << c.text << '"';
}

// The digit count pads but does not shorten: 0x1234 with 3 digits stays 1234. Zero still gives one
// digit when the count is 0.
TEST(IntText, HexTextPadsLikePrintfAndNeverCuts) {
    struct Case {
        std::uint64_t value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0"},
        {0, 2, "00"},
        {0xA, 2, "0A"},
        {0x7FF, 3, "7FF"},
        {0x800, 3, "800"},
        {0x1234, 3, "1234"},
        {0xabcdef, 8, "00ABCDEF"},
        {0xFFFFFFFF, 8, "FFFFFFFF"},
        {0x1FFFFFFFFull, 8, "1FFFFFFFF"},
        {0xFFFFFFFFFFFFFFFFull, 4, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kolvex::Hex_Text(c.value, c.digits), c.text) << c.value << "/" << c.digits;
        EXPECT_EQ(kolvex::Hex_0x(c.value, c.digits), std::string("0x") + c.text);
    }
    // The same as the printf form the programs used before, over a sweep.
    for (std::uint32_t v :
         {0u, 1u, 0xFu, 0x10u, 0xFFu, 0x100u, 0x7FFu, 0xFFFFu, 0x10000u, 0x1FFFFFFFu, 0xDEADBEEFu})
        for (int d = 1; d <= 8; ++d) {
            char text[24];
            // The star takes the width from d. The longest result, 0x and eight digits, leaves
            // room in the buffer.
            std::snprintf(text, sizeof text, "0x%0*X", d, unsigned(v));
            EXPECT_EQ(kolvex::Hex_0x(v, d), text) << v << "/" << d;
        }
}

// Here the count is exact: 0x1AB with 2 digits leaves AB, and a count of 0 adds nothing.
TEST(IntText, AppendHexWritesExactlyTheLowDigits) {
    struct Case {
        std::uint64_t value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, ""},
        {0, 2, "00"},
        {0x5, 1, "5"},
        {0x1AB, 2, "AB"},
        {0x12345678, 6, "345678"},
        {0x7FF, 8, "000007FF"},
        {0xFFFFFFFFFFFFFFFFull, 16, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        // Starts with text in place, to show that the digits are added after it.
        std::string out = "PR=";
        kolvex::Append_Hex(out, c.value, c.digits);
        EXPECT_EQ(out, std::string("PR=") + c.text) << c.value << "/" << c.digits;
    }
}
