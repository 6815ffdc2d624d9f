#pragma once
// What the update dialogs last started with for a project: the port and the
// CAN bit rate, so that the next opening selects them again when the port is
// still there. Kept in the project's folder, where it travels with the
// project; losing it costs only a choice in a list.
#include "AtomicFile.h"

#include <string>

inline constexpr const char* Update_Memory_File_Name = "Update_Choice.txt";

struct TUpdate_Memory {
    std::string Port;  // bare port name, empty when none was remembered
    int Can_Rate = -1; // the CAN dialog's rate index (0 = search), -1 when none
    bool operator==(const TUpdate_Memory&) const = default;
};

// The file's "port=" and "can_rate=" lines; anything else, an unreadable or
// missing file, or a rate that is no small integer gives the defaults.
TUpdate_Memory Read_Update_Memory(const std::string& project_dir);

// Keeps `port` (and `can_rate` when >= 0) beside what the file held. A port
// name holding a line break is not kept.
kolvex::Status Remember_Update_Choice(const std::string& project_dir, const std::string& port,
                                      int can_rate = -1);
