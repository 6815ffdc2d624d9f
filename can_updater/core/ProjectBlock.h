#pragma once
// The 16-byte project block at 0x68000 that the manual window writes and reads:
// CAN 0 rate, CAN 1 rate, board identifier, 0; each 32 bits, least significant
// byte first.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvex::can {

using TProject_Block = std::array<std::uint8_t, 16>;

// nullopt when one of the three texts is not an integer.
std::optional<TProject_Block>
Project_Block_From_Texts(std::string_view rate0, std::string_view rate1, std::string_view board_id);

struct TProject_View {
    int rate0_item = -1; // position in Can_Rates, -1 when not one of them
    int rate1_item = -1;
    std::string board_id_text; // "0x" + at least two hexadecimal digits
    std::string error_text;    // "Error Baud CAN 0 " and/or "Error Baud CAN 1 "
};
TProject_View Decode_Project_Block(const TProject_Block& block);

} // namespace kolvex::can
