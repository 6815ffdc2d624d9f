/*
 * Checks, creates, lists and activates project folders. Create_Project first asks
 * New_Project_Refusal, which uses the name rules and looks for an existing folder; then it makes
 * the folder, lets `fill` write into it, and calls Open_Project_Name last. The active project is
 * held in TKolvex_State, and failures come back as text numbers, with 0 for success.
 */
#include "UProjects.h"
#include "Utf8Path.h"

#include "UFolders.h"

#include "IntText.h"
#include "Platform.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

char Upper_Ascii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string Upper_Text(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), Upper_Ascii);
    return u;
}

// Folds a-z only. Bytes of other UTF-8 letters must match exactly, so "é" and "É" count as
// different.
bool Same_Ignoring_Case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Upper_Ascii(x) == Upper_Ascii(y);
           });
}

// Windows opens the device for these names, with any extension: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, and COM or LPT followed by one digit 0-9 or by
// the superscript digits 1, 2, 3.
bool Reserved_Device_Name(std::string_view name) {
    static const std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};
    // Cut at the first point, so "con.tar.gz" is tested as "con"; without a point the whole name
    // is taken.
    const std::string_view stem = name.substr(0, name.find('.'));
    std::string_view trimmed = stem;
    // Blanks before the extension do not hide a device name: "NUL .txt" is tested as "NUL".
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    for (auto r : plain)
        if (Same_Ignoring_Case(trimmed, r))
            return true;
    if (trimmed.size() < 4 || !(Same_Ignoring_Case(trimmed.substr(0, 3), "COM") ||
                                Same_Ignoring_Case(trimmed.substr(0, 3), "LPT")))
        return false;
    const std::string_view digit = trimmed.substr(3);
    if (digit.size() == 1)
        return digit[0] >= '0' && digit[0] <= '9';
    // UTF-8 of the superscript digits one, two and three.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

} // namespace

bool Valid_Project_Name(std::string_view name) {
    // Project_Name_Rule finds nothing wrong with an empty name, so emptiness is tested here.
    return !name.empty() && Project_Name_Rule(name) == 0;
}

int Project_Name_Rule(std::string_view name, std::string* detail) {
    // Comes before the trailing-point test, which would otherwise catch both names and give the
    // less fitting text.
    if (name == "." || name == "..")
        return Text_Name_Dots;
    for (char c : name) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and pass for control characters.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (control || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            if (detail) {
                *detail = control ? kolvex::Hex_0x(static_cast<unsigned char>(c), 2)
                                  : "\"" + std::string(1, c) + "\"";
            }
            return Text_Name_Character;
        }
    }
    if (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        return Text_Name_Trailing;
    if (Reserved_Device_Name(name)) {
        if (detail)
            *detail = std::string(name);
        return Text_Name_Reserved;
    }
    return 0;
}

int New_Project_Refusal(const TKolvex_State& s, const std::string& name) {
    if (name.empty())
        return 107;
    // Checked before the path is built, so a name such as ".." or "a/b" is refused without looking
    // outside Dir_Projects.
    if (!Valid_Project_Name(name))
        return 105;
    if (Folder_Exists(Path_Join(s.Dir_Projects, name)))
        return 106;
    return 0;
}

int Create_Project(TKolvex_State& s, const std::string& name) {
    std::string why;
    // An empty `fill` skips the filling step, the one place that sets `why`, so the text can be
    // dropped.
    return Create_Project(s, name, {}, why);
}

int Create_Project(TKolvex_State& s, const std::string& name,
                   const std::function<kolvex::Status(const std::string& dir)>& fill,
                   std::string& why) {
    if (const int refusal = New_Project_Refusal(s, name))
        return refusal;
    const std::string dir = Path_Join(s.Dir_Projects, name);
    const std::filesystem::path folder = kolvex::Path_From_Utf8(dir);
    std::error_code ec;
    // create_directory also returns false, without an error, when the folder has appeared since
    // the check above. Stopping here keeps the later remove_all away from a folder this call did
    // not make.
    if (!std::filesystem::create_directory(folder, ec) || ec)
        // Only a folder that takes other new files can blame the name.
        return Folder_Writable(s.Dir_Projects) ? 105 : Text_Projects_Not_Writable;
    std::filesystem::create_directories(kolvex::Path_From_Utf8(Path_Join(dir, "bin")), ec);
    if (fill) {
        const kolvex::Status filled = fill(dir);
        if (!filled) {
            // The folder is new and named by a checked name: all in it is ours.
            why = filled.reason;
            std::filesystem::remove_all(folder, ec);
            if (ec)
                why += "\n" + dir + ": " + ec.message();
            return Text_Project_Not_Filled;
        }
    }
    // Left to the end so that each earlier return keeps the previous project active.
    Open_Project_Name(s, name);
    return 0;
}

std::vector<std::string> Load_Existing_Configuration(const std::string& dir_projects) {
    std::vector<std::string> sl;
    std::error_code ec;
    std::filesystem::directory_iterator it(kolvex::Path_From_Utf8(dir_projects), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_directory(type_ec))
            continue;
        const std::string name = kolvex::Utf8_From_Path(it->path().filename());
        // Hidden folders (a leading point elsewhere, the attribute on Windows)
        // belong to other tools, not to the user's projects.
        if (!platform::Is_Hidden(Path_Join(dir_projects, name)))
            sl.push_back(name);
    }
    // Names equal in upper case are ordered by their bytes, so "Demo" and "demo" have a fixed
    // order whatever the directory yields first.
    std::sort(sl.begin(), sl.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = Upper_Text(a), ub = Upper_Text(b);
        return ua != ub ? ua < ub : a < b;
    });
    return sl;
}

int Search_Open_Conf(const std::vector<std::string>& sl, std::string_view snc) {
    for (std::size_t i = 0; i < sl.size(); ++i)
        if (Same_Ignoring_Case(sl[i], snc))
            return int(i);
    return -1;
}

std::string Active_Project_Name(const TKolvex_State& s) {
    // Counts one separator after Dir_Projects: for "/w/PROJECTS" it is 11 + 1 = 12, and
    // "/w/PROJECTS/Demo" gives "Demo". Only the length is used; the leading text is not compared.
    const std::size_t prefix = s.Dir_Projects.size() + 1;
    if (s.Dir_Project.size() <= prefix)
        return {};
    return s.Dir_Project.substr(prefix);
}

// Set_Files comes last because both fields must already describe the new project when the paths
// are derived.
void Open_Project_Name(TKolvex_State& s, const std::string& name) {
    s.Project_Name = name;
    s.Dir_Project = name.empty() ? std::string() : Path_Join(s.Dir_Projects, name);
    Set_Files(s);
}
