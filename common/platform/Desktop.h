#pragma once
// What only the programs with windows ask of the system: the serial ports
// present, what is behind them, and the user's browser. Kept out of Platform.h
// because on Linux these come from Qt, which the command-line tools must not
// link. One implementation per platform (Desktop_win.cpp, Desktop_posix.cpp).
#include "Platform.h"
#include "PortLabel.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// How long the serial-port probe may take before the ports found so far are
// shown (opening some virtual ports blocks for many seconds).
inline constexpr unsigned Port_Probe_Limit_Ms = 5000;

// Serial ports present, as the user picks them: "COMn" on Windows (probing
// \\.\COM1 .. \\.\COM256; a port counts unless the system says there is no such
// device, so a port held by another program or answering with an error is
// listed), device paths elsewhere. The probe runs on a thread of its own; the
// caller waits at most Port_Probe_Limit_Ms, running `idle` between short
// polls so its windows stay responsive, and gets the ports found by then.
std::vector<std::string> List_Serial_Ports(const std::function<void()>& idle = {});

// What the system says is behind each of `ports` (names as List_Serial_Ports
// gives them), in the same order; a port it says nothing about gets empty details.
std::vector<kolvex::TPort_Details> Describe_Serial_Ports(const std::vector<std::string>& ports);

// Opens a web address with the user's browser; false when nothing could take it.
bool Open_Url(const std::string& url);

} // namespace platform
