/*
 * Translates between the boot protocol's message text and the adapter's lines. Outgoing text is
 * cut into frames, closed by an end frame and rendered as packet lines; incoming text is split
 * into reports, from which the acknowledgement and data decoders take only those with the boot
 * identifier. The presence check scans the raw text instead. Nothing is kept between calls, so a
 * caller must pass all the text of an answer together.
 */
#include "CanFraming.h"

#include "IntText.h"

#include <algorithm>
#include <cstdio>

namespace kolvex::can {

namespace {

constexpr std::string_view Report_Tag = "PR=";
constexpr std::size_t Id_Digits = 8;
constexpr std::size_t Data_Digits = 16;
constexpr std::size_t Frame_Chars = 8;

int Hex_Value(char c) {
    return kolvex::Hex_Digit_Value(c);
}

std::optional<std::uint32_t> Parse_Hex8(std::string_view digits) {
    // An identifier cut short by the end of the text is refused here, not read as a smaller
    // number.
    if (digits.size() != Id_Digits)
        return std::nullopt;
    return kolvex::Parse_Hex_Digits(digits);
}

const char* const Hex_Digits = "0123456789ABCDEF";

void Append_Hex2(std::string& out, std::uint8_t byte) {
    out += Hex_Digits[byte >> 4];
    out += Hex_Digits[byte & 0x0F];
}

} // namespace

std::uint32_t Rate_Of_Index(int index) {
    return kolvex::updater::Can_Rate_Of_Index(index);
}

int Search_Index_Of_Rate(std::uint32_t bits_per_second) {
    return kolvex::updater::Can_Search_Index_Of_Rate(bits_per_second);
}

std::string Rate_Text(int index) {
    return std::string(kolvex::updater::Can_Rate_Text(index));
}

std::string Hex8(std::uint32_t value) {
    return kolvex::Hex_Text(value, 8);
}

std::string Baudrate_Line(std::uint32_t bits_per_second) {
    return "BAUDRATE_CAN=" + Hex8(bits_per_second);
}

std::string Map29_Line() {
    std::string line = "MAPPA29=01000000";
    // The 252 pairs and the eight digits before them make 512 digits, the same length as the
    // MAPPA11 line.
    for (int i = 0; i < 252; ++i)
        line += "FF";
    return line;
}

std::string Map11_Line() {
    return "MAPPA11=" + std::string(512, '0');
}

std::vector<std::string> Setup_Lines(std::uint32_t bits_per_second) {
    return {"DISABLE BIN MODE", "DISABLE INFO MESSAGE", Baudrate_Line(bits_per_second),
            "ENABLE CAN RXTX",  Map29_Line(),           Map11_Line()};
}

std::string Packet_Line(const TFrame& frame) {
    return "SEND_PACKET=" + Hex8(frame.id) + frame.data + "08";
}

std::string Encode_Data_Field(std::string_view chars) {
    std::string padded(chars.substr(0, Frame_Chars));
    // The padding is the character '0', not a zero byte. For example "O.K." becomes "O.K.0000" and
    // is encoded as 2E4B2E4F30303030: each half is written last character first.
    padded.resize(Frame_Chars, '0');
    std::string out;
    out.reserve(Data_Digits);
    for (std::size_t group = 0; group < 2; ++group)
        for (std::size_t i = 0; i < 4; ++i)
            Append_Hex2(out, static_cast<std::uint8_t>(padded[group * 4 + 3 - i]));
    return out;
}

std::optional<std::string> Decode_Data_Field(std::string_view digits) {
    if (digits.size() != Data_Digits)
        return std::nullopt;
    std::string chars(Frame_Chars, '\0');
    for (std::size_t pair = 0; pair < Frame_Chars; ++pair) {
        const int hi = Hex_Value(digits[2 * pair]);
        const int lo = Hex_Value(digits[2 * pair + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        const std::size_t group = pair / 4;
        // Undoes the reversal within each half: pair 0 lands at position 3, pair 3 at 0, pair 4 at
        // 7. It must stay the mirror of the index in Encode_Data_Field.
        chars[group * 4 + 3 - pair % 4] = static_cast<char>(hi * 16 + lo);
    }
    return chars;
}

std::vector<TFrame> Message_Frames(std::string_view message) {
    std::vector<TFrame> frames;
    // A message of 20 characters gives three frames with identifiers base, base + 8 and base + 16,
    // the last holding four characters and four '0'. An empty message gives no frames.
    for (std::size_t k = 0; k * Frame_Chars < message.size(); ++k)
        frames.push_back({Message_Id_Base + static_cast<std::uint32_t>(8 * k),
                          Encode_Data_Field(message.substr(k * Frame_Chars, Frame_Chars))});
    return frames;
}

TFrame End_Frame(std::size_t length) {
    char digits[4];
    // The remainder keeps the number to three digits, which with the terminator exactly fill the
    // buffer. Length 20 is announced as "02000000"; lengths above Max_Message_Length cannot be
    // expressed.
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(length % 1000));
    return {End_Frame_Id, Encode_Data_Field(std::string(digits) + "00000")};
}

TFrame Wake_Frame() {
    return {Wake_Id, std::string(Data_Digits, '0')};
}

TFrame Boot_Request_Frame() {
    // These digits are already in the data field's form and do not pass through Encode_Data_Field,
    // so no reversal is applied to them.
    return {Boot_Id, "424F4F54424F4F54"};
}

std::vector<TReport> Parse_Reports(std::string_view text) {
    std::vector<TReport> reports;
    std::size_t at = text.find(Report_Tag);
    while (at != std::string_view::npos) {
        const std::size_t body = at + Report_Tag.size();
        // The next tag bounds the segment, so a truncated report cannot borrow digits from the one
        // after it.
        const std::size_t next = text.find(Report_Tag, body);
        const std::string_view segment = text.substr(
            body, next == std::string_view::npos ? std::string_view::npos : next - body);
        TReport report;
        report.id = Parse_Hex8(segment.substr(0, Id_Digits));
        // The extra 1 steps over the separator, whatever character it is. A segment with nothing
        // after it leaves data empty, which Decode_Data_Field later refuses.
        if (segment.size() > Id_Digits + 1)
            report.data = std::string(segment.substr(Id_Digits + 1, Data_Digits));
        reports.push_back(std::move(report));
        at = next;
    }
    return reports;
}

bool Is_Acknowledged(std::string_view text) {
    std::string joined;
    for (const TReport& report : Parse_Reports(text)) {
        if (report.id != Boot_Id)
            continue;
        // The text is joined across reports because "O.K." may be split between two of them. A
        // field that does not decode is skipped here, whereas Decode_Data_Answer fails on it.
        if (auto chars = Decode_Data_Field(report.data))
            joined += *chars;
        if (joined.find("O.K.") != std::string::npos)
            return true;
    }
    return false;
}

TData_Answer Decode_Data_Answer(std::string_view text, std::size_t n) {
    TData_Answer answer;
    for (const TReport& report : Parse_Reports(text)) {
        // Tested before the report is looked at, so a damaged report after the last wanted byte
        // cannot fail a complete answer.
        if (answer.bytes.size() >= n)
            break;
        if (report.id != Boot_Id)
            continue;
        const auto chars = Decode_Data_Field(report.data);
        if (!chars) {
            answer.reason = "a report's data field is short or not hexadecimal";
            return answer;
        }
        // Each byte is hexadecimal twice over: 0x0B travels as the characters "0B", and each of
        // those takes two digits in the field. Eight characters therefore give four bytes, and n =
        // 6 uses only half of the second report.
        for (std::size_t i = 0; i < Frame_Chars && answer.bytes.size() < n; i += 2) {
            const int hi = Hex_Value((*chars)[i]);
            const int lo = Hex_Value((*chars)[i + 1]);
            if (hi < 0 || lo < 0) {
                answer.reason = "a report carries characters that are not hexadecimal digits";
                return answer;
            }
            answer.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
    }
    // On failure the bytes decoded so far stay in the answer, so callers must test ok before using
    // them.
    if (answer.bytes.size() < n) {
        answer.reason = "the answer ended after " + std::to_string(answer.bytes.size()) + " of " +
                        std::to_string(n) + " bytes";
        return answer;
    }
    answer.ok = true;
    return answer;
}

bool Presence_Answer_Ok(std::string_view text) {
    const std::size_t first = text.find(Report_Tag);
    if (first == std::string_view::npos)
        return false;
    std::string_view rest = text.substr(first + Report_Tag.size());
    const std::size_t second = rest.find(Report_Tag);
    if (second != std::string_view::npos)
        rest.remove_prefix(second + Report_Tag.size());
    else
        rest.remove_prefix(std::min<std::size_t>(2, rest.size()));
    // Hex8 writes upper case, so lower-case digits do not match, and neither does an identifier
    // that is cut short.
    return rest.substr(0, Id_Digits) == Hex8(Boot_Id);
}

} // namespace kolvex::can
