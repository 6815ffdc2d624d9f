// The CAN rate indexes: the rates the adapter is set to, the search's order,
// the texts and what the windows offer, as the updater has always had them.
#include "CanRates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kolvex::updater;

// An index that cannot be set, or lies outside the list, still gives a usable rate, 250000. The
// text tells the cases apart: 1 and 2 keep their own names, while -1, 0 and 12 have none.
TEST(CanRates, IndexesSetTheAdapterAsBefore) {
    static constexpr struct {
        int index;
        std::uint32_t set;
        const char* text;
    } cases[] = {
        {-1, 250000, ""},           {0, 250000, ""},
        {1, 250000, "5 Kbit/s"}, // cannot be set: the fallback
        {2, 250000, "10 Kbit/s"},   {3, 20000, "20 Kbit/s"},
        {4, 50000, "50 Kbit/s"},    {5, 62500, "62.5 Kbit/s"},
        {6, 100000, "100 Kbit/s"},  {7, 125000, "125 Kbit/s"},
        {8, 250000, "250 Kbit/s"},  {9, 500000, "500 Kbit/s"},
        {10, 800000, "800 Kbit/s"}, {11, 1000000, "1 Mbit/s"},
        {12, 250000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Can_Rate_Of_Index(c.index), c.set) << c.index;
        EXPECT_EQ(Can_Rate_Text(c.index), c.text) << c.index;
    }
}

TEST(CanRates, SearchTriesTheSettableRatesSlowestFirst) {
    std::vector<std::uint32_t> tried;
    for (int i = Can_First_Search_Index; i <= Can_Last_Search_Index; ++i) {
        tried.push_back(Can_Rate_Of_Index(i));
        // The way back must give the search's own index: 250000 is also what indexes 1 and 2 fall
        // back to, but it has to lead to 8.
        EXPECT_EQ(Can_Search_Index_Of_Rate(Can_Rate_Of_Index(i)), i);
    }
    EXPECT_EQ(tried, (std::vector<std::uint32_t>{20000, 50000, 62500, 100000, 125000, 250000,
                                                 500000, 800000, 1000000}));
    // 5000 and 10000 have a text in the list but cannot be set, so they have no search index, just
    // like the unlisted 33333.
    EXPECT_EQ(Can_Search_Index_Of_Rate(5000), -1);
    EXPECT_EQ(Can_Search_Index_Of_Rate(10000), -1);
    EXPECT_EQ(Can_Search_Index_Of_Rate(33333), -1);
}

TEST(CanRates, WindowsOfferTheSearchAndTheSettableRates) {
    std::vector<int> offered;
    // Runs one step past both ends of the list, to show that -1 and 12 are not offered.
    for (int i = -1; i <= 12; ++i)
        if (Can_Rate_Offered(i))
            offered.push_back(i);
    EXPECT_EQ(offered, (std::vector<int>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Can_Search_Index, 0);
}
