#include "UProjectCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "IntText.h"
#include "UEditor_Texts.h"

namespace {

bool In_Range(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = kolvex::Str_To_Int64_Def(text, -1);
    return v >= lo && v <= hi;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

} // namespace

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
    return Trim_Blanks(row.CobID).empty();
}

std::size_t Frame_Rows_Used(const std::vector<TCob_Row>& rows) {
    std::size_t n = 0;
    while (n < rows.size() && !Frame_Row_Empty(rows[n]))
        ++n;
    return n;
}

namespace {

enum class TId_Kind { Invalid, Bits_11, Bits_29 };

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

int Address_Range_Text(TDirection dir) {
    return dir == TDirection::Receive ? 1321 : 1424;
}
int Address_Used_Text(TDirection dir) {
    return dir == TDirection::Receive ? 1322 : 1425;
}

// ---------------------------------------------------------------------------
// Whole project

namespace {

class TChecker {
  public:
    std::vector<TProblem> problems;
    // Set while one row is checked, so every problem of it names its frame
    // and register as the editors show them.
    std::string frame, reg;

    void Error(const std::string& file, int row, std::string text) {
        problems.push_back({false, file, row, std::move(text), frame, reg});
    }
    void Warn(const std::string& file, int row, std::string text) {
        problems.push_back({true, file, row, std::move(text), frame, reg});
    }

    // The root the readers take must be the file's own root element:
    // otherwise the compiler finds nothing, or something else, in it.
    void Root(const std::string& name, const std::string& path, const char* expected) {
        std::string root;
        if (Read_Root_Name(path, root).State != TFile_State::Read)
            return;
        if (root.empty())
            Error(name, 0,
                  std::string("the file does not begin with its root element <") + expected +
                      ">: the compiler reads nothing from it");
        else if (root != expected)
            Warn(name, 0,
                 "the root element is <" + root + ">, not <" + expected +
                     ">: the compiler reads its rows all the same");
    }

