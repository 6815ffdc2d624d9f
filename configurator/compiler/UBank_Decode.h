#pragma once
// A bank set decoded into what it means: parameters, frames, registers.
//
// A bank set is taken only when the compiler could have made it: sizes, counts,
// copies, reserved bytes, checksum and flags must agree. One exception: a
// parity number outside the editor's list, which earlier compilers stored as
// read, is decoded as found (a converter may hold it).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "USavebincc.h"

// One frame record of bank_CAN.bin.
struct TBank_Frame {
    bool Receive = true;
    std::uint32_t CobID = 0; // the identifier without the type and RTR bits
    bool Bits_29 = false;
    bool RTR = false; // transmit frames only
    std::uint8_t Length = 0;
    bool Clear_On_Timeout = false; // receive frames only
    bool operator==(const TBank_Frame&) const = default;
};

// One register record of bank_REG.bin.
struct TBank_Register {
    bool Receive = true;
    std::uint16_t Address = 0;
    std::size_t Frame = 0;   // record number in bank_CAN.bin
    std::uint8_t High = 0xF; // byte position 0..14, 0xF none
    std::uint8_t Low = 0xF;
    bool Send_On_Write = false; // transmit registers only
};

struct TBank_Content {
    std::uint32_t CAN_Rate = 250000;
    std::uint32_t Serial_Rate = 9600;
    std::uint32_t Parity = 0;
    std::uint32_t Device_Address = 0;
    std::uint32_t Timeout_Ms = 0;
    std::uint32_t Timeout_Register = 0;
    bool Send_On_RTR = false;
    // Switches that only show in the receive register flags; unknown without
    // receive registers.
    std::optional<bool> Cancel_After_Read;
    std::optional<bool> Keep_Input_Reg_Data;
    std::vector<TBank_Frame> Frames; // receive frames first
    std::size_t Receive_Count = 0;
    std::vector<TBank_Register> Registers; // receive registers first
};

// Checks that the images are a bank set the compiler could have made and
// decodes them; the reason names the first inconsistency found.
kolvex::Status Decode_Banks(const TBank_Images& images, TBank_Content& out);

// Read_Bank_Files and Decode_Banks of the bank set in `bin_dir`.
kolvex::Status Load_Banks(const std::string& bin_dir, TBank_Content& banks);

// The failure for a bank set the compiler could not have made, saying `why`.
kolvex::Status Bank_Set_Inconsistent(const std::string& why);

// A frame's identifier as the editors write it (3 hex digits, 8 if 29-bit).
std::string Bank_Cob_Text(const TBank_Frame& f);

// The editors' code that the compiler turns into a CAN or serial bit rate.
std::optional<int> CAN_Rate_Code(std::uint32_t rate);
std::optional<int> Serial_Rate_Code(std::uint32_t rate);

// The seconds t with uint32(t) * 1000 == ms, the way the compiler multiplies;
// none when no whole number of seconds gives `ms`.
std::optional<std::int64_t> Timeout_Seconds(std::uint32_t ms);
