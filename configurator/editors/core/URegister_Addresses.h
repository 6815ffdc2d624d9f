#pragma once
// The register addresses of a map: what an address is, and which register of
// the map has one.
#include <cstdint>
#include <string_view>
#include <utility>

#include "URegisterMap.h"

// The address typed in an edit field: its value when it is integer text in
// 0..65535, else -1.
std::int64_t Mod_Address(std::string_view text);
inline bool Mod_Address_Valid(std::string_view text) {
    return Mod_Address(text) >= 0;
}

// True when a register of `frames`, other than the one at (frame_pos, reg_pos)
// (0-based; pass -1 to exclude none), has `address`. Stored addresses are
// parsed as integer text, so 100, 0x64 and $64 are the same address.
bool Check_Mod_Reg_in_Use(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                          int reg_pos);
// The same search, giving the 0-based position of the frame that holds the
// address (-1 when none).
int Frame_Using_Address(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                        int reg_pos);

// The 0-based frame and register positions of the register at `address`, or
// {-1, -1}.
std::pair<int, int> Find_Register(const TLista_CAN_Frame& frames, std::int64_t address);
