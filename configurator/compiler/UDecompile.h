#pragma once
// The way back from a decoded bank set to the five project files.
//
// Decompiling a bank set gives project files whose compilation yields the very
// same bytes; mnemonics, which the banks do not hold, are left empty. A parity
// number outside the editor's list is decoded but not decompiled.
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "UBank_Decode.h"
#include "UProjectFiles.h"

// The five files of a project, as the editors would hold them.
struct TProject_Content {
    TParGen ParGen;
    std::vector<TCob_Row> Receive_Frames, Transmit_Frames;
    std::vector<TInfo_Row> Receive_Map, Transmit_Map;
};

// The project files whose compilation gives the decoded bank set again.
kolvex::Status Decompile_Banks(const TBank_Content& banks, TProject_Content& out);

// Load_Banks and Decompile_Banks: the project that the bank set in `bin_dir`
// (for example read from a converter) stands for.
kolvex::Status Decompile_Bank_Folder(const std::string& bin_dir, TProject_Content& out);

// Writes the five files into `dir_project` (created when missing). Refuses a
// folder that already holds any of them, so no project is overwritten.
kolvex::Status Write_Project_Content(const std::string& dir_project, const TProject_Content& p);
