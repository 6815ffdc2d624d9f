/*
 * Gives translators the text table that results from the built-in texts and an optional language
 * file. Cmd_Texts parses the arguments, fills Text_Table with the built-in texts, applies the
 * language file onto it, then either prints the table or saves it as a new language file. Both
 * outputs read that shared table, so loading has to be finished first. Remarks about the file's
 * lines are collected while it loads and printed last.
 */
#include "Cmd_Texts.h"

#include "AtomicFile.h"
#include "ULanguage.h"
#include "Utf8Path.h"

#include <filesystem>
#include <optional>

namespace {

constexpr const char* Usage =
    R"(Usage: kolvex texts [--language FILE] [--report] [--save-language OUT]

Prints the text table the configurator uses after its built-in English texts
and, when given, the language file FILE: one line per entry, the index, a
blank and the text in double quotes (so that outer blanks show), in UTF-8.

Options:
  --language FILE       apply this language file (.lng) onto the built-in texts
  --report              also list the lines of FILE that were ignored, and why,
                        and warn about lines that are likely read other than
                        meant: an index without the blank before "=" (STR12=x
                        sets entry 1), UTF-8 text without a byte-order mark,
                        texts more than half as long again as the built-in ones
  --save-language OUT   write that table as a language file OUT instead of
                        printing it (UTF-8 with byte-order mark, CR LF): a
                        complete starting point for a translation
  --help                show this help
)";

// The file names are optional so that "not given" stays distinct from an empty name, which
// Parse_Args refuses.
struct TOptions {
    std::optional<std::string> language;
    std::optional<std::string> save;
    bool report = false;
    bool help = false;
};

// Fills `o`; on a wrong argument returns the message to show.
std::optional<std::string> Parse_Args(const std::vector<std::string>& args, TOptions& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--report") {
            o.report = true;
        } else if (a == "--language") {
            // Only a missing argument is caught here. An empty one passes on to the check after
            // the loop, which also covers "--language=" with nothing behind it.
            if (k + 1 == args.size())
                return std::string("--language needs a file name");
            o.language = args[++k];
        } else if (a.starts_with("--language=")) {
            // The length comes from the literal itself: "--language=de.lng" leaves "de.lng".
            o.language = a.substr(std::string_view("--language=").size());
        } else if (a == "--save-language") {
            if (k + 1 == args.size() || args[k + 1].empty())
                return std::string("--save-language needs a file name");
            o.save = args[++k];
        } else {
            return "unknown argument \"" + a + "\"";
        }
    }
    if (o.language && o.language->empty())
        return std::string("--language needs a file name");
    return std::nullopt;
}

// Quotes inside a text are printed as they are; only the outer pair is added.
void Print_Table(std::ostream& out) {
    for (int i = 0; i < Text_Count; ++i)
        out << i << " \"" << Text_Table[std::size_t(i)] << "\"\n";
}

// Both counts are printed even when they are 0, so a file without remarks can be told from a
// missing report.
void Print_Report(const std::string& file, const TLanguage_Report& report, std::ostream& out) {
    if (!report.warning.empty())
        out << "\nWarning: " << report.warning << "\n";
    out << "\nIgnored lines of " << file << ": " << report.ignored.size() << "\n";
    for (const auto& x : report.ignored)
        out << "line " << x.line_no << ": " << x.reason << ": " << x.line << "\n";
    out << "\nDoubtful lines of " << file << ": " << report.doubtful.size() << "\n";
    for (const auto& x : report.doubtful)
        out << "line " << x.line_no << ": " << x.reason << ": " << x.line << "\n";
}

} // namespace

int Cmd_Texts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TOptions o;
    if (auto wrong = Parse_Args(args, o)) {
        err << "kolvex texts: " << *wrong << "\n"
            << "Try \"kolvex texts --help\".\n";
        return 2;
    }
    // Help is looked at after parsing, so "--help --bogus" gives the error and exit code 2.
    if (o.help) {
        out << Usage;
        return 0;
    }
    Load_Default_Texts();
    TLanguage_Report report;
    if (o.language) {
        // Going through u8string makes the path read the bytes as UTF-8, whatever code page the
        // system uses.
        const std::filesystem::path path(std::u8string(o.language->begin(), o.language->end()));
        if (!Load_Language_File(path, &report)) {
            err << "kolvex texts: " << report.error << "\n";
            return 1;
        }
    }
    if (o.save) {
        std::vector<int> cannot;
        // Entries that do not fit the line format come back in `cannot`. Each is named on `err`,
        // but the others are still saved and the exit code does not change.
        const std::string text = Language_File_Text(Text_Table, &cannot);
        for (int i : cannot)
            err << "kolvex texts: entry " << i << " cannot be written as a line; left out\n";
        if (kolvex::Status st = kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(*o.save), text);
            !st) {
            err << "kolvex texts: " << st.reason << "\n";
            return 1;
        }
    } else {
        Print_Table(out);
    }
    // Without --language there is no file to report on, so --report alone adds nothing.
    if (o.report && o.language)
        Print_Report(*o.language, report, out);
    return 0;
}
