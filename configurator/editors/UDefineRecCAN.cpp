/*
 * Sets the shared register-map editor up for received frames: one constant gathers the direction,
 * the two project files and the text numbers, and the constructor hands it to the base class,
 * which does the work.
 */
#include "UDefineRecCAN.h"

namespace {

// The send texts stay 0 because only the transmit window has the send list.
const TMap_Editor_Params Receive_Params{
    TDirection::Receive,
    &TKolvex_State::File_RCobDef,
    &TKolvex_State::File_RInfoCob,
    TMap_Texts{
        .Title = 1300,
        .Description = 1301,
        .Frames_1 = 1302,
        .Frames_2 = 1303,
        .Regs_1 = 1304,
        .Regs_2 = 1305,
        .Index_1 = 1306,
        .Index_2 = 1307,
        .High_1 = 1308,
        .High_2 = 1309,
        .Low_1 = 1310,
        .Low_2 = 1311,
        .Send_on_Write = 0,
        .Send_False = 0,
        .Send_True = 0,
        .Create = 1312,
        .Modify = 1313,
        .Delete = 1314,
        .Copy = 1315,
        .Paste = 1316,
        .OK = 1317,
        .Cancel = 1318,
        .Export = 1319,
        .Import = 1320,
        .Range_Error = 1321,
        .Used_Error = 1322,
        .None = 1323,
        .Byte = 1324,
        .Import_Question = 1325,
        .First_Hint = 1326,
    },
};

} // namespace

TFDefineRecCAN::TFDefineRecCAN(QWidget* parent) : TCAN_Map_Editor(Receive_Params, parent) {}
