#pragma once
// Text-table indexes of what the editors say to protect a technician's work:
// questions before anything is dropped or moved, and reports of imports,
// exports and checks. Texts with %1, %2 ... get their values filled in.
inline constexpr int Text_Rows_Below_Gap = 500;
inline constexpr int Text_File_Too_Many_Frames = 501;
inline constexpr int Text_Ok_Drops_Frames = 502;
inline constexpr int Text_Registers_Of_Deleted_Frames = 503;
inline constexpr int Text_Map_Cannot_Follow = 504;
inline constexpr int Text_Leave_Unsaved = 505;
inline constexpr int Text_Byte_Beyond = 506;
inline constexpr int Text_Beyond_Mark = 507;
inline constexpr int Text_Address_Used_By = 508;
inline constexpr int Text_Not_Read = 509;
inline constexpr int Text_Kept_Bad = 510;
inline constexpr int Text_Csv_Imported = 511;
inline constexpr int Text_Csv_Line_Skipped = 512;
inline constexpr int Text_Csv_Unknown_Frame = 513;
inline constexpr int Text_Csv_Not_A_Number = 514;
inline constexpr int Text_Csv_Byte_Range = 515;
inline constexpr int Text_Csv_Address_Twice = 516;
inline constexpr int Text_Csv_Address_Range = 517;
inline constexpr int Text_Csv_Beyond = 518;
inline constexpr int Text_Csv_Separator = 519;
inline constexpr int Text_Csv_Nothing_Read = 520;
inline constexpr int Text_Csv_Not_Imported = 521;
inline constexpr int Text_More_Lines = 522;
inline constexpr int Text_Csv_Exported = 523;
inline constexpr int Text_Check_Errors = 525;
inline constexpr int Text_Check_Warnings = 526;
inline constexpr int Text_Check_Go_On = 527;
inline constexpr int Text_Frame_Named = 528;
