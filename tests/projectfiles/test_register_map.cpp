/*
 * Checks the map that ties Modbus registers to byte positions in CAN frames: CSV import and
 * export, pasted cells, loading and saving as XML, and the helpers for addresses and bytes. Text
 * is split by one separator, each line is parsed and checked against the frames, and accepted
 * registers are added to the Lista_Mod_Reg of their frame while refused lines go into a
 * TCsv_Import_Report, which Csv_Report_Lines turns into messages. Frame numbers in files count
 * from 1, vector positions from 0. The message tests call Load_Default_Texts before they use
 * Text_Table.
 */
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "ULanguage.h"
#include "UFill_Text.h"
#include "URegisterMap.h"
#include "URegister_Addresses.h"
#include "URegister_Csv.h"
#include "URegister_Typing.h"

namespace {

// Frame number n of a file is f[n - 1] here. Just Cob_ID is set; tests that depend on the data
// length set Num_Byte themselves.
TLista_CAN_Frame Three_Frames() {
    TLista_CAN_Frame f(3);
    f[0].Cob_ID = "0x181";
    f[1].Cob_ID = "0x182";
    f[2].Cob_ID = "0x183";
    return f;
}

} // namespace

TEST(RegisterMap, CsvImportLineIsCutAsTheEditorDoes) {
    // The expected numbers are address, frame, high byte, low byte and send flag, in that order.
    struct TCase {
        const char* line;
        TDirection dir;
        TCsv_Line expected;
    };
    const TDirection R = TDirection::Receive, T = TDirection::Transmit;
    // The direction decides about the fifth field: it is read for transmit and stays 0 for
    // receive. "$64" is 100 and "0x2" and "x1" are hexadecimal too. A field that is no number
    // gives 0, and fields after the fifth are ignored.
    const TCase cases[] = {
        {"100;3;1;2;", R, {100, 3, 1, 2, 0}},
        {"5;1;2", R, {5, 1, 0, 2, 0}}, // no third ";": field 3 empty, rest is field 4
        {"100;3;1;2;1;", T, {100, 3, 1, 2, 1}},
        {"100;3;1;2;1", T, {100, 3, 1, 2, 1}},
        {"$64;0x2;x1;2;", R, {100, 2, 1, 2, 0}},
        {"  7 ; 2 ; 3 ;4;  ", R, {7, 2, 3, 4, 0}},
        {"7;2;3;4 ;", R, {7, 2, 3, 4, 0}}, // blanks around a field never change it
        {"300;3;1;2 ;", T, {300, 3, 1, 2, 0}},
        {"7,2,3,4,1", T, {0, 0, 0, 0, 0}}, // read with ";": one field, not a number
        {"7;2;3; 4;", R, {7, 2, 3, 4, 0}}, // leading blanks are integer text
        {"abc;1;1;1;", R, {0, 1, 1, 1, 0}},
        {"", T, {0, 0, 0, 0, 0}},
        {"1;2;3;4;5;6;7", T, {1, 2, 3, 4, 5}},
        {"-1;1;-2;99;", R, {-1, 1, -2, 99, 0}}, // neither range nor bytes are examined
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Parse_Csv_Import_Line(c.line, c.dir), c.expected) << "\"" << c.line << "\"";
}

TEST(RegisterMap, ImportReplacesEveryRegister) {
    TLista_CAN_Frame frames = Three_Frames();
    // A register from before the import, which has to be gone afterwards: an import replaces the
    // map and does not add to it.
    frames[0].Lista_Mod_Reg.push_back({"9", 1, 1, 0});
    const std::string text = "whatever header\r\n"
                             "$64;2;1;2;\r\n"
                             "5;1;2\n"      // LF only
                             "6;0;1;1;\r"   // frame 0: skipped; CR only
                             "7;4;1;1;\r\n" // frame 4 of 3: skipped
                             "8;3;0;0;";    // no line end at the close
    TCsv_Import_Report r = Import_Csv_Text(text, TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 3u);
    EXPECT_EQ(r.Skipped, (std::vector<TCsv_Skip>{{4, TCsv_Skip_Reason::Unknown_Frame, "0", 0},
                                                 {5, TCsv_Skip_Reason::Unknown_Frame, "4", 0}}));
    // Addresses are stored as decimal text, so "$64" becomes "100". The line "5;1;2" goes into
    // frame 1 with high byte 0 and low byte 2.
    EXPECT_EQ(frames[0].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"5", 0, 2, 0}}));
    EXPECT_EQ(frames[1].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"100", 1, 2, 0}}));
    EXPECT_EQ(frames[2].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"8", 0, 0, 0}}));
}

