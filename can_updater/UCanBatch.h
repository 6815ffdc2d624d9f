#pragma once
// CAN_93817_Update --batch: the automatic update without a window. Prints the
// same status lines and ends with the same exit codes as the USB updater's
// batch mode (bootlink::exit_code), through the same sink.
#include "BootTimeouts.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kolvex::can {

using bootlink::TCan_Timing;

// `args`: the mode flags (--batch, --json, --read-banks), then the eight
// positional arguments of an update or, with --read-banks, port, rate index and folder.
int Run_Can_Batch(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  const TCan_Timing& timing = {});

std::string Can_Usage_Text();

} // namespace kolvex::can
