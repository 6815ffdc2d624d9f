#pragma once
// Creates the configurator's windows once each, in their start-up order, and
// registers them with the main window. Shared by main() and the start-up
// benchmark.
#include "UAbout.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UKolvexeFirmWare.h"
#include "UNew_Project.h"
#include "UOpenConf.h"
#include "UParGen.h"
#include "UReceiveCANFrames_A.h"
#include "USoftOptions.h"
#include "UTransmitCANFrames_A.h"
#ifdef KOLVEX_WITH_MONITOR
#include "UModbus_Monitor.h"
#endif

#include <memory>
#include <string>

// The main window's creation runs the whole start-up sequence (folders,
// settings, language, project) before any other window exists, so each of
// them finds its texts in the table. The other windows are its children.
inline std::unique_ptr<TFKolvexeFirmWare> Create_Windows(const std::string& dir_program = {}) {
    auto main_window = dir_program.empty() ? std::make_unique<TFKolvexeFirmWare>()
                                           : std::make_unique<TFKolvexeFirmWare>(dir_program);
    TFKolvexeFirmWare* m = main_window.get();
    m->Set_Window(TWindow_Id::New_Project, new TFNew_Project(m));
    m->Set_Window(TWindow_Id::Open_Conf, new TFOpenConf(m));
    m->Set_Window(TWindow_Id::About, new TFAbout(m));
    m->Set_Window(TWindow_Id::Soft_Options, new TFSoftOptions(m));
    m->Set_Window(TWindow_Id::ParGen, new TFParGen(m));
    m->Set_Window(TWindow_Id::Boot, new TFBoot(m));
    m->Set_Window(TWindow_Id::BootCAN, new TFBootCAN(m));
    m->Set_Window(TWindow_Id::Receive_Frames, new TFReceiveCANFrames_A(m));
    m->Set_Window(TWindow_Id::Transmit_Frames, new TFTransmitCANFrames_A(m));
    m->Set_Window(TWindow_Id::Define_Rec, new TFDefineRecCAN(m));
    m->Set_Window(TWindow_Id::Define_Tra, new TFDefineTraCAN(m));
#ifdef KOLVEX_WITH_MONITOR
    m->Set_Window(TWindow_Id::Modbus_Monitor, new TFModbus_Monitor(m));
#endif
    return main_window;
}
