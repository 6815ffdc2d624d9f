#include "PortName.h"

#include <gtest/gtest.h>

#include <string>

// The configurator passes the device form on the USB command line and the bare
// form on the CAN one; each updater opens whichever it is given.
TEST(PortName, DeviceAndBareFormsOfEachName) {
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    struct Case {
        std::string port, device_windows, device_elsewhere, bare;
    } cases[] = {
        {"COM3", "\\\\.\\COM3", "COM3", "COM3"},
        {"\\\\.\\COM3", "\\\\.\\COM3", "\\\\.\\COM3", "COM3"},
        // two digits open only in the device form on Windows
        {"COM12", "\\\\.\\COM12", "COM12", "COM12"},
        {"com7", "\\\\.\\com7", "com7", "com7"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM", "COM", "COM", "COM"},
        {"COM3x", "COM3x", "COM3x", "COM3x"},
        {"\\\\.\\", "\\\\.\\", "\\\\.\\", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Port_Device_Form(c.port),
                  windows ? c.device_windows : c.device_elsewhere)
            << c.port;
        EXPECT_EQ(platform::Port_Bare_Form(c.port), c.bare) << c.port;
        // Either form leads back to the same bare name.
        EXPECT_EQ(platform::Port_Bare_Form(platform::Port_Device_Form(c.port)), c.bare) << c.port;
    }
}
