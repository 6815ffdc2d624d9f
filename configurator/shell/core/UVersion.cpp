/*
 * Turns version texts into four-digit numbers for comparison and builds the site's addresses by
 * appending fixed paths to a base. A text that cannot be read as a version counts as not newer, so
 * a garbled answer announces no update.
 */
#include "UVersion.h"

#include "build_config.h"

#include <algorithm>
#include <cctype>

namespace {

// Without the characters up to and including the blank at both ends.
std::string Trim(std::string_view text) {
    // The cast keeps bytes above 127 from turning negative, and so counting as blanks, where char
    // is signed.
    auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

int Conv_Version(std::string_view ver_str) {
    // Drops everything up to the first blank, so "Ver. 2.004" leaves "2.004".
    const auto blank = ver_str.find(' ');
    const std::string v =
        Trim(blank == std::string_view::npos ? ver_str : ver_str.substr(blank + 1));
    if (v.size() < 5)
        return -1;
    // Position 1, the separator, is not looked at, and text after position 4 is ignored.
    const char digits[] = {v[0], v[2], v[3], v[4]};
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool Is_Newer_Version(std::string_view answer, std::string_view installed) {
    // Trimmed first: with a leading blank, Conv_Version would cut there and stop at the V of
    // "Ver.".
    std::string a = Trim(answer);
    std::string upper = a;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (upper.empty() || upper == No_Version_Answer)
        return false;
    const int have = Conv_Version(installed);
    const int offered = Conv_Version(a);
    return have != -1 && offered != -1 && have < offered;
}

std::string Version_Url(std::string_view base) {
    return std::string(base) + "/home/download/GetversionSW.asp?nomesw=" + SW_Code_Check;
}

std::string Download_Url(std::string_view base) {
    return std::string(base) + "/Home/download/download.asp#HD93817";
}

std::string Home_Url(std::string_view base) {
    return std::string(base) + "/HOME/default.asp?frompg=SW93817";
}

std::string Default_Web_Base() {
    return std::string("http://") + KOLVEX_WEB_HOST;
}

std::string Web_Host() {
    return KOLVEX_WEB_HOST;
}
