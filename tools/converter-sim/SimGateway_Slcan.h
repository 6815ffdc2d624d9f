#pragma once
// The gateway mode's CAN side: the bus reached through an slcan adapter, a
// real one on a serial port or one played on a pseudo-terminal for the CAN
// tools of this machine.
#include "SimGateway.h"
#include "Status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// The CAN side: what a frame sent by the gateway becomes, and the host's
// lines read from the adapter or the pseudo-terminal.
class TCan_Side {
  public:
    virtual ~TCan_Side() = default;
    virtual int Fd() const = 0; // -1: polled by Pump()
    // Reads what arrived; frames from the bus go to `received`.
    virtual void Pump(std::vector<TCan_Frame>& received) = 0;
    virtual void Send(const TCan_Frame& f) = 0;
};

// Plays an slcan adapter on a pseudo-terminal published at `link`; `shown`
// gets the link and the device it points to.
kolvex::Status Play_Slcan_Adapter(const std::string& link, std::uint32_t can_rate,
                                  TGateway_Printer& printer, std::unique_ptr<TCan_Side>& out,
                                  std::string& shown);

// Opens a real slcan adapter on `device` at serial rate `baud` and sets its
// channel to `can_rate`.
kolvex::Status Open_Slcan_Adapter(const std::string& device, int baud, std::uint32_t can_rate,
                                  TGateway_Printer& printer, std::unique_ptr<TCan_Side>& out);

} // namespace sim
