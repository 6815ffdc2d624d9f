#pragma once
// Three bank files that hold together as the compiler writes them, for tests
// that send banks: bank_ParGen.bin with its checksum and counts, `frames`
// frame records and `registers` register records on them. `seed` varies the
// bytes, so two sets differ.
#include "BankLayout.h"

#include <array>
#include <cstdint>
#include <string>

namespace test_banks {

// bank_ParGen.bin counting `frames` and `registers`.
inline std::string ParGen(std::uint32_t frames, std::uint32_t registers, unsigned seed = 0) {
    std::string b(ParGen_Image_Size, '\0');
    TParGen_Record g;
    g.CAN_Rate = g.CAN_Rate_Copy = 250000;
    g.Serial_Rate = 9600;
    g.Device_Address = 1 + seed % 247;
    g.Frame_Count = frames;
    g.Register_Count = registers;
    g.Timeout_Register = seed;
    Put_ParGen_Record(b, g);
    return b;
}

inline std::string Frames(std::uint32_t frames, unsigned seed = 0) {
    std::string b(std::size_t(frames) * Record_Size, '\0');
    for (std::uint32_t n = 0; n < frames; ++n)
        Put_Frame_Record(b, n, {0x181 + n + seed * 0x10, 8, Frame_Flag_Receive, 0});
    return b;
}

inline std::string Registers(std::uint32_t registers, std::uint32_t frames, unsigned seed = 0) {
    std::string b(std::size_t(registers) * Record_Size, '\0');
    for (std::uint32_t n = 0; n < registers; ++n) {
        const auto frame = std::uint16_t(frames ? n % frames : 0);
        Put_Register_Record(b, n,
                            {std::uint16_t(n + seed), frame, frame, Byte_Positions(0, 1),
                             Reg_Flag_Cancel_Input_Reg});
    }
    return b;
}

// The three files' names, in the order of Set.
inline constexpr std::array<const char*, 3> Names = {Bank_ParGen_Name, Bank_CAN_Name,
                                                     Bank_REG_Name};

// bank_ParGen.bin, bank_CAN.bin, bank_REG.bin.
inline std::array<std::string, 3> Set(std::uint32_t frames, std::uint32_t registers,
                                      unsigned seed = 0) {
    return {ParGen(frames, registers, seed), Frames(frames, seed),
            Registers(registers, frames, seed)};
}

} // namespace test_banks
