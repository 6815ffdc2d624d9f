#include "Cmd_Texts.h"

#include "ULanguage.h"

#include <filesystem>
#include <optional>

namespace {

constexpr const char* Usage = R"(Usage: kolvex texts [--language FILE] [--report]

Prints the text table the configurator uses after its built-in English texts
and, when given, the language file FILE: one line per entry, the index, a
blank and the text in double quotes (so that outer blanks show), in UTF-8.

Options:
  --language FILE  apply this language file (.lng) onto the built-in texts
  --report         also list the lines of FILE that were ignored, and why
  --help           show this help
)";

struct TOptions {
    std::optional<std::string> language;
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
            if (k + 1 == args.size())
                return std::string("--language needs a file name");
            o.language = args[++k];
        } else if (a.starts_with("--language=")) {
            o.language = a.substr(std::string_view("--language=").size());
        } else {
            return "unknown argument \"" + a + "\"";
        }
    }
    if (o.language && o.language->empty())
        return std::string("--language needs a file name");
    return std::nullopt;
}

void Print_Table(std::ostream& out) {
    for (int i = 0; i < Text_Count; ++i)
        out << i << " \"" << Text_Table[std::size_t(i)] << "\"\n";
}

void Print_Report(const std::string& file, const TLanguage_Report& report, std::ostream& out) {
    if (!report.warning.empty())
        out << "\nWarning: " << report.warning << "\n";
    out << "\nIgnored lines of " << file << ": " << report.ignored.size() << "\n";
    for (const auto& x : report.ignored)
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
    if (o.help) {
        out << Usage;
        return 0;
    }
    Load_Default_Texts();
    TLanguage_Report report;
    if (o.language) {
        const std::filesystem::path path(std::u8string(o.language->begin(), o.language->end()));
        if (!Load_Language_File(path, &report)) {
            err << "kolvex texts: " << report.error << "\n";
            return 1;
        }
    }
    Print_Table(out);
    if (o.report && o.language)
        Print_Report(*o.language, report, out);
    return 0;
}
