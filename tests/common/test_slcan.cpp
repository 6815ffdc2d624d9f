/*
 * Exercises the slcan text protocol from both ends of the line: frames to text and back, bit rates
 * to codes and back, host commands as the adapter parses them and adapter answers as the host
 * parses them. One table of frames and their exact texts feeds the frame, command and answer
 * tests, so the three parsers are held to the same spelling. The line reader sits in front of the
 * parsers: it cuts a byte stream into lines with their end character, and keeps an unfinished line
 * between calls.
 */
#include "can/Slcan.h"

#include <gtest/gtest.h>

using namespace kolvex::slcan;

namespace {

// Builds the expected frame by hand, without the code under test. A remote frame has a length but
// no data, so its length comes from remote_length and bytes is ignored. For a data frame, bytes
// must not hold more than frame.data has room for, as the copy does not check.
TFrame Make(std::uint32_t id, bool extended, bool remote, std::vector<std::uint8_t> bytes,
            std::uint8_t remote_length = 0) {
    TFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.remote = remote;
    if (remote) {
        frame.length = remote_length;
    } else {
        frame.length = static_cast<std::uint8_t>(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            frame.data[i] = bytes[i];
    }
    return frame;
}

struct Frame_Case {
    TFrame frame;
    const char* text;
};

// The text is a letter, the id in 3 or 8 hex digits, one length digit and the data: t12331122AB is
// id 123, length 3, bytes 11 22 AB. A capital letter marks the 29-bit id. The last row masks
// 0x2FFFFFFF down to 0x0FFFFFFF, as bit 29 is outside the id.
const Frame_Case Frame_Cases[] = {
    {Make(0x123, false, false, {0x11, 0x22, 0xAB}), "t12331122AB"},
    {Make(0x000, false, false, {}), "t0000"},
    {Make(0x7FF, false, false, {1, 2, 3, 4, 5, 6, 7, 8}), "t7FF80102030405060708"},
    {Make(0x020559FF, true, false, {0x4F, 0x2E, 0x4B, 0x2E, 0x30, 0x30, 0x30, 0x30}),
     "T020559FF84F2E4B2E30303030"},
    {Make(0x1FFFFFFF, true, false, {0xFF}), "T1FFFFFFF1FF"},
    {Make(0x00000001, true, false, {}), "T000000010"},
    {Make(0x456, false, true, {}, 8), "r4568"},
    {Make(0x456, false, true, {}, 0), "r4560"},
    {Make(0x2FFFFFFF & Max_Extended_Id, true, true, {}, 2), "R0FFFFFFF2"},
};

TEST(SlcanFrames, TextBothWays) {
    for (const auto& c : Frame_Cases) {
        EXPECT_TRUE(Is_Valid(c.frame)) << c.text;
        EXPECT_EQ(Frame_Text(c.frame), c.text);
        const auto parsed = Parse_Frame(c.text);
        // Stops here on a refused text, since the next lines dereference the result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->frame, c.frame) << c.text;
        EXPECT_FALSE(parsed->timestamp) << c.text;
    }
}

TEST(SlcanFrames, LowerCaseDigitsAndTimeStampAreRead) {
    // After the id 020559ff and the length 2 come the data abcd, and the four digits left over are
    // the time stamp 1A2b.
    const auto parsed = Parse_Frame("T020559ff2abcd1A2b");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->frame, Make(0x020559FF, true, false, {0xAB, 0xCD}));
    ASSERT_TRUE(parsed->timestamp);
    EXPECT_EQ(*parsed->timestamp, 0x1A2B);
    // The length 8 of a remote frame announces no data digits, so the 0000 after it is a time
    // stamp. A stamp of zero must stay distinct from no stamp at all.
    const auto remote = Parse_Frame("r12380000");
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->timestamp, std::uint16_t{0});
}

