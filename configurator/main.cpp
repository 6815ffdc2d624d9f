// The configurator: creates its windows in their start-up order and runs
// the main window until it is closed.
#include "UApplication.h"
#include "UCreate_Windows.h"

int main(int argc, char* argv[]) {
    TKolvex_Application app(argc, argv); // its general error handler shows unhandled errors
    auto main_window = Create_Windows();
    main_window->show();
    return app.exec();
}
