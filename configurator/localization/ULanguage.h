#pragma once
// The indexed text table every configurator window takes its texts from, the
// built-in English texts, and the language-file loader.
// All texts are UTF-8.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int Text_Count = 1500;

// Process-wide table; Text_Count entries once Load_Default_Texts has run.
extern std::vector<std::string> Text_Table;

// The built-in English text of one index (0..Text_Count-1).
const std::string& Builtin_Text(int index);

// Empties Text_Table and fills it with the built-in texts in index order.
void Load_Default_Texts();

// Why lines of a language file were passed over (for translators).
struct TLanguage_Report {
    struct TIgnored {
        int line_no; // 1-based
        std::string line;
        std::string reason;
    };
    std::vector<TIgnored> ignored;
    // Lines that were applied but likely not as the translator meant: the
    // index read differs from the digits written, or the text is much longer
    // than the built-in one (likely to be cut in its label).
    std::vector<TIgnored> doubtful;
    std::string error;   // set when the file could not be read at all
    std::string warning; // a likely mistake of the whole file, such as its encoding
};

// What one line of a language file says: index -1 and a reason when the line
// is passed over, else the entry and its text (UTF-8, the line already decoded).
struct TLanguage_Line {
    int index = -1;
    std::string text;
    std::string reason;
};
TLanguage_Line Parse_Language_Line(std::string_view line);

// Applies the bytes of a language file (any of its encodings) onto the current
// table; fills the table with the built-in texts first if it is not complete.
void Apply_Language_Text(std::string_view bytes, TLanguage_Report* report = nullptr);

// The text of a language file that gives `table` when applied onto the
// built-in texts: UTF-8 with a byte-order mark, CR LF line ends, one line
// "STRn = text" per entry that is not the one-blank default, a text with
// outer blanks between two pilcrows. The indexes of texts no line can carry
// (a line break, a pilcrow or "/#/" in them) go to `cannot` and are left out.
std::string Language_File_Text(const std::vector<std::string>& table,
                               std::vector<int>* cannot = nullptr);

// Applies one language file onto the current table. False when the file could
// not be read; the table is then left as it was.
bool Load_Language_File(const std::filesystem::path& path, TLanguage_Report* report = nullptr);

// The complete loading for `language_name`: built-in texts, then
// dir_language/<name>.lng, else the name becomes "English" and English.lng is
// applied when present.
void Load_Language(std::string& language_name, const std::string& dir_language);
