#pragma once
// The slcan adapter converter-sim plays, in CAN mode and in gateway mode: the
// host's command lines in, the adapter's answers out. It answers as the
// adapters of that protocol do: the bit rate and the timing registers are set
// only while the channel is closed, a second open is refused (BEL, the channel
// stays open as it was), a listen-only channel refuses to transmit, and a
// close always succeeds (hosts close first to reset a channel left open).
#include "can/Slcan.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What lies behind the played adapter.
class TSlcan_Bus {
  public:
    virtual ~TSlcan_Bus() = default;
    // A frame the host transmits on the open channel; the frames the bus
    // answers with, which the host receives after the adapter's "sent".
    virtual std::vector<kolvex::slcan::TFrame> Transmit(const kolvex::slcan::TCommand& c) = 0;
    // A bit rate command taken while the channel is closed.
    virtual void Set_Rate(const kolvex::slcan::TCommand& c) = 0;
    // Called for every open, close and rate command the adapter takes.
    virtual void Setup_Taken() {}
};

class TSlcan_Device {
  public:
    explicit TSlcan_Device(TSlcan_Bus& bus) : bus_(bus) {}

    // Bytes from the host; returns the adapter's answers (and received frames).
    std::string Feed(std::string_view bytes);
    bool Is_Open() const { return open_; }

  private:
    std::string Command(const kolvex::slcan::TCommand& c);

    TSlcan_Bus& bus_;
    kolvex::slcan::TLine_Reader reader_;
    bool open_ = false;
    bool listen_only_ = false;
};

} // namespace sim
