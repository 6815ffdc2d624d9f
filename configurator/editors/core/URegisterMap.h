#pragma once
// The register maps as the two register-map editors hold them: the frames of
// one direction, each with the Modbus registers mapped onto its bytes, loaded
// and saved by the rules of the project files. GUI-free; the windows and the
// kolvex tool use the same code.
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

// How a frame is named to the user: its CobID and, when it has one, its
// mnemonic in brackets ("0x181 (Motor)").
std::string Frame_Label(const TCAN_Frame& frame);

// Whether a register uses a byte beyond its frame's data length.
inline bool Beyond_Frame(const TMod_Reg& reg, const TCAN_Frame& frame) {
    return reg.HiPart > frame.Num_Byte || reg.LoPart > frame.Num_Byte;
}
