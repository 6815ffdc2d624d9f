#pragma once
// The bank compiler: turns a project's five XML files into the three images the
// converter loads (bank_ParGen.bin, bank_CAN.bin, bank_REG.bin) and writes them
// into the project's "bin" folder.
//
// Use:
//     TBank_Images images;
//     kolvex::Status s = Compile_Banks(Project_Files(dir_project), images);
//     if (s) s = Write_Bank_Files(dir_project, images);
//     if (!s) show s.reason;   // readable text naming the file and the cause
//
// Compile_Banks fails (and leaves `images` empty) for: a project file it loads
// that is not well-formed XML or cannot be read; a register entry without
// "NrPdo"; a register entry naming an existing frame without "Index" or
// "PosComp", or whose "Index" is not an integer; more than Max_Frame_Records
// frame rows or more than Max_Register_Records register records.
#include <cstdint>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BankLayout.h"
#include "UProjectFiles.h"

struct TBank_Images {
    std::vector<std::uint8_t> ParGen; // ParGen_Image_Size bytes after a compilation
    std::vector<std::uint8_t> CAN;    // one record per frame
    std::vector<std::uint8_t> REG;    // one record per register
    std::size_t Receive_Count = 0;
    std::size_t Transmit_Count = 0;
};

// CAN bit-rate code -> bit/s (1000000 for any code but 0..8).
std::uint32_t CAN_Bit_Rate(std::int32_t code);
// Serial bit-rate code -> bit/s (9600 for any code but 0..7).
std::uint32_t Serial_Bit_Rate(std::int32_t code);

// Reads the five files and builds the three images. Missing files are not
// errors (their parts take the reset values).
kolvex::Status Compile_Banks(const TProject_Files& files, TBank_Images& images);

// Writes the images to <dir_project>/bin/bank_ParGen.bin, bank_CAN.bin and
// bank_REG.bin, creating "bin" when missing. The three are replaced together:
// after a failure (reported, never ignored) the previous three files are all
// still there, never a mix of old and new.
kolvex::Status Write_Bank_Files(const std::string& dir_project, const TBank_Images& images);

// The path <dir_project>/bin.
std::string Bank_Dir(const std::string& dir_project);
