#include "IntText.h"

namespace kolvex {

namespace {

int Digit_Value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

} // namespace

int Hex_Digit_Value(char c) {
    return Digit_Value(c, 16);
}

std::optional<std::uint32_t> Parse_Hex_Digits(std::string_view digits) {
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int v = Hex_Digit_Value(c);
        if (v < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    return value;
}

void Append_Hex(std::string& out, std::uint64_t value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0x0F];
}

std::string Hex_Text(std::uint64_t value, int digits) {
    int needed = 1;
    while (needed < 16 && (value >> (4 * needed)) != 0)
        ++needed;
    std::string text;
    Append_Hex(text, value, needed > digits ? needed : digits);
    return text;
}

std::string Hex_0x(std::uint64_t value, int digits) {
    return "0x" + Hex_Text(value, digits);
}

std::optional<std::int64_t> Parse_Int64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a magnitude so INT64_MIN is still readable.
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; i < text.size(); ++i) {
        int d = Digit_Value(text[i], base);
        if (d < 0)
            return std::nullopt;
        if (magnitude > (limit - std::uint64_t(d)) / std::uint64_t(base))
            return std::nullopt;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(d);
    }
    if (negative)
        return magnitude == limit ? INT64_MIN : -std::int64_t(magnitude);
    return std::int64_t(magnitude);
}

std::optional<std::int32_t> Parse_Int(std::string_view text) {
    auto v = Parse_Int64(text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return std::int32_t(*v);
}

} // namespace kolvex
