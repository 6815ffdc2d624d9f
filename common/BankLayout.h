#pragma once
// The three bank files the converter reads straight from its memory, described
// once for all that write, read or check them (the compiler, the decompiler,
// kolvex dump, the updaters' read-back and the converter simulator).
//
// bank_ParGen.bin  ParGen_Image_Size bytes: the 32-bit fields at the offsets
//                  of pargen_at, every other byte reserved (0), and last the
//                  checksum (ParGen_Checksum).
// bank_CAN.bin     one Record_Size-byte frame record per CAN frame, receive
//                  frames first; no checksum, empty when there are no frames.
// bank_REG.bin     one Record_Size-byte register record per Modbus register
//                  mapped onto frame bytes, receive mappings first.
//
// No header, magic number or version; every field is little-endian, and 32-bit
// fields are unsigned.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "LittleEndian.h"

inline constexpr const char* Bank_ParGen_Name = "bank_ParGen.bin";
inline constexpr const char* Bank_CAN_Name = "bank_CAN.bin";
inline constexpr const char* Bank_REG_Name = "bank_REG.bin";
// The three in the order the converter takes them.
inline constexpr std::array<const char*, 3> Bank_Names = {Bank_ParGen_Name, Bank_CAN_Name,
                                                          Bank_REG_Name};

// "bank_ParGen.bin, bank_CAN.bin, bank_REG.bin", as messages list them.
inline std::string Bank_Names_Listed() {
    std::string text;
    for (const char* name : Bank_Names)
        text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

inline constexpr std::size_t ParGen_Image_Size = 2048;
inline constexpr std::size_t Record_Size = 8;

// The converter's tables. The largest bank_REG.bin fills the register bank's
// memory region exactly; the frame bank's region is larger than its table.
inline constexpr std::size_t Max_Frame_Records = 512;
inline constexpr std::size_t Max_Register_Records = 4096;
inline constexpr std::size_t Max_CAN_Image = Max_Frame_Records * Record_Size;
inline constexpr std::size_t Max_REG_Image = Max_Register_Records * Record_Size;

// ---- bank_ParGen.bin ----------------------------------------------------------

namespace pargen_at {
inline constexpr std::size_t CAN_Rate = 0; // bit/s
inline constexpr std::size_t CAN_Rate_Copy = 4;
inline constexpr std::size_t Serial_Rate = 8; // Modbus, bit/s
inline constexpr std::size_t Parity = 12;     // 0 none, 1 odd, 2 even
inline constexpr std::size_t Device_Address = 20;
inline constexpr std::size_t Frame_Count = 40;    // records in bank_CAN.bin
inline constexpr std::size_t Register_Count = 44; // records in bank_REG.bin
inline constexpr std::size_t Timeout_Ms = 48;     // CAN data timeout
inline constexpr std::size_t Timeout_Ms_Copy = 72;
inline constexpr std::size_t Timeout_Register = 76; // Modbus register of the timeout state
inline constexpr std::size_t Send_On_RTR = 80;      // 1 yes, 0 no
inline constexpr std::size_t Checksum = ParGen_Image_Size - 4;
} // namespace pargen_at

struct TParGen_Record {
    std::uint32_t CAN_Rate = 0;
    std::uint32_t CAN_Rate_Copy = 0;
    std::uint32_t Serial_Rate = 0;
    std::uint32_t Parity = 0;
    std::uint32_t Device_Address = 0;
    std::uint32_t Frame_Count = 0;
    std::uint32_t Register_Count = 0;
    std::uint32_t Timeout_Ms = 0;
    std::uint32_t Timeout_Ms_Copy = 0;
    std::uint32_t Timeout_Register = 0;
    std::uint32_t Send_On_RTR = 0;
};

// Every 32-bit field of bank_ParGen.bin and the member that holds it.
struct TParGen_Field {
    std::size_t At;
    std::uint32_t TParGen_Record::*Value;
};
inline constexpr std::array<TParGen_Field, 11> ParGen_Fields = {{
    {pargen_at::CAN_Rate, &TParGen_Record::CAN_Rate},
    {pargen_at::CAN_Rate_Copy, &TParGen_Record::CAN_Rate_Copy},
    {pargen_at::Serial_Rate, &TParGen_Record::Serial_Rate},
    {pargen_at::Parity, &TParGen_Record::Parity},
    {pargen_at::Device_Address, &TParGen_Record::Device_Address},
    {pargen_at::Frame_Count, &TParGen_Record::Frame_Count},
    {pargen_at::Register_Count, &TParGen_Record::Register_Count},
    {pargen_at::Timeout_Ms, &TParGen_Record::Timeout_Ms},
    {pargen_at::Timeout_Ms_Copy, &TParGen_Record::Timeout_Ms_Copy},
    {pargen_at::Timeout_Register, &TParGen_Record::Timeout_Register},
    {pargen_at::Send_On_RTR, &TParGen_Record::Send_On_RTR},
}};

// Whether byte `at` of bank_ParGen.bin is reserved: neither in a field nor in
// the checksum.
constexpr bool ParGen_Reserved(std::size_t at) {
    return at < pargen_at::Checksum &&
           std::none_of(ParGen_Fields.begin(), ParGen_Fields.end(),
                        [at](const TParGen_Field& f) { return at >= f.At && at < f.At + 4; });
}

// The checksum rule: the sum of the bytes before the checksum, modulo 2^32.
// `b` holds ParGen_Image_Size bytes.
template <class Buffer> std::uint32_t ParGen_Checksum(const Buffer& b) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < pargen_at::Checksum; ++at)
        sum += std::uint8_t(b[at]);
    return sum;
}

