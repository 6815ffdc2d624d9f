// converter-sim's "gateway" mode: a bank set's mapping played between a Modbus
// master (TCP and/or RTU, through libmodbus) and a CAN bus reached through an
// slcan adapter (a real one on a serial port, or one played on a
// pseudo-terminal for the CAN tools of this machine). It previews a mapping;
// it is not the converter's firmware. This file holds the options and the loop;
// the Modbus side and the slcan side have files of their own.
#include "IntText.h"
#include "SimGateway.h"
#include "SimGateway_Modbus.h"
#include "SimGateway_Slcan.h"
#include "SimModes.h"

#include <iostream>
#include <memory>
#include <poll.h>

namespace sim {

namespace {

using Clock = TGateway_Map::Clock;

// The longest sleep of one loop turn, in milliseconds. With nothing to read, poll still returns
// after it, so Tick and the stop request get their turn.
constexpr int Loop_Poll_Ms = 5;

struct TGateway_Options {
    std::string folder;
    std::string tcp;     // HOST:PORT
    bool remote = false; // --allow-remote-masters
    std::string rtu;     // serial port
    // Run_Gateway refuses this together with slcan_link. With both empty the gateway runs without
    // a CAN side.
    std::string slcan_port;
    // The help text of gateway_mode repeats this default: change both together.
    int slcan_baud = 115200;
    std::string slcan_link;
    bool json = false;
};

// Exit code 2 marks a wrong command line; a mapping or a port that fails gives 1.
int Usage(const std::string& why) {
    std::cerr << "converter-sim gateway: " << why << " (see --help)\n";
    return 2;
}

// The order of the fields matters: printer_ is built before core_, and both before modbus_, which
// receives them. The callback holds this, so the object must stay where it was built.
class TGateway {
  public:
    TGateway(const TGateway_Options& o, TBank_Content banks)
        : o_(o), printer_(o.json), core_(std::move(banks), printer_),
          modbus_({o.tcp, o.remote, o.rtu}, core_, printer_,
                  [this](const std::vector<TCan_Frame>& frames) { Send_Out(frames); }) {}

    int Run() {
        const TBank_Content& b = core_.Map().Banks();
        printer_.Start(o_.folder, b);
        if (kolvex::Status s = Open_All(); !s) {
            std::cerr << "converter-sim gateway: " << s.reason << "\n";
            return 1;
        }
        // Printed after Open_All because link_path_ is filled there, and a TCP port given as 0 is
        // known only once it is bound.
        printer_.Ready(modbus_.Tcp_Address(), o_.rtu, link_path_);
        std::vector<TCan_Frame> frames;
        while (!Stop_Requested()) {
            std::vector<pollfd> fds;
            modbus_.Add_Fds(fds);
            if (can_ && can_->Fd() >= 0)
                fds.push_back({can_->Fd(), POLLIN, 0});
            ::poll(fds.data(), fds.size(), Loop_Poll_Ms);
            for (const pollfd& p : fds) {
                // poll reports hang-ups and errors though POLLIN alone was asked for. Passing them
                // over would leave them pending, and poll would return at once turn after turn.
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (can_ && p.fd == can_->Fd())
                    can_->Pump(frames);
                else
                    modbus_.Ready(p.fd);
            }
            // A side without a descriptor is not in the poll set, so it is pumped here instead.
            // This also covers a descriptor lost in the loop above.
            if (can_ && can_->Fd() < 0)
                can_->Pump(frames);
            for (const TCan_Frame& f : frames)
                Send_Out(core_.Frame(f, Clock::now()));
            // The vector outlives the turn. Left full, it would be played into the core again on a
            // turn that calls no Pump.
            frames.clear();
            Send_Out(core_.Tick(Clock::now()));
        }
        modbus_.Close();
        if (!o_.slcan_link.empty())
            Remove_Link(o_.slcan_link);
        printer_.Note("ended");
        return 0;
    }

  private:
    // A side is opened only if the step before succeeded, so Run reports the first failure. With
    // neither slcan option can_ stays null and the Modbus result stands.
    kolvex::Status Open_All() {
        const TBank_Content& b = core_.Map().Banks();
        kolvex::Status s = modbus_.Open();
        if (s && !o_.slcan_link.empty())
            s = Play_Slcan_Adapter(o_.slcan_link, b.CAN_Rate, printer_, can_, link_path_);
        else if (s && !o_.slcan_port.empty()) {
            s = Open_Slcan_Adapter(o_.slcan_port, o_.slcan_baud, b.CAN_Rate, printer_, can_);
            if (s)
                link_path_ = o_.slcan_port;
        }
        return s;
    }

