#pragma once
// How the boot-protocol text travels through the USB-to-CAN adapter: the
// adapter's text lines, the CAN frames a message is cut into, and the
// decoding of the adapter's packet reports. No I/O here.
#include "CanRates.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::can {

// Identifiers of the boot protocol on the bus.
inline constexpr std::uint32_t Message_Id_Base = 0x22055000; // frame k: base + 8k
inline constexpr std::uint32_t End_Frame_Id = 0x220559FE;
inline constexpr std::uint32_t Wake_Id = 0x2FFFFFFF;
inline constexpr std::uint32_t Boot_Id = 0x220559FF; // boot request and every converter frame

// The boot loader always talks at this rate, whatever rate woke it.
inline constexpr std::uint32_t Boot_Loader_Rate = 1000000;

// Rate indexes as the configurator passes them; a search tries 3..11 in order.
inline constexpr int Search_Index = kolvex::updater::Can_Search_Index;
inline constexpr int First_Search_Index = kolvex::updater::Can_First_Search_Index;
inline constexpr int Last_Search_Index = kolvex::updater::Can_Last_Search_Index;

// Bit rate the adapter is set to for a rate index (5000 and 10000 are not offered).
std::uint32_t Rate_Of_Index(int index);
// The index a search tries `bits_per_second` at (3..11), -1 for a rate it does not try.
int Search_Index_Of_Rate(std::uint32_t bits_per_second);

// "5 Kbit/s" .. "1 Mbit/s" for indexes 1..11, empty otherwise.
std::string Rate_Text(int index);

// The eleven rates a converter's CAN port can run at, slowest first.
inline constexpr std::array<std::uint32_t, 11> Can_Rates = [] {
    std::array<std::uint32_t, 11> rates{};
    for (std::size_t i = 0; i < rates.size(); ++i)
        rates[i] = kolvex::updater::Can_Rate_Indexes[i].named;
    return rates;
}();

// 8 upper-case hexadecimal digits, zero-filled.
std::string Hex8(std::uint32_t value);

// Adapter lines, without their CR LF.
std::string Baudrate_Line(std::uint32_t bits_per_second);
std::string Map29_Line();
std::string Map11_Line();
// The six set-up lines in their order, for the given CAN bit rate.
std::vector<std::string> Setup_Lines(std::uint32_t bits_per_second);

// What goes on the wire for an adapter line.
inline std::string Adapter_Line(std::string_view text) {
    return std::string(text) + "\r\n";
}

struct TFrame {
    std::uint32_t id = 0;
    std::string data; // the 16 digits of the packet line's data field
    bool operator==(const TFrame&) const = default;
};

// "SEND_PACKET=" + identifier + data + "08", without CR LF.
std::string Packet_Line(const TFrame& frame);

// Eight characters (shorter text is padded with '0') into the adapter's digit
// order: each group of four characters is one 32-bit number whose least
// significant byte is the earlier character.
std::string Encode_Data_Field(std::string_view chars);
// Inverse of Encode_Data_Field; nullopt unless exactly 16 hexadecimal digits.
std::optional<std::string> Decode_Data_Field(std::string_view digits);

// The data frames of a message of L characters: ceil(L / 8) frames, the last
// padded with '0'.
std::vector<TFrame> Message_Frames(std::string_view message);
// The end frame: L as three decimal digits, then five '0'.
TFrame End_Frame(std::size_t length);
// Longest message the end frame can announce.
inline constexpr std::size_t Max_Message_Length = 999;

TFrame Wake_Frame();
TFrame Boot_Request_Frame();

// One "PR=" report as the adapter gives it.
struct TReport {
    std::optional<std::uint32_t> id; // nullopt when the 8 digits are not hexadecimal
    std::string data;                // up to 16 characters after the separator
};

// Every report in the received text, in order. Text before the first "PR=" and
// after a report's data is ignored.
std::vector<TReport> Parse_Reports(std::string_view text);

// True when the characters of the boot identifier's reports, joined in order,
// contain "O.K.". Other identifiers are skipped.
bool Is_Acknowledged(std::string_view text);

// The n bytes of a data answer: 4 bytes per boot-identifier report, from its
// 8 characters read as hexadecimal pairs. Fails (with the reason) on a report
// that is short or not hexadecimal, or when the reports run out before n bytes.
struct TData_Answer {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string reason;
};
TData_Answer Decode_Data_Answer(std::string_view text, std::size_t n);

// The presence answer's rule: after the first "PR=", skip past the next "PR="
// (or just two characters when there is none); the rest must begin with the
// boot identifier's digits.
bool Presence_Answer_Ok(std::string_view text);

} // namespace kolvex::can
