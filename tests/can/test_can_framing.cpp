/*
 * Pins down the text layer of the CAN road with fixed strings, needing neither a port nor the
 * simulator. On the way out a rate index becomes the adapter's set-up lines, and a message is cut
 * into frames whose data fields go into packet lines. On the way back the adapter's text is split
 * into reports, from which acknowledgement, data bytes and presence are judged. The last tests
 * cover the rate texts, the log's rate field and the 16-byte project block. No state is shared
 * between tests, so they can run in any order.
 */
#include "CanArgs.h"
#include "CanFraming.h"
#include "ProjectBlock.h"

#include <gtest/gtest.h>

using namespace kolvex::can;

namespace {

struct Rate_Case {
    int index;
    std::uint32_t bits;
    const char* line;
};

TEST(CanAdapterLines, RateIndexGivesBaudrateLine) {
    // The line carries the rate as eight upper-case hexadecimal digits: 62500 is 0xF424, so index
    // 5 gives 0000F424. Index 8 is the regular entry for 250000; 1, 2, 12 and -1 fall back to the
    // same rate, so an index outside the list still yields a usable line.
    const Rate_Case cases[] = {
        {1, 250000, "BAUDRATE_CAN=0003D090"},   {2, 250000, "BAUDRATE_CAN=0003D090"},
        {3, 20000, "BAUDRATE_CAN=00004E20"},    {5, 62500, "BAUDRATE_CAN=0000F424"},
        {8, 250000, "BAUDRATE_CAN=0003D090"},   {10, 800000, "BAUDRATE_CAN=000C3500"},
        {11, 1000000, "BAUDRATE_CAN=000F4240"}, {12, 250000, "BAUDRATE_CAN=0003D090"},
        {-1, 250000, "BAUDRATE_CAN=0003D090"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rate_Of_Index(c.index), c.bits) << c.index;
        EXPECT_EQ(Baudrate_Line(Rate_Of_Index(c.index)), c.line) << c.index;
    }
}

TEST(CanAdapterLines, SetupLinesInOrderWithFixedMaps) {
    const auto lines = Setup_Lines(250000);
    // Five fixed lines plus the rate line in third place. The link test counts the same set-up as
    // five because it counts the rate line apart.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "DISABLE BIN MODE");
    EXPECT_EQ(lines[1], "DISABLE INFO MESSAGE");
    EXPECT_EQ(lines[2], "BAUDRATE_CAN=0003D090");
    EXPECT_EQ(lines[3], "ENABLE CAN RXTX");
    EXPECT_EQ(lines[4], "MAPPA29=01000000" + std::string(504, 'F'));
    EXPECT_EQ(lines[4].size(), 8u + 512u);
    EXPECT_EQ(lines[5], "MAPPA11=" + std::string(512, '0'));
    EXPECT_EQ(Adapter_Line("ENABLE CAN RXTX"), "ENABLE CAN RXTX\r\n");
}

// The 40 bytes are 12 for "SEND_PACKET=", 8 for the identifier, 16 data digits, the closing "08"
// and CR LF.
TEST(CanAdapterLines, PacketLineIsFortyBytes) {
    const TFrame frame{0x22055008, "3034313030303030"};
    const std::string wire = Adapter_Line(Packet_Line(frame));
    EXPECT_EQ(wire, "SEND_PACKET=220550083034313030303030"
                    "08\r\n");
    EXPECT_EQ(wire.size(), 40u);
}

// Each half of the field holds four characters in reverse order. "0140" is 30 31 34 30 as bytes
// and is written 30343130; "O.K." becomes 2E4B2E4F, and the missing second half is filled with 30.
TEST(CanDataField, CharacterOrderBothWays) {
    struct Case {
        const char* chars;
        const char* digits;
    } cases[] = {
        {"01400000", "3034313030303030"},
        {"14400000", "3034343130303030"},
        {"ABCDEFGH", "4443424148474645"},
        {"O.K.", "2E4B2E4F30303030"}, // short text is padded with '0'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode_Data_Field(c.chars), c.digits) << c.chars;
        const auto back = Decode_Data_Field(c.digits);
        ASSERT_TRUE(back) << c.digits;
        // Decoding always gives back eight characters, padding included, so short text such as
        // "O.K." can only be compared over its own length.
        EXPECT_EQ(back->substr(0, std::string(c.chars).size()), c.chars);
    }
    EXPECT_FALSE(Decode_Data_Field("303431303030303"));  // 15 digits
    EXPECT_FALSE(Decode_Data_Field("30343130303030G0")); // not hexadecimal
    EXPECT_EQ(*Decode_Data_Field("4443424148474645"), "ABCDEFGH");
}

TEST(CanMessageFrames, SplitAndEndFrame) {
    struct Case {
        std::size_t length;
        std::size_t frames;
        // The end frame states the message length as three decimal digits followed by five '0'
        // characters: 14 gives "014" and "00000".
        const char* end_chars;
    } cases[] = {
        {14, 2, "01400000"}, {144, 18, "14400000"}, {40, 5, "04000000"}, {8, 1, "00800000"}};
    for (const auto& c : cases) {
        std::string message;
        // The message is made of letters only, so the '0' padding expected after it cannot be
        // mistaken for message text.
        for (std::size_t i = 0; i < c.length; ++i)
            message += static_cast<char>('A' + i % 26);
        const auto frames = Message_Frames(message);
        ASSERT_EQ(frames.size(), c.frames) << c.length;
        std::string carried;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            // The identifier rises by 8 for each frame, which makes its offset from the base the
            // position of the frame's first character in the message.
            EXPECT_EQ(frames[k].id, 0x22055000u + 8 * k);
            carried += *Decode_Data_Field(frames[k].data);
        }
        // Beyond the message the text holds '0' characters.
        EXPECT_EQ(carried, message + std::string(8 * c.frames - c.length, '0'));
        const TFrame end = End_Frame(c.length);
        EXPECT_EQ(end.id, 0x220559FEu);
        EXPECT_EQ(*Decode_Data_Field(end.data), c.end_chars);
    }
    EXPECT_EQ(End_Frame(14).data, "3034313030303030");
    // Frame 1 starts at character 8 and holds "41000000" after padding; its first half "4100" is
    // reversed to 30303134.
    EXPECT_EQ(Packet_Line(Message_Frames("00000000410000")[1]),
              "SEND_PACKET=22055008303031343030303008"); // "410000" + "00" padding
}

