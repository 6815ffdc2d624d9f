/*
 * Does the start-up work shared by the programs with windows: registers the carried fonts, then
 * the icon resource, then sets the application's icon.
 */
#include "UProgram_Start.h"

#include "UCarried_Fonts.h"

#include <QGuiApplication>
#include <QIcon>

static void Init_Icon_Resource() {
    Q_INIT_RESOURCE(program_icons);
}

const char* Program_Icon_Path(TProgram_Icon icon) {
    switch (icon) {
    case TProgram_Icon::Usb_Update:
        return ":/program-icons/usb_update.png";
    case TProgram_Icon::Can_Update:
        return ":/program-icons/can_update.png";
    case TProgram_Icon::Configurator:
        break;
    }
    return ":/program-icons/configurator.png";
}

void Start_Gui_Program(TProgram_Icon icon) {
    Register_Carried_Fonts();
    // Must come before the QIcon below: a ":/" path finds nothing until its resource is
    // registered.
    Init_Icon_Resource();
    // Windows that set no icon of their own take the application's.
    QGuiApplication::setWindowIcon(QIcon(QString::fromLatin1(Program_Icon_Path(icon))));
}
