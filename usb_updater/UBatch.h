#pragma once
// USB_93817_Update --batch (see bootlink/BatchSink.h).
#include "UpdateSequence.h"

#include <iosfwd>
#include <string>
#include <vector>

// `args`: the seven positional arguments (after "--batch").
int Run_Batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
std::string Usage_Text();
