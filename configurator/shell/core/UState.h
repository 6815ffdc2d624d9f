#pragma once
// The configurator's shared state: folders, the active project, the project's
// file paths and the user's settings. One instance per process.
#include "UProjectFiles.h"

#include <string>
#include <vector>

// The five project files are TProject_Files' own.
struct TKolvex_State : TProject_Files {
    std::string Dir_Program;
    std::string Dir_Master;
    std::string Dir_Projects;
    std::string Dir_Language;
    // Holds PROJECTS and Kolvex.xml: Dir_Program, or the user's own data
    // folder when the program's folder cannot be written to.
    std::string Dir_Workspace;

    std::string Project_Name; // empty: no project open
    std::string Dir_Project;  // empty: no project open

    std::string File_Receive_NMEA;
    std::string File_Transmit_NMEA;

    std::string Language_Name = "English";
    std::string IP_Address = "192.168.2.205";
    bool Enable_Internet = false;
    bool Enable_Update = false;
    bool Enable_Jump_Field = false;
    bool Enable_Auto_Size = false;

    std::string SW_Code = "SW93817";
    std::string SW_Desc = "CAN / Modbus Slave - Converter";
    std::string SW_Title = "Norvane - Configurator SW93817 - CAN / Modbus Slave ";

    std::vector<std::string> Row_Clipboard; // cell texts of the last copied table row
};

extern TKolvex_State Kolvex;

// a + separator + b, with the platform's separator.
std::string Path_Join(const std::string& a, const std::string& b);

// Derives the seven project file paths from Dir_Project; touches no disk.
void Set_Files(TKolvex_State& s);
