#pragma once
// CAN_93817_Update's eight positional arguments and its edition.
#include "UpdateSequence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kolvex::can {

struct TCan_Arguments {
    std::string port;    // bare name (COM5) or a device path
    int rate_index = -1; // 0 search, 1..11; text that is not a number: -1
    bootlink::TUpdate_Request request;
    bool any = false; // started with arguments
};

// Positions: port, rate index, FW, FR, PW, PR, firmware file, bin folder.
// FR is cleared without FW and PR without PW.
TCan_Arguments Parse_Can_Arguments(const std::vector<std::string>& args);

// The program's name in the update log and the backup's note.
inline constexpr const char* Can_Program_Name = "CAN_93817_Update";
// The bit rate an update asked for, as the log shows it: "search" for index 0,
// else the rate in bit/s.
std::string Rate_Asked_Text(int rate_index);

// The edition this program is built as (a build setting): its title, the
// protection word it expects and whether the PROTECTION group shows.
struct TCan_Edition {
    int number = 1;
    std::string title;
    std::uint32_t expected_protection = 0;
    bool protection_group = false;
};
// `first_word` / `second_word`: the expected values of editions 1 and 2.
TCan_Edition Edition(int number, std::uint32_t first_word, std::uint32_t second_word);
// The edition of this build.
TCan_Edition Build_Edition();

} // namespace kolvex::can
