#pragma once
// converter-sim's CAN mode: plays the USB-to-CAN adapter (its text lines in,
// "PR=" reports out) and the converter on the bus behind it. The converter's
// application listens at its own CAN rate and enters its boot loader only on
// a boot request heard at that rate; the boot loader then talks at 1 Mbit/s.
//
// Pure byte in, byte out: Feed() takes what the host wrote and returns what
// the adapter answers, so the same object serves a pseudo-terminal and tests.
#include "SimCore.h"
#include "SimSlcan.h"
#include "can/Slcan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TCan_Options {
    std::uint32_t can_rate = 250000; // the converter application's bus rate
    bool foreign_reports = false;    // reports of other identifiers mixed into answers
    bool refuse_info_block = false;  // the information block ("0B") is not acknowledged
    // Plays an slcan adapter instead: slcan lines in, slcan answers and frames out.
    bool slcan = false;
};

// What happened on the bus, for tests and the simulator's log.
struct TCan_Trace {
    std::vector<std::uint32_t> adapter_rates;    // every BAUDRATE_CAN= in order
    std::vector<std::uint32_t> boot_requests_at; // adapter rate of every boot request sent
    int setup_lines = 0;
    int packets = 0;  // every SEND_PACKET= line
    int messages = 0; // boot-protocol messages the boot loader handled
    int presence_queries = 0;
    int jumps = 0;
    int messages_to_application = 0; // end frames heard while the application runs
};

class TSim_Can : private TSlcan_Bus {
  public:
    TSim_Can(TConverter_Core& core, TCan_Options options);

    // Bytes from the host; returns the adapter's reports to send back.
    std::string Feed(std::string_view bytes);

    const TCan_Trace& Trace() const { return trace_; }
    // Called with one readable line per event (may be empty).
    std::function<void(const std::string&)> Log;

  private:
    std::string Line(const std::string& line);
    // The slcan adapter's side (options.slcan).
    std::vector<kolvex::slcan::TFrame> Transmit(const kolvex::slcan::TCommand& c) override;
    void Set_Rate(const kolvex::slcan::TCommand& c) override;
    void Setup_Taken() override;
    std::string Frame(std::uint32_t id, const std::string& data);
    std::string Message(const std::string& text);
    std::string Reports(const std::string& chars) const;
    std::string Foreign_Report() const;
    std::uint32_t Bus_Rate() const;
    void Note(const std::string& what);

    TConverter_Core& core_;
    TCan_Options options_;
    TCan_Trace trace_;
    std::string pending_; // text of an incomplete line
    std::uint32_t adapter_rate_ = 250000;
    std::string message_; // characters gathered from the message frames
    TSlcan_Device slcan_{*this};
};

} // namespace sim