    // Reached from the Modbus callback as well as from Frame and Tick in Run. With no CAN side the
    // frames are dropped.
    void Send_Out(const std::vector<TCan_Frame>& frames) {
        if (!can_)
            return;
        for (const TCan_Frame& f : frames)
            can_->Send(f);
    }

    // A reference: the options live in Run_Gateway until Run has returned.
    const TGateway_Options& o_;
    TGateway_Printer printer_;
    TGateway_Core core_;
    TModbus_Side modbus_;
    std::unique_ptr<TCan_Side> can_;
    std::string link_path_;
};

int Run_Gateway(const TSim_Options& options) {
    TGateway_Options o;
    const auto& x = options.extra;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::string& a = x[i];
        // Takes the following argument and moves i onto it, so the loop does not read it again as
        // an option. With "--slcan-baud 9600 bin", i goes from 0 to 1 and the next turn reads
        // "bin" as the folder.
        auto value = [&](std::string& out) {
            if (i + 1 >= x.size())
                return false;
            out = x[++i];
            return true;
        };
        std::string v;
        if (a == "--modbus-tcp") {
            if (!value(o.tcp) || o.tcp.find(':') == std::string::npos)
                return Usage("--modbus-tcp needs HOST:PORT");
        } else if (a == "--allow-remote-masters") {
            o.remote = true;
        } else if (a == "--modbus-rtu") {
            if (!value(o.rtu))
                return Usage("--modbus-rtu needs a serial port");
        } else if (a == "--can-slcan") {
            if (!value(o.slcan_port))
                return Usage("--can-slcan needs the adapter's serial port");
        } else if (a == "--slcan-baud") {
            // A missing value and an unreadable one both end as nullopt, refused below along with
            // zero and negative rates.
            const auto b = value(v) ? kolvex::Parse_Int(v) : std::nullopt;
            if (!b || *b <= 0)
                return Usage("--slcan-baud needs a bit rate");
            o.slcan_baud = *b;
        } else if (a == "--can-slcan-link") {
            if (!value(o.slcan_link))
                return Usage("--can-slcan-link needs a path");
        } else if (a == "--json") {
            o.json = true;
        } else if (!a.starts_with("-") && o.folder.empty()) {
            // A second bare word finds the folder taken and falls through to "unknown option".
            o.folder = a;
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (o.folder.empty())
        return Usage("give the bank folder (or a project folder)");
    if (o.tcp.empty() && o.rtu.empty())
        return Usage("give --modbus-tcp HOST:PORT and/or --modbus-rtu PORT");
    if (!o.slcan_port.empty() && !o.slcan_link.empty())
        return Usage("give --can-slcan or --can-slcan-link, not both");
    // Loaded before a port is opened, so a bad folder ends the run without touching the adapter.
    TBank_Content banks;
    if (kolvex::Status s = Load_Mapping(o.folder, banks); !s) {
        std::cerr << "converter-sim gateway: " << s.reason << "\n";
        return 1;
    }
    return TGateway(o, std::move(banks)).Run();
}

const TSim_Mode_Registration gateway_mode{{
    "gateway",
    "    converter-sim gateway BIN_FOLDER [--modbus-tcp HOST:PORT] [--modbus-rtu PORT]\n"
    "                          [--can-slcan PORT | --can-slcan-link PATH] [--json]\n"
    "    previews a mapping (not the converter's firmware): a Modbus slave with the\n"
    "    banks' address (RTU with their baud rate and parity) whose registers the\n"
    "    CAN frames fill and whose writes send frames\n"
    "    --modbus-tcp HOST:PORT  serve Modbus TCP (port 0: any free port, printed);\n"
    "                         only on this machine unless --allow-remote-masters\n"
    "    --modbus-rtu PORT    serve Modbus RTU on a serial port\n"
    "    --can-slcan PORT     the bus through an slcan adapter on PORT\n"
    "                         (--slcan-baud N: its serial rate, default 115200)\n"
    "    --can-slcan-link PATH  play an slcan adapter on a pseudo-terminal at PATH\n"
    "    --json               one JSON object per line\n"
    "    BIN_FOLDER may also be a project folder, compiled in memory\n",
    Run_Gateway,
    false,
}};

} // namespace

} // namespace sim
