#pragma once
// CAN_93817_Update's eight positional arguments and its edition.
#include "UpdateFiles.h"

#include <cstdint>
#include <string>
#include <string_view>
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
// The bit rate of a run as the update log and the backup's note say it: the
// rate asked ("250000"), or for a search (index 0) the rate the converter
// answered at with " (searched)" after it, or "search" when none answered.
// `found_index`: the index the converter answered at, 0 when it did not.
std::string Bit_Rate_Field(int asked_index, int found_index);
inline constexpr std::string_view Searched_Suffix = " (searched)";

// A bit_rate field read back: the index of the rate it names (-1 for none,
// also for "search"), and whether a search found that rate.
struct TLogged_Rate {
    int index = -1;
    bool searched = false;
    bool operator==(const TLogged_Rate&) const = default;
};
TLogged_Rate Parse_Bit_Rate_Field(std::string_view field);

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
