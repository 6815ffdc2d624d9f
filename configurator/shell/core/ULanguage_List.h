#pragma once
// The language files offered by the options dialog, six to a page.
#include <string>
#include <vector>

inline constexpr int Langs_Per_Page = 6;

// Names (with ".lng") of the writable language files in `dir_language`, sorted
// alphabetically ignoring case. Read-only files and folders are not offered.
std::vector<std::string> List_Language_Files(const std::string& dir_language);

// (count + 5) / 6: no file gives 0 pages.
int Lang_Page_Count(int count);

// How many of `count` languages page `page` (from 1) shows: 0 to 6.
int Langs_On_Page(int count, int page);

// The language name of a file name: without its last four characters.
std::string Language_Of_File(const std::string& file_name);

// <dir>/<name>.bmp, else <dir>/DefaultFlag.bmp, else empty (no picture).
std::string Flag_Picture(const std::string& dir_language, const std::string& name);
