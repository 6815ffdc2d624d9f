#pragma once
// The checks the editors make before they save, as plain functions, and a
// whole-project check built on them that lists every problem (kolvex check).
#include <string>
#include <vector>

#include "UProjectFiles.h"
#include "URegisterMap.h"

// ---------------------------------------------------------------------------
// Communication settings (checked in this order)

enum class TParGen_Fault { None, TimeOut_Data, TO_ModReg, IDDev_Ser };

// TimeOut_Data 0..255, TO_ModReg 1..65535, IDDev_Ser 1..247; first failure.
TParGen_Fault Check_ParGen(const std::string& timeout_data, const std::string& to_modreg,
                           const std::string& iddev_ser);
inline TParGen_Fault Check_ParGen(const TParGen& p) {
    return Check_ParGen(p.TimeOut_Data, p.TO_ModReg, p.IDDev_Ser);
}
// Text index of the message: 448, 449, 450 (0 for None).
int ParGen_Fault_Text(TParGen_Fault f);

// ---------------------------------------------------------------------------
// Frame tables

enum class TFrame_Fault { None, Type, CobID_11, CobID_29, Dimension };

// Whether a row's CobID is empty after trimming: such a row ends the list.
bool Frame_Row_Empty(const TCob_Row& row);
// Number of rows before the first empty one.
std::size_t Frame_Rows_Used(const std::vector<TCob_Row>& rows);

// 11 or 29 by the row's type (trimmed, any case), 0 when it is neither.
int Frame_Id_Bits(const TCob_Row& row);

// Type, then CobID in the range of the type, then Dimensin 1..8.
TFrame_Fault Check_Frame_Row(const TCob_Row& row);

struct TFrame_Check {
    TFrame_Fault Fault = TFrame_Fault::None;
    int Row = 0; // 1-based row of the first failure
};
// The frame table's check at OK: rows up to the first empty one, first failure.
TFrame_Check Check_Frame_Rows(const std::vector<TCob_Row>& rows);

// Message texts: "Error row " (1125 / 1225) + row + the fault's text
// (1126..1129 / 1226..1229).
int Frame_Error_Row_Text(TDirection dir);
int Frame_Fault_Text(TDirection dir, TFrame_Fault f);

// ---------------------------------------------------------------------------
// Register maps: address check texts (1321 / 1424 out of range,
// 1322 / 1425 already used).

int Address_Range_Text(TDirection dir);
int Address_Used_Text(TDirection dir);

// ---------------------------------------------------------------------------
// Whole project

struct TProblem {
    bool Warning = false; // warnings do not make the project fail
    std::string File;     // file name, e.g. "RCobDef.xml"
    int Row = 0;          // 1-based row (child of the root), 0 when none
    std::string Text;
    std::string Frame;    // the frame as the user sees it ("0x181 (Motor)"), when known
    std::string Register; // the register's address as stored, for map rows
    // The text-table entry the problem is worded by and its values; Text is
    // that entry's built-in English wording filled in. 0 for a free Text.
    int Text_Id = 0;
    std::vector<std::string> Args;
};

// Every problem the editors would refuse, every place where the compiler
// would build something else than the editors show, plus warnings about what
// they let pass silently. Reads the five files of `files`. Sorted by file
// (ParGen, frame files, maps) and row.
std::vector<TProblem> Check_Project(const TProject_Files& files);

// "RInfoCob.xml row 3 (frame 0x181 (Motor), register 100): error: ...", in
// the built-in English or worded by `texts` (the text table).
std::string Problem_Text(const TProblem& p, const std::vector<std::string>* texts = nullptr);

// Whether any of the problems is an error.
bool Has_Errors(const std::vector<TProblem>& problems);

// The errors (or, with warnings, the warnings) as lines for one message: at
// most max_lines, then a line of the text table (`texts`) saying how many more.
std::vector<std::string> Problem_Lines(const std::vector<TProblem>& problems, bool warnings,
                                       std::size_t max_lines,
                                       const std::vector<std::string>& texts);
