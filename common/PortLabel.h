#pragma once
// How a serial port is shown in a port list: its name, and what the system
// says is behind it, so that a technician can tell the converter's port from
// a modem or an adapter. Programs still receive the bare name.
#include <string>

namespace kolvex {

// What the system reports about one port; empty texts and negative ids when it says nothing.
struct TPort_Details {
    std::string description;
    std::string manufacturer;
    std::string serial_number;
    int vendor_id = -1;
    int product_id = -1;
};

// "COM5 — USB Serial Device (FTDI, A50285BI, USB 0403:6001)": the name, the
// description, then the other details in brackets; whatever the system does
// not report is left out, and a port it says nothing about is its bare name.
std::string Port_Label(const std::string& port, const TPort_Details& details);

} // namespace kolvex
