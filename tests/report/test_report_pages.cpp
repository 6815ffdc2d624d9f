// The report's paging rules (which piece goes on which page) and its blocks
// (what both documents say), without Qt.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "ULanguage.h"
#include "UReport_Blocks.h"
#include "UReport_Pages.h"

namespace {

constexpr double Page = 100;

// Every piece once, in order, repeats aside; none crosses the page's foot
// unless it stands alone, being taller than a page.
void Expect_Whole_And_In_Order(const std::vector<TFlow_Unit>& units,
                               const std::vector<TPage_Units>& pages) {
    std::size_t next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        double foot = 0;
        for (const TPlaced_Unit& u : pages[p]) {
            EXPECT_GE(u.Top, foot - 1e-9) << "page " << p << " unit " << u.Unit;
            foot = u.Top + units[u.Unit].Height;
            if (pages[p].size() > 1) {
                EXPECT_LE(foot, Page + 1e-9) << "page " << p << " unit " << u.Unit;
            }
            if (!u.Repeat) {
                EXPECT_EQ(u.Unit, next++);
            }
        }
    }
    EXPECT_EQ(next, units.size());
}

TEST(Report_Pages, A_Piece_That_Does_Not_Fit_Goes_Whole_Onto_The_Next_Page) {
    const std::vector<TFlow_Unit> units = {{40}, {40}, {30}, {10}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 2u);
    EXPECT_EQ(pages[1][0].Unit, 2u);
    EXPECT_EQ(pages[1][0].Top, 0);
    EXPECT_EQ(pages[1][1].Top, 30);
    Expect_Whole_And_In_Order(units, pages);
}

TEST(Report_Pages, A_Piece_That_Fits_Exactly_Stays) {
    const std::vector<TFlow_Unit> units = {{60}, {40}, {1}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 2u);
}

TEST(Report_Pages, Space_Above_A_Piece_Is_Dropped_At_The_Top_Of_A_Page) {
    const std::vector<TFlow_Unit> units = {{50}, {40, 5}, {20, 8}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][1].Top, 55);
    EXPECT_EQ(pages[1][0].Top, 0);
}

TEST(Report_Pages, A_Tables_Title_Row_Is_Repeated_Above_Its_Continuation) {
    // A heading, a title row and 25 rows of 10: 7 rows on the first page, 8
    // under the repeated titles on the next two, 2 on the last.
    std::vector<TFlow_Unit> units = {{15, 0, true}, {12, 0, true}};
    for (int k = 0; k < 25; ++k)
        units.push_back({10, 0, false, 1});
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1].size(), 9u);
    EXPECT_EQ(pages[3].size(), 3u);
    for (std::size_t p = 1; p < pages.size(); ++p) {
        ASSERT_GE(pages[p].size(), 2u);
        EXPECT_TRUE(pages[p][0].Repeat);
        EXPECT_EQ(pages[p][0].Unit, 1u);
        EXPECT_EQ(pages[p][0].Top, 0);
        EXPECT_EQ(pages[p][1].Top, 12); // the row right under the repeated titles
        EXPECT_FALSE(pages[p][1].Repeat);
    }
    Expect_Whole_And_In_Order(units, pages);
}

TEST(Report_Pages, A_Piece_Without_A_Header_Starts_A_Page_Alone) {
    const std::vector<TFlow_Unit> units = {{90}, {20}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[1].size(), 1u);
    EXPECT_FALSE(pages[1][0].Repeat);
}

TEST(Report_Pages, A_Heading_Never_Ends_A_Page) {
    // Heading, a frame's fields and its table's title row are kept with the
    // first row: the four go onto the next page together.
    const std::vector<TFlow_Unit> units = {{70},          {10, 2, true},     {8, 0, true},
                                           {10, 0, true}, {10, 0, false, 3}, {10, 0, false, 3}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[1][0].Unit, 1u);
    EXPECT_EQ(pages[1][0].Top, 0);
    EXPECT_FALSE(pages[1][0].Repeat);
    Expect_Whole_And_In_Order(units, pages);
}