// A file of which no line can be read never empties the map.
TEST(RegisterMap, ImportWithNothingReadableLeavesTheMap) {
    TLista_CAN_Frame frames = Three_Frames();
    frames[1].Lista_Mod_Reg.push_back({"9", 1, 1, 0});
    const TLista_CAN_Frame before = frames;
    // Titles alone, lines that all fail, and no text at all. frames is shared by the three rounds,
    // so a change made by one would also show in the next.
    for (const char* text : {"Index MODBUS;Index CAN Frame;High Byte;Low Byte;\r\n",
                             "h\r\n1;9;1;1;\r\nx;1;1;1;\r\n", ""}) {
        TCsv_Import_Report r = Import_Csv_Text(text, TDirection::Receive, frames);
        EXPECT_EQ(r.Imported, 0u) << text;
        EXPECT_EQ(frames, before) << text;
    }
}

TEST(RegisterMap, ImportSaysWhyEachLineIsSkipped) {
    TLista_CAN_Frame frames = Three_Frames();
    frames[1].Num_Byte = 2;
    const std::string text = "h\r\n"
                             "1;1;1;2;\r\n"
                             "2;7;1;2;\r\n"     // line 3: no frame 7
                             "3;1;x;2;\r\n"     // line 4: not a number
                             "4;1;16;2;\r\n"    // line 5: byte out of 0..15
                             "0x1;2;1;1;\r\n"   // line 6: address 1 again
                             "70000;1;1;1;\r\n" // line 7: address beyond 65535
                             "\r\n"             // line 8: blank, ignored
                             "8;2;3;1;\r\n"     // line 9: byte 3 of a 2-byte frame
                             "9;2;1;2;\r\n";    // line 10
    TCsv_Import_Report r = Import_Csv_Text(text, TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 2u);
    using R = TCsv_Skip_Reason;
    // The last number depends on the reason: for Address_Twice it is the line that gave the
    // address first, for Byte_Beyond the length of the frame, otherwise 0. "0x1" is reported as
    // "1", since addresses are compared as numbers.
    EXPECT_EQ(r.Skipped, (std::vector<TCsv_Skip>{{3, R::Unknown_Frame, "7", 0},
                                                 {4, R::Not_A_Number, "x", 0},
                                                 {5, R::Byte_Range, "16", 0},
                                                 {6, R::Address_Twice, "1", 2},
                                                 {7, R::Address_Range, "70000", 0},
                                                 {9, R::Byte_Beyond, "3", 2}}));
    EXPECT_EQ(frames[1].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"9", 1, 2, 0}}));

    Load_Default_Texts();
    // The limit 4 applies to the skipped lines: of six, four are spelled out and the other two are
    // counted in a closing line. The heading does not count towards it.
    std::vector<std::string> lines = Csv_Report_Lines(r, "map.csv", Text_Table, 4);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Imported 2 Modbus registers from map.csv.",
                                        "Line 3 skipped: there is no CAN frame 7",
                                        "Line 4 skipped: \"x\" is not a number",
                                        "Line 5 skipped: byte 16 is not between 0 and 15",
                                        "Line 6 skipped: address 1 is already given in line 2",
                                        "... and 2 more lines."}));
    lines = Csv_Report_Lines(r, "map.csv", Text_Table);
    EXPECT_EQ(lines.back(), "Line 9 skipped: byte 3 is beyond the 2 data bytes of its CAN frame");
    // One register is one register.
    r.Imported = 1;
    // The limit 0 leaves the heading at position 0, where the singular is checked.
    EXPECT_EQ(Csv_Report_Lines(r, "map.csv", Text_Table, 0)[0],
              "Imported 1 Modbus register from map.csv.");
}

