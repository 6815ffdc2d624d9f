#pragma once
// The gateway mode's Modbus requests and CAN frames over the mapping, without
// the transports: what a request answers, which frames go out, and the lines
// printed about it. The transports sit in GatewayMode.cpp.
#include "UGateway_Map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Prints what the gateway does, one line each (or one JSON object each).
class TGateway_Printer {
  public:
    explicit TGateway_Printer(bool json) : json_(json) {}
    void Start(const std::string& folder, const TBank_Content& banks);
    void Ready(const std::string& tcp, const std::string& rtu, const std::string& can);
    void Events(const TGateway_Map::Events& events);
    void Note(const std::string& text);

  private:
    bool json_;
};

struct TModbus_Answer {
    int exception = 0; // a Modbus exception code, 0 for a normal answer
    std::uint16_t address = 0;
    std::vector<std::uint16_t> values; // read, or written
    std::vector<TCan_Frame> frames;    // to send
};

class TGateway_Core {
  public:
    TGateway_Core(TBank_Content banks, TGateway_Printer& printer)
        : map_(std::move(banks)), printer_(printer) {}
    const TGateway_Map& Map() const { return map_; }

    // A request's PDU (function code first, no address or checksum).
    TModbus_Answer Request(const std::uint8_t* pdu, std::size_t length);
    // A frame from the bus; the frames that go out in answer.
    std::vector<TCan_Frame> Frame(const TCan_Frame& f, TGateway_Map::Clock::time_point now);
    std::vector<TCan_Frame> Tick(TGateway_Map::Clock::time_point now);

  private:
    std::vector<TCan_Frame> Report(const TGateway_Map::Events& events);

    TGateway_Map map_;
    TGateway_Printer& printer_;
    TGateway_Map::Events events_;
};

} // namespace sim
