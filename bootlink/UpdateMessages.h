#pragma once
// The lines a run shows at its end: how it ended and what the technician may
// do now. Tests compare them whole.
#include <string_view>

namespace bootlink {

// The closing lines the sequence shows.
namespace message {
inline constexpr std::string_view Finished = "Update finished: the converter may be disconnected.";
inline constexpr std::string_view Firmware_Failed =
    "The firmware was not written completely. The converter stays in its boot loader, "
    "ready for another try: start the update again.";
inline constexpr std::string_view Project_Failed =
    "The configuration was not written completely: start the update again.";
// After a firmware read-back that failed or differs.
inline constexpr std::string_view Boot_Loader_Kept =
    "The converter stays in its boot loader, ready for another try: start the update again.";
// A read-back that failed although the write was acknowledged.
inline constexpr std::string_view Readback_Failed =
    "The written data could not be read back. The write was acknowledged and may well be "
    "right; a second read will tell: start the update again.";
inline constexpr std::string_view Not_Found =
    "The converter did not answer: check the port, the cable and the power. Nothing was written.";
inline constexpr std::string_view No_Valid_Answer =
    "The converter's answer to the protection read was spoiled twice. Nothing was written.";
inline constexpr std::string_view Stopped =
    "Update stopped. The converter stays in its boot loader: start the update again.";
inline constexpr std::string_view Port_Error = "The port could not be used. Nothing was written.";
inline constexpr std::string_view Interrupted =
    "Interrupted: the transfer was stopped, nothing more was sent and the files of this run "
    "were removed. The converter may stay in its boot loader: start again.";
// Stopped (by the user or a signal) before the boot entry.
inline constexpr std::string_view Interrupted_Untouched =
    "Interrupted before anything was sent: the converter was not touched and still runs its "
    "application.";
inline constexpr std::string_view Backup_Failed =
    "The converter's configuration could not be backed up, so nothing was written. Start again, "
    "or choose no backup.";
// A bank read that failed without a reason of its own.
inline constexpr std::string_view Banks_Read_Failed =
    "The banks could not be read completely; no file was written. The converter was not changed.";
} // namespace message

} // namespace bootlink
