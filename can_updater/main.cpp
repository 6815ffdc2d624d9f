// CAN_93817_Update: updates the converter over its CAN bus through a
// USB-to-CAN adapter, in a window (the configurator starts it so) or, with
// --batch, without one.
#include "BatchSink.h"
#include "Platform.h"
#include "UCAN_Update_Window.h"
#include "UCanBatch.h"
#include "UProgram_Start.h"

#include <QApplication>
#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    platform::Use_Utf8_Console(); // file names in batch messages are UTF-8
    std::vector<std::string> args = platform::Program_Arguments(argc, argv);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kolvex::can::Can_Usage_Text();
        return 0;
    }
    // --no-backup alone keeps the window; the other flags run without one.
    std::vector<std::string> words = args;
    const bootlink::TRun_Mode mode = bootlink::Take_Mode_Flags(words);
    if (mode.Windowless()) {
        QCoreApplication app(argc, argv);
        return kolvex::can::Run_Can_Batch(args, std::cout, std::cerr);
    }
    platform::Release_Own_Console();
    QApplication app(argc, argv);
    Start_Gui_Program(TProgram_Icon::Can_Update);
    TFMain window(words);
    window.Set_Backup(!mode.no_backup);
    window.FormCreate();
    window.show();
    return app.exec();
}
