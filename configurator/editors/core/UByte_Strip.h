#pragma once
// Which data byte of a frame carries which register: the picture the
// register-map editors draw under their lists and the report prints beside
// each frame. GUI-free, so both draw the same thing.
#include <string>
#include <vector>

#include "URegisterMap.h"

enum class TByte_Use {
    Free,  // no register takes it
    High,  // one register takes it as its high byte
    Low,   // one register takes it as its low byte
    Clash, // more than one register (or both halves of one) take it
};

struct TStrip_Byte {
    int Byte = 0; // 1-based byte number of the frame
    TByte_Use Use = TByte_Use::Free;
    bool Beyond = false; // past the frame's length: a loaded file put a register there
    // 0-based positions (in the frame's register list) of the registers on
    // this byte, in list order.
    std::vector<int> Regs;
};

struct TByte_Strip {
    int Num_Byte = 0;   // the frame's length
    int Used = 0;       // bytes 1..Num_Byte that at least one register takes
    bool Clash = false; // some byte is taken twice
    // Bytes 1..max(Num_Byte, highest byte a register names), at most 15 (what
    // a position field can hold).
    std::vector<TStrip_Byte> Bytes;
};

TByte_Strip Make_Byte_Strip(const TCAN_Frame& frame);

// "6/8": bytes used out of the frame's length.
std::string Strip_Used_Text(const TByte_Strip& strip);

// The colour of the register at `reg_pos` in a frame: the same index in both
// the editor and the report, so a register keeps its colour everywhere.
// Returns "#rrggbb" of a light colour that dark text reads on.
const char* Register_Colour(int reg_pos);
// Clash bytes and free bytes.
inline constexpr const char* Clash_Colour = "#ff6060";
inline constexpr const char* Free_Colour = "#ffffff";
inline constexpr const char* Beyond_Colour = "#c8c8c8";
// The text colour every strip colour is read with.
inline constexpr const char* Strip_Text_Colour = "#000000";

// Texts of the strip: the frame list's "6/8 bytes used", what hovering a
// byte says, the click hint and the strip's name.
inline constexpr int Text_Strip_Used = 1486;
inline constexpr int Text_Strip_Free = 1487;
inline constexpr int Text_Strip_High = 1488;
inline constexpr int Text_Strip_Low = 1489;
inline constexpr int Text_Strip_Clash = 1490;
inline constexpr int Text_Strip_Beyond = 1491;
inline constexpr int Text_Strip_Hint = 1492;
inline constexpr int Text_Strip_Name = 1493;

// The mark of a byte: "H", "L", "!" for a clash, empty when free.
const char* Byte_Use_Mark(TByte_Use use);
