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
    // The CAN port on which a search found Can_Rate; empty when the user chose it.
    std::string Rate_Found_On;
    bool operator==(const TUpdate_Memory&) const = default;
};

// The file's "port=", "can_rate=" and "can_rate_found_on=" lines; anything
// else, an unreadable or missing file, or a rate that is no small integer
// gives the defaults.
TUpdate_Memory Read_Update_Memory(const std::string& project_dir);

// Keeps `port` (and `can_rate` when >= 0) beside what the file held. A port
// name holding a line break is not kept. A rate a search found stays marked
// so only while the same rate is started on the same port.
kolvex::Status Remember_Update_Choice(const std::string& project_dir, const std::string& port,
                                      int can_rate = -1);
// Keeps `can_rate` as the rate a search found on `port`.
kolvex::Status Remember_Found_Rate(const std::string& project_dir, const std::string& port,
                                   int can_rate);
// `can_rate` on `port` is the rate a search found there.
bool Is_Found_Rate(const TUpdate_Memory& memory, const std::string& port, int can_rate);