TEST(SlcanFrames, MalformedTextIsRefused) {
    // What follows the data must be nothing or exactly four stamp digits, which is why a tail of
    // one digit and a tail of five both fail.
    const char* const bad[] = {
        "",
        "x1230",
        "t123",                      // no length
        "t12",                       // short id
        "t8000",                     // id above 11 bits
        "T200000000",                // id above 29 bits
        "t1239",                     // length 9
        "t123A",                     // length not a digit
        "t1232AA",                   // data shorter than the length
        "t1231G0",                   // not hex
        "t1231AAB",                  // one digit too many
        "t1231AA12345",              // five digits after the data
        "T2205500",                  // short extended id
        "r1230AA",                   // a remote frame carries no data
        "t12 1AA",                   // blank in the id
        "T020559FF84F2E4B2E3030303", // one data digit short
    };
    for (const char* text : bad)
        EXPECT_FALSE(Parse_Frame(text)) << '"' << text << '"';
}

TEST(SlcanFrames, InvalidFramesGiveNoText) {
    TFrame too_long = Make(0x100, false, false, {});
    too_long.length = 9;
    // The length is 1 but byte 3 is set: bytes past the length have to be zero for a frame to be
    // valid.
    TFrame stray_byte = Make(0x100, false, false, {1});
    stray_byte.data[3] = 7;
    TFrame remote_data = Make(0x100, false, true, {}, 1);
    remote_data.data[0] = 1;
    // 0x800 and 0x20000000 are the first ids that no longer fit in 11 and 29 bits.
    for (const TFrame& frame : {Make(0x800, false, false, {}), Make(0x20000000, true, false, {}),
                                too_long, stray_byte, remote_data}) {
        EXPECT_FALSE(Is_Valid(frame));
        EXPECT_EQ(Frame_Text(frame), "");
        // An invalid frame is turned into the error answer, so the host never gets a half-written
        // line.
        EXPECT_EQ(Received_Answer(frame), Error_Answer());
    }
    // Data_Frame gives no frame when the id does not fit its form or when there are more than
    // eight bytes.
    EXPECT_FALSE(Data_Frame(0x800, false, {}));
    EXPECT_FALSE(Data_Frame(0x1, true, std::vector<std::uint8_t>(9, 0)));
    EXPECT_EQ(Data_Frame(0x7FF, false, {1, 2}), Make(0x7FF, false, false, {1, 2}));
}

TEST(SlcanRates, CodesOfTheNineRates) {
    const struct {
        std::uint32_t bits;
        int code; // -1: none
    } cases[] = {
        {10000, 0},  {20000, 1},  {50000, 2},   {100000, 3}, {125000, 4}, {250000, 5},
        {500000, 6}, {800000, 7}, {1000000, 8}, {5000, -1},  {62500, -1}, {0, -1},
    };
    for (const auto& c : cases) {
        const auto code = Rate_Code(c.bits);
        if (c.code < 0) {
            EXPECT_FALSE(code) << c.bits;
            EXPECT_FALSE(Rate_Line(c.bits)) << c.bits;
            continue;
        }
        ASSERT_TRUE(code) << c.bits;
        EXPECT_EQ(*code, c.code);
        // The way back from the code must give the same rate, so the two directions cannot drift
        // apart.
        EXPECT_EQ(Rate_Of_Code(c.code), c.bits);
        EXPECT_EQ(Rate_Line(c.bits), "S" + std::to_string(c.code));
    }
    EXPECT_FALSE(Rate_Of_Code(9));
    EXPECT_FALSE(Rate_Of_Code(-1));
}