TEST(CanMessageFrames, WakeAndBootRequest) {
    EXPECT_EQ(Packet_Line(Wake_Frame()), "SEND_PACKET=2FFFFFFF000000000000000008");
    EXPECT_EQ(Packet_Line(Boot_Request_Frame()), "SEND_PACKET=220559FF424F4F54424F4F5408");
}

// Builds one report as the adapter writes it, so that the cases below can give readable characters
// instead of reversed hexadecimal digits.
std::string Report(std::uint32_t id, std::string_view chars) {
    return "PR=" + Hex8(id) + ":" + Encode_Data_Field(chars) + "\r\n";
}

// The text of the converter's own reports is joined before "O.K." is looked for, so the answer may
// start in one report and end in the next, with spaces or line ends around it. A report from
// another identifier adds nothing, even if it holds "O.K." itself.
TEST(CanReports, AcknowledgementSkipsForeignIdentifiers) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {Report(Boot_Id, "O.K.\r\n00"), true},
        {Report(0x123, "xx") + Report(Boot_Id, "  O.K.  "), true},
        {Report(Boot_Id, "123456O.") + Report(0x7FF, "K.000000") + Report(Boot_Id, "K.000000"),
         true},                             // "O.K." spread over two reports of the converter
        {Report(0x7FF, "O.K.0000"), false}, // only from another identifier
        {Report(Boot_Id, "ERROR000"), false},
        {"", false},
        {"O.K.", false},                 // text without a report
        {"PR=220559FF:2E4B2E4F", false}, // short report
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Acknowledged(c.text), c.ok) << c.text;
}

