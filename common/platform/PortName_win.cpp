/*
 * Puts the device prefix before a bare COM name and returns any other name unchanged, so a second
 * pass adds nothing.
 */
#include "PortName.h"

namespace platform {
namespace {

bool Is_Com_Name(const std::string& port) {
    // At least one digit must follow "COM"; the length check also keeps port[0] to port[2] in
    // range.
    if (port.size() < 4 || port.find('\\') != std::string::npos)
        return false;
    auto up = [](char c) { return char((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); };
    if (up(port[0]) != 'C' || up(port[1]) != 'O' || up(port[2]) != 'M')
        return false;
    for (std::size_t i = 3; i < port.size(); ++i)
        if (port[i] < '0' || port[i] > '9')
            return false;
    return true;
}

} // namespace

std::string Port_Device_Form(const std::string& port) {
    // Letter case is kept: "com7" gives "\\.\com7".
    return Is_Com_Name(port) ? std::string(Port_Device_Prefix) + port : port;
}

} // namespace platform