TEST(SlcanCommands, HostLinesAsTheAdapterReadsThem) {
    using K = TCommand::TKind;
    // Fields that a kind does not use must keep their defaults: rate_code -1, both timing bytes 0
    // and on false. A refused line such as S9 must leave them untouched too.
    const struct {
        std::string line;
        K kind;
        int rate_code;
        int btr; // btr0 << 8 | btr1
        bool on;
    } cases[] = {
        {"O", K::Open, -1, 0, false},
        {Open_Line(), K::Open, -1, 0, false},
        {Listen_Line(), K::Listen, -1, 0, false},
        {Close_Line(), K::Close, -1, 0, false},
        {Version_Line(), K::Version, -1, 0, false},
        {Serial_Line(), K::Serial, -1, 0, false},
        {Status_Line(), K::Status, -1, 0, false},
        {Timestamp_Line(true), K::Timestamp, -1, 0, true},
        {Timestamp_Line(false), K::Timestamp, -1, 0, false},
        {"S0", K::Set_Rate, 0, 0, false},
        {*Rate_Line(1000000), K::Set_Rate, 8, 0, false},
        {Timing_Line(0x03, 0x1C), K::Set_Timing, -1, 0x031C, false},
        {"s031c", K::Set_Timing, -1, 0x031C, false},
        // Refused: the adapter answers BEL.
        {"", K::Invalid, -1, 0, false},
        {"S9", K::Invalid, -1, 0, false},
        {"S", K::Invalid, -1, 0, false},
        {"S10", K::Invalid, -1, 0, false},
        {"s031", K::Invalid, -1, 0, false},
        {"s03XC", K::Invalid, -1, 0, false},
        {"Z2", K::Invalid, -1, 0, false},
        {"OX", K::Invalid, -1, 0, false},
        {"CC", K::Invalid, -1, 0, false},
        {"Q", K::Invalid, -1, 0, false},
        {"t1230ABCD", K::Invalid, -1, 0, false}, // a host sends no time stamp
        {"t12", K::Invalid, -1, 0, false},
    };
    for (const auto& c : cases) {
        const TCommand command = Parse_Command(c.line);
        EXPECT_EQ(command.kind, c.kind) << '"' << c.line << '"';
        EXPECT_EQ(command.rate_code, c.rate_code) << c.line;
        // The expected pair is packed in one number: 0x031C stands for btr0 0x03 and btr1 0x1C.
        EXPECT_EQ(command.btr0, c.btr >> 8) << c.line;
        EXPECT_EQ(command.btr1, c.btr & 0xFF) << c.line;
        EXPECT_EQ(command.on, c.on) << c.line;
    }
    // The same texts are valid host lines, and each one asks the adapter to send that frame.
    for (const auto& c : Frame_Cases) {
        const TCommand command = Parse_Command(c.text);
        EXPECT_EQ(command.kind, K::Transmit) << c.text;
        EXPECT_EQ(command.frame, c.frame) << c.text;
    }
    EXPECT_EQ(Wire("S8"), "S8\r");
}

TEST(SlcanAnswers, AdapterAnswersAsTheHostReadsThem) {
    using K = TAnswer::TKind;
    // For version, serial and status answers the text loses its leading letter. Unknown lines keep
    // the whole text, so V10, too short for a version, comes back as V10. An end of '\0' marks
    // text that no terminator closed.
    const struct {
        std::string line;
        char end;
        K kind;
        std::string text;
    } cases[] = {
        {"", Cr, K::Ok, ""},
        {"", Bel, K::Error, ""},
        {"junk", Bel, K::Error, "junk"},
        {"z", Cr, K::Transmitted, "z"},
        {"Z", Cr, K::Transmitted, "Z"},
        {"V1013", Cr, K::Version, "1013"},
        {"NA123", Cr, K::Serial, "A123"},
        {"F00", Cr, K::Status, "00"},
        {"F0G", Cr, K::Unknown, "F0G"},
        {"V10", Cr, K::Unknown, "V10"},
        {"zz", Cr, K::Unknown, "zz"},
        {"t12", Cr, K::Unknown, "t12"},
        {"hello", Cr, K::Unknown, "hello"},
        {"T220559FF0", '\0', K::Unknown, "T220559FF0"},
    };
    for (const auto& c : cases) {
        const TAnswer answer = Parse_Answer(c.line, c.end);
        EXPECT_EQ(answer.kind, c.kind) << '"' << c.line << '"';
        EXPECT_EQ(answer.text, c.text) << c.line;
    }
    EXPECT_EQ(Ok_Answer(), "\r");
    EXPECT_EQ(Error_Answer(), "\a");
    EXPECT_EQ(Transmitted_Answer(false), "z\r");
    EXPECT_EQ(Transmitted_Answer(true), "Z\r");
    EXPECT_EQ(Version_Answer("1013"), "V1013\r");
    EXPECT_EQ(Serial_Answer("A123"), "NA123\r");
    // The status byte is written as two upper-case hex digits, with the leading zero kept.
    EXPECT_EQ(Status_Answer(0x0C), "F0C\r");
}

