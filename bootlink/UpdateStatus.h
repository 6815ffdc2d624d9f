#pragma once
// The three status lines both updaters show (INIT, FIRMWARE, PROJECT): their
// codes, texts and colours. The window, the batch output and the update log
// read the same table.
#include <cstdint>
#include <string_view>

namespace bootlink {

enum class TStatus_Line { Init, Firmware, Project };

namespace status {
inline constexpr int Waiting = 0;       // INIT "Waiting..."; FIRMWARE/PROJECT "Not Used"
inline constexpr int Ok_Or_Waiting = 1; // INIT "OK"; FIRMWARE/PROJECT "Waiting..."
inline constexpr int Init_Not_Found = 2;
inline constexpr int Init_Protection = 3;
inline constexpr int Ok = 2; // FIRMWARE/PROJECT "OK"
inline constexpr int Writing = 3;
inline constexpr int Reading = 4;
inline constexpr int Error = 5;
inline constexpr int Error_After_Read = 6;
inline constexpr int File_Not_Found = 7;
inline constexpr int Firmware_Protection = 8;
inline constexpr int Project_Protection = 9;
// A step that will not run after an earlier failure (all three lines).
inline constexpr int Not_Done = 10;
inline constexpr int Init_Port_Error = 11;
// The protection read was answered, but spoiled twice.
inline constexpr int Init_No_Valid_Answer = 12;
// A file refused before the converter is touched (FIRMWARE / PROJECT).
inline constexpr int File_Too_Large = 11;
inline constexpr int File_Empty = 12;
// Ended by Ctrl+C or a request to end the program (all three lines).
inline constexpr int Interrupted = 13;
// PROJECT: the converter's banks could not be kept before the update.
inline constexpr int Backup_Failed = 14;
// A file refused for what it holds, or a read-back file that cannot be made
// (FIRMWARE / PROJECT).
inline constexpr int File_Refused = 15;
// PROJECT of a bank read: the converter's banks are erased, it holds no
// configuration yet (the read itself worked).
inline constexpr int No_Configuration = 16;
} // namespace status

struct TRgb {
    std::uint8_t r, g, b;
    bool operator==(const TRgb&) const = default;
};

// "INIT", "FIRMWARE", "PROJECT": caption texts without the " :".
std::string_view Line_Name(TStatus_Line line);
std::string_view Status_Text(TStatus_Line line, int code);
TRgb Status_Colour(TStatus_Line line, int code);

} // namespace bootlink
