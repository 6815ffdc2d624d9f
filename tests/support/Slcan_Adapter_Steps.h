#pragma once
// What the slcan adapter converter-sim plays (CAN mode and gateway mode alike)
// answers, line by line: the answers of a real adapter to a second open, the
// timing command, a listen-only channel and the opening python-can makes
// (close, rate, open, open).
#include <vector>

struct TSlcan_Step {
    const char* in;
    const char* out;
};

inline const std::vector<TSlcan_Step>& Slcan_Adapter_Steps() {
    static const std::vector<TSlcan_Step> steps = {
        {"V\r", "V1013\r"},
        {"N\r", "NSIM1\r"},
        {"s031C\r", "\r"}, // timing registers while closed: taken
        {"O\r", "\r"},
        {"O\r", "\a"},      // a second open is refused...
        {"t1230\r", "z\r"}, // ...and the channel stays open
        {"s031C\r", "\a"},
        {"S5\r", "\a"},
        {"L\r", "\a"}, // open: no settings, no reopening
        {"C\r", "\r"},
        {"C\r", "\r"},     // closing a closed channel is no error
        {"t1230\r", "\a"}, // closed: no transmit
        {"L\r", "\r"},
        {"t1230\r", "\a"}, // listen only: no transmit either
        {"O\r", "\a"},
        {"C\r", "\r"},
        // python-can's opening with a bit rate: the second open's BEL is ignored.
        {"C\r", "\r"},
        {"S5\r", "\r"},
        {"O\r", "\r"},
        {"O\r", "\a"},
        {"T123456780\r", "Z\r"},
        {"C\r", "\r"},
    };
    return steps;
}
