/*
 * Turns the frame rows and map rows of one direction into frames holding their registers, and
 * turns those frames back into map rows for saving. A map row names its frame by its 1-based place
 * in the frame list, so frames have to be read before registers can be attached. Saving derives
 * that number from list order again, so moving a frame renumbers its registers' rows. The frame
 * file itself is read here but not written.
 */
#include "URegisterMap.h"

#include "IntText.h"

bool Sends_Frame_On_Write(bool write_on_request,
                          const std::optional<std::string>& write_can_frame) {
    // An absent optional never equals "1", so with write_on_request set a missing value means the
    // frame is not sent.
    return !write_on_request || write_can_frame == "1";
}

bool Sends_Frame_On_Write(bool write_on_request, const TMod_Reg& reg) {
    // Saved as its decimal number, which is "1" for 1 alone.
    return !write_on_request || reg.Write == 1;
}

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
        f.Mnemonic = row.Mnemonic;
        f.Num_Byte = kolvex::Str_To_Int_Def(row.Dimensin, 8);
        frames.push_back(std::move(f));
    }
    return frames;
}

void Attach_Map_Rows(TDirection dir, const std::vector<TInfo_Row>& rows, TLista_CAN_Frame& frames) {
    for (const TInfo_Row& row : rows) {
        int nr = Map_Row_Frame_Number(row);
        // Testing below 1 first keeps a negative number from becoming a huge unsigned one. With
        // three frames, "3" reaches index 2, while "0", "4" and unreadable text are dropped.
        if (nr < 1 || std::size_t(nr) > frames.size())
            continue;
        TMod_Reg reg;
        reg.Ind_Mod = row.Index.value_or("");
        const TPos_Comp pos = PosComp_Of(row.PosComp);
        reg.HiPart = pos.High;
        reg.LoPart = pos.Low;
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
    // Without frames each map row would be dropped anyway, so Map_File keeps its default result.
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
            row.PosComp = std::to_string(Encode_PosComp({reg.HiPart, reg.LoPart}));
            // Receive rows leave the field absent instead of writing "0".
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

std::string Frame_Label(const TCAN_Frame& frame) {
    std::string out = frame.Cob_ID;
    // A mnemonic of blanks counts as none; any other is shown untrimmed.
    if (!Trim_Blanks(frame.Mnemonic).empty())
        out += " (" + frame.Mnemonic + ")";
    return out;
}
