#pragma once
// The register maps as the two register-map editors hold them: the frames of
// one direction, each with the Modbus registers mapped onto its bytes. Loading
// and saving by the rules of the project files, the CSV exchange files, and the
// address rules. GUI-free; the windows and the kolvex tool use the same code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UProjectFiles.h"

struct TMod_Reg {
    std::string Ind_Mod; // register address exactly as typed
    int HiPart = 0;      // frame byte 1..Num_Byte of the high byte, 0 = none
    int LoPart = 0;      // the same for the low byte
    int Write = 0;       // transmit only: 1 = a Modbus write sends the frame
    bool operator==(const TMod_Reg&) const = default;
};

// What a new transmit register's "send on write" is until the user chooses.
inline constexpr int New_Register_Write = 0;

// Whether a Modbus write of a transmit register makes the converter send its
// frame, as the compiler builds it into the banks (and the gateway and
// explain then play it): while "Write_CAN_on_Req" is off every write sends;
// with it on only a register whose Write_CAN_Frame is exactly "1" does.
// Everything that says whether a register sends asks this.
bool Sends_Frame_On_Write(bool write_on_request, const std::optional<std::string>& write_can_frame);
// The same for a register in memory, as it will be saved.
bool Sends_Frame_On_Write(bool write_on_request, const TMod_Reg& reg);

struct TCAN_Frame {
    std::string Cob_ID;   // "CobID" as stored
    std::string CobType;  // "Type" as stored
    std::string Mnemonic; // "Mnemonic" as stored, to name the frame in messages
    int Num_Byte = 8;     // "Dimensin", 8 when it is not an integer
    std::vector<TMod_Reg> Lista_Mod_Reg;
    bool operator==(const TCAN_Frame&) const = default;
};

using TLista_CAN_Frame = std::vector<TCAN_Frame>;

// Frame number of a map row (its "NrPdo" as integer text, -1 when absent or not
// an integer); usable when 1 <= n <= frame count.
int Map_Row_Frame_Number(const TInfo_Row& row);

// ---------------------------------------------------------------------------
// Loading and saving

// One frame per child of the frame file's root: Cob_ID, CobType, Num_Byte.
TLista_CAN_Frame Frames_From_Rows(const std::vector<TCob_Row>& rows);

// Appends the map rows to their frames: rows whose frame number is not
// 1..frames.size() are dropped; Ind_Mod = Index text, HiPart/LoPart from
// PosComp (0 when not an integer), Write from Write_CAN_Frame (0 when absent or
// not an integer; transmit only).
void Attach_Map_Rows(TDirection dir, const std::vector<TInfo_Row>& rows, TLista_CAN_Frame& frames);

struct TRegister_Map_Load {
    TLista_CAN_Frame Frames;
    TRead_Result Frame_File;
    TRead_Result Map_File; // Missing when the map was not read (no frames)
};

// The editors' opening: frame file, then the map file only when at least one
// frame was read.
TRegister_Map_Load Load_Register_Map(TDirection dir, const std::string& cob_path,
                                     const std::string& info_path);

// The map rows in saving order: frame by frame, registers in list order, all
// numbers decimal.
std::vector<TInfo_Row> Map_Rows(TDirection dir, const TLista_CAN_Frame& frames);

kolvex::Status Save_Register_Map(TDirection dir, const std::string& info_path,
                                 const TLista_CAN_Frame& frames, bool keep_bad = false);

// ---------------------------------------------------------------------------
// Register addresses

// The address typed in an edit field: its value when it is integer text in
// 0..65535, else -1.
std::int64_t Mod_Address(std::string_view text);
inline bool Mod_Address_Valid(std::string_view text) {
    return Mod_Address(text) >= 0;
}

// True when a register of `frames`, other than the one at (frame_pos, reg_pos)
// (0-based; pass -1 to exclude none), has `address`. Stored addresses are
// parsed as integer text, so 100, 0x64 and $64 are the same address.
bool Check_Mod_Reg_in_Use(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                          int reg_pos);
// The same search, giving the 0-based position of the frame that holds the
// address (-1 when none).
int Frame_Using_Address(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                        int reg_pos);

// How a frame is named to the user: its CobID and, when it has one, its
// mnemonic in brackets ("0x181 (Motor)").
std::string Frame_Label(const TCAN_Frame& frame);

// Whether a register uses a byte beyond its frame's data length.
inline bool Beyond_Frame(const TMod_Reg& reg, const TCAN_Frame& frame) {
    return reg.HiPart > frame.Num_Byte || reg.LoPart > frame.Num_Byte;
}

// ---------------------------------------------------------------------------
// CSV exchange files (plain 8-bit text, CR LF)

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

// The address after `typed`, written the way it was typed (decimal, "$",
// "x" or "0x" with the same number of digits at least); `typed` itself when it
// is no address or already the last one.
std::string Next_Address_Text(std::string_view typed);

// The bytes to offer for the next register of `frame` after one on (hi, lo):
// the first pair of bytes that no register of the frame uses, in the order
// hi and lo had (a lone byte: the first free byte on the same side); 0 where
// the frame has none free.
std::pair<int, int> Next_Free_Bytes(const TCAN_Frame& frame, int hi, int lo);

// The bytes to offer for a frame's first register not yet made: its first
// free pair (high, low), else its first free byte as a low byte; {0, 0} when
// the frame has no free byte.
std::pair<int, int> First_Free_Bytes(const TCAN_Frame& frame);

// The 0-based position of the first frame after `from` (going round to the
// start) whose bytes allow a register on a pair (`pair`) or on one byte;
// -1 when there is none.
int Next_Frame_With_Free_Bytes(const TLista_CAN_Frame& frames, int from, bool pair);

// The 0-based frame and register positions of the register at `address`, or
// {-1, -1}.
std::pair<int, int> Find_Register(const TLista_CAN_Frame& frames, std::int64_t address);

// Fills "%1", "%2" ... of a text with `args`.
std::string Fill_Text(std::string text, const std::vector<std::string>& args);
