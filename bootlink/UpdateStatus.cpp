/*
 * Translates a status code into the text and colour of one of the three lines. The code is the
 * index into that line's table, so its meaning depends on the line: 1 is "OK" on INIT but
 * "Waiting..." on the other two. Text and colour come from the same row through Entry and so
 * cannot disagree.
 */
#include "UpdateStatus.h"

#include <array>

namespace bootlink {

namespace {

struct TStatus_Entry {
    std::string_view text;
    TRgb colour;
};

constexpr TRgb Black{0, 0, 0}, Lime{0, 255, 0}, Red{255, 0, 0}, Gray{128, 128, 128},
    Green{0, 128, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0};

// Fills the codes a line has no text for. Its gray sets it apart from the red "Error" of a failed
// step.
constexpr TStatus_Entry Other{"Error", Gray};

constexpr TStatus_Entry Not_Done{"Not Done", Gray};

// Rows are found by position, so one inserted in the middle shifts the meaning of all codes after
// it.
constexpr std::array<TStatus_Entry, 17> Init_Table{{
    {"Waiting...", Black},
    {"OK", Lime},
    {"Device Not Found", Red},
    {"PROTECTION", Red},
    Other,
    Other,
    Other,
    Other,
    Other,
    Other,
    Not_Done,
    {"Port Error", Red},
    {"No Valid Answer", Red},
    {"Interrupted", Red},
    Other,
    Other,
    Other,
}};

constexpr std::array<TStatus_Entry, 17> Firmware_Table{{
    {"Not Used", Gray},
    {"Waiting...", Black},
    {"OK", Lime},
    {"Write in Progress...", Green},
    {"Read in Progress...", Blue},
    {"Error", Red},
    {"Error After Read", Red},
    {"File Firmware not found", Red},
    {"PROTECTION", Red},
    Other,
    Not_Done,
    {"File Too Large", Red},
    {"File Empty", Red},
    {"Interrupted", Red},
    Other,
    {"File Refused", Red},
    Other,
}};

// Differs from the firmware rows in places: code 8 is "Erase Memory" here but "PROTECTION" there.
constexpr std::array<TStatus_Entry, 17> Project_Table{{
    {"Not Used", Gray},
    {"Waiting...", Black},
    {"OK", Lime},
    {"Write in Progress...", Green},
    {"Read in Progress...", Blue},
    {"Error", Red},
    {"Error After Read", Red},
    {"File Project not found", Red},
    {"Erase Memory", Yellow},
    {"PROTECTION", Red},
    Not_Done,
    {"File Too Large", Red},
    Other,
    {"Interrupted", Red},
    {"Backup Failed", Red},
    {"File Refused", Red},
    {"No Configuration", Yellow},
}};

const TStatus_Entry& Entry(TStatus_Line line, int code) {
    // One size guards all three tables, so they must keep equal lengths: 16 is the last valid
    // code, while -1 and 17 give Other.
    if (code < 0 || code >= int(Init_Table.size()))
        return Other;
    switch (line) {
    case TStatus_Line::Init:
        return Init_Table[std::size_t(code)];
    case TStatus_Line::Firmware:
        return Firmware_Table[std::size_t(code)];
    case TStatus_Line::Project:
        return Project_Table[std::size_t(code)];
    }
    return Other;
}

} // namespace

std::string_view Line_Name(TStatus_Line line) {
    switch (line) {
    case TStatus_Line::Init:
        return "INIT";
    case TStatus_Line::Firmware:
        return "FIRMWARE";
    case TStatus_Line::Project:
        return "PROJECT";
    }
    return {};
}

std::string_view Status_Text(TStatus_Line line, int code) {
    return Entry(line, code).text;
}
TRgb Status_Colour(TStatus_Line line, int code) {
    return Entry(line, code).colour;
}

} // namespace bootlink
