#include "PortName.h"

namespace platform {

// A name that is not a path names a device under /dev, as the serial layer
// opens it ("ttyACM0", "pts/3"); a path opens as it is. The claim is made on
// this same form, so a port is claimed where it is opened.
std::string Port_Device_Form(const std::string& port) {
    const std::string name = Port_Bare_Form(port);
    if (name.empty() || name.starts_with('/') || name.starts_with("./") || name.starts_with("../"))
        return name;
    return "/dev/" + name;
}

} // namespace platform
