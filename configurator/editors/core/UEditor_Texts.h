#pragma once
#include "UProjectFiles.h"

// Text-table indexes of what the editors say to protect a technician's work:
// questions before anything is dropped or moved, and reports of imports,
// exports and checks. Texts with %1, %2 ... get their values filled in.
// What several windows say sits in the shared messages' block (900-999);
// what one window says, in that window's block (Frame_Text, Map_Text below).
inline constexpr int Text_Leave_Unsaved = 911;
inline constexpr int Text_Not_Read = 912;
inline constexpr int Text_Kept_Bad = 913;
inline constexpr int Text_More_Lines = 914;
// A first line of pasted cells or of a file that was not taken as a register.
inline constexpr int Text_Pasted_Titles = 971;
inline constexpr int Text_File_Header = 972;
// The send list of the transmit map while "Write_CAN_on_Req" is off.
inline constexpr int Text_Send_Always = 973;
// The main window's check before an update.
inline constexpr int Text_Check_Errors = 44;
inline constexpr int Text_Check_Warnings = 45;
inline constexpr int Text_Check_Go_On = 46;

// The project check: words of a problem line, then one text per problem.
inline constexpr int Text_Word_Row = 915;
inline constexpr int Text_Word_Frame = 916;
inline constexpr int Text_Word_Register = 917;
inline constexpr int Text_Word_Error = 918;
inline constexpr int Text_Word_Warning = 919;
inline constexpr int Text_Chk_Range = 920;
inline constexpr int Text_Chk_List_Default = 922;
inline constexpr int Text_Chk_Flag_Off = 923;
inline constexpr int Text_Chk_Empty_CobID = 924;
inline constexpr int Text_Chk_Beyond_250 = 925;
inline constexpr int Text_Chk_Type = 926;
inline constexpr int Text_Chk_CobID_11 = 927;
inline constexpr int Text_Chk_CobID_29 = 928;
inline constexpr int Text_Chk_Dimension = 929;
inline constexpr int Text_Chk_Type_Blanks = 930;
inline constexpr int Text_Chk_Flag_YN = 931;
inline constexpr int Text_Chk_CobID_Twice = 932;
inline constexpr int Text_Chk_No_Frames = 933;
inline constexpr int Text_Chk_No_NrPdo = 934;
inline constexpr int Text_Chk_NrPdo_No_Frame = 935;
inline constexpr int Text_Chk_No_Index = 936;
inline constexpr int Text_Chk_Index_Range = 937;
inline constexpr int Text_Chk_Index_Twice = 938;
inline constexpr int Text_Chk_No_PosComp = 939;
inline constexpr int Text_Chk_PosComp = 940;
inline constexpr int Text_Chk_High_Beyond = 941;
inline constexpr int Text_Chk_Low_Beyond = 942;
inline constexpr int Text_Chk_No_Byte = 943;
inline constexpr int Text_Chk_Byte_Twice = 944;
inline constexpr int Text_Chk_No_Root = 945;
inline constexpr int Text_Chk_Other_Root = 946;
inline constexpr int Text_Chk_As_Is = 947; // a reason given by the reader, as it is

// The frame tables' own texts sit at the same offset from 1100 (receive) and
// 1200 (transmit); the register maps' from 1300 and 1400.
inline constexpr int Frame_Text_Delete_Rows = 40;
inline constexpr int Frame_Text_Cell_Refused = 41;
inline constexpr int Frame_Text_Cells_Refused = 42;
inline constexpr int Frame_Text_Outside = 43;
inline constexpr int Frame_Text_CobID_Twice = 44;
inline constexpr int Frame_Text_Undo_Drops_Typing = 45;
inline constexpr int Frame_Text_Rows_Below_Gap = 46;
inline constexpr int Frame_Text_File_Too_Many_Frames = 47;
inline constexpr int Frame_Text_Ok_Drops_Frames = 48;
inline constexpr int Frame_Text_Registers_Of_Deleted_Frames = 49;
inline constexpr int Frame_Text_Map_Cannot_Follow = 50;
inline constexpr int Frame_Text_Delete_Row_Frame = 31;    // " (CobID %1)"
inline constexpr int Frame_Text_Delete_Row_Mnemonic = 32; // " (CobID %1, %2)"

inline constexpr int Map_Text_Address_In_Map = 50;
inline constexpr int Map_Text_Pasted_Cells = 51;
inline constexpr int Map_Text_Frame_Bytes = 52;
inline constexpr int Map_Text_Send_Mark = 53;
inline constexpr int Map_Text_Find = 54;
inline constexpr int Map_Text_Find_Hint = 55;
inline constexpr int Map_Text_Not_Found = 56;
inline constexpr int Map_Text_Paste_Menu = 57;
inline constexpr int Map_Text_No_Frame = 58;
inline constexpr int Map_Text_Frame_Full = 59;
inline constexpr int Map_Text_No_Free_Byte = 60;
inline constexpr int Map_Text_Imported_One = 61;
inline constexpr int Map_Text_Byte_Beyond = 62;
inline constexpr int Map_Text_Beyond_Mark = 63;
inline constexpr int Map_Text_Address_Used_By = 64;
inline constexpr int Map_Text_Csv_Imported = 65;
inline constexpr int Map_Text_Csv_Line_Skipped = 66;
inline constexpr int Map_Text_Csv_Unknown_Frame = 67;
inline constexpr int Map_Text_Csv_Not_A_Number = 68;
inline constexpr int Map_Text_Csv_Byte_Range = 69;
inline constexpr int Map_Text_Csv_Address_Twice = 70;
inline constexpr int Map_Text_Csv_Address_Range = 71;
inline constexpr int Map_Text_Csv_Beyond = 72;
inline constexpr int Map_Text_Csv_Separator = 73;
inline constexpr int Map_Text_Csv_Nothing_Read = 74;
inline constexpr int Map_Text_Csv_Not_Imported = 75;
inline constexpr int Map_Text_Csv_Exported = 76;

inline int Frame_Text(TDirection dir, int offset) {
    return (dir == TDirection::Receive ? 1100 : 1200) + offset;
}
inline int Map_Text(TDirection dir, int offset) {
    return (dir == TDirection::Receive ? 1300 : 1400) + offset;
}
