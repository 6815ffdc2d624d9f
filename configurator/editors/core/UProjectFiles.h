#pragma once
// The five XML files of a configuration project: data models, readers and
// byte-exact writers. GUI-free; shared by the editor windows, the bank compiler
// and the kolvex tool.
//
// Every value is kept as the text stored in the file (a number the user typed
// stays as typed); callers parse it with kolvex::Parse_Int* when they need it.
// Readers take the document's first element as the root (kolvex::Xml_Root) and
// read each item on its own, so one missing item does not stop the others.
#include "Utf8Path.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "FileStamp.h"

namespace pugi {
class xml_document;
}

enum class TDirection { Receive, Transmit };

// ---------------------------------------------------------------------------
// File names and paths

inline constexpr const char* Name_ParGen = "ParGen.xml";
inline constexpr const char* Name_RCobDef = "RCobDef.xml";
inline constexpr const char* Name_TCobDef = "TCobDef.xml";
inline constexpr const char* Name_RInfoCob = "RInfoCob.xml";
inline constexpr const char* Name_TInfoCob = "TInfoCob.xml";
inline constexpr const char* Name_RInfoCob_Csv = "RInfoCob.csv";
inline constexpr const char* Name_TInfoCob_Csv = "TInfoCob.csv";

// The comment every file but TInfoCob.xml carries after its root element.
inline constexpr const char* Version_Comment = "SW_VERSION = 2.004";

struct TProject_Files {
    std::string File_ParGen;
    std::string File_RCobDef;
    std::string File_TCobDef;
    std::string File_RInfoCob;
    std::string File_TInfoCob;
};

// The five file paths inside a project folder (platform separator).
TProject_Files Project_Files(const std::string& dir_project);

// ---------------------------------------------------------------------------
// Outcome of reading one file

enum class TFile_State {
    Missing,         // no such file: reads as the defaults / an empty list
    Read,            // parsed; values taken from it
    Not_Well_Formed, // not XML; nothing was read from it
    Unreadable       // exists but could not be opened or read
};

struct TRead_Result {
    TFile_State State = TFile_State::Missing;
    // Set for Not_Well_Formed and Unreadable, e.g.
    // "/p/RCobDef.xml: not well-formed: Start-end tags mismatch at line 1, column 42 (offset 41)"
    std::string Reason;
    // What the file held as it was read: a window that writes it back asks
    // first when it holds something else by then.
    kolvex::TFile_Stamp Stamp;

    bool Failed() const {
        return State == TFile_State::Not_Well_Formed || State == TFile_State::Unreadable;
    }
    bool Exists() const { return State != TFile_State::Missing; }
};

// Loads a whole XML file keeping declarations, comments and processing
// instructions as nodes, so that "the first node" means what the file holds.
TRead_Result Load_Xml_File(const std::string& path, pugi::xml_document& doc);

// The name of the element the readers take as the file's root; empty when
// what they take is not an element (or the file holds nothing readable).
TRead_Result Read_Root_Name(const std::string& path, std::string& name);

// Serialises with no declaration, no indentation, UTF-8.
std::string Xml_To_Text(const pugi::xml_document& doc);

// Replaces `path` atomically with `bytes`. With keep_bad, an existing file is
// first copied to "<path>.bad" (for a file that was found not well-formed when
// the editor opened it); if that copy fails nothing is replaced.
kolvex::Status Save_Project_File(const std::string& path, std::string_view bytes,
                                 bool keep_bad = false);

// Copies `path` to "<path>.bad", replacing an older copy.
kolvex::Status Keep_Bad_Copy(const std::string& path);

// ---------------------------------------------------------------------------
// ParGen.xml: root "GeneralParameter", ten elements with their text.
// A missing element holds its default text.

struct TParGen {
    std::string BaudRateCAN = "9"; // list position 0..9
    std::string TimeOut_Data = "0";
    std::string TO_ModReg = "1";
    std::string Write_CAN_on_Req = "0"; // flag: exactly "1" is on
    std::string Write_CAN_on_RTR = "0";
    std::string Baud_Ser = "3"; // list position 0..7
    std::string Par_Ser = "0";  // list position 0..2
    std::string IDDev_Ser = "1";
    std::string Cancel_Data = "0";
    std::string Can_Data_Inp_Reg = "0";
};

inline constexpr int ParGen_Element_Count = 10;
// Element names in file order.
extern const char* const ParGen_Element_Names[ParGen_Element_Count];
// The member holding the element of the same index.
std::string& ParGen_Field(TParGen& p, int index);
const std::string& ParGen_Field(const TParGen& p, int index);

// Whether the element of that index is a flag ("1" on, anything else off).
bool ParGen_Is_Flag(int index);

// A flag is on exactly when its text is "1".
inline bool Is_Flag_On(std::string_view text) {
    return text == "1";
}
inline const char* Flag_Text(bool on) {
    return on ? "1" : "0";
}

// The fixed list texts of the communication editor.
extern const char* const BaudRateCAN_Items[10]; // "10K" .. "1000K"
extern const char* const Baud_Ser_Items[8];     // "1200" .. "115200"
extern const char* const Par_Ser_Items[3];      // "NONE", "ODD", "EVEN"

