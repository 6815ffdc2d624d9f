/*
 * Looks up exit codes in the Exit_Codes table and builds the --help text from it in table order,
 * leaving out entries with empty help.
 */
#include "ExitCodes.h"

#include <cstdio>

namespace kolvex::updater {

const TExit_Code* Find_Exit_Code(int code) {
    for (const TExit_Code& e : Exit_Codes)
        if (e.code == code)
            return &e;
    return nullptr;
}

std::string Exit_Codes_Help() {
    constexpr std::string_view Indent = "     ";
    std::string text;
    for (const TExit_Code& e : Exit_Codes) {
        if (e.help.empty())
            continue;
        char code[8];
        // Five characters, as wide as Indent, so continuation lines align: code 7 gives "  7  ".
        std::snprintf(code, sizeof code, "%3d  ", e.code);
        text += code;
        for (char c : e.help) {
            text += c;
            if (c == '\n')
                text += Indent;
        }
        text += '\n';
    }
    return text;
}

} // namespace kolvex::updater
