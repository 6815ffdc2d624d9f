#pragma once
// Starting an external program and waiting for it, bounded.
#include "ExitCodes.h"

#include <functional>
#include <string>

// How long a started update program is waited for.
inline constexpr unsigned Program_Wait_Ms = 150000;

// What Run_And_Wait returns when the program gave no exit code.
inline constexpr int Program_Not_Started = -1;
inline constexpr int Program_Still_Running = -2;

// Starts `program` with the command-line text `parameters` (hidden when
// `hidden`) and returns when it has ended or `timeout_ms` have passed; a
// program still running then goes on by itself. A program that cannot be
// started returns at once. `idle` runs between the 10 ms polls so the
// caller's windows can repaint. Returns the program's exit code, or one of
// the two values above.
int Run_And_Wait(const std::string& program, const std::string& parameters, bool hidden,
                 unsigned timeout_ms, const std::function<void()>& idle);

// Run_And_Wait for a program whose standard output and error go to the file
// `output_path`, which `idle` may read meanwhile. Once `stop` says so, the
// program is asked to end as Ctrl+C does (it cleans up and ends by itself)
// and is waited for as before.
int Run_And_Watch(const std::string& program, const std::string& parameters, bool hidden,
                  unsigned timeout_ms, const std::function<void()>& idle,
                  const std::string& output_path, const std::function<bool()>& stop);
// The line of an updater's output that says which rate its search is trying
// ("Searching... 125000 bit/s, 4 rates after it"), while the search runs;
// empty before it and once a status line has followed it.
std::string Search_Line(const std::string& output);

// The text that says why an update program asked to read a converter's banks
// (--read-banks) brought none back, from what Run_And_Wait returned: one text
// per exit code the updaters give in that mode, one for the program that did
// not start or end, and a general one for any other code.
int Read_Banks_Failure_Text(int exit_code);
// The general text; it holds %1 for the code.
inline constexpr int Text_Other_Exit_Code = 959;

// What a --read-banks run brought back.
enum class TBanks_Read {
    Read,             // the program ended well: its folder holds the banks
    No_Configuration, // the read worked, and the converter holds no configuration yet
    Failed            // no banks: Read_Banks_Failure_Text says why
};
// The updaters end with Exit_No_Configuration when the banks they read are
// erased; an updater that wrote erased banks into `folder` all the same (a
// general-parameter bank of one byte value throughout) is read so too.
TBanks_Read Read_Banks_Outcome(int exit_code, const std::string& folder);
inline constexpr int Exit_No_Configuration = kolvex::updater::exit_code::No_Configuration;
inline constexpr int Text_No_Configuration = 970;
