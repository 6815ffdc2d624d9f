/*
 * Carries the boot protocol over slcan by translating single lines and frames. The host side turns
 * adapter lines into slcan lines and received frames into reports; the simulator side does the
 * reverse. Every frame passes through To_Slcan or From_Slcan, so the identifier and byte order
 * rules are kept there for both ends. No state is held between calls.
 */
#include "SlcanBridge.h"

#include "IntText.h"

namespace kolvex::can {

namespace {

constexpr std::string_view Packet_Tag = "SEND_PACKET=";
constexpr std::string_view Rate_Tag = "BAUDRATE_CAN=";
constexpr std::size_t Packet_Length = Packet_Tag.size() + 8 + 16 + 2;

std::optional<std::uint32_t> Hex_Word(std::string_view digits) {
    if (digits.size() != 8)
        return std::nullopt;
    return kolvex::Parse_Hex_Digits(digits);
}

} // namespace

std::optional<std::string> Slcan_Port(std::string_view port) {
    // A port without the prefix gives nullopt, which is how a caller tells the two kinds of
    // adapter apart.
    if (!port.starts_with(Slcan_Prefix))
        return std::nullopt;
    return std::string(port.substr(Slcan_Prefix.size()));
}

std::uint32_t Bus_Id(std::uint32_t protocol_id) {
    // Boot_Id 0x220559FF goes onto the bus as 0x020559FF.
    return protocol_id & slcan::Max_Extended_Id;
}

std::uint32_t Protocol_Id(std::uint32_t bus_id) {
    // The bits put back are taken from Boot_Id and amount to 0x20000000. This restores the other
    // protocol identifiers too, because they all have that same high bit.
    return bus_id | (Boot_Id & ~slcan::Max_Extended_Id);
}

bool Slcan_Can_Set(std::uint32_t bits_per_second) {
    return slcan::Rate_Code(bits_per_second).has_value();
}

std::optional<slcan::TFrame> To_Slcan(const TFrame& frame) {
    const auto chars = Decode_Data_Field(frame.data);
    if (!chars)
        return std::nullopt;
    // Decoding has already undone the reversal within each half, so the bus carries the characters
    // in reading order.
    return slcan::Data_Frame(Bus_Id(frame.id), true,
                             std::vector<std::uint8_t>(chars->begin(), chars->end()));
}

TFrame From_Slcan(const slcan::TFrame& frame) {
    // A remote frame has no data to copy. Encode_Data_Field then fills the gap with '0'
    // characters, as it does for a frame shorter than eight bytes.
    std::string chars(frame.remote ? 0 : frame.length, '\0');
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<char>(frame.data[i]);
    return {frame.extended ? Protocol_Id(frame.id) : frame.id, Encode_Data_Field(chars)};
}

TSlcan_Lines Slcan_Lines_For(std::string_view line) {
    TSlcan_Lines out;
    if (line.starts_with(Rate_Tag)) {
        const auto rate = Hex_Word(line.substr(Rate_Tag.size()));
        // An unreadable number and a rate without a code both end without a line; rate itself is
        // kept so that the reason can tell them apart.
        const auto code = rate ? slcan::Rate_Line(*rate) : std::nullopt;
        if (!code) {
            out.ok = false;
            out.reason =
                rate ? "an slcan adapter cannot be set to " + std::to_string(*rate) + " bit/s"
                     : "not a bit rate: " + std::string(line);
            return out;
        }
        // An slcan channel takes a new rate only while closed, so the order matters: close, set,
        // then reopen so that frames flow again.
        out.lines = {slcan::Close_Line(), *code, slcan::Open_Line()};
        return out;
    }
    if (line.starts_with(Packet_Tag)) {
        // The exact length is checked first, which keeps both substr calls within the line.
        const auto id = line.size() == Packet_Length ? Hex_Word(line.substr(Packet_Tag.size(), 8))
                                                     : std::nullopt;
        const auto frame = id ? To_Slcan({*id, std::string(line.substr(Packet_Tag.size() + 8, 16))})
                              : std::nullopt;
        if (!frame) {
            out.ok = false;
            out.reason = "not a packet line: " + std::string(line);
            return out;
        }
        out.lines = {slcan::Frame_Text(*frame)};
        return out;
    }
    // DISABLE BIN MODE, DISABLE INFO MESSAGE, ENABLE CAN RXTX and the maps
    // concern only the described adapter: an slcan adapter passes every
    // frame once it is open.
    return out;
}

std::string Report_For(const slcan::TFrame& frame) {
    const TFrame f = From_Slcan(frame);
    return "PR=" + Hex8(f.id) + ":" + f.data + "\r\n";
}

std::string Adapter_Line_For(const slcan::TCommand& command) {
    using K = slcan::TCommand::TKind;
    switch (command.kind) {
    case K::Transmit:
        // Packet lines stand for extended data frames only, so other frames give the empty answer
        // that means no counterpart.
        if (!command.frame.extended || command.frame.remote)
            return {};
        return Packet_Line(From_Slcan(command.frame));
    case K::Set_Rate:
        if (const auto rate = slcan::Rate_Of_Code(command.rate_code))
            return Baudrate_Line(*rate);
        return {};
    default:
        return {};
    }
}

std::vector<slcan::TFrame> Frames_Of_Reports(std::string_view reports) {
    std::vector<slcan::TFrame> frames;
    for (const TReport& r : Parse_Reports(reports)) {
        if (!r.id)
            continue;
        // Reports whose data is not 16 hexadecimal digits are dropped silently, like those without
        // a readable identifier, so the result can be shorter than the list of reports.
        if (auto f = To_Slcan({*r.id, r.data.substr(0, 16)}))
            frames.push_back(*f);
    }
    return frames;
}

} // namespace kolvex::can
