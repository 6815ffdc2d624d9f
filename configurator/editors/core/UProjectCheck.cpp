/*
 * Checks the project's settings, frame lists and register maps at two depths. The functions for
 * single values and rows stop at the first fault and return a code, which has its own text number.
 * Check_Project runs one TChecker over all five files, collects the problems and sorts them by
 * file and row; the frame lists go before the maps, which name frames by position. Problem_Text
 * and Problem_Lines word the result in a given language table.
 */
#include "UProjectCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "IntText.h"
#include "UEditor_Texts.h"
#include "UFill_Text.h"
#include "ULanguage.h"
#include "URegister_Addresses.h"

namespace {

// Text that is no number becomes -1, and each caller here passes a low limit of 0 or 1, so it
// fails. A range starting below 0 would let such text through.
bool In_Range(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = kolvex::Str_To_Int64_Def(text, -1);
    return v >= lo && v <= hi;
}

} // namespace

// The first fault in this order wins, so several bad fields show up one at a time.
// TChecker::ParGen repeats these limits; change both together.
TParGen_Fault Check_ParGen(const std::string& timeout_data, const std::string& to_modreg,
                           const std::string& iddev_ser) {
    if (!In_Range(timeout_data, 0, 255))
        return TParGen_Fault::TimeOut_Data;
    if (!In_Range(to_modreg, 1, 65535))
        return TParGen_Fault::TO_ModReg;
    if (!In_Range(iddev_ser, 1, 247))
        return TParGen_Fault::IDDev_Ser;
    return TParGen_Fault::None;
}

