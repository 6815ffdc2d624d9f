#pragma once
// The way back from the three bank files: read a bank set, decode it into what
// it means (parameters, frames, registers), turn it into the five project
// files, and compare two bank sets in the user's terms.
//
// A bank set is taken only when the compiler could have made it: sizes, counts,
// copies, reserved bytes, checksum and flags must agree. Decompiling such a set
// gives project files whose compilation yields the very same bytes; mnemonics,
// which the banks do not hold, are left empty. One exception: a parity number
// outside the editor's list, which earlier compilers stored as read, is
// decoded as found (a converter may hold it), but not decompiled.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "UProjectFiles.h"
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

// The five files of a project, as the editors would hold them.
struct TProject_Content {
    TParGen ParGen;
    std::vector<TCob_Row> Receive_Frames, Transmit_Frames;
    std::vector<TInfo_Row> Receive_Map, Transmit_Map;
};

// Reads bank_ParGen.bin, bank_CAN.bin and bank_REG.bin from `bin_dir`. A file
// that is missing, not a regular file or larger than its memory region is an
// error naming it.
kolvex::Status Read_Bank_Files(const std::string& bin_dir, TBank_Images& images);

// Checks that the images are a bank set the compiler could have made and
// decodes them; the reason names the first inconsistency found.
kolvex::Status Decode_Banks(const TBank_Images& images, TBank_Content& out);

// Read_Bank_Files and Decode_Banks of the bank set in `bin_dir`.
kolvex::Status Load_Banks(const std::string& bin_dir, TBank_Content& banks);

// The project files whose compilation gives the decoded bank set again.
kolvex::Status Decompile_Banks(const TBank_Content& banks, TProject_Content& out);

// Load_Banks and Decompile_Banks: the project that the bank set in `bin_dir`
// (for example read from a converter) stands for.
kolvex::Status Decompile_Bank_Folder(const std::string& bin_dir, TProject_Content& out);

// Writes the five files into `dir_project` (created when missing). Refuses a
// folder that already holds any of them, so no project is overwritten.
kolvex::Status Write_Project_Content(const std::string& dir_project, const TProject_Content& p);

// What differs between what a project compiles to and a bank set, one line per
// difference, grouped under "parameters", "receive" and "transmit" headings;
// empty when both mean the same. Frames are named by CobID, registers by
// address, bytes as numbered in the editors ("bytes 8/7", "-" for none).
//
// The words come from `texts` (a text table) from index `first_word` on, in
// the order of TDiff_Word, so that a window says them in the user's language;
// without a table they are the English words of a bank set ("in the banks").
enum class TDiff_Word {
    Parameters,
    Receive,
    Transmit,
    Param_Line,
    In_Project,
    Not_In_Project,
    In_Banks,
    Not_In_Banks,
    CAN_Rate,
    Serial_Rate,
    Parity,
    Device_Address,
    CAN_Timeout,
    Timeout_Register,
    Send_On_RTR,
    Cancel_After_Read,
    Keep_Input_Data,
    Bit_Rate,
    Milliseconds,
    Parity_None,
    Parity_Odd,
    Parity_Even,
    On,
    Off,
    Unknown,
    Frame,
    Register,
    Length,
    Bits_29,
    Bits_11,
    Clears_Data,
    RTR,
    Register_Bytes,
    Sends,
    No_Send,
    Order,
    Item_Line,
    Count
};
std::vector<std::string> Describe_Differences(const TBank_Content& project,
                                              const TBank_Content& banks,
                                              const std::vector<std::string>* texts = nullptr,
                                              int first_word = 0);