// A list of the communication editor that ParGen.xml stores as a position.
// Every reader (editor, compiler, check, report, explain, gateway) takes its
// position through List_Pos, so a position that names no entry means the
// default entry to all of them alike.
struct TParGen_List {
    const char* Element; // "BaudRateCAN"
    std::string TParGen::*Field;
    const char* const* Items;
    int Count;
    int Default;
};
extern const TParGen_List BaudRateCAN_List; // 10 entries, default 9 ("1000K")
extern const TParGen_List Baud_Ser_List;    // 8 entries, default 3 ("9600")
extern const TParGen_List Par_Ser_List;     // 3 entries, default 0 ("NONE")
inline constexpr int ParGen_List_Count = 3;
extern const TParGen_List* const ParGen_Lists[ParGen_List_Count];

// Whether the stored text is integer text naming an entry of the list.
bool List_Pos_Valid(const TParGen_List& l, const TParGen& p);
// The stored position when it names an entry, else the list's default:
// always 0 .. Count - 1.
int List_Pos(const TParGen_List& l, const TParGen& p);
// The entry's text at List_Pos.
const char* List_Item(const TParGen_List& l, const TParGen& p);

inline int BaudRateCAN_Pos(const TParGen& p) {
    return List_Pos(BaudRateCAN_List, p);
}
inline int Baud_Ser_Pos(const TParGen& p) {
    return List_Pos(Baud_Ser_List, p);
}
inline int Par_Ser_Pos(const TParGen& p) {
    return List_Pos(Par_Ser_List, p);
}

TRead_Result Read_ParGen(const std::string& path, TParGen& out);
std::string Build_ParGen_Xml(const TParGen& p);
kolvex::Status Write_ParGen(const std::string& path, const TParGen& p, bool keep_bad = false);

// The transmit map editor's rule: "GeneralParameter" looked up by name among
// the document's top-level nodes, then "Write_CAN_on_Req" below it; on only when
// its text is exactly "1". Missing file or item: off.
bool Read_Write_CAN_on_Req(const std::string& path, TRead_Result* result = nullptr);

// ---------------------------------------------------------------------------
// RCobDef.xml / TCobDef.xml: root "COBID", one "row" per frame.
// Attributes in file order: receive CobID, Dimensin, Type, Cancel, Mnemonic;
// transmit CobID, Dimensin, RTR, Type, Mnemonic. An absent attribute reads as
// empty text. Row k is the k-th child node of the root (its frame number).

inline constexpr int Max_Frame_Rows = 250; // size of a frame table
inline constexpr const char* Type_11_Bits = "CAN 2.0A 11bits";
inline constexpr const char* Type_29_Bits = "CAN 2.0B 29bits";

struct TCob_Row {
    std::string CobID;
    std::string Dimensin;
    std::string Type;
    std::string Cancel; // receive only: "Y", "N" or empty
    std::string RTR;    // transmit only: "Y", "N" or empty
    std::string Mnemonic;
    bool operator==(const TCob_Row&) const = default;
};

TRead_Result Read_Cob_File(const std::string& path, std::vector<TCob_Row>& rows);
std::string Build_Cob_Xml(TDirection dir, const std::vector<TCob_Row>& rows);
kolvex::Status Write_Cob_File(const std::string& path, TDirection dir,
                              const std::vector<TCob_Row>& rows, bool keep_bad = false);

// ---------------------------------------------------------------------------
// RInfoCob.xml / TInfoCob.xml: root "RInfoCob" (with the version comment) or
// "TInfoCob" (without), one "row" per mapped register with Index, NrPdo,
// PosComp and, transmit only, Write_CAN_Frame. Absent attributes stay absent
// here: the compiler treats some of them as errors.

struct TInfo_Row {
    std::optional<std::string> Index;
    std::optional<std::string> NrPdo;
    std::optional<std::string> PosComp;
    std::optional<std::string> Write_CAN_Frame; // transmit only
    bool operator==(const TInfo_Row&) const = default;
};

TRead_Result Read_Info_File(const std::string& path, std::vector<TInfo_Row>& rows);
// Absent attributes are written as empty text.
std::string Build_Info_Xml(TDirection dir, const std::vector<TInfo_Row>& rows);
kolvex::Status Write_Info_File(const std::string& path, TDirection dir,
                               const std::vector<TInfo_Row>& rows, bool keep_bad = false);

// "PosComp" = 16 x High + Low, each the number (1..8) of the frame's data byte
// or 0 for none. Only the value's lowest 8 bits count, so every integer (a
// negative one too) gives two choices of 0..15 - the editors show and the
// compiler packs the same two.
struct TPos_Comp {
    int High = 0;
    int Low = 0;
    bool operator==(const TPos_Comp&) const = default;
};
TPos_Comp Decode_PosComp(std::int64_t value);
// The attribute's text read as integer text; 0 when absent or not an integer.
TPos_Comp PosComp_Of(const std::optional<std::string>& text);
std::int64_t Encode_PosComp(TPos_Comp pos);

// ---------------------------------------------------------------------------
// Small text rules shared by readers and checks

// Trims characters up to and including the blank from both ends.
std::string_view Trim_Blanks(std::string_view s);
// ASCII letters to upper case; other bytes unchanged.
std::string Upper_Ascii(std::string_view s);