// Spreadsheets put double quotes around fields; the values are what is inside.
TEST(RegisterMap, QuotedFieldsAreReadWithoutTheirQuotes) {
    // paste selects the entry point: a file always loses its first line as header, while pasted
    // text loses it when it looks like titles.
    struct Case {
        const char* text;
        bool paste;
        std::vector<TMod_Reg> made; // of frame 2
    };
    // In the last case the quotes go first and then the blanks, so "\" 7 \"" is address 7, and the
    // empty quoted field reads as high byte 0.
    const Case cases[] = {
        {"\"Index\",\"Frame\"\r\n\"100\",\"2\",\"1\",\"2\"\r\n", false, {{"100", 1, 2, 0}}},
        {"\"100\";\"2\";\"1\";\"2\";\r\n", true, {{"100", 1, 2, 0}}}, // no titles
        {"\"Address\"\t\"Frame\"\n\" 7 \"\t2\t\"\"\t3\n", true, {{"7", 0, 3, 0}}},
    };
    for (const Case& c : cases) {
        TLista_CAN_Frame frames = Three_Frames();
        TCsv_Import_Report r = c.paste ? Paste_Register_Text(c.text, TDirection::Receive, frames)
                                       : Import_Csv_Text(c.text, TDirection::Receive, frames);
        EXPECT_TRUE(r.Skipped.empty()) << c.text;
        EXPECT_EQ(frames[1].Lista_Mod_Reg, c.made) << c.text;
    }
}

// A spreadsheet in an English locale saves commas; a tab-separated export too.
TEST(RegisterMap, ImportReadsCommaAndTabSeparatedFiles) {
    for (const char* sep : {",", "\t"}) {
        TLista_CAN_Frame frames = Three_Frames();
        // Five columns with a title line, for the transmit direction. Frame 2 of the file is
        // frames[1], and the last "1" is the send flag.
        std::string text = std::string("Index MODBUS") + sep + "Index CAN Frame" + sep + "H" + sep +
                           "L" + sep + "S\r\n100" + sep + "2" + sep + "1" + sep + "2" + sep +
                           "1\r\n";
        TCsv_Import_Report r = Import_Csv_Text(text, TDirection::Transmit, frames);
        EXPECT_EQ(r.Separator, sep[0]);
        EXPECT_EQ(frames[1].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"100", 1, 2, 1}}));
        Load_Default_Texts();
        // With a separator other than ";" the report of a file names it in the line after the
        // heading: a comma in quotes, a tab as the word TAB.
        EXPECT_NE(Csv_Report_Lines(r, "x.csv", Text_Table)[1].find(sep[0] == ',' ? "\",\"" : "TAB"),
                  std::string::npos);
    }
}

TEST(RegisterMap, ImportRefusesFilesLargerThanAnyMap) {
    TTemp_Project p;
    TLista_CAN_Frame frames = Three_Frames();
    frames[0].Lista_Mod_Reg.push_back({"9", 1, 1, 0});
    const TLista_CAN_Frame before = frames;
    // The loop runs to Csv_Max_Lines inclusive, so with the header there are more lines than
    // allowed. Blank lines count as well, though they would give no register.
    std::string many = "h\n";
    for (std::size_t i = 0; i <= Csv_Max_Lines; ++i)
        many += "\n";
    p.Put("many.csv", many);
    kolvex::Status s = Import_Csv(p.Path("many.csv"), TDirection::Receive, frames);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("many.csv"), std::string::npos);
    // One byte over the size limit, all in a single line, so the line limit cannot be what refuses
    // it.
    p.Put("big.csv", std::string(std::size_t(Csv_Max_Bytes) + 1, '1'));
    s = Import_Csv(p.Path("big.csv"), TDirection::Receive, frames);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("too large"), std::string::npos);
    EXPECT_EQ(frames, before);
}

