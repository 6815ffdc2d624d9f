#pragma once
// The command lines the configurator hands to the two update programs, and the
// one rule by which the update programs split them again.
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

// Four option words, each two capitals and a blank: "FW "/"FR "/"PW "/"PR " or "NO ".
std::string Option_Words(bool fw, bool fr, bool pw, bool pr);

// The USB dialog's words for its option list (0 firmware + configuration,
// 1 firmware, 2 configuration) and its one read-back box; empty for any other item.
std::string Update_Options(int item, bool read_back);

// `port_device` is the port in the form the USB updater opens ("\\.\COM3" on
// Windows, a device path elsewhere). `sep` is the platform's path separator.
std::string Build_Usb_Command_Line(std::string_view port_device, int option_item, bool read_back,
                                   std::string_view dir_master, std::string_view dir_project,
                                   char sep);

// `port` is the bare port name (COM5) or a device path; `rate_index` 0..11.
std::string Build_Can_Command_Line(std::string_view port, int rate_index, bool fw, bool fr, bool pw,
                                   bool pr, std::string_view dir_master,
                                   std::string_view dir_project, char sep);

// The update command lines that write back the banks kept in `bank_folder`
// (a backup): NO NO PW PR, the firmware path as in an update, the folder
// quoted and ending with `sep`.
std::string Build_Usb_Restore_Command_Line(std::string_view port_device,
                                           std::string_view dir_master,
                                           std::string_view bank_folder, char sep);
std::string Build_Can_Restore_Command_Line(std::string_view port, int rate_index,
                                           std::string_view dir_master,
                                           std::string_view bank_folder, char sep);
// What goes before the port when the user chose no backup before the banks
// are written: "--no-backup ", else nothing.
std::string Backup_Flag(bool backup);

// The updaters' command lines that read a converter's banks into `folder`:
// the USB one takes the port in its device form, the CAN one the bare port
// and the bit-rate index. Port and folder are quoted.
std::string Build_Usb_Read_Banks_Command_Line(std::string_view port_device,
                                              std::string_view folder);
std::string Build_Can_Read_Banks_Command_Line(std::string_view port, int rate_index,
                                              std::string_view folder);

// Blanks separate arguments; a double quote opens and closes a quoted stretch and
// is dropped; a backslash is an ordinary character, also before a quote.
std::vector<std::string> Split_Command_Line(std::string_view line);

// Joins arguments back into one text that Split_Command_Line gives back unchanged
// (arguments with blanks or empty ones are quoted). Needs no argument with a quote.
std::string Join_Command_Line(const std::vector<std::string>& args);

} // namespace kolvex
