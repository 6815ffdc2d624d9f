#pragma once
// How often a word stands alone in a report's text (not inside a longer number).
#include <cctype>
#include <cstddef>
#include <string>

inline std::size_t Count_Word(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto alnum = [&](std::size_t i) {
            return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]));
        };
        if ((at == 0 || !alnum(at - 1)) && !alnum(at + word.size()))
            ++n;
    }
    return n;
}