// Comparing each address with all earlier ones would take about 1.8 billion steps for 60000 lines.
// The test sets no time limit; it checks the counts.
TEST(RegisterMap, ImportOfHugeFileIsLinear) {
    TLista_CAN_Frame frames = Three_Frames();
    std::string text = "h\r\n";
    // Addresses 0 to 59999 are distinct and stay below 65536, so the frame number is the sole
    // reason for a skip. i % 5 gives frames 0 to 4, of which 1 to 3 exist: three fifths of 60000,
    // or 12000 for each frame.
    for (int i = 0; i < 60000; ++i)
        text += std::to_string(i) + ";" + std::to_string(i % 5) + ";1;2;1;\r\n";
    std::size_t made = Import_Csv_Text(text, TDirection::Transmit, frames).Imported;
    EXPECT_EQ(made, 36000u); // frame numbers 1..3 of 0..4
    EXPECT_EQ(frames[0].Lista_Mod_Reg.size(), 12000u);
    EXPECT_EQ(frames[2].Lista_Mod_Reg.back().Write, 1);
}

TEST(RegisterMap, UnreadableImportFileLeavesTheMap) {
    TTemp_Project p;
    TLista_CAN_Frame frames = Three_Frames();
    frames[1].Lista_Mod_Reg.push_back({"9", 1, 1, 0});
    const TLista_CAN_Frame before = frames;
    // The reason names the file, and the map stays as it was because a failed read must not
    // replace it with nothing.
    kolvex::Status s = Import_Csv(p.Path("none.csv"), TDirection::Receive, frames);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("none.csv"), std::string::npos);
    EXPECT_EQ(frames, before);
    EXPECT_FALSE(Import_Csv(p.Folder(), TDirection::Receive, frames)); // a folder
    EXPECT_EQ(frames, before);
}

TEST(RegisterMap, ExportWritesHeaderAndLinesWithCrLf) {
    TLista_CAN_Frame frames = Three_Frames();
    // Frame 2 is left without registers: it writes no line, and the register of the third frame
    // still carries the number 3.
    frames[0].Lista_Mod_Reg = {{"$64", 1, 2, 1}, {"7", 0, 8, 0}};
    frames[2].Lista_Mod_Reg = {{"101", 1, 2, 1}};
    // The address goes out as typed, "$64" and not 100. Receive has no Send CAN column, so the
    // send flags set above are left out.
    EXPECT_EQ(Build_Csv(TDirection::Receive, frames),
              "Index MODBUS;Index CAN Frame;High Byte;Low Byte;\r\n"
              "$64;1;1;2;\r\n7;1;0;8;\r\n101;3;1;2;\r\n");
    EXPECT_EQ(Build_Csv(TDirection::Transmit, frames),
              "Index MODBUS;Index CAN Frame;High Byte;Low Byte;Send CAN;\r\n"
              "$64;1;1;2;1;\r\n7;1;0;8;0;\r\n101;3;1;2;1;\r\n");

    // What is exported imports back to the same registers (addresses in decimal).
    TLista_CAN_Frame back = Three_Frames();
    // The transmit form is used for the way back because it holds the send flag; the receive form
    // would lose it.
    Import_Csv_Text(Build_Csv(TDirection::Transmit, frames), TDirection::Transmit, back);
    frames[0].Lista_Mod_Reg[0].Ind_Mod = "100";
    EXPECT_EQ(back, frames);
}

