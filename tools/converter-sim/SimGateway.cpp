/*
 * Turns Modbus requests, bus frames and timer ticks into calls on the mapping, and its events into
 * printed lines and outgoing frames. Request, Frame and Tick each empty the shared events_ list,
 * let the mapping fill it, and pass it to Report, which prints and picks out the frames to send.
 * The list is reused without a lock, so these calls must not overlap.
 */
#include "SimGateway.h"

#include <iostream>

namespace sim {

namespace {

constexpr int Illegal_Function = 1;
constexpr int Illegal_Data_Address = 2;
constexpr int Illegal_Data_Value = 3;
constexpr std::uint16_t Max_Read = 125;
constexpr std::uint16_t Max_Write = 123;

// Modbus sends the high byte first: 12 34 in hex gives 0x1234. The caller must have checked that
// two bytes are there.
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

const char* Parity_Name(std::uint32_t p) {
    return p == 1 ? "odd" : p == 2 ? "even" : "no";
}

std::string Json_Text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Control characters are dropped, not escaped. The cast matters where char is signed:
        // bytes of 0x80 and up would compare as negative and be lost from UTF-8 text.
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

} // namespace

void TGateway_Printer::Start(const std::string& folder, const TBank_Content& b) {
    const std::string what = "previews the mapping of " + folder +
                             "; it is not the converter's firmware, and settings whose effect "
                             "only the firmware knows are played as the README says";
    const std::string setting =
        "Modbus slave " + std::to_string(b.Device_Address) + ", " + std::to_string(b.Serial_Rate) +
        " bit/s, " + Parity_Name(b.Parity) + " parity; CAN " + std::to_string(b.CAN_Rate) +
        " bit/s; " + std::to_string(b.Receive_Count) + " receive and " +
        std::to_string(b.Frames.size() - b.Receive_Count) + " transmit frames, " +
        std::to_string(b.Registers.size()) + " registers";
    if (json_)
        std::cout << "{\"event\":\"start\",\"note\":" << Json_Text(what)
                  << ",\"settings\":" << Json_Text(setting) << "}" << std::endl;
    else
        std::cout << "converter-sim gateway: " << what << "\n"
                  << "converter-sim gateway: " << setting << std::endl;
}

void TGateway_Printer::Ready(const std::string& tcp, const std::string& rtu,
                             const std::string& can) {
    if (json_) {
        std::cout << "{\"event\":\"ready\",\"modbus_tcp\":" << Json_Text(tcp)
                  << ",\"modbus_rtu\":" << Json_Text(rtu) << ",\"can\":" << Json_Text(can) << "}"
                  << std::endl;
        return;
    }
    std::cout << "converter-sim gateway: ready;";
    if (!tcp.empty())
        std::cout << " Modbus TCP on " << tcp << ";";
    if (!rtu.empty())
        std::cout << " Modbus RTU on " << rtu << ";";
    std::cout << (can.empty() ? " no CAN bus" : " CAN through " + can) << std::endl;
}

void TGateway_Printer::Events(const TGateway_Map::Events& events) {
    for (const TGateway_Event& e : events)
        std::cout << (json_ ? Event_Json(e) : Event_Text(e)) << "\n";
    // Flushed once per batch, so a reader on a pipe sees the events promptly without a flush for
    // every line.
    if (!events.empty())
        std::cout.flush();
}

void TGateway_Printer::Note(const std::string& text) {
    if (json_)
        std::cout << "{\"event\":\"note\",\"text\":" << Json_Text(text) << "}" << std::endl;
    else
        std::cout << "converter-sim gateway: " << text << std::endl;
}

std::vector<TCan_Frame> TGateway_Core::Report(const TGateway_Map::Events& events) {
    printer_.Events(events);
    std::vector<TCan_Frame> out;
    for (const TGateway_Event& e : events)
        if (e.Kind == TGateway_Event::TKind::Frame_Out)
            out.push_back(e.Frame);
    return out;
}

TModbus_Answer TGateway_Core::Request(const std::uint8_t* pdu, std::size_t length) {
    TModbus_Answer a;
    events_.clear();
    // The function code, address and count or value take five bytes, so everything read up to
    // pdu[4] is covered by this test. A shorter request is answered without asking the mapping or
    // printing anything.
    if (length < 5) {
        a.exception = length ? Illegal_Function : Illegal_Data_Value;
        return a;
    }
    const std::uint8_t function = pdu[0];
    a.address = U16(pdu + 1);
    switch (function) {
    case 3:
    case 4: {
        const std::uint16_t count = U16(pdu + 3);
        // Keeps the answer within what one Modbus reply can hold: 125 registers are 250 data
        // bytes.
        if (count < 1 || count > Max_Read)
            a.exception = Illegal_Data_Value;
        else if (!map_.Read(a.address, count, function == 4, a.values, events_))
            a.exception = Illegal_Data_Address;
        break;
    }
    case 6:
        // Function 6 has the value itself where the others have a count, so it becomes a write of
        // one register.
        a.values = {U16(pdu + 3)};
        if (!map_.Write(a.address, a.values, events_))
            a.exception = Illegal_Data_Address;
        break;
    case 16: {
        const std::uint16_t count = U16(pdu + 3);
        // The length is tested before pdu[5] is touched. Two registers need a byte count of 4 and
        // at least 10 bytes in all; the loop below relies on this to stay inside the request.
        if (count < 1 || count > Max_Write || length < 6 || pdu[5] != 2 * count ||
            length < 6 + 2 * std::size_t(count)) {
            a.exception = Illegal_Data_Value;
            break;
        }
        for (std::size_t i = 0; i < count; ++i)
            a.values.push_back(U16(pdu + 6 + 2 * i));
        if (!map_.Write(a.address, a.values, events_))
            a.exception = Illegal_Data_Address;
        break;
    }
    default:
        a.exception = Illegal_Function;
    }
    // Reached by refused requests too, so events the mapping recorded before refusing are still
    // printed and their frames still sent.
    a.frames = Report(events_);
    return a;
}

std::vector<TCan_Frame> TGateway_Core::Frame(const TCan_Frame& f,
                                             TGateway_Map::Clock::time_point now) {
    events_.clear();
    map_.Receive(f, now, events_);
    return Report(events_);
}

std::vector<TCan_Frame> TGateway_Core::Tick(TGateway_Map::Clock::time_point now) {
    events_.clear();
    map_.Tick(now, events_);
    // A tick with nothing to tell returns at once, without going through the printer.
    return events_.empty() ? std::vector<TCan_Frame>{} : Report(events_);
}

} // namespace sim
