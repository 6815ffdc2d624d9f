#include "PortName.h"

namespace platform {

// A port here is a device path, which is its own device form.
std::string Port_Device_Form(const std::string& port) {
    return port;
}

} // namespace platform
