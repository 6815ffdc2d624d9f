#pragma once
// Paths travel through the programs as UTF-8 text. A narrow std::string handed
// straight to std::filesystem or the file streams is read in the system's
// ANSI code page on Windows, so any name beyond ASCII would open the wrong
// file or none; these two functions cross over explicitly.
#include <filesystem>
#include <string>
#include <string_view>

namespace kolvex {

inline std::filesystem::path Path_From_Utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8_From_Path(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

} // namespace kolvex