TEST(Report_Pages, Kept_Pieces_That_Fit_No_Page_Together_Are_Paged_One_By_One) {
    std::vector<TFlow_Unit> units = {{30}};
    for (int k = 0; k < 15; ++k)
        units.push_back({10, 0, true});
    units.push_back({10});
    const auto pages = Paginate(units, Page);
    EXPECT_EQ(pages.size(), 2u);
    // The first six kept pieces are paged one by one (the run from each of
    // them would fit no page); the run from the seventh on fits one, and goes
    // onto the next page whole.
    EXPECT_EQ(pages[0].size(), 7u);
    EXPECT_EQ(pages[1].size(), 10u);
    Expect_Whole_And_In_Order(units, pages);
}

TEST(Report_Pages, A_Piece_Taller_Than_A_Page_Stands_Alone) {
    const std::vector<TFlow_Unit> units = {{10}, {250}, {10}};
    const auto pages = Paginate(units, Page);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pages[1].size(), 1u);
    EXPECT_EQ(pages[1][0].Unit, 1u);
    Expect_Whole_And_In_Order(units, pages);
}

TEST(Report_Pages, Nothing_Makes_One_Empty_Page) {
    const auto pages = Paginate({}, Page);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].empty());
}

TEST(Report_Pages, Many_Tables_Every_Row_Once_And_Whole) {
    // Frames of 1..12 rows, as a large project has them.
    std::vector<TFlow_Unit> units;
    for (int f = 0; f < 60; ++f) {
        units.push_back({7, 3, true});
        units.push_back({6, 0, true});
        const int title = int(units.size());
        units.push_back({6, 0, true});
        for (int k = 0; k <= f % 12; ++k)
            units.push_back({5.5, 0, false, title});
    }
    const auto pages = Paginate(units, Page);
    Expect_Whole_And_In_Order(units, pages);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const TPlaced_Unit& first = pages[p].front();
        // A page opens on a frame or, repeated, on a table's titles.
        EXPECT_TRUE(units[first.Unit].Header < 0) << p;
        // The last piece of a page is never one kept with what follows.
        if (p + 1 < pages.size()) {
            EXPECT_FALSE(units[pages[p].back().Unit].Keep_With_Next) << p;
        }
    }
}

double Sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

TEST(Report_Columns, Natural_Widths_When_They_Fit) {
    EXPECT_EQ(Column_Widths({10, 20, 30}, {}, 60), (std::vector<double>{10, 20, 30}));
}

TEST(Report_Columns, A_Narrow_Column_Keeps_Its_Width_And_The_Wide_Ones_Share_The_Rest) {
    // A label column and a value as long as a file may hold it.
    const std::vector<double> w = Column_Widths({30, 500}, {12, 500}, 100);
    EXPECT_EQ(w[0], 30);
    EXPECT_DOUBLE_EQ(w[1], 70); // its one long word is broken
    // Five columns, titles of several words: each keeps its longest word
    // and gets a share of what its texts would need more.
    const std::vector<double> natural = {10, 40, 50, 50, 45}, least = {10, 15, 12, 12, 14};
    const std::vector<double> w5 = Column_Widths(natural, least, 150);
    EXPECT_DOUBLE_EQ(Sum(w5), 150);
    EXPECT_EQ(w5[0], 10);
    for (std::size_t c = 1; c < 5; ++c) {
        EXPECT_GE(w5[c], least[c]) << c;
        EXPECT_LT(w5[c], natural[c]) << c;
    }
}

TEST(Report_Columns, Words_Wider_Than_The_Room_Share_It_In_Proportion) {
    const std::vector<double> w = Column_Widths({300, 100}, {300, 100}, 100);
    EXPECT_DOUBLE_EQ(w[0], 75);
    EXPECT_DOUBLE_EQ(w[1], 25);
}

// ---------------------------------------------------------------------------

class Report_Blocks_Test : public ::testing::Test {
  protected:
    void SetUp() override { Load_Default_Texts(); }
    TTemp_Project P{"Plant 7"};
};