// The editors' opening: frames first, then the map only when there are frames.
TEST(RegisterMap, LoadingFollowsTheFrameNumbers) {
    TTemp_Project p;
    // The second frame has "abc" as its length and gets 8 bytes instead of being dropped, so two
    // frames exist for the map rows below.
    p.Put(Name_TCobDef, "<COBID><row CobID=\"0x201\" Dimensin=\"2\" RTR=\"\" Type=\"CAN 2.0A "
                        "11bits\" Mnemonic=\"\"/><row CobID=\"5\" Dimensin=\"abc\"/></COBID>");
    // A row is kept when NrPdo names an existing frame. Rows 2, 3, 4 and 7 fail with 0, "abc", 3
    // of 2 frames and no number at all.
    p.Put(Name_TInfoCob, "<TInfoCob>"
                         "<row Index=\"1\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"1\"/>"
                         "<row Index=\"2\" NrPdo=\"0\" PosComp=\"18\"/>"
                         "<row Index=\"3\" NrPdo=\"abc\" PosComp=\"18\"/>"
                         "<row Index=\"4\" NrPdo=\"3\" PosComp=\"18\"/>"
                         "<row Index=\"0x05\" NrPdo=\"2\" PosComp=\"136\"/>"
                         "<row Index=\"6\" NrPdo=\"2\" PosComp=\"x\" Write_CAN_Frame=\"y\"/>"
                         "<row Index=\"7\"/>"
                         "</TInfoCob>");
    TRegister_Map_Load m =
        Load_Register_Map(TDirection::Transmit, p.Path(Name_TCobDef), p.Path(Name_TInfoCob));
    ASSERT_EQ(m.Frames.size(), 2u);
    EXPECT_EQ(m.Frames[0].Cob_ID, "0x201");
    EXPECT_EQ(m.Frames[0].CobType, "CAN 2.0A 11bits");
    EXPECT_EQ(m.Frames[0].Num_Byte, 2);
    EXPECT_EQ(m.Frames[1].Num_Byte, 8); // not an integer
    // PosComp 18 is 1 * 16 + 2, so high byte 1 and low byte 2; 136 gives 8 and 8. An unreadable
    // PosComp or send flag becomes 0, and the row stays.
    EXPECT_EQ(m.Frames[0].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"1", 1, 2, 1}}));
    EXPECT_EQ(m.Frames[1].Lista_Mod_Reg,
              (std::vector<TMod_Reg>{{"0x05", 8, 8, 0}, {"6", 0, 0, 0}}));

    // Saving writes the kept rows in frame order, numbers in decimal.
    ASSERT_TRUE(Save_Register_Map(TDirection::Transmit, p.Path(Name_TInfoCob), m.Frames));
    // Saving does not give back the file that was loaded: the dropped rows are gone and a send
    // flag that was absent is written as "0". The address keeps its text "0x05".
    EXPECT_EQ(p.Get(Name_TInfoCob),
              "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"1\"/>"
              "<row Index=\"0x05\" NrPdo=\"2\" PosComp=\"136\" Write_CAN_Frame=\"0\"/>"
              "<row Index=\"6\" NrPdo=\"2\" PosComp=\"0\" Write_CAN_Frame=\"0\"/></TInfoCob>");
}

TEST(RegisterMap, WithoutFramesTheMapIsNotRead) {
    TTemp_Project p;
    // The map file is there and holds a valid row, but no frame file is written, so there is
    // nothing the row could belong to.
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>");
    TRegister_Map_Load m =
        Load_Register_Map(TDirection::Receive, p.Path(Name_RCobDef), p.Path(Name_RInfoCob));
    EXPECT_TRUE(m.Frames.empty());
    // The state reads Missing although the file exists, because it is not opened when there are no
    // frames. A caller cannot take this as proof that there is no map on disk.
    EXPECT_EQ(m.Map_File.State, TFile_State::Missing);
    ASSERT_TRUE(Save_Register_Map(TDirection::Receive, p.Path(Name_RInfoCob), m.Frames));
    // Saving the map without frames replaces the row that was in the file with an empty root.
    EXPECT_EQ(p.Get(Name_RInfoCob), "<RInfoCob/><!--SW_VERSION = 2.004-->");
}

TEST(RegisterMap, AddressesAreComparedAsNumbers) {
    TLista_CAN_Frame frames = Three_Frames();
    frames[0].Lista_Mod_Reg = {{"100", 1, 2, 0}};
    // "abc" is no address and must not match anything; "7" stands behind it at position 1 so that
    // an exception can be given there.
    frames[1].Lista_Mod_Reg = {{"abc", 1, 2, 0}, {"7", 1, 2, 0}};
    // The two last arguments are the positions of a register to leave out, so one being edited
    // does not collide with itself; -1 and -1 leave out none. "0x64" matches the stored "100"
    // because both are 100.
    EXPECT_TRUE(Check_Mod_Reg_in_Use(frames, Mod_Address("0x64"), -1, -1));
    EXPECT_TRUE(Check_Mod_Reg_in_Use(frames, Mod_Address("$64"), 1, 1));
    EXPECT_FALSE(Check_Mod_Reg_in_Use(frames, Mod_Address("100"), 0, 0)); // itself
    EXPECT_FALSE(Check_Mod_Reg_in_Use(frames, Mod_Address("8"), -1, -1));
}

