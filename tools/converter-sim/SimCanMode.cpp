// converter-sim's "can" mode: the USB-to-CAN adapter with the converter behind it.
#include "IntText.h"
#include "SimCanPty.h"
#include "SimModes.h"

#include <iostream>

namespace sim {

namespace {

// Checks the whole option list before anything is opened, so a wrong option leaves no
// pseudo-terminal or link behind. Returns 2 for a bad option, 1 when the terminal or its link
// can't be made, and 0 after a served session.
int Run_Can(const TSim_Options& options) {
    TCan_Options can;
    bool verbose = false;
    for (std::size_t i = 0; i < options.extra.size(); ++i) {
        const std::string& a = options.extra[i];
        // The bound check keeps ++i inside the list. A "--can-rate" that comes last has no value
        // to take, so it falls through to the unknown-option branch and also ends with 2.
        if (a == "--can-rate" && i + 1 < options.extra.size()) {
            const auto rate = kolvex::Parse_Int64(options.extra[++i]);
            // Tested on the 64-bit value, before the cast below narrows it: 0 and 1000001 are
            // turned down, 1 and 1000000 pass.
            if (!rate || *rate <= 0 || *rate > 1000000) {
                std::cerr << "converter-sim: --can-rate needs a bit rate up to 1000000\n";
                return 2;
            }
            can.can_rate = static_cast<std::uint32_t>(*rate);
        } else if (a == "--foreign-reports") {
            can.foreign_reports = true;
        } else if (a == "--refuse-info-block") {
            can.refuse_info_block = true;
        } else if (a == "--adapter" && i + 1 < options.extra.size()) {
            const std::string& kind = options.extra[++i];
            if (kind != "slcan" && kind != "usb-can") {
                std::cerr << "converter-sim: --adapter takes usb-can or slcan\n";
                return 2;
            }
            can.slcan = kind == "slcan";
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            std::cerr << "converter-sim: unknown option " << a << " (see --help)\n";
            return 2;
        }
    }
    // Must outlive the server, which keeps a reference to it; declared first, it is destroyed
    // last.
    TConverter_Core core(options.protection, options.faults);
    TCan_Pty_Server server(core, can);
    // The link is published only for a pseudo-terminal that exists.
    kolvex::Status s = server.Open();
    if (s)
        s = Publish_Link(options.link, server.Slave_Name());
    if (!s) {
        std::cerr << "converter-sim: " << s.reason << "\n";
        return 1;
    }
    if (verbose)
        server.Set_Log(
            [](const std::string& line) { std::cerr << "converter-sim: " << line << "\n"; });
    std::cout << options.link << " -> " << server.Slave_Name() << " (CAN at " << can.can_rate
              << " bit/s" << (can.slcan ? ", slcan adapter" : "") << ")" << std::endl;
    bool done = false;
    // The second callback runs after the answer to a chunk has been sent. Asking about the jump
    // also clears it, so each jump is dumped once; with options.once it sets done, and Serve
    // leaves at its next stop check.
    server.Serve([&] { return done || Stop_Requested(); },
                 [&] {
                     if (core.Jumped_Since_Last_Call()) {
                         Dump_If_Asked(core, options);
                         done = options.once;
                     }
                 });
    // Catches what was written after the last jump, or in a session stopped before there was one.
    Dump_If_Asked(core, options);
    Remove_Link(options.link);
    return 0;
}

const TSim_Mode_Registration can_mode{{
    "can",
    "    plays the USB-to-CAN adapter and the converter behind it\n"
    "    --can-rate BITS      the converter's CAN bit rate (default 250000); its boot\n"
    "                         loader always talks at 1000000\n"
    "    --foreign-reports    mix reports of other identifiers into every answer\n"
    "                         (also with --fault garbage)\n"
    "    --refuse-info-block  do not acknowledge the information block\n"
    "    --adapter slcan      play an slcan adapter (the updater's port slcan:PORT)\n"
    "                         instead of the USB-to-CAN adapter (usb-can)\n"
    "    faults: no-boot, no-ack, silent-ack, bad-checksum (a report that is not\n"
    "    hexadecimal), garbage (reports of other identifiers), readback-differs\n"
    "    --verbose            tell on stderr what the bus carries\n",
    Run_Can,
}};

} // namespace

} // namespace sim
