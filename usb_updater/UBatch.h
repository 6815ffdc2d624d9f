#pragma once
// USB_93817_Update --batch (see bootlink/BatchSink.h).
#include "UpdateSequence.h"

#include <iosfwd>
#include <string>
#include <vector>

// `args`: the mode flags (--batch, --json, --read-banks, --no-backup), then the seven
// positional arguments of an update or, with --read-banks, port and folder.
int Run_Batch(std::vector<std::string> args, std::ostream& out, std::ostream& err);

// The program's name in the update log and the backup's note.
inline constexpr const char* Program_Name = "USB_93817_Update";

// The text of --help.
std::string Usage_Text();
