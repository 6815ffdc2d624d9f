// USB_93817_Update: updates the converter through its USB serial port, in a
// window (the configurator starts it so) or, with --batch, without one.
#include "BatchSink.h"
#include "Platform.h"
#include "UBatch.h"
#include "UProgram_Start.h"
#include "UUSB_Update_Window.h"

#include <QApplication>
#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    platform::Use_Utf8_Console(); // file names in batch messages are UTF-8
    std::vector<std::string> args = platform::Program_Arguments(argc, argv);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage_Text();
        return 0;
    }
    // --no-backup alone keeps the window; the other flags run without one.
    std::vector<std::string> words = args;
    const bootlink::TRun_Mode mode = bootlink::Take_Mode_Flags(words);
    if (mode.Windowless()) {
        QCoreApplication app(argc, argv);
        return Run_Batch(args, std::cout, std::cerr);
    }
    platform::Release_Own_Console();
    QApplication app(argc, argv);
    Start_Gui_Program(TProgram_Icon::Usb_Update);
    TFUpdate window(words);
    window.Set_Backup(!mode.no_backup);
    if (!window.FormCreate())
        return 0;
    window.show();
    return app.exec();
}