// What one side writes, the other reads back, through the line reader.
TEST(SlcanAnswers, ReceivedFramesComeBackWholeWithTimeStamps) {
    for (const auto& c : Frame_Cases) {
        // Runs each frame without and then with a stamp, since both forms must be told apart on
        // the way back.
        for (const std::optional<std::uint16_t> stamp :
             {std::optional<std::uint16_t>{}, std::optional<std::uint16_t>{0xEA5F}}) {
            // A new reader for each case, so no leftover text can join the next line.
            TLine_Reader reader;
            const auto lines = reader.Feed(Received_Answer(c.frame, stamp));
            ASSERT_EQ(lines.size(), 1u) << c.text;
            const TAnswer answer = Parse_Answer(lines[0].text, lines[0].end);
            EXPECT_EQ(answer.kind, TAnswer::TKind::Frame) << c.text;
            EXPECT_EQ(answer.frame, c.frame) << c.text;
            EXPECT_EQ(answer.timestamp, stamp) << c.text;
        }
    }
}

TEST(SlcanLineReader, CutsAtCrAndBelAcrossPieces) {
    TLine_Reader reader;
    using L = TLine_Reader::TLine;
    // The ASSERT inside leaves just this lambda, which is enough to keep the loop from reading
    // past the shorter list.
    auto same = [](const std::vector<L>& got, const std::vector<L>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, want[i].text) << i;
            EXPECT_EQ(got[i].end, want[i].end) << i;
        }
    };
    same(reader.Feed("t12"), {});
    EXPECT_TRUE(reader.Has_Pending());
    // The pending t12 is joined with 31AA. Each further terminator gives a line of its own with
    // empty text, because a bare CR or BEL is itself an answer.
    same(reader.Feed("31AA\r\r\a"), {{"t1231AA", Cr}, {"", Cr}, {"", Bel}});
    EXPECT_FALSE(reader.Has_Pending());
    same(reader.Feed("S6\r\nO\r\n"), {{"S6", Cr}, {"O", Cr}}); // LF is skipped
    same(reader.Feed("V"), {});
    // Without the Clear, the V left pending would make the next line Vz.
    reader.Clear();
    same(reader.Feed("z\r"), {{"z", Cr}});
}

TEST(SlcanLineReader, OverlongTextIsGivenBackOnceAndItsRestDropped) {
    TLine_Reader reader;
    // One character over the limit is enough for the reader to give the text back at once, without
    // waiting for a terminator.
    const std::string noise(Max_Line + 1, 'x');
    auto lines = reader.Feed(noise);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, noise);
    EXPECT_EQ(lines[0].end, '\0');
    // The y characters continue the overlong text, so they are dropped up to and including the CR.
    // Reading is back to normal with the O.
    lines = reader.Feed(std::string(100, 'y') + "\rO\r");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "O");
    // The longest real line fits.
    const std::string longest = "T1FFFFFFF8" + std::string(16, 'A') + "FFFF";
    // Letter, id and length take 10 characters, the data 16 and the stamp 4, so the limit is 30.
    ASSERT_EQ(longest.size(), Max_Line);
    lines = reader.Feed(longest + "\r");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, longest);
}

} // namespace
