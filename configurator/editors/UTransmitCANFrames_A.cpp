/*
 * Sets up the transmit frame table as plain data: the direction, two project files and five
 * columns are handed to the shared table class.
 */
#include "UTransmitCANFrames_A.h"

#include "UEditor_Widgets.h"

namespace {

// Namespace scope keeps this block alive for the whole program, whatever the windows do.
const TFrames_Table_Params Transmit_Params{
    TDirection::Transmit,
    1200,
    &TKolvex_State::File_TCobDef,
    &TKolvex_State::File_TInfoCob,
    {
        {&TCob_Row::CobID, TFrame_Column_Kind::Text, Light_Blue_Colour, 100},
        {&TCob_Row::Dimensin, TFrame_Column_Kind::Text, Light_Blue_Colour, 100},
        {&TCob_Row::RTR, TFrame_Column_Kind::Check_Box, Green_Field_Colour, 55},
        {&TCob_Row::Type, TFrame_Column_Kind::Type_List, Yellow_Colour, 100},
        {&TCob_Row::Mnemonic, TFrame_Column_Kind::Text, Qt::white, 380},
    },
};

} // namespace

TFTransmitCANFrames_A::TFTransmitCANFrames_A(QWidget* parent)
    : TCAN_Frames_Table(Transmit_Params, parent) {}
