#pragma once
// The commissioning report: what a project configures, in the words of the
// text table, as one model that the HTML writer, the PDF printer, kolvex and
// the configurator's Report button all use. GUI-free.
#include <string>
#include <vector>

#include "UByte_Strip.h"
#include "UProjectCheck.h"
#include "UProjectFiles.h"
#include "URegisterMap.h"
#include "USavebincc.h"

// Text-table numbers of the report's own words (the rest reuses the
// editors' labels and column titles).
inline constexpr int Text_Report_Button = 63;
inline constexpr int Text_Report_Hint = 64;
inline constexpr int Text_Report_Written = 65;
inline constexpr int Text_Report_Failed = 66;
inline constexpr int Text_Report_Title = 67;
inline constexpr int Text_Report_Project = 68;
inline constexpr int Text_Report_Date = 69;
inline constexpr int Text_Report_Version = 70;
inline constexpr int Text_Report_Settings = 71;
inline constexpr int Text_Report_Problems = 72;
inline constexpr int Text_Report_No_Problems = 73;
inline constexpr int Text_Report_Page = 74;
inline constexpr int Text_Report_Id_Bits = 1181;
inline constexpr int Text_Report_Address = 1182;
inline constexpr int Text_Report_Notation = 1183;
inline constexpr int Text_Report_Banks = 1184;
inline constexpr int Text_Report_File = 1185;
inline constexpr int Text_Report_Sha256 = 1186;
inline constexpr int Text_Report_Bank_State = 1187;
inline constexpr int Text_Report_Matches = 1188;
inline constexpr int Text_Report_Differs = 1189;
inline constexpr int Text_Report_No_Banks = 1190;
inline constexpr int Text_Report_Not_Compiled = 1191;
inline constexpr int Text_Report_No_Registers = 1192;
inline constexpr int Text_Report_Strip_Key = 1193;
inline constexpr int Text_Report_Missing = 1194;
inline constexpr int Text_Report_Counts = 1195;
inline constexpr int Text_Report_Frames_Count = 1196;
inline constexpr int Text_Report_Bits = 1197;
inline constexpr int Text_Report_Frame = 1198;

// A label and its value, both as the reader sees them.
struct TReport_Field {
    std::string Label;
    std::string Value;
};

struct TReport_Group {
    std::string Title;
    std::vector<TReport_Field> Fields;
};

struct TReport_Frame {
    int Number = 0;    // 1-based row of the frame table
    std::string Bits;  // "11" / "29", empty when the type is neither
    std::string CobID; // in hex ("0x181", "0x18FF0000"); as stored when not a number
    std::string Flag;  // receive: time-out (Cancel), transmit: RTR, as True/False
    TCAN_Frame Frame;  // CobID, type, length, mnemonic, registers
    TByte_Strip Strip;
    // Transmit: per register, whether a Modbus write sends the frame, read
    // from the files as the compiler reads them (Sends_Frame_On_Write).
    std::vector<bool> Sends;
};

struct TReport_Direction {
    TDirection Dir = TDirection::Receive;
    std::vector<TReport_Frame> Frames;
    std::size_t Registers = 0;
};

struct TReport_Bank {
    std::string File; // bank file name
    bool Present = false;
    std::string Sha256; // of the file as found
    bool Matches = false;
};

struct TReport {
    std::string Project_Name;
    std::string Date;
    std::string Version;
    std::vector<TReport_Group> Settings;
    TReport_Direction Receive{TDirection::Receive, {}, 0};
    TReport_Direction Transmit{TDirection::Transmit, {}, 0};
    std::vector<std::string> Problems; // as kolvex check words them
    std::size_t Errors = 0, Warnings = 0;
    std::vector<TReport_Bank> Banks; // empty when bin holds no bank file
    std::string Compile_Failure;     // why the banks could not be compared
    std::vector<std::string> Texts;  // the text table the report is worded by
};

// Reads the project in `dir_project` (read only) and gathers the report.
// `date` and `version` are stamped as given.
TReport Make_Report(const std::string& dir_project, const std::string& date,
                    const std::string& version, const std::vector<std::string>& texts);

// The words of an index of the report's text table.
const std::string& Report_Text(const TReport& r, int index);

// A register address in the register notation: holding registers "4xxxx"
// (one-based; six digits past 9999) and, for receive maps the master may
// also read as input registers, "3xxxx". Empty when not an address.
std::string Register_Notation(const std::string& address, TDirection dir);

// The problems the editors would refuse and what the compiler refuses, as
// kolvex check lists them; `images` receives the banks when the project
// compiles (empty otherwise) and `compile_failure` the reason it did not.
std::vector<TProblem> Project_Problems(const TProject_Files& files, TBank_Images& images,
                                       std::string& compile_failure);

// One self-contained HTML file (UTF-8, inline styles only), written from the
// report's blocks (UReport_Blocks.h) as the PDF printer draws them.
std::string Report_Html(const TReport& r);

// The date and time of now, as the report stamps it ("2026-12-17 16:40").
std::string Report_Now();
