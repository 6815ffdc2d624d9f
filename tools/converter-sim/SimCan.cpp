/*
 * Plays the converter as seen through a CAN adapter: command lines go in, report lines come out.
 * Feed cuts the text into lines, while Transmit and Set_Rate turn slcan commands into the same
 * lines, so both kinds of adapter share Line. From there a packet passes through Frame, which
 * gathers a message in message_, to Message, which asks core_ and has Reports cut the answer up.
 * Packets get through only while adapter_rate_ equals the rate core_'s state calls for, so a boot
 * request must come first, then a change to the boot loader's rate, then the messages.
 */
#include "SimCan.h"

#include "BootProtocol.h"
#include "CanFraming.h"
#include "IntText.h"
#include "SlcanBridge.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace sim {

namespace can = kolvex::can;
namespace code = bootlink::code;

namespace {

constexpr std::string_view Packet_Tag = "SEND_PACKET=";
constexpr std::string_view Rate_Tag = "BAUDRATE_CAN=";
constexpr std::uint32_t Foreign_Id = 0x18FF1234;

// Transmit reads these lines back through Frames_Of_Reports, so the format must stay one it
// understands.
std::string Report(std::uint32_t id, std::string_view chars) {
    return "PR=" + can::Hex8(id) + ":" + can::Encode_Data_Field(chars) + "\r\n";
}

std::string Hex_Text(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes)
        kolvex::Append_Hex(text, b, 2);
    return text;
}

} // namespace

TSim_Can::TSim_Can(TConverter_Core& core, TCan_Options options) : core_(core), options_(options) {}

void TSim_Can::Note(const std::string& what) {
    if (Log)
        Log(what);
}

// Worked out on each call, so it changes the moment core_ enters the boot loader, while
// adapter_rate_ waits for a rate line.
std::uint32_t TSim_Can::Bus_Rate() const {
    return core_.In_Boot_Loader() ? can::Boot_Loader_Rate : options_.can_rate;
}

std::string TSim_Can::Feed(std::string_view bytes) {
    if (options_.slcan)
        return slcan_.Feed(bytes);
    std::string out;
    pending_ += bytes;
    // Either character ends a line, so CR LF yields an empty second line, skipped below. After
    // "A\r" and then "\nB", "A" has been handled once and "B" waits in pending_ for its own end.
    for (std::size_t end; (end = pending_.find_first_of("\r\n")) != std::string::npos;) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty())
            out += Line(line);
    }
    return out;
}

std::vector<kolvex::slcan::TFrame> TSim_Can::Transmit(const kolvex::slcan::TCommand& c) {
    const std::string line = can::Adapter_Line_For(c);
    if (line.empty()) // a frame the boot protocol has none of
        return {};
    return can::Frames_Of_Reports(Line(line));
}

void TSim_Can::Set_Rate(const kolvex::slcan::TCommand& c) {
    Line(can::Adapter_Line_For(c));
}

void TSim_Can::Setup_Taken() {
    ++trace_.setup_lines;
}

std::string TSim_Can::Line(const std::string& line) {
    if (line.starts_with(Rate_Tag)) {
        // The rate is in hexadecimal: "3D090" is 250000. An unreadable value leaves the old rate
        // in force.
        if (auto rate = kolvex::Parse_Hex_Digits(std::string_view(line).substr(Rate_Tag.size()))) {
            adapter_rate_ = *rate;
            trace_.adapter_rates.push_back(*rate);
            Note("adapter at " + std::to_string(*rate) + " bit/s");
        }
        return {};
    }
    if (line.starts_with(Packet_Tag)) {
        ++trace_.packets;
        // identifier (8), data (16), length "08"
        const std::string_view body = std::string_view(line).substr(Packet_Tag.size());
        // A short body is harmless here, but the size test must come before substr(8, 16), which
        // throws when the body has fewer than 8 characters.
        const auto id = kolvex::Parse_Hex_Digits(body.substr(0, 8));
        if (!id || body.size() < 24)
            return {};
        const std::string data(body.substr(8, 16));
        // Noted before the rate check, so the trace also holds requests sent at a rate the
        // converter does not hear.
        if (*id == can::Boot_Id && data == can::Boot_Request_Frame().data)
            trace_.boot_requests_at.push_back(adapter_rate_);
        // A frame sent at another rate than the converter's is not heard.
        if (adapter_rate_ != Bus_Rate())
            return {};
        return Frame(*id, data);
    }
    ++trace_.setup_lines; // DISABLE BIN MODE, MAPPA29=, ...: nothing to answer
    return {};
}

