#pragma once
// The CSV exchange files of a register map (plain 8-bit text, CR LF): export,
// import, registers pasted from a spreadsheet, and the report of what was
// skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "URegisterMap.h"

const char* Csv_Header(TDirection dir);
const char* Csv_File_Name(TDirection dir); // "RInfoCob.csv" / "TInfoCob.csv"

std::string Build_Csv(TDirection dir, const TLista_CAN_Frame& frames);
kolvex::Status Export_Csv(const std::string& path, TDirection dir, const TLista_CAN_Frame& frames);

// One line of an imported file, cut into fields and parsed as integer text
// (0 for empty or not an integer).
struct TCsv_Line {
    int Address = 0;
    int NrPdo = 0;
    int HiPart = 0;
    int LoPart = 0;
    int Write = 0; // transmit only
    bool operator==(const TCsv_Line&) const = default;
};

// Blanks around a field never change its value, nor do the double quotes a
// spreadsheet puts around it. `bad_field`, when given,
// receives the first field that holds text but no integer.
TCsv_Line Parse_Csv_Import_Line(std::string_view line, TDirection dir, char separator = ';',
                                std::string* bad_field = nullptr);

// Sizes no real register map comes near; a larger file is refused before it
// is read whole.
inline constexpr std::uintmax_t Csv_Max_Bytes = 16u * 1024u * 1024u;
inline constexpr std::size_t Csv_Max_Lines = 100000;

enum class TCsv_Skip_Reason {
    Unknown_Frame,
    Not_A_Number,
    Byte_Range,
    Address_Range,
    Address_Twice,
    Address_Used, // pasted: a register of the map has it (Other_Line = its frame number)
    Byte_Beyond   // a byte beyond its frame's length (Other_Line = the frame's length)
};

struct TCsv_Skip {
    std::size_t Line = 0; // 1-based line of the file
    TCsv_Skip_Reason Reason = TCsv_Skip_Reason::Unknown_Frame;
    std::string Value;          // the frame number, field, byte or address at fault
    std::size_t Other_Line = 0; // Address_Twice: the line that gave it first
    bool operator==(const TCsv_Skip&) const = default;
};

struct TCsv_Import_Report {
    std::size_t Imported = 0; // registers made
    char Separator = ';';     // the separator the file was read with
    bool Pasted = false;      // lines pasted into the map, not a file that replaced it
    // The first line when it was not taken although it may be a register: a
    // pasted line of column titles, or a file's header that holds a number.
    std::string Title_Line;
    TDirection Dir = TDirection::Receive;
    std::vector<TCsv_Skip> Skipped;
};

// The field separator of lines read into a map, chosen once for all of them.
// A file: ";" (its format) unless it holds none, then a tab when its lines
// have tabs, else "," (as spreadsheets in some locales save them). Pasted
// cells: a tab when the lines have tabs, as spreadsheets put cells on the
// clipboard (a "," or ";" inside a cell then stays in the cell), else ";",
// else ",".
char Csv_Separator(std::string_view text, bool pasted = false);

// Replaces every register of `frames` with the lines of `text` (first line
// skipped; blank lines ignored; Ind_Mod = address in decimal). A line is
// skipped, with its reason, when it names no frame, holds a field that is not
// a number, a byte outside 0..15 or beyond its frame's length, an address
// outside 0..65535 or an address an earlier line gave. When no line could be taken the map is left
// as it was.
TCsv_Import_Report Import_Csv_Text(std::string_view text, TDirection dir, TLista_CAN_Frame& frames);

// Adds the register lines of `text`, as a spreadsheet puts them on the
// clipboard (address, frame, high, low [, send]; tabs, ";" or ","), to the
// registers already in `frames`, by the import's line rules; an address a
// register of the map already has skips its line too. A first line without a
// number in its first field is taken as the column titles. Nothing is added
// when no line can be taken.
TCsv_Import_Report Paste_Register_Text(std::string_view text, TDirection dir,
                                       TLista_CAN_Frame& frames);

// Reads `path` and imports it. When the file cannot be read, or is larger than
// Csv_Max_Bytes or Csv_Max_Lines, the map is left as it was and the reason is
// returned.
kolvex::Status Import_Csv(const std::string& path, TDirection dir, TLista_CAN_Frame& frames,
                          TCsv_Import_Report* report = nullptr);

// The report as lines of text, worded by `texts` (the text table): one line
// for the count, then one per skipped line (at most `max_lines`, then a line
// saying how many more). `file` is the imported file's name.
std::vector<std::string> Csv_Report_Lines(const TCsv_Import_Report& report, const std::string& file,
                                          const std::vector<std::string>& texts,
                                          std::size_t max_lines = SIZE_MAX);
