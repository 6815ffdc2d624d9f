/*
 * Sets the shared frame table up for received frames: the constant names the two project files and
 * gives each column its row field, cell kind and colour, and the constructor passes it to the base
 * class.
 */
#include "UReceiveCANFrames_A.h"

#include "UEditor_Widgets.h"

namespace {

const TFrames_Table_Params Receive_Params{
    TDirection::Receive,
    1100,
    &TKolvex_State::File_RCobDef,
    &TKolvex_State::File_RInfoCob,
    {
        {&TCob_Row::CobID, TFrame_Column_Kind::Text, Light_Blue_Colour, 100},
        {&TCob_Row::Dimensin, TFrame_Column_Kind::Text, Light_Blue_Colour, 100},
        {&TCob_Row::Type, TFrame_Column_Kind::Type_List, Yellow_Colour, 100},
        {&TCob_Row::Cancel, TFrame_Column_Kind::Check_Box, Green_Field_Colour, 55},
        {&TCob_Row::Mnemonic, TFrame_Column_Kind::Text, Qt::white, 380},
    },
};

} // namespace

TFReceiveCANFrames_A::TFReceiveCANFrames_A(QWidget* parent)
    : TCAN_Frames_Table(Receive_Params, parent) {}
