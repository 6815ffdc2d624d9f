#pragma once
// CAN_93817_Update --batch: the automatic update without a window. Prints the
// same status lines and ends with the same exit codes as the USB updater's
// batch mode (bootlink::exit_code), through the same sink.
#include "CanTiming.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kolvex::can {

// `args`: the eight positional arguments (after "--batch").
int Run_Can_Batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const TCan_Timing& timing = {});

std::string Can_Usage_Text();

} // namespace kolvex::can
