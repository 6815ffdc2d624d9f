// The configurator: creates its windows in their start-up order and runs
// the main window until it is closed.
#include "UApplication.h"
#include "UCreate_Windows.h"

int main(int argc, char* argv[]) {
    // Name the user's own data folder (used when the program's folder cannot
    // be written to).
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvex Configurator"));
    TKolvex_Application app(argc, argv); // its general error handler shows unhandled errors
    auto main_window = Create_Windows();
    main_window->show();
    return app.exec();
}
