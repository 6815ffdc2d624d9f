#pragma once
// The three bank files of a folder, read as they are.
#include <string>

#include "AtomicFile.h"
#include "USavebincc.h"

// Reads bank_ParGen.bin, bank_CAN.bin and bank_REG.bin from `bin_dir`. A file
// that is missing, not a regular file or larger than its memory region is an
// error naming it.
kolvex::Status Read_Bank_Files(const std::string& bin_dir, TBank_Images& images);