// Data is hexadecimal twice over: 16 digits in the field give 8 characters, and these give 4
// bytes. For n = 16 four reports of the converter are therefore needed, and reading stops there,
// which is why the unreadable fifth one does no harm.
TEST(CanReports, DataAnswer) {
    const std::string four = Report(Boot_Id, "0140ABCD") + Report(Boot_Id, "00000001") +
                             Report(Boot_Id, "FFFFFFFF") + Report(Boot_Id, "12345678");
    struct Case {
        std::string text;
        std::size_t n;
        bool ok;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {four,
         16,
         true,
         {0x01, 0x40, 0xAB, 0xCD, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}},
        // a fifth report is ignored
        {four + Report(Boot_Id, "GGGGGGGG"),
         16,
         true,
         {0x01, 0x40, 0xAB, 0xCD, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}},
        // a foreign report in the middle does not break the count
        {Report(Boot_Id, "0140ABCD") + Report(0x18FF0001, "99999999") + Report(Boot_Id, "00000001"),
         8,
         true,
         {0x01, 0x40, 0xAB, 0xCD, 0, 0, 0, 1}},
        {Report(Boot_Id, "0140ABCD"), 8, false, {}},                               // runs out
        {Report(Boot_Id, "0140ABZD") + Report(Boot_Id, "00000001"), 8, false, {}}, // not hex
        {"PR=220559FF:30343130"
         "\r\n" +
             Report(Boot_Id, "00000001"),
         4,
         false,
         {}},                                               // short
        {"PR=220559FF:303431303030303G\r\n", 4, false, {}}, // field not hex
        {"", 4, false, {}},
    };
    for (const auto& c : cases) {
        const TData_Answer a = Decode_Data_Answer(c.text, c.n);
        EXPECT_EQ(a.ok, c.ok) << c.text;
        // The bytes are compared only for a good answer; a failed one has to say why, since the
        // reason is what a caller can report.
        if (c.ok)
            EXPECT_EQ(a.bytes, c.bytes) << c.text;
        else
            EXPECT_FALSE(a.reason.empty());
    }
}

// A report with an unreadable identifier stays in the list without one instead of being dropped,
// so positions still match the text: 2205G9FF has a digit that is not hexadecimal, and the last
// report breaks off after two characters. Noise between reports is skipped.
TEST(CanReports, ParseKeepsOrderAndMarksBadIdentifiers) {
    const auto reports = Parse_Reports("noisePR=220559FF:3030303030303030xyzPR=2205G9FF:00PR=12");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].id, Boot_Id);
    EXPECT_EQ(reports[0].data, "3030303030303030");
    EXPECT_FALSE(reports[1].id);
    EXPECT_FALSE(reports[2].id);
}

// This rule looks at the raw text and is not the same as parsing reports: a single well-formed
// report of the converter is refused, while a text without any data field can pass.
TEST(CanPresence, TextRule) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"PR=220559FF:3030303030303030PR=220559FF:3030303030303030", true},
        {"PR=12345678:3030303030303030\r\nPR=220559FF:3030", true}, // the second report decides
        {"PR=220559FF:3030303030303030PR=00000001:3030303030303030", false},
        {"PR=220559FF:3030303030303030", false}, // one report: two characters dropped
        {"PR=xx220559FF", true},                 // ... and matches only by chance
        {"220559FF", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Presence_Answer_Ok(c.text), c.ok) << c.text;
}

// The text names the list entry, not the rate that is set: index 1 reads "5 Kbit/s" although
// Rate_Of_Index(1) gives 250000. Index 0, the search, has no text.
TEST(CanRates, TextsByIndex) {
    EXPECT_EQ(Rate_Text(1), "5 Kbit/s");
    EXPECT_EQ(Rate_Text(5), "62.5 Kbit/s");
    EXPECT_EQ(Rate_Text(11), "1 Mbit/s");
    EXPECT_EQ(Rate_Text(0), "");
}

