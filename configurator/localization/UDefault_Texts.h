#pragma once
// The built-in English texts that differ from the one-blank default.
#include <cstddef>

struct TDefault_Text {
    int index;
    const char* text;
};

// Sorted by index, each index at most once.
extern const TDefault_Text Default_Texts[];
extern const std::size_t Default_Text_Entries;
