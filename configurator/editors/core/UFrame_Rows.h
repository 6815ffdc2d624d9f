#pragma once
// What the frame tables need to save without losing or moving a technician's
// work: which frame of the file each table row holds (so that the register
// maps, which name frames by position, can follow inserted, deleted and
// pasted-over rows), the rows cut off by an empty CobID, and the save of the
// frame file together with its register map. GUI-free; the windows call it
// after each row operation and at OK.
#include <string>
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
