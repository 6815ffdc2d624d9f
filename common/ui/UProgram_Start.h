#pragma once
// What every program with windows does first, once its application object
// exists: registers the fonts it carries and gives each of its windows the
// program's icon.

enum class TProgram_Icon { Configurator, Usb_Update, Can_Update };

void Start_Gui_Program(TProgram_Icon icon);

// The resource path of a program's icon (a 256 px picture).
const char* Program_Icon_Path(TProgram_Icon icon);
