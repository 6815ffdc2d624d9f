#include "PortName.h"

#include <gtest/gtest.h>

#include <string>

// The configurator passes the device form on the USB command line and the bare
// form on the CAN one; each updater opens whichever it is given. The device
// form is what is opened and claimed: elsewhere a name that is not a path
// names a device under /dev, as the serial layer opens it.
TEST(PortName, DeviceAndBareFormsOfEachName) {
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    struct Case {
        std::string port, device_windows, device_elsewhere, bare;
    } cases[] = {
        {"COM3", "\\\\.\\COM3", "/dev/COM3", "COM3"},
        {"\\\\.\\COM3", "\\\\.\\COM3", "/dev/COM3", "COM3"},
        // two digits open only in the device form on Windows
        {"COM12", "\\\\.\\COM12", "/dev/COM12", "COM12"},
        {"com7", "\\\\.\\com7", "/dev/com7", "com7"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM", "COM", "/dev/COM", "COM"},
        {"COM3x", "COM3x", "/dev/COM3x", "COM3x"},
        {"\\\\.\\", "\\\\.\\", "", ""},
        {"", "", "", ""},
        // a bare device name and a path below the current folder
        {"ttyACM0", "ttyACM0", "/dev/ttyACM0", "ttyACM0"},
        {"pts/3", "pts/3", "/dev/pts/3", "pts/3"},
        {"./ttySIM0", "./ttySIM0", "./ttySIM0", "./ttySIM0"},
        {"../ports/ttySIM0", "../ports/ttySIM0", "../ports/ttySIM0", "../ports/ttySIM0"},
    };
    for (const auto& c : cases) {
        const std::string device = platform::Port_Device_Form(c.port);
        EXPECT_EQ(device, windows ? c.device_windows : c.device_elsewhere) << c.port;
        EXPECT_EQ(platform::Port_Bare_Form(c.port), c.bare) << c.port;
        // Either form opens the same device.
        if (!c.bare.empty()) {
            EXPECT_EQ(platform::Port_Device_Form(c.bare), device) << c.port;
        }
        EXPECT_EQ(platform::Port_Device_Form(device), device) << c.port;
        if (windows) { // the COM forms lead back to the same bare name
            EXPECT_EQ(platform::Port_Bare_Form(device), c.bare) << c.port;
        }
    }
}