template <class Buffer> std::uint32_t ParGen_Stored_Checksum(const Buffer& b) {
    return kolvex::Get_U32_LE(b, pargen_at::Checksum);
}

template <class Buffer> TParGen_Record Get_ParGen_Record(const Buffer& b) {
    TParGen_Record g;
    for (const TParGen_Field& f : ParGen_Fields)
        g.*f.Value = kolvex::Get_U32_LE(b, f.At);
    return g;
}

// Writes the fields of `g` into `b` (ParGen_Image_Size bytes; the reserved
// bytes are left as they are), then the checksum over it.
template <class Buffer> void Put_ParGen_Record(Buffer& b, const TParGen_Record& g) {
    for (const TParGen_Field& f : ParGen_Fields)
        kolvex::Put_U32_LE(b, f.At, g.*f.Value);
    kolvex::Put_U32_LE(b, pargen_at::Checksum, ParGen_Checksum(b));
}

// ---- bank_CAN.bin -------------------------------------------------------------

namespace frame_at {
inline constexpr std::size_t Id = 0; // 32 bits
inline constexpr std::size_t Length = 4;
inline constexpr std::size_t Flags = 5;
inline constexpr std::size_t Reserved = 6; // 16 bits, 0
} // namespace frame_at

struct TFrame_Record {
    std::uint32_t Id = 0; // the CobID with Frame_Id_29_Bits and Frame_Id_RTR
    std::uint8_t Length = 0;
    std::uint8_t Flags = 0;
    std::uint16_t Reserved = 0;
};

inline constexpr std::uint32_t Frame_Id_29_Bits = 0x80000000u;
inline constexpr std::uint32_t Frame_Id_RTR = 0x40000000u; // transmit frames only
inline constexpr std::uint8_t Frame_Flag_Receive = 0x01;
inline constexpr std::uint8_t Frame_Flag_Cancel_On_Timeout = 0x10; // receive frames only

// Record `n` of bank_CAN.bin.
template <class Buffer> TFrame_Record Get_Frame_Record(const Buffer& b, std::size_t n) {
    const std::size_t at = n * Record_Size;
    return {kolvex::Get_U32_LE(b, at + frame_at::Id), std::uint8_t(b[at + frame_at::Length]),
            std::uint8_t(b[at + frame_at::Flags]), kolvex::Get_U16_LE(b, at + frame_at::Reserved)};
}

template <class Buffer> void Put_Frame_Record(Buffer& b, std::size_t n, const TFrame_Record& f) {
    const std::size_t at = n * Record_Size;
    kolvex::Put_U32_LE(b, at + frame_at::Id, f.Id);
    b[at + frame_at::Length] = f.Length;
    b[at + frame_at::Flags] = f.Flags;
    kolvex::Put_U16_LE(b, at + frame_at::Reserved, f.Reserved);
}

// ---- bank_REG.bin -------------------------------------------------------------

namespace register_at {
inline constexpr std::size_t Index = 0;       // 16 bits
inline constexpr std::size_t Record = 2;      // 16 bits
inline constexpr std::size_t Record_Copy = 4; // 16 bits
inline constexpr std::size_t Bytes = 6;
inline constexpr std::size_t Flags = 7;
} // namespace register_at

struct TRegister_Record {
    std::uint16_t Index = 0;       // the Modbus register
    std::uint16_t Record = 0;      // record number of its frame in bank_CAN.bin
    std::uint16_t Record_Copy = 0; // always equal to Record
    std::uint8_t Bytes = 0;        // byte positions (Byte_Positions)
    std::uint8_t Flags = 0;
};

inline constexpr std::uint8_t Reg_Flag_Cancel_After_Read = 0x02; // receive mappings
inline constexpr std::uint8_t Reg_Flag_Cancel_Input_Reg = 0x04;  // receive mappings
inline constexpr std::uint8_t Reg_Flag_Send_Frame = 0x08;        // transmit mappings

// A byte position is 0..7 for data byte 1..8, No_Byte for none; the register's
// high byte stands in bits 4-7, its low byte in bits 0-3.
inline constexpr std::uint8_t No_Byte = 0xF;
constexpr std::uint8_t Byte_Positions(std::uint8_t high, std::uint8_t low) {
    return std::uint8_t(high << 4 | low);
}
constexpr std::uint8_t High_Position(std::uint8_t positions) {
    return positions >> 4;
}
constexpr std::uint8_t Low_Position(std::uint8_t positions) {
    return positions & 0xF;
}

// Record `n` of bank_REG.bin.
template <class Buffer> TRegister_Record Get_Register_Record(const Buffer& b, std::size_t n) {
    const std::size_t at = n * Record_Size;
    return {kolvex::Get_U16_LE(b, at + register_at::Index),
            kolvex::Get_U16_LE(b, at + register_at::Record),
            kolvex::Get_U16_LE(b, at + register_at::Record_Copy),
            std::uint8_t(b[at + register_at::Bytes]), std::uint8_t(b[at + register_at::Flags])};
}

template <class Buffer>
void Put_Register_Record(Buffer& b, std::size_t n, const TRegister_Record& r) {
    const std::size_t at = n * Record_Size;
    kolvex::Put_U16_LE(b, at + register_at::Index, r.Index);
    kolvex::Put_U16_LE(b, at + register_at::Record, r.Record);
    kolvex::Put_U16_LE(b, at + register_at::Record_Copy, r.Record_Copy);
    b[at + register_at::Bytes] = r.Bytes;
    b[at + register_at::Flags] = r.Flags;
}
