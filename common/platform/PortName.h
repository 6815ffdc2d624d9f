#pragma once
// The two forms of a serial port's name, side by side. The configurator's
// command lines and the updaters' arguments carry either; each program turns
// the name into the form its consumer takes. One implementation per platform
// (PortName_win.cpp, PortName_posix.cpp); no Qt, so every program can use it.
#include <string>
#include <string_view>

namespace platform {

// The form a port is opened by, and claimed by: "\\.\COMn" on Windows (COM10
// and above open only so), the name itself when it already is a device form
// or a path; elsewhere a path as it is, and any other name the device under
// /dev that it names ("ttyACM0" and "\\.\ttyACM0" open /dev/ttyACM0).
std::string Port_Device_Form(const std::string& port);

inline constexpr std::string_view Port_Device_Prefix = "\\\\.\\";

// The name without the device prefix "\\.\": "COM3" for "\\.\COM3"; any
// other name (a bare name, a path) as it is. The same on every platform.
inline std::string Port_Bare_Form(const std::string& port) {
    return port.starts_with(Port_Device_Prefix) ? port.substr(Port_Device_Prefix.size()) : port;
}

} // namespace platform
