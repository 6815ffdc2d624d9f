// Which frame each table row holds, and the register map made to follow it.
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "UFrame_Rows.h"

TEST(FrameRows, OriginsFollowTheRowOperations) {
    TFrame_Origins o;
    o.Reset(5, 3);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 2, 3, 0, 0}));
    o.Insert_Row(1);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 0, 2, 3, 0}));
    o.Delete_Row(0);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{0, 2, 3, 0, 0}));
    o.Replace_Row(2);
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{0, 2, 0, 0, 0}));
    o.Reset(2, 5); // a file longer than the table: frames 3..5 have no row
    EXPECT_EQ(o.Of_Rows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(o.File_Rows(), 5);
    EXPECT_EQ(Frame_Renumbering(o.Of_Rows(), o.File_Rows()), (std::vector<int>{1, 2, 0, 0, 0}));
}

TEST(FrameRows, GapsAreFoundNamedAndClosed) {
    std::vector<TCob_Row> rows(6);
    for (int r : {0, 2, 3, 5})
        rows[std::size_t(r)].CobID = std::to_string(r + 1);
    rows[1].Mnemonic = "typed but no CobID";
    EXPECT_EQ(Rows_Below_Gap(rows), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(Row_List_Text({3, 4, 6}), "3, 4, 6");
    EXPECT_EQ(Row_List_Text({3, 4, 5, 6, 9}), "3-6, 9");
    std::vector<int> origins{1, 2, 3, 4, 5, 6};
    Close_Gaps(rows, origins);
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
    EXPECT_EQ(m.Dropped, 1u);
    EXPECT_EQ(m.Dropped_Nameless, 1u); // frame 7 never existed
    ASSERT_EQ(m.Rows.size(), 2u);
    EXPECT_EQ(*m.Rows[0].NrPdo, "1");
    EXPECT_EQ(*m.Rows[1].NrPdo, "2");
    EXPECT_EQ(*m.Rows[1].Index, "3");
    // A missing map needs nothing; a broken one is reported by the caller.
    EXPECT_FALSE(Follow_Frames(p.Path(Name_TInfoCob), {0, 1}).Needed);
    p.Put(Name_TInfoCob, "<TInfoCob><row");
    EXPECT_TRUE(Follow_Frames(p.Path(Name_TInfoCob), {0, 1}).Map_File.Failed());
}
