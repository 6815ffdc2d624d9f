// kolvex-pdf: prints a project's commissioning report as a PDF. kolvex starts
// it for "report --pdf", so that kolvex itself never loads a Qt library.
//
//     kolvex-pdf PROJECT_DIR PDF_FILE [--language FILE] [--date TEXT]
#include <QGuiApplication>
#include <iostream>

#include "Platform.h"
#include "ULanguage.h"
#include "UReport_Pdf.h"
#include "Utf8Path.h"
#include "build_config.h"

int main(int argc, char** argv) {
    std::vector<std::string> args = platform::Utf8_Arguments(argc, argv);
    // Fonts need a GUI application, a window never: it runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::string> pos;
    std::string language, date = Report_Now();
    for (std::size_t k = 0; k < args.size(); ++k) {
        if ((args[k] == "--language" || args[k] == "--date") && k + 1 < args.size()) {
            std::string& value = args[k] == "--language" ? language : date;
            value = args[++k];
        } else if (args[k].starts_with("--")) {
            std::cerr << "kolvex-pdf: unknown argument \"" << args[k] << "\"\n";
            return 2;
        } else {
            pos.push_back(args[k]);
        }
    }
    if (pos.size() != 2) {
        std::cerr << "Usage: kolvex-pdf PROJECT_DIR PDF_FILE [--language FILE] [--date TEXT]\n";
        return 2;
    }
    Load_Default_Texts();
    if (!language.empty() && !Load_Language_File(kolvex::Path_From_Utf8(language))) {
        std::cerr << "kolvex-pdf: cannot read the language file " << language << "\n";
        return 1;
    }
    TReport r = Make_Report(pos[0], date, KOLVEX_VERSION, Text_Table);
    if (kolvex::Status s = Write_Report_Pdf(r, pos[1]); !s) {
        std::cerr << "kolvex-pdf: " << s.reason << "\n";
        return 1;
    }
    return 0;
}
