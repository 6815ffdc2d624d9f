/*
 * Catches exceptions where Qt delivers events, shows them through General_Error_Handler and lets
 * the event loop go on.
 */
#include "UApplication.h"

#include "UMessage.h"
#include "UProgram_Start.h"
#include "UText.h"

void General_Error_Handler(const QString& text) {
    Show_Error(nullptr, text);
}

TKolvex_Application::TKolvex_Application(int& argc, char** argv) : QApplication(argc, argv) {
    Start_Gui_Program(TProgram_Icon::Configurator);
}

bool TKolvex_Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        General_Error_Handler(QString::fromUtf8(e.what()));
    } catch (...) {
        // Txt is used only when the table holds all Text_Count texts; otherwise the built-in text
        // of the same number is shown.
        General_Error_Handler(Text_Table.size() == std::size_t(Text_Count)
                                  ? Txt(910)
                                  : QString::fromStdString(Builtin_Text(910)));
    }
    // Reached only after an exception, and reports the event as not handled.
    return false;
}
