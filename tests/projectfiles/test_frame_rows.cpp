// Which frame each table row holds, and the register map made to follow it.
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "UFrame_Rows.h"

// Each entry is the 1-based number the row's frame had in the file, or 0 for a row that holds no
// frame from it. The table length stays fixed: inserting pushes the last row out, deleting pulls
// the rows up and adds a 0 at the bottom.
TEST(FrameRows, OriginsFollowTheRowOperations) {
    TFrame_Origins o;
    o.Reset(5, 3);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 2, 3, 0, 0}));
    o.Insert_Row(1);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 0, 2, 3, 0}));
    o.Delete_Row(0);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{0, 2, 3, 0, 0}));
    // The row stays in place but no longer counts as its old frame, so frame 3 disappears from the
    // list.
    o.Replace_Row(2);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{0, 2, 0, 0, 0}));
    o.Reset(2, 5); // a file longer than the table: frames 3..5 have no row
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(o.File_Rows(), 5);
    // The renumbering turns the list round: its position is the old frame number less one, its
    // value the new row, and 0 means the frame is gone.
    EXPECT_EQ(Frame_Renumbering(o.Of_Rows(), o.File_Rows()), (std::vector<int>{1, 2, 0, 0, 0}));
}

TEST(FrameRows, GapsAreFoundNamedAndClosed) {
    std::vector<TCob_Row> rows(6);
    for (int r : {0, 2, 3, 5})
        rows[std::size_t(r)].CobID = std::to_string(r + 1);
    rows[1].Mnemonic = "typed but no CobID";
    // Row 2 is the first without a CobID, so the filled rows 3, 4 and 6 lie below the gap. A
    // mnemonic alone does not fill a row.
    EXPECT_EQ(Rows_Below_Gap(rows), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(Row_List_Text({3, 4, 6}), "3, 4, 6");
    // The run 3 to 6 is shortened to a range, while the pair 3, 4 above is still written out.
    EXPECT_EQ(Row_List_Text({3, 4, 5, 6, 9}), "3-6, 9");
    std::vector<int> origins{1, 2, 3, 4, 5, 6};
    Close_Gaps(rows, origins);
    // Filled rows move up in their old order, followed by the empty ones, 2 and 5. The origins
    // move with their rows; otherwise the register map would later be renumbered to the wrong
    // frames.
    EXPECT_EQ(origins, (std::vector<int>{1, 3, 4, 6, 2, 5}));
    EXPECT_EQ(rows[4].Mnemonic, "typed but no CobID"); // kept, at the bottom
    EXPECT_TRUE(Rows_Below_Gap(rows).empty());
}

TEST(FrameRows, MapFollowsTheRenumbering) {
    TTemp_Project p;
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/>"
                         "<row Index=\"2\" NrPdo=\"2\" PosComp=\"18\"/>"
                         "<row Index=\"3\" NrPdo=\"3\" PosComp=\"18\"/>"
                         "<row Index=\"9\" NrPdo=\"7\" PosComp=\"18\"/></RInfoCob>");
    // Identity: the map is not even read.
    EXPECT_FALSE(Follow_Frames(p.Path(Name_RInfoCob), {1, 2, 3}).Needed);
    // Frame 1 deleted, 2 and 3 move up.
    TMap_Follow m = Follow_Frames(p.Path(Name_RInfoCob), {0, 1, 2});
    ASSERT_TRUE(m.Needed);
    // The entry for frame 1 is dropped because its frame is gone. The one for frame 7 is counted
    // apart, as the renumbering covers only three frames.
    EXPECT_EQ(m.Dropped, 1u);
    EXPECT_EQ(m.Dropped_Nameless, 1u); // frame 7 never existed
    ASSERT_EQ(m.Rows.size(), 2u);
    EXPECT_EQ(*m.Rows[0].NrPdo, "1");
    EXPECT_EQ(*m.Rows[1].NrPdo, "2");
    // Only the frame number is rewritten; the register keeps its own Index, here 3 with its frame
    // moved from 3 to 2.
    EXPECT_EQ(*m.Rows[1].Index, "3");
    // A missing map needs nothing; a broken one is reported by the caller.
    EXPECT_FALSE(Follow_Frames(p.Path(Name_TInfoCob), {0, 1}).Needed);
    p.Put(Name_TInfoCob, "<TInfoCob><row");
    EXPECT_TRUE(Follow_Frames(p.Path(Name_TInfoCob), {0, 1}).Map_File.Failed());
}

TEST(FrameRows, PastedCellsFollowTheColumnRules) {
    using K = TCell_Kind;
    struct TCase {
        K kind;
        const char* text;
        // No value means the text is refused, whereas an empty string is an accepted cell that is
        // simply empty.
        std::optional<std::string> cell;
    };
    // CobIDs are limited to 29 bits here whatever the row's type. Types and flags are brought to
    // their standard spelling, but free text keeps its outer blanks.
    const TCase cases[] = {
        {K::CobID, " 0x181 ", "0x181"},
        {K::CobID, "0x1FFFFFFF", "0x1FFFFFFF"},
        {K::CobID, "0x20000000", {}},
        {K::CobID, "A", {}},
        {K::CobID, "", ""},
        {K::Dimension, "8", "8"},
        {K::Dimension, "9", {}},
        {K::Dimension, "0", {}},
        {K::Type, "can 2.0b 29BITS", "CAN 2.0B 29bits"},
        {K::Type, "29", {}},
        {K::Flag, "y", "Y"},
        {K::Flag, "N", "N"},
        {K::Flag, "yes", {}},
        {K::Text, " Motor  ", " Motor  "},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Pasted_Cell(c.kind, c.text), c.cell) << c.text;
}

