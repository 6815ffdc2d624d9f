/*
 * Sets the shared register-map editor up for transmitted frames, handing the base class the
 * direction, the two project files and the text numbers, here with the send list's texts as well.
 */
#include "UDefineTraCAN.h"

namespace {

// The send texts take 1412 to 1414, so Create is 1415, not the receive window's 1312 plus 100.
const TMap_Editor_Params Transmit_Params{
    TDirection::Transmit,
    &TKolvex_State::File_TCobDef,
    &TKolvex_State::File_TInfoCob,
    TMap_Texts{
        .Title = 1400,
        .Description = 1401,
        .Frames_1 = 1402,
        .Frames_2 = 1403,
        .Regs_1 = 1404,
        .Regs_2 = 1405,
        .Index_1 = 1406,
        .Index_2 = 1407,
        .High_1 = 1408,
        .High_2 = 1409,
        .Low_1 = 1410,
        .Low_2 = 1411,
        .Send_on_Write = 1412,
        .Send_False = 1413,
        .Send_True = 1414,
        .Create = 1415,
        .Modify = 1416,
        .Delete = 1417,
        .Copy = 1418,
        .Paste = 1419,
        .OK = 1420,
        .Cancel = 1421,
        .Export = 1422,
        .Import = 1423,
        .Range_Error = 1424,
        .Used_Error = 1425,
        .None = 1426,
        .Byte = 1427,
        .Import_Question = 1428,
        .First_Hint = 1429,
    },
};

} // namespace

TFDefineTraCAN::TFDefineTraCAN(QWidget* parent) : TCAN_Map_Editor(Transmit_Params, parent) {}