int ParGen_Fault_Text(TParGen_Fault f) {
    switch (f) {
    case TParGen_Fault::TimeOut_Data:
        return 448;
    case TParGen_Fault::TO_ModReg:
        return 449;
    case TParGen_Fault::IDDev_Ser:
        return 450;
    case TParGen_Fault::None:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------

bool Frame_Row_Empty(const TCob_Row& row) {
    // The CobID alone decides: a row with a mnemonic and a type but a blank CobID counts as empty
    // and ends the list.
    return Trim_Blanks(row.CobID).empty();
}

// Counts up to the first empty row, not all filled ones: with rows 1, 2 and 4 filled the result is
// 2.
std::size_t Frame_Rows_Used(const std::vector<TCob_Row>& rows) {
    std::size_t n = 0;
    while (n < rows.size() && !Frame_Row_Empty(rows[n]))
        ++n;
    return n;
}

namespace {

enum class TId_Kind { Invalid, Bits_11, Bits_29 };

// Letter case and blanks around the type are ignored here. TChecker::Frame_Row tests the untrimmed
// text as well for 29-bit frames.
TId_Kind Row_Kind(const TCob_Row& row) {
    std::string type = Upper_Ascii(Trim_Blanks(row.Type));
    if (type == "CAN 2.0A 11BITS")
        return TId_Kind::Bits_11;
    if (type == "CAN 2.0B 29BITS")
        return TId_Kind::Bits_29;
    return TId_Kind::Invalid;
}

bool Dimension_Ok(const TCob_Row& row) {
    return In_Range(row.Dimensin, 1, 8);
}

} // namespace

int Frame_Id_Bits(const TCob_Row& row) {
    switch (Row_Kind(row)) {
    case TId_Kind::Bits_11:
        return 11;
    case TId_Kind::Bits_29:
        return 29;
    default:
        return 0;
    }
}

// The type comes first because it picks the CobID limit: 2048 is refused for an 11-bit frame,
// whose highest is 2047, and passes for a 29-bit one.
TFrame_Fault Check_Frame_Row(const TCob_Row& row) {
    TId_Kind kind = Row_Kind(row);
    if (kind == TId_Kind::Invalid)
        return TFrame_Fault::Type;
    if (kind == TId_Kind::Bits_11 && !In_Range(row.CobID, 0, 0x7FF))
        return TFrame_Fault::CobID_11;
    if (kind == TId_Kind::Bits_29 && !In_Range(row.CobID, 0, 0x1FFFFFFF))
        return TFrame_Fault::CobID_29;
    if (!Dimension_Ok(row))
        return TFrame_Fault::Dimension;
    return TFrame_Fault::None;
}

TFrame_Check Check_Frame_Rows(const std::vector<TCob_Row>& rows) {
    std::size_t used = Frame_Rows_Used(rows);
    for (std::size_t i = 0; i < used; ++i) {
        TFrame_Fault f = Check_Frame_Row(rows[i]);
        if (f != TFrame_Fault::None)
            return {f, int(i + 1)};
    }
    return {};
}

int Frame_Error_Row_Text(TDirection dir) {
    return dir == TDirection::Receive ? 1125 : 1225;
}

int Frame_Fault_Text(TDirection dir, TFrame_Fault f) {
    // base is the number Frame_Error_Row_Text returns, and the faults take the four after it:
    // Dimension in a transmit frame is 1225 + 4 = 1229.
    int base = dir == TDirection::Receive ? 1125 : 1225;
    switch (f) {
    case TFrame_Fault::Type:
        return base + 1;
    case TFrame_Fault::CobID_11:
        return base + 2;
    case TFrame_Fault::CobID_29:
        return base + 3;
    case TFrame_Fault::Dimension:
        return base + 4;
    case TFrame_Fault::None:
        break;
    }
    return 0;
}

// The two maps keep this text at different offsets, 21 from 1300 and 24 from 1400, so Map_Text
// with one offset cannot replace it.
int Address_Range_Text(TDirection dir) {
    return dir == TDirection::Receive ? 1321 : 1424;
}
int Address_Used_Text(TDirection dir) {
    return dir == TDirection::Receive ? 1322 : 1425;
}

// ---------------------------------------------------------------------------
// Whole project

namespace {

// Collects problems instead of stopping at the first. The frame lists it reads are returned so
// that Map can look up labels and lengths. One object serves the whole run, so frame and reg must
// be cleared after each loop over rows.
class TChecker {
  public:
    std::vector<TProblem> problems;
    // Set while one row is checked, so every problem of it names its frame
    // and register as the editors show them.
    std::string frame, reg;

    void Error(const std::string& file, int row, int text, std::vector<std::string> args = {}) {
        Add(false, file, row, text, std::move(args));
    }
    void Warn(const std::string& file, int row, int text, std::vector<std::string> args = {}) {
        Add(true, file, row, text, std::move(args));
    }
    void Add(bool warning, const std::string& file, int row, int text,
             std::vector<std::string> args) {
        // frame and reg are copied at this moment, so they must be set before the call. Keeping
        // the text number and its values lets Problem_Text word the problem again in another
        // language.
        TProblem p{warning, file, row, "", frame, reg, text, std::move(args)};
        p.Text = Fill_Text(Builtin_Text(text), p.Args);
        problems.push_back(std::move(p));
    }

    // The root the readers take must be the file's own root element:
    // otherwise the compiler finds nothing, or something else, in it.
    void Root(const std::string& name, const std::string& path, const char* expected) {
        std::string root;
        if (Read_Root_Name(path, root).State != TFile_State::Read)
            return;
        if (root.empty())
            Error(name, 0, Text_Chk_No_Root, {expected});
        else if (root != expected)
            Warn(name, 0, Text_Chk_Other_Root, {root, expected});
    }

    // False when the file exists but gives nothing to read.
    bool File_Ok(const std::string& name, const std::string& path, const TRead_Result& r) {
        if (r.Failed()) {
            // The problem names the file already.
            std::string_view why = r.Reason;
            if (why.starts_with(path + ": "))
                why.remove_prefix(path.size() + 2);
            Error(name, 0, Text_Chk_As_Is, {std::string(why)});
        }
        return !r.Failed();
    }

    void ParGen(const std::string& path) {
        TParGen p;
        if (!File_Ok(Name_ParGen, path, Read_ParGen(path, p)))
            return;
        Root(Name_ParGen, path, "GeneralParameter");
        struct TRange {
            const std::string* text;
            const char* name;
            std::int64_t lo, hi;
        };
        const TRange ranges[] = {{&p.TimeOut_Data, "TimeOut_Data", 0, 255},
                                 {&p.TO_ModReg, "TO_ModReg", 1, 65535},
                                 {&p.IDDev_Ser, "IDDev_Ser", 1, 247}};
        // Unlike Check_ParGen, this reports each field that is out of range, with its text and
        // both limits.
        for (const TRange& r : ranges)
            if (!In_Range(*r.text, r.lo, r.hi))
                Error(Name_ParGen, 0, Text_Chk_Range,
                      {r.name, *r.text, std::to_string(r.lo), std::to_string(r.hi)});
        // The editor, the compiler and the report all take the default entry
        // for a position that names none, so nothing differs: a warning.
        for (const TParGen_List* l : ParGen_Lists)
            if (!List_Pos_Valid(*l, p))
                Warn(Name_ParGen, 0, Text_Chk_List_Default,
                     {l->Element, p.*l->Field, std::to_string(l->Count - 1)});
        for (int i = 0; i < ParGen_Element_Count; ++i) {
            const std::string& v = ParGen_Field(p, i);
            if (ParGen_Is_Flag(i) && v != "0" && v != "1")
                Warn(Name_ParGen, 0, Text_Chk_Flag_Off, {ParGen_Element_Names[i], v});
        }
    }

    // Returns the frames even when rows have faults, because Map needs them; an unreadable file
    // gives an empty list, which makes Map skip its row checks.
    TLista_CAN_Frame Frames(TDirection dir, const std::string& path) {
        const char* name = dir == TDirection::Receive ? Name_RCobDef : Name_TCobDef;
        std::vector<TCob_Row> rows;
        if (!File_Ok(name, path, Read_Cob_File(path, rows)))
            return {};
        Root(name, path, "COBID");
        TLista_CAN_Frame frames = Frames_From_Rows(rows);
        std::size_t used = Frame_Rows_Used(rows);
        // Row i is matched with frames[i], so Frames_From_Rows has to give a frame for each used
        // row, in row order.
        for (std::size_t i = 0; i < used; ++i) {
            frame = Frame_Label(frames[i]);
            Frame_Row(dir, name, int(i + 1), rows[i]);
        }
        // Problems from here on concern the list as a whole and must not carry the last row's
        // label.
        frame.clear();
        // With 10 rows and the fourth CobID empty, used is 3: the warning stands on row 4 and
        // counts 10 - 3 - 1 = 6 rows after it. The row limit is tested only when no gap cuts the
        // list.
        if (used < rows.size())
            Warn(name, int(used + 1), Text_Chk_Empty_CobID,
                 {std::to_string(rows.size() - used - 1)});
        else if (rows.size() > std::size_t(Max_Frame_Rows))
            Warn(name, Max_Frame_Rows + 1, Text_Chk_Beyond_250, {std::to_string(Max_Frame_Rows)});
        Duplicate_CobIDs(name, rows, used);
        return frames;
    }

    void Frame_Row(TDirection dir, const char* name, int row_no, const TCob_Row& row) {
        TId_Kind kind = Row_Kind(row);
        // The editors trim the type; the compiler takes it as it stands.
        if (kind == TId_Kind::Bits_29 && Upper_Ascii(row.Type) != "CAN 2.0B 29BITS")
            Error(name, row_no, Text_Chk_Type_Blanks, {row.Type});
        struct TFlag {
            const std::string* text;
            const char* name;
        };
        // The receive list is checked for Cancel and the transmit list for RTR; an empty flag or a
        // small y or n passes.
        const TFlag flag =
            dir == TDirection::Receive ? TFlag{&row.Cancel, "Cancel"} : TFlag{&row.RTR, "RTR"};
        const std::string upper = Upper_Ascii(*flag.text);
        if (!upper.empty() && upper != "Y" && upper != "N")
            Warn(name, row_no, Text_Chk_Flag_YN, {flag.name, *flag.text});
        // Type and CobID give one fault at most here, as an unknown type has no CobID limit; the
        // dimension is checked on its own.
        if (kind == TId_Kind::Invalid)
            Error(name, row_no, Text_Chk_Type, {row.Type});
        else if (kind == TId_Kind::Bits_11 && !In_Range(row.CobID, 0, 0x7FF))
            Error(name, row_no, Text_Chk_CobID_11, {row.CobID});
        else if (kind == TId_Kind::Bits_29 && !In_Range(row.CobID, 0, 0x1FFFFFFF))
            Error(name, row_no, Text_Chk_CobID_29, {row.CobID});
        if (!Dimension_Ok(row))
            Error(name, row_no, Text_Chk_Dimension, {row.Dimensin});
    }

    void Duplicate_CobIDs(const char* name, const std::vector<TCob_Row>& rows, std::size_t used) {
        std::map<std::pair<TId_Kind, std::int64_t>, int> seen;
        for (std::size_t i = 0; i < used; ++i) {
            TId_Kind kind = Row_Kind(rows[i]);
            auto id = kolvex::Parse_Int64(rows[i].CobID);
            if (kind == TId_Kind::Invalid || !id)
                continue;
            // emplace leaves an existing entry untouched, so with one identifier in rows 2, 5 and
            // 7, rows 5 and 7 both point to row 2. The key holds the format, so equal numbers in
            // 11 and 29 bits are no duplicate.
            auto [it, fresh] = seen.emplace(std::make_pair(kind, *id), int(i + 1));
            if (!fresh)
                Warn(name, int(i + 1), Text_Chk_CobID_Twice,
                     {rows[i].CobID, std::to_string(it->second)});
        }
    }

    void Map(TDirection dir, const std::string& path, const TLista_CAN_Frame& frames) {
        const char* name = dir == TDirection::Receive ? Name_RInfoCob : Name_TInfoCob;
        std::vector<TInfo_Row> rows;
        TRead_Result r = Read_Info_File(path, rows);
        // Without frames each row of the map would fail for the same reason, so one warning stands
        // in for them. Coming before File_Ok, it also replaces the report of a reading fault.
        if (frames.empty()) {
            if (r.Exists())
                Warn(name, 0, Text_Chk_No_Frames);
            return;
        }
        if (!File_Ok(name, path, r))
            return;
        // Both maps live for the whole file, since an address must be unique across all frames,
        // not just within one.
        std::map<std::int64_t, int> addresses;
        std::map<std::tuple<int, int>, int> written_bytes; // (frame, byte) -> row
        Root(name, path, dir == TDirection::Receive ? "RInfoCob" : "TInfoCob");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int nr = Map_Row_Frame_Number(rows[i]);
            frame = nr >= 1 && std::size_t(nr) <= frames.size()
                        ? Frame_Label(frames[std::size_t(nr - 1)])
                        : std::string();
            reg = rows[i].Index.value_or("");
            Map_Row(dir, name, int(i + 1), rows[i], frames, addresses, written_bytes);
        }
        frame.clear();
        reg.clear();
    }

    void Map_Row(TDirection dir, const char* name, int row_no, const TInfo_Row& row,
                 const TLista_CAN_Frame& frames, std::map<std::int64_t, int>& addresses,
                 std::map<std::tuple<int, int>, int>& written_bytes) {
        if (!row.NrPdo) {
            Error(name, row_no, Text_Chk_No_NrPdo);
            return;
        }
        int nr = Map_Row_Frame_Number(row);
        // The row ends here because the byte checks below need the frame's length.
        if (nr < 1 || std::size_t(nr) > frames.size()) {
            Error(name, row_no, Text_Chk_NrPdo_No_Frame,
                  {*row.NrPdo, std::to_string(frames.size())});
            return;
        }
        if (!row.Index)
            Error(name, row_no, Text_Chk_No_Index);
        else if (Mod_Address(*row.Index) < 0)
            Error(name, row_no, Text_Chk_Index_Range, {*row.Index});
        else {
            // The key is the address as a number, so two spellings of one address still collide.
            auto [it, fresh] = addresses.emplace(Mod_Address(*row.Index), row_no);
            if (!fresh)
                Error(name, row_no, Text_Chk_Index_Twice, {*row.Index, std::to_string(it->second)});
        }
        if (!row.PosComp) {
            Error(name, row_no, Text_Chk_No_PosComp);
            return;
        }
        auto pos = kolvex::Parse_Int(*row.PosComp);
        if (!pos || *pos < 0 || *pos > 255) {
            Error(name, row_no, Text_Chk_PosComp, {*row.PosComp});
            return;
        }
        int num_byte = frames[std::size_t(nr - 1)].Num_Byte;
        const TPos_Comp decoded = Decode_PosComp(*pos);
        // Index 0 is the high part and 1 the low one, matching beyond_text. In a 6-byte frame a
        // part of 7 is an error for that half alone.
        int parts[2] = {decoded.High, decoded.Low};
        const int beyond_text[2] = {Text_Chk_High_Beyond, Text_Chk_Low_Beyond};
        for (int k = 0; k < 2; ++k)
            if (parts[k] > num_byte)
                Error(name, row_no, beyond_text[k],
                      {std::to_string(parts[k]), std::to_string(num_byte)});
        if (parts[0] == 0 && parts[1] == 0)
            Warn(name, row_no, Text_Chk_No_Byte);
        // Registers sharing a byte get a warning in the transmit map only; receive rows may share
        // bytes.
        if (dir == TDirection::Transmit)
            for (int k = 0; k < 2; ++k) {
                // A register with both halves on one byte is entered once, otherwise it would
                // clash with its own row.
                if (parts[k] == 0 || (k == 1 && parts[1] == parts[0]))
                    continue;
                auto [it, fresh] = written_bytes.emplace(std::make_tuple(nr, parts[k]), row_no);
                if (!fresh)
                    Warn(
                        name, row_no, Text_Chk_Byte_Twice,
                        {std::to_string(parts[k]), std::to_string(nr), std::to_string(it->second)});
            }
    }
};

} // namespace

std::vector<TProblem> Check_Project(const TProject_Files& files) {
    TChecker c;
    c.ParGen(files.File_ParGen);
    TLista_CAN_Frame rx = c.Frames(TDirection::Receive, files.File_RCobDef);
    TLista_CAN_Frame tx = c.Frames(TDirection::Transmit, files.File_TCobDef);
    c.Map(TDirection::Receive, files.File_RInfoCob, rx);
    c.Map(TDirection::Transmit, files.File_TInfoCob, tx);
    const std::string order[] = {Name_ParGen, Name_RCobDef, Name_TCobDef, Name_RInfoCob,
                                 Name_TInfoCob};
    auto rank = [&](const TProblem& p) {
        auto it = std::find(std::begin(order), std::end(order), p.File);
        return std::make_pair(int(it - std::begin(order)), p.Row);
    };
    // Duplicate_CobIDs runs after the row loop, so its warnings arrive late and the sort puts them
    // beside their rows. Being stable, it keeps the order within a row; row 0, the file as a
    // whole, comes first.
    std::stable_sort(c.problems.begin(), c.problems.end(),
                     [&](const TProblem& a, const TProblem& b) { return rank(a) < rank(b); });
    return c.problems;
}

bool Has_Errors(const std::vector<TProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const TProblem& p) { return !p.Warning; });
}

