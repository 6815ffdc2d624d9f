#pragma once
// What differs between a project and a bank set, in the user's terms.
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "UBank_Decode.h"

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

// Compiles the project in `dir_project` in memory (nothing is written) and
// lists what differs from the bank set in `bin_dir`, in the editors' terms;
// `differences` stays empty when both hold the same configuration. Fails,
// saying why, when the project does not compile or the bank set is unreadable
// or inconsistent.
// `texts` and `first_word` give the words as for Describe_Differences.
kolvex::Status Compare_Project_With_Banks(const std::string& dir_project,
                                          const std::string& bin_dir,
                                          std::vector<std::string>& differences,
                                          const std::vector<std::string>* texts = nullptr,
                                          int first_word = 0);
