/*
 * Turns a project folder into a commissioning report as HTML, PDF or both. Cmd_Report checks the
 * arguments and the folder, loads the texts and takes one date string, which both outputs share.
 * The HTML is built in this process by Make_Report and Report_Html; the PDF comes from a separate
 * kolvex-pdf process, which gets the project folder and the date, not the HTML. The texts must be
 * loaded before Make_Report, because it is handed Text_Table. The HTML is written first, so it
 * stays on disk if the PDF step then fails.
 */
#include <filesystem>
#include <optional>
#include <random>

#include "AtomicFile.h"
#include "Cmd_Args.h"
#include "Cmd_Project.h"
#include "Platform.h"
#include "ULanguage.h"
#include "UReport.h"
#include "Utf8Path.h"
#include "build_config.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
    R"(Usage: kolvex report PROJECT_DIR [--html FILE] [--pdf FILE] [--language FILE]

Writes the commissioning report of the project in PROJECT_DIR: project name,
date, configurator version, the communication settings, every frame of both
directions with its byte strip and its registers, the problems "kolvex check"
finds and, when PROJECT_DIR/bin holds bank files, their SHA-256 and whether
they match the project. At least one of --html and --pdf; both make the same
document with the same date.

Options:
  --html FILE       one self-contained HTML file
  --pdf FILE        an A4 PDF (printed by kolvex-pdf, installed beside kolvex)
  --language FILE   word the report by this language file (.lng)
)";

struct TOptions {
    std::string html, pdf, language;
};

// Sorts the arguments into option values and positionals; returns the message to show, or nullopt
// when they are usable. `pos` and `o` may be half filled when a message comes back. A repeated
// option keeps its last value.
std::optional<std::string> Parse(const TArgs& args, TArgs& pos, TOptions& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        std::string* value = a == "--html"       ? &o.html
                             : a == "--pdf"      ? &o.pdf
                             : a == "--language" ? &o.language
                                                 : nullptr;
        if (value) {
            // The bounds test must come first, since args[k + 1] does not exist after the last
            // argument. An empty value is refused because an empty string in TOptions means that
            // the option was not given.
            if (k + 1 == args.size() || args[k + 1].empty())
                return a + " needs a file name";
            *value = args[++k];
        } else if (a.starts_with("-")) {
            // Values were consumed above, so "--html -x.html" still names a file and does not end
            // here.
            return "unknown option \"" + a + "\"";
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 1)
        return std::string("give one project folder");
    if (o.html.empty() && o.pdf.empty())
        return std::string("say --html FILE, --pdf FILE or both");
    return std::nullopt;
}

// The PDF is printed by the companion program: kolvex itself stays free of Qt.
int Print_Pdf(const std::string& project, const TOptions& o, const std::string& date,
              std::ostream& err) {
#if KOLVEX_REPORT_PDF
    const fs::path program = kolvex::Path_From_Utf8(platform::Program_Folder()) /
                             platform::Program_File_Name("kolvex-pdf");
    std::error_code ec;
    if (!fs::is_regular_file(program, ec))
        return Failed("report",
                      "the PDF printer " + kolvex::Utf8_From_Path(program) +
                          " is missing; the HTML report needs no printer",
                      err);
    std::vector<std::string> args = {project, o.pdf, "--date", date};
    if (!o.language.empty())
        args.insert(args.end(), {"--language", o.language});
    const fs::path tmp = fs::temp_directory_path(ec);
    // The printer's own messages, in files no other run uses.
    std::random_device rd;
    const std::string stem =
        kolvex::Utf8_From_Path(tmp / ("kolvex-pdf-" + std::to_string(rd()) + std::to_string(rd())));
    const int code =
        platform::Run_Captured(kolvex::Utf8_From_Path(program), args, stem + ".out", stem + ".err");
    // The messages have to be read before the files are removed. The read is not checked: the exit
    // code alone decides success, and an empty text only shortens the message.
    std::string said;
    kolvex::Read_File(kolvex::Path_From_Utf8(stem + ".err"), said);
    // Both files go before the exit code is looked at, so success and failure clean up alike.
    fs::remove(kolvex::Path_From_Utf8(stem + ".out"), ec);
    fs::remove(kolvex::Path_From_Utf8(stem + ".err"), ec);
    if (code != 0) {
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
            said.pop_back();
        return Failed("report", "the PDF was not written" + (said.empty() ? "" : ": " + said), err);
    }
    return Exit_Ok;
#else
    (void)project, (void)o, (void)date;
    // An HTML file asked for in the same call has already been written by now.
    return Failed("report",
                  "this kolvex was built without Qt, so it cannot print a PDF; --html works", err);
#endif
}

} // namespace

// All checks, the language file included, come before the first write, so a wrong argument or an
// unreadable language file leaves no output behind.
int Cmd_Report(const TArgs& args, std::ostream& out, std::ostream& err) {
    if (Wants_Help(args)) {
        out << Usage;
        return Exit_Ok;
    }
    TArgs pos;
    TOptions o;
    if (auto why = Parse(args, pos, o))
        return Usage_Error("report", *why, err);
    std::error_code ec;
    if (!fs::is_directory(kolvex::Path_From_Utf8(pos[0]), ec))
        return Failed("report", "no project folder " + pos[0], err);
    // The built-in texts go in first: the language file is applied onto them, so an entry it does
    // not set keeps its built-in wording.
    Load_Default_Texts();
    if (!o.language.empty() && !Load_Language_File(kolvex::Path_From_Utf8(o.language)))
        return Failed("report", "cannot read the language file " + o.language, err);
    const std::string date = Report_Now();
    if (!o.html.empty()) {
        const TReport r = Make_Report(pos[0], date, KOLVEX_VERSION, Text_Table);
        if (kolvex::Status s =
                kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(o.html), Report_Html(r));
            !s)
            return Failed("report", s.reason, err);
        out << "wrote " << o.html << "\n";
    }
    if (!o.pdf.empty()) {
        if (int code = Print_Pdf(pos[0], o, date, err); code != Exit_Ok)
            return code;
        out << "wrote " << o.pdf << "\n";
    }
    return Exit_Ok;
}
