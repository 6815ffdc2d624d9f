#pragma once
// The update programs' exit codes: what their batch modes end with and what
// the configurator reads back from them. One table, from which the --help
// text is built.
#include <array>
#include <string>
#include <string_view>

namespace kolvex::updater {

namespace exit_code {
inline constexpr int Ok = 0;
inline constexpr int Usage = 1;
inline constexpr int Device_Not_Found = 2;
inline constexpr int Protection_Refused = 3;
inline constexpr int No_Valid_Answer = 4;
inline constexpr int Write_Error = 5;
inline constexpr int Readback_Differs = 6;
inline constexpr int File_Not_Found = 7;
inline constexpr int Port_Error = 8;
inline constexpr int File_Refused = 9;
inline constexpr int Interrupted = 10;
inline constexpr int Backup_Failed = 11;
// A bank read found no configuration: the converter's banks are erased.
inline constexpr int No_Configuration = 12;
} // namespace exit_code

struct TExit_Code {
    int code;
    std::string_view name;
    // Its lines in --help, without the code and the indent; empty for a code
    // the help does not list.
    std::string_view help;
};

inline constexpr std::array<TExit_Code, 13> Exit_Codes = {{
    {exit_code::Ok, "Ok", R"(every requested step ended "OK"; the converter may be disconnected)"},
    {exit_code::Usage, "Usage",
     "wrong arguments (neither FW nor PW requested; --read-banks without a\n"
     "port and a folder; --json without --batch or --read-banks)"},
    {exit_code::Device_Not_Found, "Device_Not_Found",
     "device not found: nothing answered on the port (wrong port, nothing\n"
     "attached, the converter stayed in its application or is silent)"},
    {exit_code::Protection_Refused, "Protection_Refused",
     "protection refused: the converter's protection word was read and is not\n"
     "this edition's"},
    {exit_code::No_Valid_Answer, "No_Valid_Answer",
     "the answer to the protection read was spoiled twice"},
    {exit_code::Write_Error, "Write_Error",
     "write error (a transfer was refused or a block failed 10 times in a row);\n"
     "with --read-banks also a read that failed, banks that count more\n"
     "records than their regions hold, or bank files that cannot be written"},
    {exit_code::Readback_Differs, "Readback_Differs",
     "\"Error After Read\": the read-back differs from the file (the closing\n"
     "message names the region and the first differing address), or the\n"
     "written data could not be read back (answers spoiled 10 times in a row;\n"
     "the write was acknowledged and may well be right)"},
    {exit_code::File_Not_Found, "File_Not_Found",
     "file not found (firmware image or a bank file; with --read-banks a\n"
     "folder that cannot be made); the converter untouched"},
    {exit_code::Port_Error, "Port_Error",
     "the serial port cannot be opened or written, or another update is\n"
     "using it (by any of its names); then nothing was sent"},
    {exit_code::File_Refused, "File_Refused",
     "a file refused: the firmware image is empty, or a file is larger than its\n"
     "region; the converter untouched"},
    {exit_code::Interrupted, "Interrupted",
     "interrupted by Ctrl+C or a request to end the program (SIGTERM, SIGHUP,\n"
     "a console that closes): the running step's line shows \"Interrupted\", the\n"
     "transfer is stopped, nothing more is sent, the read-back files of the run\n"
     "are removed (with --read-banks also a folder it made) and the port is\n"
     "let go; the closing message and the update log say what was and was not\n"
     "written; the converter may stay in its boot loader. Before the boot entry\n"
     "nothing at all is sent. A closed output (a reader that went away) ends\n"
     "nothing: the update goes on to its end"},
    {exit_code::Backup_Failed, "Backup_Failed",
     "the backup before the banks failed (they could not be read, or the\n"
     "backup folder could not be made or written): nothing was written and the\n"
     "converter was sent back to its application"},
    {exit_code::No_Configuration, "No_Configuration", ""},
}};

// The table's entry for `code`; nullptr for a code the updaters never give.
const TExit_Code* Find_Exit_Code(int code);

// The listed codes as --help shows them: each code right-aligned in three
// columns, two spaces, its lines indented under the first.
std::string Exit_Codes_Help();

} // namespace kolvex::updater