TEST(RegisterMap, AddressRange) {
    struct TCase {
        const char* text;
        std::int64_t value;
    };
    // -1 stands for every text that is no address, whether out of 0..65535 or not a number.
    // Leading blanks and a plus sign are accepted, a trailing blank is not.
    const TCase cases[] = {{"65535", 65535}, {"0", 0}, {" 0x10", 16}, {"65536", -1},
                           {"-1", -1},       {"", -1}, {"5 ", -1},    {"abc", -1},
                           {"$FFFF", 65535}, {"+3", 3}};
    for (const TCase& c : cases)
        EXPECT_EQ(Mod_Address(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(RegisterMap, PosCompHalves) {
    struct TCase {
        std::optional<std::string> text;
        TPos_Comp pos;
    };
    // The value is high byte * 16 + low byte. 274 is 256 + 18 and reads as 18; -238 has the same
    // lowest 8 bits, since -238 + 256 is 18. Text that is no integer and an absent attribute both
    // give 0 and 0.
    const TCase cases[] = {
        {"18", {1, 2}},
        {"136", {8, 8}},
        {"0", {0, 0}},
        {"255", {15, 15}},
        {"0x12", {1, 2}},
        {"$88", {8, 8}},
        {" 18", {1, 2}},
        {"18 ", {0, 0}},
        {"abc", {0, 0}},
        {"", {0, 0}},
        {std::nullopt, {0, 0}},
        // only the lowest 8 bits count, of a negative value too
        {"256", {0, 0}},
        {"274", {1, 2}},
        {"-1", {15, 15}},
        {"-238", {1, 2}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PosComp_Of(c.text), c.pos) << c.text.value_or("(absent)");
    // The way back from the two halves: 1 * 16 + 2 is 18 and 8 * 16 + 8 is 136.
    EXPECT_EQ(Encode_PosComp({1, 2}), 18);
    EXPECT_EQ(Encode_PosComp({8, 8}), 136);
    EXPECT_EQ(Encode_PosComp({0, 0}), 0);
}

// Cells pasted from a spreadsheet follow the import's line rules, keep the
// registers already made and refuse their addresses.
TEST(RegisterMap, PasteAddsToTheMapByTheImportRules) {
    TLista_CAN_Frame frames = Three_Frames();
    frames[0].Num_Byte = 2;
    frames[0].Lista_Mod_Reg.push_back({"0x64", 1, 2, 0});
    const std::string text = "Address\tFrame\tHigh\tLow\tSend\n" // titles: no number first
                             "101\t2\t1\t2\t1\n"
                             "100\t3\t1\t2\t0\n" // line 3: 100 is 0x64 of frame 1
                             "102\t9\t1\t2\t0\n" // line 4: no frame 9
                             "101\t3\t3\t4\t0\n" // line 5: given in line 2
                             "103\t1\t3\t0\t0\n" // line 6: beyond a 2-byte frame
                             "\"104\"\t\"1\"\t\" 0\"\t\"2\"\t\"0\"\n"; // line 7: quoted
    TCsv_Import_Report r = Paste_Register_Text(text, TDirection::Transmit, frames);
    using R = TCsv_Skip_Reason;
    EXPECT_EQ(r.Imported, 2u);
    // For Address_Used the last number is the frame that already holds the address, here 1. That
    // differs from Address_Twice, where it is the earlier line of the same text.
    EXPECT_EQ(r.Skipped, (std::vector<TCsv_Skip>{{3, R::Address_Used, "100", 1},
                                                 {4, R::Unknown_Frame, "9", 0},
                                                 {5, R::Address_Twice, "101", 2},
                                                 {6, R::Byte_Beyond, "3", 2}}));
    // The new register is placed after the one already there, whose text "0x64" is left as typed.
    EXPECT_EQ(frames[0].Lista_Mod_Reg,
              (std::vector<TMod_Reg>{{"0x64", 1, 2, 0}, {"104", 0, 2, 0}}));
    EXPECT_EQ(frames[1].Lista_Mod_Reg, (std::vector<TMod_Reg>{{"101", 1, 2, 1}}));

    Load_Default_Texts();
    std::vector<std::string> lines = Csv_Report_Lines(r, "the pasted cells", Text_Table);
    // Tabs are the usual form of pasted cells, so the separator is not mentioned as it is for a
    // file.
    EXPECT_EQ(lines[0], "Imported 2 Modbus registers from the pasted cells."); // no TAB line
    // The titles are named, not dropped without a word.
    EXPECT_EQ(lines[1], "Line 1 was taken as the column titles and not added: "
                        "Address | Frame | High | Low | Send");
    EXPECT_EQ(lines[2], "Line 3 skipped: address 100 is already used by CAN frame 1");

    // Without titles the first line is a register; nothing taken changes nothing.
    TLista_CAN_Frame before = frames;
    // The first field is a number, so the line is taken as a register and not as titles. It is
    // refused because 101 went into frame 2 above.
    r = Paste_Register_Text("101;1;1;2\r\n", TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 0u);
    EXPECT_EQ(r.Skipped.size(), 1u);
    EXPECT_EQ(frames, before);
    // Neither a closing ";" nor a line end is needed for the last field to be read.
    r = Paste_Register_Text("200;3;1;2", TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 1u);
}

// The separator is chosen once for the whole text: pasted cells as a
// spreadsheet puts them on the clipboard (tabs, with "," or ";" inside a
// cell), a file by its format first.
TEST(RegisterMap, SeparatorIsChosenAsSpreadsheetsDo) {
    // file and pasted are the separators expected for the same text from the two ways of choosing.
    const struct {
        const char* text;
        char file, pasted;
    } cases[] = {
        {"1;1;1;2\n", ';', ';'},
        {"1,1,1,2\n", ',', ','},
        {"1\t1\t1\t2\n", '\t', '\t'},
        {"1\t1\t1\t2\tpressure, bar\n", '\t', '\t'},
        {"1\t1\t1\t2\tpressure; bar\n", ';', '\t'},
        {"1\t1\t1\t2\n2;1;3;4\n3\t1\t5\t6\n", ';', '\t'},
        {"1;1;1;2;a, b\n", ';', ';'},
        {"1,1,1,2\n2\t1\t3\t4\n", '\t', '\t'},
        {"", ';', ';'},
        {"no separator", ';', ';'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Csv_Separator(c.text), c.file) << c.text;
        EXPECT_EQ(Csv_Separator(c.text, true), c.pasted) << c.text;
    }
}

// Tab lines whose mnemonic holds "pressure, bar" are taken, and one ";" line
// among eight tab lines fails alone, named.
TEST(RegisterMap, PastedTabLinesKeepCommasAndSemicolonsInTheirCells) {
    TLista_CAN_Frame frames = Three_Frames();
    TCsv_Import_Report r = Paste_Register_Text(
        "10\t1\t1\t2\tpressure, bar\n11\t1\t3\t4\ttemperature, C\n", TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 2u);
    EXPECT_TRUE(r.Skipped.empty());
    EXPECT_TRUE(r.Title_Line.empty());
    EXPECT_EQ(r.Separator, '\t');

    frames = Three_Frames();
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += std::to_string(20 + i) + "\t2\t" + std::to_string(i % 4 * 2 + 1) + "\t0\n";
    text.insert(text.find('\n', text.find('\n') + 1) + 1, "40;3;1;2\n"); // line 3
    r = Paste_Register_Text(text, TDirection::Receive, frames);
    EXPECT_EQ(r.Imported, 8u);
    ASSERT_EQ(r.Skipped.size(), 1u);
    EXPECT_EQ(r.Skipped[0].Line, 3u);
    EXPECT_EQ(r.Skipped[0].Value, "40;3;1;2"); // the line is named by what it holds
}

// A first line not taken is named in the report: pasted titles always, a
// file's header when it holds a register (a file written without header).
TEST(RegisterMap, AFirstLineNotTakenIsNamed) {
    Load_Default_Texts();
    const struct {
        const char* text;
        bool pasted;
        const char* kept;  // Title_Line: line 1 as it stands, "" for nothing
        const char* shown; // how the report shows it
    } cases[] = {
        {"Index;Frame;High;Low\n5;1;1;2\n", false, "", ""},
        {"7;1;3;4\n5;1;1;2\n", false, "7;1;3;4",
         "Line 1 is the file's header and was not "
         "imported: 7;1;3;4"},
        {"Index\tFrame\tHigh\tLow\n5\t1\t1\t2\n", true, "Index\tFrame\tHigh\tLow",
         "Line 1 was taken as the column titles and not added: Index | Frame | High | Low"},
        {"7\t1\t3\t4\n5\t1\t1\t2\n", true, "", ""},
    };
    for (const auto& c : cases) {
        TLista_CAN_Frame frames = Three_Frames();
        const TCsv_Import_Report r = c.pasted
                                         ? Paste_Register_Text(c.text, TDirection::Receive, frames)
                                         : Import_Csv_Text(c.text, TDirection::Receive, frames);
        EXPECT_EQ(r.Title_Line, c.kept) << c.text;
        const std::vector<std::string> lines = Csv_Report_Lines(r, "f", Text_Table);
        const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Line 1 ", 0) == 0;
        });
        EXPECT_EQ(said == lines.end() ? std::string() : *said, c.shown) << c.text;
    }
}

TEST(RegisterMap, NextAddressKeepsTheWayItWasTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"100", "101"},   {"0x0F", "0x10"}, {"$ff", "$100"},  {"x09", "x0A"},
        {"0099", "0100"}, {" 7", " 8"},     {"+7", "+8"},     {"65535", "65535"},
        {"abc", "abc"},   {"", ""},         {"0X1f", "0X20"},
    };
    for (auto [typed, next] : cases)
        EXPECT_EQ(Next_Address_Text(typed), next) << typed;
}

