/*
 * Turns the frames, commands and answers of the line protocol into text and back. Frame_Text and
 * Parse_Frame are the core: received answers and both line parsers go through them, so the same
 * frame limits hold in each direction. TLine_Reader cuts the byte stream into lines, whose text
 * then goes to Parse_Command on the adapter side or, with its end character, to Parse_Answer on
 * the host side. The reader alone keeps state between calls.
 */
#include "Slcan.h"

#include "IntText.h"

namespace kolvex::slcan {

namespace {

// The position is the S code itself, so the order is part of the protocol: 500000 stands at index
// 6 and is sent as "S6". Parse_Command accepts '0' to '8' on its own and must be kept in step with
// the number of entries.
constexpr std::array<std::uint32_t, 9> Code_Rates = {10000,  20000,  50000,  100000, 125000,
                                                     250000, 500000, 800000, 1000000};

} // namespace

std::optional<TFrame> Data_Frame(std::uint32_t id, bool extended,
                                 const std::vector<std::uint8_t>& bytes) {
    // The size is checked before it is narrowed to eight bits and before the copy into the fixed
    // array, which holds only Max_Data bytes.
    if (bytes.size() > Max_Data || id > (extended ? Max_Extended_Id : Max_Standard_Id))
        return std::nullopt;
    TFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.length = static_cast<std::uint8_t>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        frame.data[i] = bytes[i];
    return frame;
}

bool Is_Valid(const TFrame& frame) {
    if (frame.id > (frame.extended ? Max_Extended_Id : Max_Standard_Id))
        return false;
    if (frame.length > Max_Data)
        return false;
    // Bytes past the length (all bytes of a remote frame) must be zero, so
    // that two equal texts always mean two equal frames.
    const std::size_t used = frame.remote ? 0 : frame.length;
    for (std::size_t i = used; i < Max_Data; ++i)
        if (frame.data[i] != 0)
            return false;
    return true;
}

std::string Frame_Text(const TFrame& frame) {
    if (!Is_Valid(frame))
        return {};
    std::string text;
    text += frame.remote ? (frame.extended ? 'R' : 'r') : (frame.extended ? 'T' : 't');
    Append_Hex(text, frame.id, frame.extended ? 8 : 3);
    // One digit is enough because Is_Valid has limited the length to 8. A remote frame writes the
    // length it asks for, with no data after it.
    text += static_cast<char>('0' + frame.length);
    if (!frame.remote)
        for (std::size_t i = 0; i < frame.length; ++i)
            Append_Hex(text, frame.data[i], 2);
    return text;
}

// Works by fixed positions: "t1232AABB" has its id at 1 to 3, the length at 4 and the data at 5 to
// 8. The length digit fixes where the data ends, so whatever follows can only be a time stamp.
std::optional<TFrame_Text> Parse_Frame(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    TFrame frame;
    switch (text[0]) {
    case 't':
        break;
    case 'T':
        frame.extended = true;
        break;
    case 'r':
        frame.remote = true;
        break;
    case 'R':
        frame.extended = frame.remote = true;
        break;
    default:
        return std::nullopt;
    }
    const std::size_t id_digits = frame.extended ? 8 : 3;
    if (text.size() < 1 + id_digits + 1)
        return std::nullopt;
    const auto id = kolvex::Parse_Hex_Digits(text.substr(1, id_digits));
    // The digits can hold more than an id may: "FFF" parses, but exceeds 0x7FF.
    if (!id || *id > (frame.extended ? Max_Extended_Id : Max_Standard_Id))
        return std::nullopt;
    frame.id = *id;
    const char length = text[1 + id_digits];
    if (length < '0' || length > '8')
        return std::nullopt;
    frame.length = static_cast<std::uint8_t>(length - '0');
    std::size_t at = 1 + id_digits + 1;
    if (!frame.remote) {
        if (text.size() < at + 2u * frame.length)
            return std::nullopt;
        for (std::size_t i = 0; i < frame.length; ++i, at += 2) {
            const auto byte = kolvex::Parse_Hex_Digits(text.substr(at, 2));
            if (!byte)
                return std::nullopt;
            frame.data[i] = static_cast<std::uint8_t>(*byte);
        }
    }
    TFrame_Text result{frame, std::nullopt};
    const std::string_view rest = text.substr(at);
    if (rest.empty())
        return result;
    // Parse_Hex_Digits accepts 1 to 8 digits, so the count of exactly four is checked here; it
    // also makes the cast to 16 bits lossless.
    if (rest.size() != 4)
        return std::nullopt;
    const auto stamp = kolvex::Parse_Hex_Digits(rest);
    if (!stamp)
        return std::nullopt;
    result.timestamp = static_cast<std::uint16_t>(*stamp);
    return result;
}

std::optional<int> Rate_Code(std::uint32_t bits_per_second) {
    for (std::size_t i = 0; i < Code_Rates.size(); ++i)
        if (Code_Rates[i] == bits_per_second)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::uint32_t> Rate_Of_Code(int code) {
    if (code < 0 || code >= static_cast<int>(Code_Rates.size()))
        return std::nullopt;
    return Code_Rates[static_cast<std::size_t>(code)];
}

std::optional<std::string> Rate_Line(std::uint32_t bits_per_second) {
    const auto code = Rate_Code(bits_per_second);
    if (!code)
        return std::nullopt;
    return std::string("S") + static_cast<char>('0' + *code);
}

std::string Timing_Line(std::uint8_t btr0, std::uint8_t btr1) {
    std::string line = "s";
    Append_Hex(line, btr0, 2);
    Append_Hex(line, btr1, 2);
    return line;
}

// The command starts as Invalid, and a branch sets the kind only once its whole line has been
// checked, so a return after a failed check reports Invalid.
TCommand Parse_Command(std::string_view line) {
    using K = TCommand::TKind;
    TCommand command;
    if (line.empty())
        return command;
    const std::string_view rest = line.substr(1);
    switch (line[0]) {
    case 't':
    case 'T':
    case 'r':
    case 'R': {
        // A host sends no time stamps.
        const auto parsed = Parse_Frame(line);
        if (parsed && !parsed->timestamp) {
            command.kind = K::Transmit;
            command.frame = parsed->frame;
        }
        return command;
    }
    case 'S':
        if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '8') {
            command.kind = K::Set_Rate;
            command.rate_code = rest[0] - '0';
        }
        return command;
    case 's':
        if (rest.size() == 4) {
            const auto btr = kolvex::Parse_Hex_Digits(rest);
            if (btr) {
                command.kind = K::Set_Timing;
                // The four digits were read as one number with BTR0 on top: "031C" gives 0x031C,
                // split into 0x03 and 0x1C, the reverse of Timing_Line.
                command.btr0 = static_cast<std::uint8_t>(*btr >> 8);
                command.btr1 = static_cast<std::uint8_t>(*btr & 0xFF);
            }
        }
        return command;
    case 'Z':
        if (rest == "0" || rest == "1") {
            command.kind = K::Timestamp;
            command.on = rest == "1";
        }
        return command;
    default:
        break;
    }
    // The remaining commands are a bare letter, so "O1" stays Invalid and does not open.
    if (!rest.empty())
        return command;
    switch (line[0]) {
    case 'O':
        command.kind = K::Open;
        break;
    case 'L':
        command.kind = K::Listen;
        break;
    case 'C':
        command.kind = K::Close;
        break;
    case 'V':
        command.kind = K::Version;
        break;
    case 'N':
        command.kind = K::Serial;
        break;
    case 'F':
        command.kind = K::Status;
        break;
    default:
        break;
    }
    return command;
}

std::string Transmitted_Answer(bool extended) {
    return std::string(1, extended ? 'Z' : 'z') + Cr;
}

std::string Received_Answer(const TFrame& frame, std::optional<std::uint16_t> timestamp) {
    std::string text = Frame_Text(frame);
    // Frame_Text is empty just for an invalid frame; the answer is then a BEL and not a time stamp
    // without a frame.
    if (text.empty())
        return Error_Answer();
    if (timestamp)
        Append_Hex(text, *timestamp, 4);
    return text + Cr;
}

std::string Version_Answer(std::string_view four_chars) {
    return "V" + std::string(four_chars) + Cr;
}

std::string Serial_Answer(std::string_view four_chars) {
    return "N" + std::string(four_chars) + Cr;
}

std::string Status_Answer(std::uint8_t flags) {
    std::string text = "F";
    Append_Hex(text, flags, 2);
    return text + Cr;
}

TAnswer Parse_Answer(std::string_view line, char end) {
    using K = TAnswer::TKind;
    TAnswer answer;
    // Holds the whole line unless a V, N or F answer matches below and replaces it with the
    // characters after the letter.
    answer.text = std::string(line);
    if (end == Bel) {
        answer.kind = K::Error;
        return answer;
    }
    // Overlong text from TLine_Reader, ended by '\0', stops here as Unknown, even when it begins
    // like a valid answer.
    if (end != Cr)
        return answer;
    if (line.empty()) {
        answer.kind = K::Ok;
        return answer;
    }
    const std::string_view rest = line.substr(1);
    switch (line[0]) {
    case 'z':
    case 'Z':
        if (rest.empty())
            answer.kind = K::Transmitted;
        return answer;
    case 't':
    case 'T':
    case 'r':
    case 'R':
        if (const auto parsed = Parse_Frame(line)) {
            answer.kind = K::Frame;
            answer.frame = parsed->frame;
            answer.timestamp = parsed->timestamp;
        }
        return answer;
    case 'V':
    case 'N':
        if (rest.size() == 4) {
            answer.kind = line[0] == 'V' ? K::Version : K::Serial;
            answer.text = std::string(rest);
        }
        return answer;
    case 'F':
        if (rest.size() == 2 && kolvex::Parse_Hex_Digits(rest)) {
            answer.kind = K::Status;
            answer.text = std::string(rest);
        }
        return answer;
    default:
        return answer;
    }
}

// A line may arrive in pieces, because pending_ and dropping_ outlive the call: "t12" yields
// nothing yet, and "32AABB" with a CR then completes "t1232AABB".
std::vector<TLine_Reader::TLine> TLine_Reader::Feed(std::string_view bytes) {
    std::vector<TLine> lines;
    for (char c : bytes) {
        // Skipped before anything else, so the LF of a CR LF pair neither starts the next line nor
        // counts toward its length.
        if (c == '\n')
            continue;
        if (c == Cr || c == Bel) {
            // The end of an overlong line closes what was already dropped.
            if (!dropping_)
                lines.push_back({pending_, c});
            dropping_ = false;
            pending_.clear();
            continue;
        }
        if (dropping_)
            continue;
        pending_ += c;
        // Max_Line is 30, so a line of exactly 30 characters may still wait for its end; the 31st
        // gives it up.
        if (pending_.size() > Max_Line) {
            lines.push_back({pending_, '\0'});
            pending_.clear();
            dropping_ = true;
        }
    }
    return lines;
}

} // namespace kolvex::slcan
