/*
 * Supplies the language choice with its data: the sorted file names, the page arithmetic, and the
 * name and flag picture belonging to a file. File system errors shorten the list or lead to the
 * fallback picture; they are not reported.
 */
#include "ULanguage_List.h"
#include "Utf8Path.h"

#include "UState.h"
#include "UWorkspace.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

bool Less_Ignoring_Case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A file whose permissions cannot be read counts as read-only and is left out.
bool Read_Only(const std::filesystem::directory_entry& e) {
    std::error_code ec;
    const auto perms = e.status(ec).permissions();
    return ec || (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

bool File_Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(kolvex::Path_From_Utf8(path), ec);
}

} // namespace

std::vector<std::string> List_Language_Files(const std::string& dir_language) {
    std::vector<std::string> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(kolvex::Path_From_Utf8(dir_language), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const std::string name = kolvex::Utf8_From_Path(it->path().filename());
        // The size test drops a file called just ".lng", which would give an empty language name.
        if (name.size() > 4 && name.ends_with(".lng") && it->is_regular_file(type_ec) &&
            !Read_Only(*it))
            files.push_back(name);
    }
    std::stable_sort(files.begin(), files.end(), Less_Ignoring_Case);
    return files;
}

int Lang_Page_Count(int count) {
    // Rounds up: 7 files give (7 + 5) / 6 = 2 pages.
    return (count + Langs_Per_Page - 1) / Langs_Per_Page;
}

int Langs_On_Page(int count, int page) {
    // With 14 files, page 1 has 14 clamped to 6, page 3 has 14 - 12 = 2, and page 4 has -4 clamped
    // to 0.
    return std::clamp(count - (page - 1) * Langs_Per_Page, 0, Langs_Per_Page);
}

std::string Language_Of_File(const std::string& file_name) {
    return file_name.size() >= 4 ? file_name.substr(0, file_name.size() - 4) : std::string();
}

std::string Flag_Picture(const std::string& dir_language, const std::string& name) {
    for (const std::string& path :
         {Path_Join(dir_language, name + ".bmp"), Path_Join(dir_language, "DefaultFlag.bmp")})
        if (File_Exists(path))
            return path;
    return {};
}