const TReport_Block* Nth(const std::vector<TReport_Block>& blocks, TBlock_Kind kind, int n) {
    for (const TReport_Block& b : blocks)
        if (b.Kind == kind && n-- == 0)
            return &b;
    return nullptr;
}

TEST_F(Report_Blocks_Test, Register_Tables_Name_Their_Columns_And_Cells_Once) {
    Put_Worked_Example(P);
    const TReport r = Make_Report(P.Folder(), "2026-12-17 10:00", "2.004", Text_Table);
    const std::vector<TReport_Block> blocks = Report_Blocks(r);
    // Head, two settings groups, then one register table per direction.
    const TReport_Block* rx = Nth(blocks, TBlock_Kind::Table, 3);
    const TReport_Block* tx = Nth(blocks, TBlock_Kind::Table, 4);
    ASSERT_TRUE(rx && tx);
    EXPECT_EQ(rx->Table.Titles, (std::vector<std::string>{"Address", "Register notation",
                                                          "High Part of Modbus Register",
                                                          "Low Part of Modbus Register"}));
    ASSERT_EQ(rx->Table.Rows.size(), 1u);
    EXPECT_EQ(rx->Table.Rows[0],
              (std::vector<std::string>{"10", "40011 / 30011", "Byte 1", "Byte 2"}));
    EXPECT_TRUE(rx->Table.Swatch_Column);
    ASSERT_EQ(rx->Table.Swatches.size(), 1u);
    EXPECT_STREQ(rx->Table.Swatches[0], Register_Colour(0));
    ASSERT_EQ(tx->Table.Titles.size(), 5u);
    EXPECT_EQ(tx->Table.Titles[4], "Send CAN frame on Modbus Write");
    EXPECT_EQ(tx->Table.Rows[0],
              (std::vector<std::string>{"20", "40021", "None", "Byte 3", "True"}));
    // The frame's fields, its strip, and the strip's bytes as both documents show them.
    const TReport_Block* fields = Nth(blocks, TBlock_Kind::Fields, 0);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->Fields.front().Label, "CobID");
    EXPECT_EQ(fields->Fields.front().Value, "0x181");
    const TReport_Block* strip = Nth(blocks, TBlock_Kind::Strip, 0);
    ASSERT_TRUE(strip && strip->Strip == &r.Receive.Frames[0].Strip);
    EXPECT_STREQ(Strip_Byte_Fill(strip->Strip->Bytes[0]), Register_Colour(0));
    EXPECT_STREQ(Strip_Byte_Fill(strip->Strip->Bytes[2]), Free_Colour);
}

TEST_F(Report_Blocks_Test, Bank_Checksums_Are_A_Code_Column) {
    Put_Worked_Example(P);
    TBank_Images images;
    ASSERT_TRUE(Compile_Banks(Project_Files(P.Folder()), images));
    ASSERT_TRUE(Write_Bank_Files(P.Folder(), images));
    const TReport r = Make_Report(P.Folder(), "2026-12-17 10:00", "2.004", Text_Table);
    const std::vector<TReport_Block> blocks = Report_Blocks(r);
    const TReport_Block& banks = blocks.back();
    ASSERT_EQ(banks.Kind, TBlock_Kind::Table);
    EXPECT_EQ(banks.Table.Code_Column, 1);
    ASSERT_EQ(banks.Table.Rows.size(), 3u);
    EXPECT_EQ(banks.Table.Rows[0][1], r.Banks[0].Sha256);
    EXPECT_EQ(banks.Table.Rows[0][2], "matches the project");
}

TEST_F(Report_Blocks_Test, A_Byte_Past_The_Frames_Length_Is_Grey_When_Free) {
    TStrip_Byte b;
    b.Beyond = true;
    EXPECT_STREQ(Strip_Byte_Fill(b), Beyond_Colour);
    b.Use = TByte_Use::Clash;
    b.Regs = {0, 1};
    EXPECT_STREQ(Strip_Byte_Fill(b), Clash_Colour);
    b.Use = TByte_Use::Low;
    b.Regs = {3};
    EXPECT_STREQ(Strip_Byte_Fill(b), Register_Colour(3));
}

} // namespace
