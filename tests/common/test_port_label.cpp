/*
 * Pins the label built from a port name and the details known about the port. Texts are trimmed,
 * blank ones drop out, and the separator and brackets appear just when something fills them.
 */
#include "PortLabel.h"

#include <gtest/gtest.h>

using kolvex::Port_Label;
using kolvex::TPort_Details;

TEST(PortLabel, ShowsWhatTheSystemSaysAndLeavesOutTheRest) {
    const std::string dash = " \xE2\x80\x94 ";
    // An id of -1 means unknown. 0x10000 is above 16 bits, so that pair is dropped although 5
    // alone would fit.
    struct Case {
        TPort_Details details;
        std::string label;
    } cases[] = {
        {{"USB Serial Device", "FTDI", "A50285BI", 0x0403, 0x6001},
         "COM5" + dash + "USB Serial Device (FTDI, A50285BI, USB 0403:6001)"},
        {{"USB Serial Device", "FTDI", "A50285BI", -1, -1},
         "COM5" + dash + "USB Serial Device (FTDI, A50285BI)"},
        {{"USB Serial Device", "", "", -1, -1}, "COM5" + dash + "USB Serial Device"},
        {{"", "FTDI", "", 0x0403, 0x6001}, "COM5" + dash + "FTDI, USB 0403:6001"},
        // a vendor id without its product id says nothing one can look up
        {{"Modem", "", "", 0x0403, -1}, "COM5" + dash + "Modem"},
        {{"  Modem \r\n", " ", "\t", 0x10000, 5}, "COM5" + dash + "Modem"},
        {{}, "COM5"},
        {{" ", "", "", -1, -1}, "COM5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Port_Label("COM5", c.details), c.label) << c.label;
}

TEST(PortLabel, APathKeepsItsOwnForm) {
    EXPECT_EQ(Port_Label("/tmp/kolvex-ports/ttySIM0", {}), "/tmp/kolvex-ports/ttySIM0");
    // Ids are printed as four lower-case hex digits, so 0xabcd gives abcd.
    EXPECT_EQ(Port_Label("/dev/ttyACM0", {"Converter", "", "", 0x1234, 0xabcd}),
              "/dev/ttyACM0 \xE2\x80\x94 Converter (USB 1234:abcd)");
}
