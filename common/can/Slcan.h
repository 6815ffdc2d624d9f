#pragma once
// The ASCII line protocol of the cheap serial CAN adapters (slcan): the host's
// command lines, the adapter's answers and the frames it reports. Both sides
// live here, so the updater (host) and the simulator (adapter) read and write
// the same text. No I/O and no Qt.
//
// Host to adapter, each line ended by CR:
//   t iii l dd..      standard data frame (3 hex id digits, length 0..8, data)
//   T iiiiiiii l dd.. extended data frame (8 hex id digits)
//   r iii l / R iiiiiiii l   remote frames (length, no data)
//   S0..S8            bit rate 10k 20k 50k 100k 125k 250k 500k 800k 1M
//   s xx yy           bit timing registers (BTR0 BTR1)
//   O / L / C         open, open listening only, close
//   V / N / F         version, serial number, status flags
//   Z0 / Z1           time stamps on received frames off / on
// Adapter to host: CR is "done", BEL is "refused"; a sent frame is confirmed
// by "z" (standard) or "Z" (extended) and CR, or by a bare CR on some
// adapters; received frames come as the frame text (optionally followed by a
// 4-digit time stamp) and CR; V, N and F answer with their letter, four
// (two for F) characters and CR.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::slcan {

// Before a port name, says the adapter on it is an slcan adapter: "slcan:COM7",
// as the CAN updater's command line and the configurator write it.
inline constexpr std::string_view Port_Prefix = "slcan:";

inline constexpr char Cr = '\r';
inline constexpr char Bel = '\a';

inline constexpr std::uint32_t Max_Standard_Id = 0x7FF;
inline constexpr std::uint32_t Max_Extended_Id = 0x1FFFFFFF;
inline constexpr std::size_t Max_Data = 8;

// Longest line either side sends (an extended frame with eight bytes and a
// time stamp); a reader drops text that runs longer without an end.
inline constexpr std::size_t Max_Line = 1 + 8 + 1 + 16 + 4;

struct TFrame {
    std::uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    std::uint8_t length = 0;                   // 0..8; a remote frame asks for this many bytes
    std::array<std::uint8_t, Max_Data> data{}; // bytes past length are zero
    bool operator==(const TFrame&) const = default;
};

// A data frame; nullopt when the id does not fit or there are more than 8 bytes.
std::optional<TFrame> Data_Frame(std::uint32_t id, bool extended,
                                 const std::vector<std::uint8_t>& bytes);

bool Is_Valid(const TFrame& frame);

// The frame's text without CR ("t1232AABB"); empty for an invalid frame.
std::string Frame_Text(const TFrame& frame);

struct TFrame_Text {
    TFrame frame;
    std::optional<std::uint16_t> timestamp;
};
// Reads a frame's text (either case of hex digits); four more hex digits are
// taken as a time stamp. nullopt on anything else.
std::optional<TFrame_Text> Parse_Frame(std::string_view text);

// The S codes: 0..8 for the nine rates the protocol names; nullopt for any
// other rate (5 kbit/s and 62.5 kbit/s have none).
std::optional<int> Rate_Code(std::uint32_t bits_per_second);
std::optional<std::uint32_t> Rate_Of_Code(int code);

// Host lines, without CR.
std::optional<std::string> Rate_Line(std::uint32_t bits_per_second); // "S6"
std::string Timing_Line(std::uint8_t btr0, std::uint8_t btr1);       // "s031C"
inline std::string Open_Line() {
    return "O";
}
inline std::string Listen_Line() {
    return "L";
}
inline std::string Close_Line() {
    return "C";
}
inline std::string Version_Line() {
    return "V";
}
inline std::string Serial_Line() {
    return "N";
}
inline std::string Status_Line() {
    return "F";
}
inline std::string Timestamp_Line(bool on) {
    return on ? "Z1" : "Z0";
}
// What goes on the wire for a host line.
inline std::string Wire(std::string_view line) {
    return std::string(line) + Cr;
}

// A host line as the adapter reads it.
struct TCommand {
    enum class TKind {
        Transmit,   // frame
        Set_Rate,   // rate_code
        Set_Timing, // btr0, btr1
        Open,
        Listen,
        Close,
        Version,
        Serial,
        Status,
        Timestamp, // on
        Invalid,   // the adapter answers BEL
    };
    TKind kind = TKind::Invalid;
    TFrame frame;
    int rate_code = -1;
    std::uint8_t btr0 = 0;
    std::uint8_t btr1 = 0;
    bool on = false;
};
TCommand Parse_Command(std::string_view line);

// Adapter answers, with their ending.
inline std::string Ok_Answer() {
    return std::string(1, Cr);
}
inline std::string Error_Answer() {
    return std::string(1, Bel);
}
std::string Transmitted_Answer(bool extended); // "z\r" or "Z\r"
std::string Received_Answer(const TFrame& frame,
                            std::optional<std::uint16_t> timestamp = std::nullopt);
std::string Version_Answer(std::string_view four_chars); // "V" + 4 chars + CR
std::string Serial_Answer(std::string_view four_chars);  // "N" + 4 chars + CR
std::string Status_Answer(std::uint8_t flags);           // "F" + 2 hex digits + CR

// An adapter answer as the host reads it.
struct TAnswer {
    enum class TKind {
        Ok,          // bare CR
        Error,       // BEL
        Transmitted, // "z" or "Z"
        Frame,       // a received frame, in frame (and timestamp)
        Version,     // text holds the four characters
        Serial,      // text holds the four characters
        Status,      // text holds the two hex digits
        Unknown,     // text holds what came
    };
    TKind kind = TKind::Unknown;
    TFrame frame;
    std::optional<std::uint16_t> timestamp;
    std::string text;
};
TAnswer Parse_Answer(std::string_view line, char end);

// Cuts what has arrived into lines ended by CR or BEL; keeps the unfinished
// rest for the next call. Text longer than Max_Line with no end is given back
// once as a line ended by '\0', and the rest of it up to the next end is
// dropped. LF is ignored (some hosts send CR LF). Used by both sides.
class TLine_Reader {
  public:
    struct TLine {
        std::string text;
        char end = Cr; // Cr, Bel, or '\0' for text dropped as too long
    };
    std::vector<TLine> Feed(std::string_view bytes);
    bool Has_Pending() const { return !pending_.empty(); }
    void Clear() {
        pending_.clear();
        dropping_ = false;
    }

  private:
    std::string pending_;
    bool dropping_ = false;
};

} // namespace kolvex::slcan
