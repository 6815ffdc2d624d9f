// The configurator: creates its windows in their start-up order and runs
// the main window until it is closed. With --check-language FILE it opens
// every window offscreen with that language and lists the texts that do not
// fit, instead.
#include "Platform.h"
#include "UApplication.h"
#include "ULanguage_Fit.h"
#include "UCreate_Windows.h"
#include "UWorkspace_Claim.h"

#include <iostream>

int main(int argc, char* argv[]) {
    // Name the user's own data folder (used when the program's folder cannot
    // be written to).
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvex Configurator"));
    const std::vector<std::string> args = platform::Utf8_Arguments(argc, argv);
    if (!args.empty() && args[0] == "--check-language") {
        if (args.size() != 2) {
            std::cerr << "Usage: configurator --check-language FILE\n";
            return 2;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // no window reaches the screen
        platform::Use_Utf8_Console();
        TKolvex_Application app(argc, argv);
        return Check_Language(args[1], std::cout, std::cerr);
    }
    TKolvex_Application app(argc, argv); // its general error handler shows unhandled errors
    auto main_window = Create_Windows();
    // One configurator per workspace: a second start brings the first forward.
    std::unique_ptr<TWorkspace_Claim> claim;
    if (int code = 0; !Claim_Workspace(main_window, claim, code))
        return code;
    main_window->show();
    return app.exec();
}