// The update log's bit_rate field says what the run reached the converter at,
// and reads back to the rate index the configurator's list carries.
TEST(CanRates, TheLogsBitRateFieldAndBack) {
    // A given index decides the field alone; the found index counts only when 0 was asked, and
    // only if a search could have found it. Reading back yields the regular index of the rate, so
    // 2 is logged as 250000 and returns as 8.
    const struct {
        int asked, found;
        const char* field;
        TLogged_Rate read;
    } cases[] = {
        {8, 0, "250000", {8, false}},
        {2, 0, "250000", {8, false}}, // 5000 and 10000 are set as 250000
        {3, 0, "20000", {3, false}},
        {0, 7, "125000 (searched)", {7, true}},
        {0, 11, "1000000 (searched)", {11, true}},
        {0, 0, "search", {-1, false}},   // a search that found nothing
        {0, 1, "search", {-1, false}},   // nor an index a search does not try
        {11, 5, "1000000", {11, false}}, // what was asked, whatever the link last saw
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Bit_Rate_Field(c.asked, c.found), c.field);
        EXPECT_EQ(Parse_Bit_Rate_Field(c.field), c.read);
    }
    // Only texts that Bit_Rate_Field can produce are read. "5000" is refused because no index sets
    // that rate, and "250000 (search)" because the suffix has to match exactly.
    for (const char* other : {"", "-", "5000", "250000 (search)", " (searched)", "x (searched)",
                              "12345 (searched)", "-250000"})
        EXPECT_EQ(Parse_Bit_Rate_Field(other), TLogged_Rate{}) << other;
    // Within the search range each rate belongs to one index, so the way back is unique. Taking in
    // index 1 or 2 would break this, as both share 250000 with index 8.
    for (int i = First_Search_Index; i <= Last_Search_Index; ++i)
        EXPECT_EQ(Search_Index_Of_Rate(Rate_Of_Index(i)), i);
}

TEST(CanProjectBlock, EncodeAndDecode) {
    const auto block = Project_Block_From_Texts("250000", "1000000", "0x55");
    ASSERT_TRUE(block);
    // Three little-endian 32-bit values and four zero bytes: 250000 is 0x0003D090 and so starts 90
    // D0 03 00, then 1000000, then the board identifier.
    const TProject_Block expected = {0x90, 0xD0, 0x03, 0, 0x40, 0x42, 0x0F, 0,
                                     0x55, 0,    0,    0, 0,    0,    0,    0};
    EXPECT_EQ(*block, expected);
    const auto view = Decode_Project_Block(*block);
    // Items count from 0 and rate indexes from 1, so 250000 with index 8 is item 7.
    EXPECT_EQ(view.rate0_item, 7);
    EXPECT_EQ(view.rate1_item, 10);
    EXPECT_EQ(view.board_id_text, "0x55");
    EXPECT_EQ(view.error_text, "");

    // One bad text refuses the whole block; even a trailing space after the board identifier is
    // enough.
    EXPECT_FALSE(Project_Block_From_Texts("250000", "abc", "1"));
    EXPECT_FALSE(Project_Block_From_Texts("250000", "125000", "0x55 "));

    // A rate of 0 can be encoded, and only decoding reports it. The other fields are still filled
    // in, and the decimal 10 comes back as "0x0A".
    TProject_Block zero_rate1 = *Project_Block_From_Texts("125000", "0", "10");
    const auto bad = Decode_Project_Block(zero_rate1);
    EXPECT_EQ(bad.error_text, "Error Baud CAN 1 ");
    EXPECT_EQ(bad.rate0_item, 6);
    EXPECT_EQ(bad.board_id_text, "0x0A");
}

} // namespace
