#pragma once
// The CAN bit-rate indexes the configurator passes to the CAN updater: the
// rate each names, the rate the adapter is really set to for it, its text,
// and which indexes a search tries and the dialogs offer.
#include <array>
#include <cstdint>
#include <string_view>

namespace kolvex::updater {

struct TCan_Rate_Index {
    int index;
    std::uint32_t named; // the rate the index stands for
    std::uint32_t set;   // the rate the adapter is set to for it
    std::string_view text;
};

// Index 0 asks for a search; a search tries First..Last in that order.
inline constexpr int Can_Search_Index = 0;
inline constexpr int Can_First_Search_Index = 3;
inline constexpr int Can_Last_Search_Index = 11;
// What the adapter is set to for an index it cannot set or does not know.
inline constexpr std::uint32_t Can_Fallback_Rate = 250000;

// 5000 and 10000 bit/s cannot be set: they would run at the fallback rate.
inline constexpr std::array<TCan_Rate_Index, 11> Can_Rate_Indexes = {{
    {1, 5000, Can_Fallback_Rate, "5 Kbit/s"},
    {2, 10000, Can_Fallback_Rate, "10 Kbit/s"},
    {3, 20000, 20000, "20 Kbit/s"},
    {4, 50000, 50000, "50 Kbit/s"},
    {5, 62500, 62500, "62.5 Kbit/s"},
    {6, 100000, 100000, "100 Kbit/s"},
    {7, 125000, 125000, "125 Kbit/s"},
    {8, 250000, 250000, "250 Kbit/s"},
    {9, 500000, 500000, "500 Kbit/s"},
    {10, 800000, 800000, "800 Kbit/s"},
    {11, 1000000, 1000000, "1 Mbit/s"},
}};

constexpr const TCan_Rate_Index* Find_Can_Rate_Index(int index) {
    for (const TCan_Rate_Index& r : Can_Rate_Indexes)
        if (r.index == index)
            return &r;
    return nullptr;
}

// The rate the adapter is set to for `index`.
constexpr std::uint32_t Can_Rate_Of_Index(int index) {
    const TCan_Rate_Index* r = Find_Can_Rate_Index(index);
    return r ? r->set : Can_Fallback_Rate;
}

// The index a search tries `bits_per_second` at, -1 for a rate it does not try.
constexpr int Can_Search_Index_Of_Rate(std::uint32_t bits_per_second) {
    for (int i = Can_First_Search_Index; i <= Can_Last_Search_Index; ++i)
        if (Can_Rate_Of_Index(i) == bits_per_second)
            return i;
    return -1;
}

// "5 Kbit/s" .. "1 Mbit/s" for indexes 1..11, empty otherwise.
constexpr std::string_view Can_Rate_Text(int index) {
    const TCan_Rate_Index* r = Find_Can_Rate_Index(index);
    return r ? r->text : std::string_view();
}

// The indexes a window offers: the search, then each rate the adapter can
// really be set to, slowest first.
constexpr bool Can_Rate_Offered(int index) {
    if (index == Can_Search_Index)
        return true;
    const TCan_Rate_Index* r = Find_Can_Rate_Index(index);
    return r && r->set == r->named;
}

} // namespace kolvex::updater
