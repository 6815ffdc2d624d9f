#pragma once
// The record of every update run: updates.log in the folder that holds the
// bank folder, one tab-separated line per run under a header line, appended
// by both update programs and printed by `kolvex history`.
#include "Status.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex {

inline constexpr std::string_view Update_Log_Name = "updates.log";

// The columns, in their order; the header line names them so.
inline constexpr std::array<std::string_view, 17> Update_Log_Columns = {
    "time",          "program",    "version",    "port", "bit_rate", "steps",   "firmware_sha256",
    "pargen_sha256", "can_sha256", "reg_sha256", "init", "firmware", "project", "protection",
    "exit",          "seconds",    "backup"};

struct TUpdate_Log_Entry {
    std::string time;    // local time, "2026-12-17 16:43:05"
    std::string program; // USB_93817_Update, CAN_93817_Update
    std::string version;
    std::string port;
    std::string bit_rate; // the CAN bit rate asked ("250000", "search"); empty over USB
    std::string steps;    // the words asked: "FW FR PW PR"
    // SHA-256 of what was sent (lower-case hex); empty when not sent.
    std::string firmware_sha256, pargen_sha256, can_sha256, reg_sha256;
    std::string init, firmware, project; // each status line's last text
    std::string protection;              // the word read, "0x93817A5C"; empty when none
    int exit = 0;
    double seconds = 0;
    std::string backup; // the backup folder, or why there is none
};

// The entry as one line (with its LF): empty fields as "-", tabs and line
// ends inside a field as blanks.
std::string Update_Log_Line(const TUpdate_Log_Entry& entry);
std::string Update_Log_Header();

// Appends the entry to `folder`/updates.log, writing the header first into a
// new or empty file. The reason names the file.
Status Append_Update_Log(const std::string& folder_utf8, const TUpdate_Log_Entry& entry);

// A log as read back: the header's column names and each line's fields.
struct TUpdate_Log {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
Status Read_Update_Log(const std::string& file_utf8, TUpdate_Log& log);

// The log as a table for a person: columns padded to their widest field;
// digests cut to their first 12 digits unless `full`.
std::string Update_Log_Table(const TUpdate_Log& log, bool full);

} // namespace kolvex