std::string TSim_Can::Frame(std::uint32_t id, const std::string& data) {
    if (!core_.In_Boot_Loader()) {
        if (id == can::Boot_Id && data == can::Boot_Request_Frame().data) {
            if (core_.Boot_Entry())
                Note("boot request heard at " + std::to_string(adapter_rate_) +
                     " bit/s: boot loader at 1 Mbit/s");
        } else if (id == can::End_Frame_Id) {
            ++trace_.messages_to_application;
        }
        return {};
    }
    const auto chars = can::Decode_Data_Field(data);
    if (!chars)
        return {};
    // The identifier carries the position: base + 16 fills characters 16 to 23. Frames may thus
    // come out of order, and a gap is left as '0' characters instead of shifting the text.
    if (id >= can::Message_Id_Base && id < can::End_Frame_Id &&
        (id - can::Message_Id_Base) % 8 == 0) {
        const std::size_t at = id - can::Message_Id_Base;
        if (message_.size() < at + 8)
            message_.resize(at + 8, '0');
        message_.replace(at, 8, *chars);
        return {};
    }
    if (id == can::End_Frame_Id) {
        // The end frame starts with the length in three decimal digits. "021" after three frames
        // keeps 21 of the 24 characters and drops the padding; min caps a length beyond what
        // arrived.
        const auto length = static_cast<std::size_t>(std::atoi(chars->substr(0, 3).c_str()));
        const std::string text = message_.substr(0, std::min(length, message_.size()));
        message_.clear();
        return Message(text);
    }
    return {};
}

std::string TSim_Can::Foreign_Report() const {
    const bool foreign = options_.foreign_reports || core_.Has_Fault(TFault_Kind::Garbage);
    return foreign ? Report(Foreign_Id, "FOREIGN!") : std::string();
}

// Twenty characters give reports of 8, 8 and 4. A foreign report, if enabled, goes before the
// first and after the second.
std::string TSim_Can::Reports(const std::string& chars) const {
    std::string out = Foreign_Report();
    for (std::size_t at = 0; at < chars.size(); at += 8) {
        out += Report(can::Boot_Id, chars.substr(at, 8));
        if (at == 8)
            out += Foreign_Report(); // in the middle of an answer too
    }
    return out;
}

std::string TSim_Can::Message(const std::string& text) {
    const auto host = bootlink::Parse_Host_Text(text);
    if (!host) {
        Note("not a boot command: " + text);
        return Reports("ERROR\r\n");
    }
    ++trace_.messages;
    if (host->code == code::Presence)
        ++trace_.presence_queries;
    if (host->code == code::Jump) {
        ++trace_.jumps;
        Note("jump to the application");
    }
    // Refused before core_ sees the command, though the trace has already counted it.
    if (host->code == code::Write_Info && options_.refuse_info_block)
        return Reports("ERROR\r\n");
    const TCore_Reply reply = core_.Handle(*host);
    switch (reply.kind) {
    case TCore_Reply::None:
        return {};
    case TCore_Reply::Ack:
        // The presence answer: two reports of the boot loader's name.
        return host->code == code::Presence ? Reports("BOOT93817 CAN V1") : Reports("O.K.\r\n");
    case TCore_Reply::Refusal:
        return Reports("ERROR\r\n");
    case TCore_Reply::Data: {
        // Two characters a byte, so a report carries four bytes. Spoiling hits the second report
        // with characters that are not hex digits; an answer of up to four bytes has none and
        // stays whole.
        std::string chars = Hex_Text(reply.data);
        // The CAN answer has no checksum to spoil: spoil one report instead.
        if (reply.corrupt_checksum && chars.size() > 8)
            chars.replace(8, 8, "XYZW-XYZ");
        return Reports(chars);
    }
    }
    return {};
}

} // namespace sim
