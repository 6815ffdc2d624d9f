#include "URegisterMap.h"

#include <filesystem>

#include "IntText.h"

int Map_Row_Frame_Number(const TInfo_Row& row) {
    return row.NrPdo ? kolvex::Str_To_Int_Def(*row.NrPdo, -1) : -1;
}

// ---------------------------------------------------------------------------

TLista_CAN_Frame Frames_From_Rows(const std::vector<TCob_Row>& rows) {
    TLista_CAN_Frame frames;
    frames.reserve(rows.size());
    for (const TCob_Row& row : rows) {
        TCAN_Frame f;
        f.Cob_ID = row.CobID;
        f.CobType = row.Type;
        f.Num_Byte = kolvex::Str_To_Int_Def(row.Dimensin, 8);
        frames.push_back(std::move(f));
    }
    return frames;
}

void Attach_Map_Rows(TDirection dir, const std::vector<TInfo_Row>& rows, TLista_CAN_Frame& frames) {
    for (const TInfo_Row& row : rows) {
        int nr = Map_Row_Frame_Number(row);
        if (nr < 1 || std::size_t(nr) > frames.size())
            continue;
        TMod_Reg reg;
        reg.Ind_Mod = row.Index.value_or("");
        std::int32_t pos = kolvex::Str_To_Int_Def(row.PosComp.value_or(""), 0);
        reg.HiPart = PosComp_Hi(pos);
        reg.LoPart = PosComp_Lo(pos);
        if (dir == TDirection::Transmit)
            reg.Write = kolvex::Str_To_Int_Def(row.Write_CAN_Frame.value_or(""), 0);
        frames[std::size_t(nr - 1)].Lista_Mod_Reg.push_back(std::move(reg));
    }
}

TRegister_Map_Load Load_Register_Map(TDirection dir, const std::string& cob_path,
                                     const std::string& info_path) {
    TRegister_Map_Load m;
    std::vector<TCob_Row> cob_rows;
    m.Frame_File = Read_Cob_File(cob_path, cob_rows);
    m.Frames = Frames_From_Rows(cob_rows);
    if (!m.Frames.empty()) {
        std::vector<TInfo_Row> info_rows;
        m.Map_File = Read_Info_File(info_path, info_rows);
        Attach_Map_Rows(dir, info_rows, m.Frames);
    }
    return m;
}

std::vector<TInfo_Row> Map_Rows(TDirection dir, const TLista_CAN_Frame& frames) {
    std::vector<TInfo_Row> rows;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (const TMod_Reg& reg : frames[f].Lista_Mod_Reg) {
            TInfo_Row row;
            row.Index = reg.Ind_Mod;
            row.NrPdo = std::to_string(f + 1);
            row.PosComp = std::to_string(Make_PosComp(reg.HiPart, reg.LoPart));
            if (dir == TDirection::Transmit)
                row.Write_CAN_Frame = std::to_string(reg.Write);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

kolvex::Status Save_Register_Map(TDirection dir, const std::string& info_path,
                                 const TLista_CAN_Frame& frames, bool keep_bad) {
    return Write_Info_File(info_path, dir, Map_Rows(dir, frames), keep_bad);
}

// ---------------------------------------------------------------------------

std::int64_t Mod_Address(std::string_view text) {
    std::int64_t v = kolvex::Str_To_Int64_Def(text, -1);
    return v >= 0 && v <= 65535 ? v : -1;
}

bool Check_Mod_Reg_in_Use(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                          int reg_pos) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& regs = frames[f].Lista_Mod_Reg;
        for (std::size_t r = 0; r < regs.size(); ++r) {
            if (int(f) == frame_pos && int(r) == reg_pos)
                continue;
            if (kolvex::Str_To_Int64_Def(regs[r].Ind_Mod, -1) == address)
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// CSV

const char* Csv_Header(TDirection dir) {
    return dir == TDirection::Receive ? "Index MODBUS;Index CAN Frame;High Byte;Low Byte;"
                                      : "Index MODBUS;Index CAN Frame;High Byte;Low Byte;Send CAN;";
}

const char* Csv_File_Name(TDirection dir) {
    return dir == TDirection::Receive ? Name_RInfoCob_Csv : Name_TInfoCob_Csv;
}

std::string Build_Csv(TDirection dir, const TLista_CAN_Frame& frames) {
    std::string out = Csv_Header(dir);
    out += "\r\n";
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (const TMod_Reg& reg : frames[f].Lista_Mod_Reg) {
            out += reg.Ind_Mod + ';' + std::to_string(f + 1) + ';' + std::to_string(reg.HiPart) +
                   ';' + std::to_string(reg.LoPart) + ';';
            if (dir == TDirection::Transmit)
                out += std::to_string(reg.Write) + ';';
            out += "\r\n";
        }
    }
    return out;
}

kolvex::Status Export_Csv(const std::string& path, TDirection dir, const TLista_CAN_Frame& frames) {
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(path), Build_Csv(dir, frames));
}

namespace {

// Fields 1 to 3: the text before the first ";" (trimmed) when there is one,
// else empty with the rest left for the next field.
std::string_view Cut_Leading_Field(std::string_view& rest) {
    std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos)
        return {};
    std::string_view field = Trim_Blanks(rest.substr(0, semi));
    rest = Trim_Blanks(rest.substr(semi + 1));
    return field;
}

// Fields 4 and 5: the text before the first ";" (untrimmed), else the whole rest.
std::string_view Cut_Trailing_Field(std::string_view& rest) {
    std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) {
        std::string_view field = rest;
        rest = {};
        return field;
    }
    std::string_view field = rest.substr(0, semi);
    rest = Trim_Blanks(rest.substr(semi + 1));
    return field;
}

