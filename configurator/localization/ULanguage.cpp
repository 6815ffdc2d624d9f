/*
 * Fills and replaces the process-wide text table. Load_Language first restores the built-in texts,
 * then Load_Language_File reads the bytes and Apply_Language_Text decodes them, splits them into
 * lines and stores what Parse_Language_Line accepts. A rejected line leaves its entry as it was
 * and, when a report is given, is listed there with a reason. Language_File_Text goes the other
 * way and writes lines the parser reads back.
 */
#include "ULanguage.h"
#include "Utf8Path.h"

#include "AtomicFile.h"
#include "UDefault_Texts.h"
#include "UText_Decode.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <system_error>

std::vector<std::string> Text_Table;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Pilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view Comment_Mark = "/#/";

// Built on the first call and constant from then on. Indexes absent from Default_Texts hold one
// blank, and at() throws if an entry lies outside the table.
const std::vector<std::string>& Builtin_Table() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t(Text_Count, " ");
        for (std::size_t k = 0; k < Default_Text_Entries; ++k)
            t.at(std::size_t(Default_Texts[k].index)) = Default_Texts[k].text;
        return t;
    }();
    return table;
}

// Blanks and control characters (every code up to 32) at both ends go.
std::string_view Trim(std::string_view s) {
    // The cast matters where char is signed: bytes of a multi-byte character would be negative
    // there and be trimmed as if they were control codes.
    while (!s.empty() && (unsigned char)s.front() <= 32)
        s.remove_prefix(1);
    while (!s.empty() && (unsigned char)s.back() <= 32)
        s.remove_suffix(1);
    return s;
}

