/*
 * Packs three typed numbers into the project block and unpacks a block for display. Both
 * directions rely on the same offsets 0, 4 and 8, so a change of layout must be made in both.
 */
#include "ProjectBlock.h"

#include "CanFraming.h"
#include "IntText.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstdio>

namespace kolvex::can {

namespace {

int Rate_Item(std::uint32_t rate) {
    const auto it = std::find(Can_Rates.begin(), Can_Rates.end(), rate);
    return it == Can_Rates.end() ? -1 : static_cast<int>(it - Can_Rates.begin());
}

} // namespace

std::optional<TProject_Block> Project_Block_From_Texts(std::string_view rate0,
                                                       std::string_view rate1,
                                                       std::string_view board_id) {
    const auto r0 = Parse_Int64(rate0);
    const auto r1 = Parse_Int64(rate1);
    const auto id = Parse_Int64(board_id);
    if (!r0 || !r1 || !id)
        return std::nullopt;
    // The empty braces zero the array, which is what leaves bytes 12 to 15 at 0. A rate of 250000
    // (0x0003D090) is stored as 90 D0 03 00.
    TProject_Block block{};
    Put_U32_LE(block, 0, static_cast<std::uint32_t>(*r0));
    Put_U32_LE(block, 4, static_cast<std::uint32_t>(*r1));
    Put_U32_LE(block, 8, static_cast<std::uint32_t>(*id));
    return block;
}

TProject_View Decode_Project_Block(const TProject_Block& block) {
    TProject_View view;
    view.rate0_item = Rate_Item(Get_U32_LE(block, 0));
    if (view.rate0_item < 0)
        view.error_text += "Error Baud CAN 0 ";
    // The second rate is checked even if the first failed, so error_text can name both.
    view.rate1_item = Rate_Item(Get_U32_LE(block, 4));
    if (view.rate1_item < 0)
        view.error_text += "Error Baud CAN 1 ";
    view.board_id_text = kolvex::Hex_0x(Get_U32_LE(block, 8), 2);
    return view;
}

} // namespace kolvex::can