std::string Problem_Text(const TProblem& p, const std::vector<std::string>* texts) {
    auto t = [&](int i) {
        // A null table, or one too short for the number, falls back to the built-in text.
        return texts && std::size_t(i) < texts->size() ? (*texts)[std::size_t(i)] : Builtin_Text(i);
    };
    // Builds lines shaped like "file row 3 (frame F, register R): error: text"; a row of 0 and
    // empty labels are left out with their words.
    std::string out = p.File;
    if (p.Row > 0)
        out += " " + t(Text_Word_Row) + " " + std::to_string(p.Row);
    if (!p.Frame.empty() || !p.Register.empty()) {
        out += " (";
        if (!p.Frame.empty())
            out += t(Text_Word_Frame) + " " + p.Frame;
        if (!p.Register.empty())
            out +=
                std::string(p.Frame.empty() ? "" : ", ") + t(Text_Word_Register) + " " + p.Register;
        out += ")";
    }
    out += ": " + t(p.Warning ? Text_Word_Warning : Text_Word_Error) + ": ";
    out += p.Text_Id > 0 ? Fill_Text(t(p.Text_Id), p.Args) : p.Text;
    return out;
}

std::vector<std::string> Problem_Lines(const std::vector<TProblem>& problems, bool warnings,
                                       std::size_t max_lines,
                                       const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    std::size_t more = 0;
    for (const TProblem& p : problems) {
        if (p.Warning != warnings)
            continue;
        // Problems past the limit are only counted: 12 of the wanted kind with max_lines 10 give
        // 10 lines and one more that carries the number 2.
        if (lines.size() < max_lines)
            lines.push_back(Problem_Text(p, &texts));
        else
            ++more;
    }
    if (more > 0 && std::size_t(Text_More_Lines) < texts.size())
        lines.push_back(Fill_Text(texts[std::size_t(Text_More_Lines)], {std::to_string(more)}));
    return lines;
}
