#pragma once
// The boot protocol over an slcan adapter: the same CAN frames the described
// USB-to-CAN adapter sends and reports, said in slcan lines. The link keeps
// speaking the described adapter's lines and a port in between translates
// them (USlcan_Port); converter-sim translates the other way, so both ends
// share this one reading. No I/O.
#include "CanFraming.h"
#include "can/Slcan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::can {

// The port form that names an slcan adapter: "slcan:COM7", "slcan:/dev/ttyACM0".
inline constexpr std::string_view Slcan_Prefix = kolvex::slcan::Port_Prefix;
// The port without the prefix when it has one.
std::optional<std::string> Slcan_Port(std::string_view port);

// The boot protocol writes its identifiers with bit 29 set, which no CAN
// identifier holds: on the bus they are their low 29 bits, and a 29-bit
// identifier heard on the bus is given those high bits back.
std::uint32_t Bus_Id(std::uint32_t protocol_id);
std::uint32_t Protocol_Id(std::uint32_t bus_id);

// Whether an slcan adapter can be set to the rate (it has S codes for nine).
bool Slcan_Can_Set(std::uint32_t bits_per_second);

// A frame of the described adapter's lines as the slcan frame on the bus
// (extended, eight bytes: the characters in their order), and back; nullopt
// for data digits that are not 16 hexadecimal digits.
std::optional<slcan::TFrame> To_Slcan(const TFrame& frame);
TFrame From_Slcan(const slcan::TFrame& frame);

// Host side: what one of the described adapter's lines (without CR LF) says
// in slcan lines (without CR). The set-up lines that only concern the
// described adapter give none; a rate gives close, rate, open. Fails with the
// reason for a rate slcan has no code for, or a packet line that is not one.
struct TSlcan_Lines {
    bool ok = true;
    std::vector<std::string> lines;
    std::string reason;
};
TSlcan_Lines Slcan_Lines_For(std::string_view adapter_line);

// Host side: a frame the slcan adapter received, as the described adapter's
// report ("PR=" id ":" data CR LF). Remote and standard frames give their
// identifier with no data, which no answer of the boot loader has.
std::string Report_For(const slcan::TFrame& frame);

// Simulator side: the described adapter's line for an slcan command, empty
// when the command has none (open, close, version, ...).
std::string Adapter_Line_For(const slcan::TCommand& command);
// Simulator side: the slcan frames of the described adapter's reports.
std::vector<slcan::TFrame> Frames_Of_Reports(std::string_view reports);

} // namespace kolvex::can
