/*
 * Parses register addresses and searches a map for them by comparing numbers, going through the
 * frames in order and returning the first match. Pass the searches an address that Mod_Address
 * accepted: stored text that is no integer parses to -1, so looking for -1 would find such a
 * register.
 */
#include "URegister_Addresses.h"

#include "IntText.h"

std::int64_t Mod_Address(std::string_view text) {
    std::int64_t v = kolvex::Str_To_Int64_Def(text, -1);
    return v >= 0 && v <= 65535 ? v : -1;
}

int Frame_Using_Address(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                        int reg_pos) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& regs = frames[f].Lista_Mod_Reg;
        for (std::size_t r = 0; r < regs.size(); ++r) {
            // Lets a register being edited keep its own address without counting as a duplicate of
            // itself.
            if (int(f) == frame_pos && int(r) == reg_pos)
                continue;
            if (kolvex::Str_To_Int64_Def(regs[r].Ind_Mod, -1) == address)
                return int(f);
        }
    }
    return -1;
}

bool Check_Mod_Reg_in_Use(const TLista_CAN_Frame& frames, std::int64_t address, int frame_pos,
                          int reg_pos) {
    return Frame_Using_Address(frames, address, frame_pos, reg_pos) >= 0;
}

std::pair<int, int> Find_Register(const TLista_CAN_Frame& frames, std::int64_t address) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& regs = frames[f].Lista_Mod_Reg;
        for (std::size_t r = 0; r < regs.size(); ++r)
            if (kolvex::Str_To_Int64_Def(regs[r].Ind_Mod, -1) == address)
                return {int(f), int(r)};
    }
    return {-1, -1};
}