int Field_Value(std::string_view field) {
    return kolvex::Str_To_Int_Def(field, 0);
}

} // namespace

TCsv_Line Parse_Csv_Import_Line(std::string_view line, TDirection dir) {
    std::string_view rest = Trim_Blanks(line);
    TCsv_Line out;
    out.Address = Field_Value(Cut_Leading_Field(rest));
    out.NrPdo = Field_Value(Cut_Leading_Field(rest));
    out.HiPart = Field_Value(Cut_Leading_Field(rest));
    out.LoPart = Field_Value(Cut_Trailing_Field(rest));
    if (dir == TDirection::Transmit)
        out.Write = Field_Value(Cut_Trailing_Field(rest));
    return out;
}

namespace {

// Next line of `text` ending at CR LF, LF or CR; false at the end.
bool Next_Line(std::string_view& text, std::string_view& line) {
    if (text.empty())
        return false;
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = text;
        text = {};
        return true;
    }
    line = text.substr(0, end);
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    text.remove_prefix(next);
    return true;
}

} // namespace

std::size_t Import_Csv_Text(std::string_view text, TDirection dir, TLista_CAN_Frame& frames) {
    for (TCAN_Frame& f : frames)
        f.Lista_Mod_Reg.clear();
    std::size_t made = 0;
    std::string_view line;
    if (!Next_Line(text, line))
        return 0; // header only: skipped whatever it holds
    while (Next_Line(text, line)) {
        TCsv_Line l = Parse_Csv_Import_Line(line, dir);
        if (l.NrPdo < 1 || std::size_t(l.NrPdo) > frames.size())
            continue;
        TMod_Reg reg;
        reg.Ind_Mod = std::to_string(l.Address);
        reg.HiPart = l.HiPart;
        reg.LoPart = l.LoPart;
        reg.Write = dir == TDirection::Transmit ? l.Write : 0;
        frames[std::size_t(l.NrPdo - 1)].Lista_Mod_Reg.push_back(std::move(reg));
        ++made;
    }
    return made;
}

kolvex::Status Import_Csv(const std::string& path, TDirection dir, TLista_CAN_Frame& frames) {
    std::error_code ec;
    if (std::filesystem::is_directory(kolvex::Path_From_Utf8(path), ec))
        return kolvex::Status::Fail(path + ": is a folder, not a file");
    std::string bytes;
    kolvex::Status s = kolvex::Read_File(kolvex::Path_From_Utf8(path), bytes);
    if (!s)
        return s;
    Import_Csv_Text(bytes, dir, frames);
    return kolvex::Status::Ok();
}