    // False when the file exists but gives nothing to read.
    bool File_Ok(const std::string& name, const std::string& path, const TRead_Result& r) {
        if (r.Failed()) {
            // The problem names the file already.
            std::string_view why = r.Reason;
            if (why.starts_with(path + ": "))
                why.remove_prefix(path.size() + 2);
            Error(name, 0, std::string(why));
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
        for (const TRange& r : ranges)
            if (!In_Range(*r.text, r.lo, r.hi))
                Error(Name_ParGen, 0,
                      std::string(r.name) + " " + Quoted(*r.text) + " must be an integer from " +
                          std::to_string(r.lo) + " to " + std::to_string(r.hi));
        struct TList {
            const std::string* text;
            const char* name;
            int count;
        };
        const TList lists[] = {{&p.BaudRateCAN, "BaudRateCAN", 10},
                               {&p.Baud_Ser, "Baud_Ser", 8},
                               {&p.Par_Ser, "Par_Ser", 3}};
        for (const TList& l : lists) {
            if (In_Range(*l.text, 0, l.count - 1))
                continue;
            // The compiler stores a parity number as it reads it, so any
            // integer outside the list reaches the converter.
            if (l.text == &p.Par_Ser && kolvex::Parse_Int(*l.text))
                Error(Name_ParGen, 0,
                      std::string(l.name) + " " + Quoted(*l.text) +
                          " is not a list position 0 to 2; the compiler stores it as it is, a "
                          "parity the converter does not know");
            else
                Warn(Name_ParGen, 0,
                     std::string(l.name) + " " + Quoted(*l.text) + " is not a list position 0 to " +
                         std::to_string(l.count - 1) + "; the compiler uses its default");
        }
        for (int i = 0; i < ParGen_Element_Count; ++i) {
            const std::string& v = ParGen_Field(p, i);
            if (ParGen_Is_Flag(i) && v != "0" && v != "1")
                Warn(Name_ParGen, 0,
                     std::string(ParGen_Element_Names[i]) + " " + Quoted(v) +
                         " is not \"1\" and counts as off");
        }
    }

    TLista_CAN_Frame Frames(TDirection dir, const std::string& path) {
        const char* name = dir == TDirection::Receive ? Name_RCobDef : Name_TCobDef;
        std::vector<TCob_Row> rows;
        if (!File_Ok(name, path, Read_Cob_File(path, rows)))
            return {};
        Root(name, path, "COBID");
        TLista_CAN_Frame frames = Frames_From_Rows(rows);
        std::size_t used = Frame_Rows_Used(rows);
        for (std::size_t i = 0; i < used; ++i) {
            frame = Frame_Label(frames[i]);
            Frame_Row(dir, name, int(i + 1), rows[i]);
        }
        frame.clear();
        if (used < rows.size())
            Warn(name, int(used + 1),
                 "empty CobID: the frame table ends its list here and drops this row and the " +
                     std::to_string(rows.size() - used - 1) +
                     " below it at its next save; the compiler still makes records of them");
        else if (rows.size() > std::size_t(Max_Frame_Rows))
            Warn(name, Max_Frame_Rows + 1,
                 "the frame table shows only " + std::to_string(Max_Frame_Rows) +
                     " rows; the rows from here on are lost at its next save");
        Duplicate_CobIDs(name, rows, used);
        return frames;
    }

    void Frame_Row(TDirection dir, const char* name, int row_no, const TCob_Row& row) {
        TId_Kind kind = Row_Kind(row);
        // The editors trim the type; the compiler takes it as it stands.
        if (kind == TId_Kind::Bits_29 && Upper_Ascii(row.Type) != "CAN 2.0B 29BITS")
            Error(name, row_no,
                  "Type " + Quoted(row.Type) +
                      " has blanks around it: the compiler builds an 11-bit frame of it");
        struct TFlag {
            const std::string* text;
            const char* name;
        };
        const TFlag flag =
            dir == TDirection::Receive ? TFlag{&row.Cancel, "Cancel"} : TFlag{&row.RTR, "RTR"};
        const std::string upper = Upper_Ascii(*flag.text);
        if (!upper.empty() && upper != "Y" && upper != "N")
            Warn(name, row_no,
                 std::string(flag.name) + " " + Quoted(*flag.text) +
                     " is not Y or N; the compiler reads it as N");
        if (kind == TId_Kind::Invalid)
            Error(name, row_no,
                  "Type " + Quoted(row.Type) + " must be CAN 2.0A 11bits or CAN 2.0B 29bits");
        else if (kind == TId_Kind::Bits_11 && !In_Range(row.CobID, 0, 0x7FF))
            Error(name, row_no, "CobID " + Quoted(row.CobID) + " must be between 0 and 0x7FF");
        else if (kind == TId_Kind::Bits_29 && !In_Range(row.CobID, 0, 0x1FFFFFFF))
            Error(name, row_no,
                  "CobID " + Quoted(row.CobID) + " must be between 0x00000000 and 0x1FFFFFFF");
        if (!Dimension_Ok(row))
            Error(name, row_no, "Dimension " + Quoted(row.Dimensin) + " must be between 1 and 8");
    }

    void Duplicate_CobIDs(const char* name, const std::vector<TCob_Row>& rows, std::size_t used) {
        std::map<std::pair<TId_Kind, std::int64_t>, int> seen;
        for (std::size_t i = 0; i < used; ++i) {
            TId_Kind kind = Row_Kind(rows[i]);
            auto id = kolvex::Parse_Int64(rows[i].CobID);
            if (kind == TId_Kind::Invalid || !id)
                continue;
            auto [it, fresh] = seen.emplace(std::make_pair(kind, *id), int(i + 1));
            if (!fresh)
                Warn(name, int(i + 1),
                     "CobID " + Quoted(rows[i].CobID) + " is also used by row " +
                         std::to_string(it->second));
        }
    }

    void Map(TDirection dir, const std::string& path, const TLista_CAN_Frame& frames) {
        const char* name = dir == TDirection::Receive ? Name_RInfoCob : Name_TInfoCob;
        std::vector<TInfo_Row> rows;
        TRead_Result r = Read_Info_File(path, rows);
        if (frames.empty()) {
            if (r.Exists())
                Warn(name, 0, "there are no frames in this direction, so the map is ignored");
            return;
        }
        if (!File_Ok(name, path, r))
            return;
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
            Error(name, row_no, "no NrPdo attribute");
            return;
        }
        int nr = Map_Row_Frame_Number(row);
        if (nr < 1 || std::size_t(nr) > frames.size()) {
            Error(name, row_no,
                  "NrPdo " + Quoted(*row.NrPdo) + " names no frame (there are " +
                      std::to_string(frames.size()) + ")");
            return;
        }
        if (!row.Index)
            Error(name, row_no, "no Index attribute");
        else if (Mod_Address(*row.Index) < 0)
            Error(name, row_no,
                  "Index " + Quoted(*row.Index) + " must be an integer from 0 to 65535");
        else {
            auto [it, fresh] = addresses.emplace(Mod_Address(*row.Index), row_no);
            if (!fresh)
                Error(name, row_no,
                      "Index " + Quoted(*row.Index) + " is already used by row " +
                          std::to_string(it->second));
        }
        if (!row.PosComp) {
            Error(name, row_no, "no PosComp attribute");
            return;
        }
        auto pos = kolvex::Parse_Int(*row.PosComp);
        if (!pos || *pos < 0 || *pos > 255) {
            Error(name, row_no, "PosComp " + Quoted(*row.PosComp) + " is not 16 x H + L");
            return;
        }
        int num_byte = frames[std::size_t(nr - 1)].Num_Byte;
        int parts[2] = {PosComp_Hi(*pos), PosComp_Lo(*pos)};
        const char* part_names[2] = {"high", "low"};
        for (int k = 0; k < 2; ++k)
            if (parts[k] > num_byte)
                Error(name, row_no,
                      std::string(part_names[k]) + " byte " + std::to_string(parts[k]) +
                          " is beyond the frame's " + std::to_string(num_byte) + " data bytes");
        if (parts[0] == 0 && parts[1] == 0)
            Warn(name, row_no, "both the high and the low byte are None");
        if (dir == TDirection::Transmit)
            for (int k = 0; k < 2; ++k) {
                if (parts[k] == 0 || (k == 1 && parts[1] == parts[0]))
                    continue;
                auto [it, fresh] = written_bytes.emplace(std::make_tuple(nr, parts[k]), row_no);
                if (!fresh)
                    Warn(name, row_no,
                         "byte " + std::to_string(parts[k]) + " of frame " + std::to_string(nr) +
                             " is also written by row " + std::to_string(it->second));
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
    std::stable_sort(c.problems.begin(), c.problems.end(),
                     [&](const TProblem& a, const TProblem& b) { return rank(a) < rank(b); });
    return c.problems;
}

bool Has_Errors(const std::vector<TProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const TProblem& p) { return !p.Warning; });
}

std::string Problem_Text(const TProblem& p) {
    std::string out = p.File;
    if (p.Row > 0)
        out += " row " + std::to_string(p.Row);
    if (!p.Frame.empty() || !p.Register.empty()) {
        out += " (";
        if (!p.Frame.empty())
            out += "frame " + p.Frame;
        if (!p.Register.empty())
            out += std::string(p.Frame.empty() ? "" : ", ") + "register " + p.Register;
        out += ")";
    }
    out += p.Warning ? ": warning: " : ": error: ";
    out += p.Text;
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
        if (lines.size() < max_lines)
            lines.push_back(Problem_Text(p));
        else
            ++more;
    }
    if (more > 0 && std::size_t(Text_More_Lines) < texts.size())
        lines.push_back(Fill_Text(texts[std::size_t(Text_More_Lines)], {std::to_string(more)}));
    return lines;
}