std::optional<int> Parse_Index(std::string_view field) {
    // from_chars takes a minus sign but no plus, so one plus is removed by hand.
    if (field.starts_with('+'))
        field.remove_prefix(1);
    if (field.empty() || field.front() == '+')
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
    // The whole field must be used up: "12a" stops at the "a" and is refused, as is a number too
    // large for int.
    if (ec != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::size_t Characters(std::string_view utf8) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
    // as one character.
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A line that says more than the loader takes from it: the character in
// front of "=" is dropped from the index, so STR12=x sets entry 1; and a
// text half as long again as the built-in one hardly fits its label.
void Note_Doubts(std::string_view raw, int line_no, const TLanguage_Line& parsed,
                 TLanguage_Report& report) {
    const std::string_view line = Trim(raw);
    const std::size_t eq = line.find('=');
    // An "=" at position 3 means there is no index at all. A blank or control code in front of it
    // is the expected form and raises no doubt.
    if (eq > 3 && (unsigned char)line[eq - 1] > 32)
        report.doubtful.push_back(
            {line_no, std::string(raw),
             "no blank in front of \"=\": its last character is not part of the index, so "
             "this line sets entry " +
                 std::to_string(parsed.index)});
    const std::string& builtin = Builtin_Text(parsed.index);
    const std::size_t mine = Characters(parsed.text), theirs = Characters(builtin);
    // Whole-number form of "more than one and a half times": for 10 built-in characters, 15 pass
    // (30 > 30 is false) and 16 are noted. A one-blank default gives no length to compare with.
    if (builtin != " " && 2 * mine > 3 * theirs)
        report.doubtful.push_back({line_no, std::string(raw),
                                   "text of " + std::to_string(mine) +
                                       " characters for a built-in text of " +
                                       std::to_string(theirs) + ": it may be cut in its label"});
}

// The error_code overload turns a failed query into false instead of an exception.
bool File_Exists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

const std::string& Builtin_Text(int index) {
    if (index < 0 || index >= Text_Count)
        throw std::out_of_range("text index " + std::to_string(index) + " is outside 0 to " +
                                std::to_string(Text_Count - 1));
    return Builtin_Table()[std::size_t(index)];
}

void Load_Default_Texts() {
    // A copy, so later changes to Text_Table never reach the built-in texts.
    Text_Table = Builtin_Table();
}

TLanguage_Line Parse_Language_Line(std::string_view raw) {
    TLanguage_Line r;
    std::string_view line = Trim(raw);
    if (line.empty()) {
        r.reason = "blank line";
        return r;
    }
    if (!line.starts_with("STR")) {
        r.reason = "does not begin with STR";
        return r;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        r.reason = "no \"=\"";
        return r;
    }
    // The character right in front of "=" never belongs to the index: writers
    // put one blank there. It may take several bytes.
    std::size_t last = eq;
    // "STR12 = x" has "=" at 6, so `last` becomes 5 and the field is "12". In "STR=x" it stays at
    // 3, and the empty field is refused below.
    if (last > 3)
        --last;
    // Steps back to the first byte of a multi-byte character, such as a no-break space, so that it
    // is dropped whole and none of its bytes stay in the index field.
    while (last > 3 && ((unsigned char)line[last] & 0xC0) == 0x80)
        --last;
    std::string_view field = Trim(line.substr(3, last - 3));
    std::optional<int> index = Parse_Index(field);
    if (!index) {
        r.reason = "index \"" + std::string(field) + "\" is not an integer";
        return r;
    }
    if (*index < 0 || *index >= Text_Count) {
        r.reason = "index " + std::to_string(*index) + " is outside 0 to " +
                   std::to_string(Text_Count - 1);
        return r;
    }
    std::string_view text = Trim(line.substr(eq + 1));
    if (text.empty()) {
        r.reason = "empty text";
        return r;
    }
    // The comment goes before the pilcrows are looked at, so "¶Name: ¶ /#/ note" still ends up as
    // "Name: " with its blank. The mark also ends a text when it stands between pilcrows.
    if (std::size_t c = text.find(Comment_Mark); c != std::string_view::npos) {
        text = Trim(text.substr(0, c));
        if (text.empty()) {
            r.reason = "text is only a comment";
            return r;
        }
    }
    // Two pilcrows quote a text whose outer blanks must survive the trimming.
    if (text.starts_with(Pilcrow))
        text.remove_prefix(Pilcrow.size());
    // The text ends at the next pilcrow even when it did not begin with one; whatever follows is
    // dropped.
    if (std::size_t p = text.find(Pilcrow); p != std::string_view::npos)
        text = text.substr(0, p);
    r.index = *index;
    r.text = std::string(text);
    return r;
}

void Apply_Language_Text(std::string_view bytes, TLanguage_Report* report) {
    // Entries are stored below without a bounds check, which relies on the table having its full
    // size here.
    if (Text_Table.size() != std::size_t(Text_Count))
        Load_Default_Texts();
    std::size_t bom = 0;
    // A file without a byte-order mark is still decoded as Windows-1252; the check adds a warning
    // and does not change the decoding.
    if (report && Detect_Encoding(bytes, bom) == TText_Encoding::Windows_1252 &&
        Looks_Like_Utf8(bytes))
        report->warning = "the file has no byte-order mark and is read as Windows-1252, but it "
                          "looks like UTF-8: save it as UTF-8 with a byte-order mark";
    const std::string text = Decode_To_Utf8(bytes);
    const std::string_view all(text);
    int line_no = 0;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        ++line_no;
        pos = end;
        // CR LF is one line end, a lone CR or LF is one too. Blank lines are counted, so line
        // numbers agree with a text editor.
        if (pos < all.size())
            pos += (all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ? 2 : 1;

        TLanguage_Line parsed = Parse_Language_Line(line);
        // Must come before the text is moved into the table, since the doubts are judged on its
        // length.
        if (parsed.index >= 0 && report)
            Note_Doubts(line, line_no, parsed, *report);
        // The parser has already limited the index to the table. When an index occurs twice, the
        // later line wins.
        if (parsed.index >= 0)
            Text_Table[std::size_t(parsed.index)] = std::move(parsed.text);
        else if (report && !Trim(line).empty())
            report->ignored.push_back({line_no, std::string(line), std::move(parsed.reason)});
    }
}

std::string Language_File_Text(const std::vector<std::string>& table, std::vector<int>* cannot) {
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < table.size() && i < std::size_t(Text_Count); ++i) {
        const std::string& text = table[i];
        if (text == " ")
            continue;
        // The parser refuses an empty text, a line break would split the line, and a pilcrow or
        // comment mark would cut the text short.
        const bool unsayable = text.empty() || text.find_first_of("\r\n") != std::string::npos ||
                               text.find(Pilcrow) != std::string::npos ||
                               text.find(Comment_Mark) != std::string::npos;
        if (unsayable) {
            if (cannot)
                cannot->push_back(int(i));
            continue;
        }
        const bool quoted = Trim(text).size() != text.size();
        // The blank in front of "=" is the character the parser drops. Without it entry 12 would
        // be read back as entry 1.
        out += "STR" + std::to_string(i) + " = ";
        out += quoted ? std::string(Pilcrow) + text + std::string(Pilcrow) : text;
        out += "\r\n";
    }
    return out;
}

bool Load_Language_File(const fs::path& path, TLanguage_Report* report) {
    std::error_code ec;
    // Tested first so that a folder gets its own message. Both failure exits come before the table
    // is touched.
    if (fs::is_directory(path, ec)) {
        if (report)
            report->error = "cannot read " + kolvex::Utf8_From_Path(path) + ": it is a folder";
        return false;
    }
    std::string bytes;
    kolvex::Status st = kolvex::Read_File(path, bytes);
    if (!st) {
        if (report)
            report->error = st.reason;
        return false;
    }
    Apply_Language_Text(bytes, report);
    return true;
}

void Load_Language(std::string& language_name, const std::string& dir_language) {
    // Starting from the built-in texts keeps entries of a previously loaded language from showing
    // through where the new file has none.
    Load_Default_Texts();
    const fs::path dir = kolvex::Path_From_Utf8(dir_language);
    const fs::path chosen = dir / kolvex::Path_From_Utf8(language_name + ".lng");
    if (File_Exists(chosen)) {
        Load_Language_File(chosen);
        return;
    }
    // Written back to the caller's variable, so the name tells which language is in use, even when
    // English.lng is absent and the built-in texts stand alone.
    language_name = "English";
    const fs::path english = dir / "English.lng";
    if (File_Exists(english))
        Load_Language_File(english);
}