TEST(RegisterMap, NextFreeBytesFollowTheFrame) {
    TCAN_Frame f;
    f.Num_Byte = 8;
    f.Lista_Mod_Reg = {{"1", 1, 2, 0}};
    EXPECT_EQ(Next_Free_Bytes(f, 1, 2), std::make_pair(3, 4));
    f.Lista_Mod_Reg.push_back({"2", 4, 3, 0});
    EXPECT_EQ(Next_Free_Bytes(f, 4, 3), std::make_pair(6, 5)); // byte order kept
    EXPECT_EQ(Next_Free_Bytes(f, 0, 5), std::make_pair(0, 5)); // a lone low byte
    f.Lista_Mod_Reg.push_back({"3", 5, 6, 0});
    f.Lista_Mod_Reg.push_back({"4", 8, 0, 0});
    EXPECT_EQ(Next_Free_Bytes(f, 5, 6), std::make_pair(0, 0)); // bytes 7 and 8 no pair
    EXPECT_EQ(Next_Free_Bytes(f, 8, 0), std::make_pair(7, 0));
    EXPECT_EQ(Next_Free_Bytes(f, 0, 0), std::make_pair(0, 0));
    f.Num_Byte = 2;
    f.Lista_Mod_Reg = {{"1", 1, 2, 0}};
    EXPECT_EQ(Next_Free_Bytes(f, 1, 2), std::make_pair(0, 0));
}

// Values are filled in once: one that holds a mark of its own stays as it is.
TEST(RegisterMap, FillTextFillsEachMarkOnce) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* filled;
    };
    const Case cases[] = {
        {"%1 and %2", {"a%2", "b"}, "a%2 and b"},
        {"%2%1", {"x", "y"}, "yx"},
        {"%10 of %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "j of a"},
        {"%10", {"a"}, "a0"},
        {"100% %3 %", {"a"}, "100% %3 %"},
        {"%", {}, "%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fill_Text(c.text, c.args), c.filled) << c.text;
}