TEST(FrameRows, BlocksGoToAndFromTabSeparatedText) {
    const TCell_Block block{{"0x181", "8", ""}, {"\"a\"\"b\"", "x"}};
    EXPECT_EQ(Block_To_Tsv({{"1", "2"}, {"", "3"}}), "1\t2\r\n\t3\r\n");
    // The tab before the first line end makes a third, empty cell. CR LF, a lone LF and a lone CR
    // each end a row, and a final line end adds no extra row.
    EXPECT_EQ(Tsv_To_Block("0x181\t8\t\r\n\"a\"\"b\"\tx\n"),
              (TCell_Block{{"0x181", "8", ""}, {"a\"b", "x"}}));
    EXPECT_EQ(Tsv_To_Block("a\rb"), (TCell_Block{{"a"}, {"b"}}));
}

TEST(FrameRows, PasteRefusesWhatDoesNotFitAndNamesTheCell) {
    const std::vector<TCell_Column> cols{{&TCob_Row::CobID, TCell_Kind::CobID},
                                         {&TCob_Row::Dimensin, TCell_Kind::Dimension},
                                         {&TCob_Row::Type, TCell_Kind::Type},
                                         {&TCob_Row::Cancel, TCell_Kind::Flag},
                                         {&TCob_Row::Mnemonic, TCell_Kind::Text}};
    std::vector<TCob_Row> rows(3);
    rows[0] = {"1", "8", "CAN 2.0A 11bits", "N", "", "old"};
    TBlock_Paste p = Paste_Block(rows, cols, 0, 0,
                                 {{"0x181", "9", "CAN 2.0A 11bits", "Y", "Motor"},
                                  {"0x182", "2", "x", "N", "Drive", "extra"},
                                  {"0x183"},
                                  {"0x184"}});
    // A refusal names row and column counted from 0, together with the text that was not taken.
    EXPECT_EQ(p.Refused, (std::vector<TCell_Refusal>{{0, 1, "9"}, {1, 2, "x"}}));
    EXPECT_EQ(p.Outside, 2); // "extra" and the fourth line
    // Rows 0 and 1 received a whole line and count as new frames even though one cell in each was
    // refused. Row 2 got only a CobID, so it is not listed.
    EXPECT_EQ(p.Rows_Replaced, (std::vector<int>{0, 1}));
    EXPECT_EQ(rows[0].CobID, "0x181");
    EXPECT_EQ(rows[0].Dimensin, "8"); // refused: left as it was
    EXPECT_EQ(rows[1].Type, "");
    EXPECT_EQ(rows[2].CobID, "0x183");
    // Part of a row only: the frame stays the same frame.
    p = Paste_Block(rows, cols, 2, 4, {{"renamed"}});
    EXPECT_TRUE(p.Rows_Replaced.empty());
}

TEST(FrameRows, TwinCobIDsAreFoundByNumberAndFormat) {
    std::vector<TCob_Row> rows(5);
    rows[0] = {"0x181", "8", "CAN 2.0A 11bits", "", "", ""};
    rows[1] = {"385", "8", "CAN 2.0A 11bits", "", "", ""};   // 0x181 again
    rows[2] = {"0x181", "8", "CAN 2.0B 29bits", "", "", ""}; // other format
    rows[3] = {"0x182", "8", "", "", "", ""};
    rows[4] = {"0x182", "8", "CAN 2.0B 29bits", "", "", ""}; // row 4 has no type yet
    // Each entry is the 1-based number of the row's twin, or 0 for none. 0x181 is 385, so rows 1
    // and 2 match, while row 3 differs in format. The missing type in row 4 does not keep it from
    // matching row 5.
    EXPECT_EQ(CobID_Twin_Rows(rows), (std::vector<int>{2, 1, 0, 5, 4}));
}

TEST(FrameRows, HistoryTakesBackTheLastSteps) {
    TTable_History h;
    TTable_State a{{TCob_Row{}}, {1}}, b = a, c = a;
    b.Rows[0].CobID = "1";
    c.Rows[0].CobID = "2";
    h.Record(a, a); // no change, no step
    EXPECT_FALSE(h.Can_Undo());
    h.Record(a, b);
    h.Record(b, c);
    EXPECT_EQ(h.Last_After(), c);
    EXPECT_EQ(h.Undo(), b);
    EXPECT_EQ(h.Undo(), a);
    EXPECT_FALSE(h.Can_Undo());
    // Five steps more than the limit are recorded, yet only Max_Steps can be taken back.
    for (std::size_t i = 0; i < TTable_History::Max_Steps + 5; ++i)
        h.Record(a, b);
    std::size_t n = 0;
    while (h.Can_Undo()) {
        h.Undo();
        ++n;
    }
    EXPECT_EQ(n, TTable_History::Max_Steps);
}
