#pragma once
// What the frame tables need to save without losing or moving a technician's
// work: which frame of the file each table row holds (so that the register
// maps, which name frames by position, can follow inserted, deleted and
// pasted-over rows), the rows cut off by an empty CobID, and the save of the
// frame file together with its register map. GUI-free; the windows call it
// after each row operation and at OK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UProjectFiles.h"

// Per table row, the frame number the row had in the file when the table was
// opened; 0 for a row that holds no frame of the file (empty at opening, or
// inserted, or pasted over).
class TFrame_Origins {
  public:
    // Rows 1..file_rows of the file fill table rows 1..min(file_rows, rows).
    void Reset(int rows, int file_rows);
    // Mirror the table's row operations (0-based rows).
    void Delete_Row(int row);
    void Insert_Row(int row);
    void Replace_Row(int row); // the row now holds other content (paste)
    const std::vector<int>& Of_Rows() const { return Origin; }
    int File_Rows() const { return File_Count; }
    void Set(std::vector<int> origins) { Origin = std::move(origins); }

  private:
    std::vector<int> Origin;
    int File_Count = 0;
};

// 1-based numbers of the filled rows (CobID not empty after trimming) that
// stand below the first empty one: the list ends at that empty row, so they
// would not be saved.
std::vector<int> Rows_Below_Gap(const std::vector<TCob_Row>& rows);

// Moves every filled row up over the empty rows above it, keeping their order;
// the origins move with their rows. The table keeps its size.
void Close_Gaps(std::vector<TCob_Row>& rows, std::vector<int>& origins);

// "3, 5, 7-9": row numbers for a message.
std::string Row_List_Text(const std::vector<int>& rows);

// For the rows that will be saved (their origins, in table order): the new
// frame number of every frame 1..file_rows of the file, 0 for a frame that is
// no longer there.
std::vector<int> Frame_Renumbering(const std::vector<int>& saved_origins, int file_rows);

// True when every frame of the file keeps its number.
bool Renumbering_Is_Identity(const std::vector<int>& renumber);

struct TMap_Follow {
    bool Needed = false;              // the map exists and its rows must change
    TRead_Result Map_File;            // how reading the map went
    std::vector<TInfo_Row> Rows;      // the map rewritten (when Needed)
    std::size_t Dropped = 0;          // registers of frames that are gone
    std::size_t Dropped_Nameless = 0; // rows that already named no frame
};

// The register map `info_path` made to follow `renumber`: each row's "NrPdo"
// becomes its frame's new number; rows of frames that are gone are dropped and
// counted; rows that named no frame of the file are dropped too, since they
// would otherwise land on a frame they were never made for.
TMap_Follow Follow_Frames(const std::string& info_path, const std::vector<int>& renumber);

// Writes the frame file and, when `map` says so, the register map rewritten by
// it, as one replacement: both files change or neither does.
kolvex::Status Save_Frames_With_Map(TDirection dir, const std::string& cob_path,
                                    const std::vector<TCob_Row>& rows, bool keep_bad_cob,
                                    const std::string& info_path, const TMap_Follow& map);

// ---------------------------------------------------------------------------
// Block copy and paste, as spreadsheets exchange cells: tab-separated lines.

// What a column accepts from a paste.
enum class TCell_Kind { CobID, Dimension, Type, Flag, Text };

struct TCell_Column {
    std::string TCob_Row::*Field;
    TCell_Kind Kind;
};

// The text a pasted cell becomes in a column of this kind (blanks around it
// dropped; a type or flag written the table's way), or nothing when it does
// not fit: a CobID is integer text up to 0x1FFFFFFF, a dimension 1 to 8, a
// type one of the two formats, a flag Y or N. An empty cell always fits.
std::optional<std::string> Pasted_Cell(TCell_Kind kind, std::string_view text);

using TCell_Block = std::vector<std::vector<std::string>>;

std::string Block_To_Tsv(const TCell_Block& cells);
// Lines cut at CR LF, LF or CR (a last empty line dropped), cells at tabs; a
// cell a spreadsheet put in double quotes loses them.
TCell_Block Tsv_To_Block(std::string_view text);

struct TCell_Refusal {
    int Row = 0;    // 0-based table row
    int Column = 0; // 0-based column
    std::string Text;
    bool operator==(const TCell_Refusal&) const = default;
};

struct TBlock_Paste {
    std::vector<TCell_Refusal> Refused; // left as they were
    int Outside = 0;                    // cells below the last row or right of the last column
    std::vector<int> Rows_Replaced;     // rows given whole, with other content than before
};

// Writes `block` into `rows` from (row, column) on, cell by cell, by the
// rules of `columns`.
TBlock_Paste Paste_Block(std::vector<TCob_Row>& rows, const std::vector<TCell_Column>& columns,
                         int row, int column, const TCell_Block& block);

// Per row, the 1-based number of another row with the same CAN identifier
// (same number and format; a row whose type is not chosen yet is compared by
// number alone), 0 when none. Rows with an empty CobID are never twins.
std::vector<int> CobID_Twin_Rows(const std::vector<TCob_Row>& rows);

// ---------------------------------------------------------------------------
// Undo of the frame tables' row operations and pastes.

struct TTable_State {
    std::vector<TCob_Row> Rows;
    std::vector<int> Origins;
    bool operator==(const TTable_State&) const = default;
};

class TTable_History {
  public:
    static constexpr std::size_t Max_Steps = 50;
    void Clear() { Steps.clear(); }
    // One operation, the table before and after it; no step when it changed nothing.
    void Record(TTable_State before, TTable_State after);
    bool Can_Undo() const { return !Steps.empty(); }
    // The table as the last operation left it (to see whether it was typed over since).
    const TTable_State& Last_After() const { return Steps.back().second; }
    // Takes the last step back: the table as it was before it.
    TTable_State Undo();

  private:
    std::vector<std::pair<TTable_State, TTable_State>> Steps;
};
