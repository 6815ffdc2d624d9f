#include "UFill_Text.h"

std::string Fill_Text(std::string text, const std::vector<std::string>& args) {
    // One pass from left to right: a value that holds "%2" (a file name, a
    // mnemonic, a word of a language file) is never filled in itself. "%10"
    // is the tenth value when there are ten, else the first and a "0".
    std::string out;
    out.reserve(text.size());
    auto digit = [&](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1;
    };
    for (std::size_t at = 0; at < text.size();) {
        const int d1 = text[at] == '%' ? digit(at + 1) : -1;
        const int d2 = d1 >= 0 ? digit(at + 2) : -1;
        const std::size_t two = d2 >= 0 ? std::size_t(d1 * 10 + d2) : 0;
        if (two >= 1 && two <= args.size()) {
            out += args[two - 1];
            at += 3;
        } else if (d1 >= 1 && std::size_t(d1) <= args.size()) {
            out += args[std::size_t(d1) - 1];
            at += 2;
        } else {
            out += text[at++];
        }
    }
    return out;
}
