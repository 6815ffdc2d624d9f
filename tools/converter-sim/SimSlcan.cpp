/*
 * Plays the adapter's side of the slcan text protocol as a small state machine. Feed cuts the
 * host's bytes into lines and joins the answers in the same order, while Command judges each line
 * by the open and listen-only state kept between calls. Rate changes and transmitted frames go on
 * to the bus object, whose reply frames join the same output.
 */
#include "SimSlcan.h"

namespace sim {

namespace slcan = kolvex::slcan;

std::string TSlcan_Device::Feed(std::string_view bytes) {
    std::string out;
    for (const auto& line : reader_.Feed(bytes)) {
        if (line.end != slcan::Cr) { // too long to be a command
            out += slcan::Error_Answer();
            continue;
        }
        out += Command(slcan::Parse_Command(line.text));
    }
    return out;
}

std::string TSlcan_Device::Command(const slcan::TCommand& c) {
    using K = slcan::TCommand::TKind;
    switch (c.kind) {
    case K::Open:
    case K::Listen:
        if (open_)
            return slcan::Error_Answer();
        open_ = true;
        // Set anew at every open, so Close need not reset it.
        listen_only_ = c.kind == K::Listen;
        bus_.Setup_Taken();
        return slcan::Ok_Answer();
    case K::Close:
        open_ = false;
        bus_.Setup_Taken();
        return slcan::Ok_Answer();
    case K::Set_Rate:
        if (open_)
            return slcan::Error_Answer();
        bus_.Setup_Taken();
        bus_.Set_Rate(c);
        return slcan::Ok_Answer();
    case K::Set_Timing:
        // Taken as an adapter takes it; no controller clock here to apply it to.
        return open_ ? slcan::Error_Answer() : slcan::Ok_Answer();
    case K::Transmit: {
        if (!open_ || listen_only_)
            return slcan::Error_Answer();
        // The confirmation goes first, so the host sees its frame as sent before the replies that
        // frame caused.
        std::string out = slcan::Transmitted_Answer(c.frame.extended);
        for (const slcan::TFrame& f : bus_.Transmit(c))
            out += slcan::Received_Answer(f);
        return out;
    }
    case K::Version:
        return slcan::Version_Answer("1013");
    case K::Serial:
        return slcan::Serial_Answer("SIM1");
    case K::Status:
        return slcan::Status_Answer(0);
    case K::Timestamp:
        return slcan::Ok_Answer();
    case K::Invalid:
        break;
    }
    return slcan::Error_Answer();
}

} // namespace sim
