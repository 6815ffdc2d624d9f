/*
 * Turns the bytes of a text file into UTF-8. Decode_To_Utf8 lets Detect_Encoding choose by the
 * byte-order mark, removes the mark and hands the rest to the converter for that encoding.
 * Malformed UTF-8 or UTF-16 input does not stop the conversion: it becomes U+FFFD, so the result
 * is well-formed. Utf8_Sequence holds the validity rules shared by the UTF-8 converter and
 * Looks_Like_Utf8.
 */
#include "UText_Decode.h"

#include <array>
#include <cstdint>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Bytes 0x80..0x9F of code page 1252; the five bytes it leaves undefined keep
// their C1 code points, as Windows itself converts them.
constexpr std::array<char16_t, 32> Cp1252_80_9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte after the first carries six bits: U+20AC becomes E2 82 AC. Surrogates are not checked
// here, so callers must replace them first.
void Append_Utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string From_Cp1252(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    // From 0xA0 up the byte equals its code point, so 0xE9 becomes U+00E9, written C3 A9. Between
    // 0x80 and 0x9F the table decides.
    for (unsigned char b : in) {
        if (b < 0x80)
            out += char(b);
        else if (b < 0xA0)
            Append_Utf8(out, Cp1252_80_9F[b - 0x80]);
        else
            Append_Utf8(out, b);
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at in[i], or 0 when it is malformed
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8_Sequence(std::string_view in, std::size_t i) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of input counts as malformed.
    auto at = [&](std::size_t k) { return k < in.size() ? (unsigned char)in[k] : 0u; };
    auto cont = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
    unsigned b0 = at(i);
    if (b0 < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        unsigned b1 = at(i + 1);
        // E0 followed by less than A0 is overlong (below U+0800); ED followed by A0 or more is a
        // surrogate.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
            return 0;
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        unsigned b1 = at(i + 1);
        // F0 followed by less than 90 is overlong (below U+10000); F4 followed by 90 or more
        // exceeds U+10FFFF.
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90))
            return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

std::string From_Utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t n = Utf8_Sequence(in, i);
        if (n == 0) {
            Append_Utf8(out, Replacement);
            // Advances by one byte only, so a valid character right after the damage is kept: E2
            // 82 41 gives two replacement characters and then "A".
            ++i;
        } else {
            out.append(in.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string From_Utf16(std::string_view in, bool big_endian) {
    std::string out;
    out.reserve(in.size() / 2 + in.size() / 8);
    auto unit = [&](std::size_t k) -> char16_t {
        auto lo = (unsigned char)in[k + (big_endian ? 1 : 0)];
        auto hi = (unsigned char)in[k + (big_endian ? 0 : 1)];
        return char16_t(hi << 8 | lo);
    };
    std::size_t i = 0;
    // Rounds down to an even count, so reading a unit never runs past the end: 5 bytes give 4.
    const std::size_t whole = in.size() & ~std::size_t(1);
    while (i < whole) {
        char16_t u = unit(i);
        i += 2;
        // A high surrogate needs a low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600. If the next unit is no low surrogate it is not consumed and is decoded in its
        // own turn.
        if (u >= 0xD800 && u <= 0xDBFF && i < whole) {
            char16_t v = unit(i);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                i += 2;
                Append_Utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00));
                continue;
            }
        }
        // A surrogate that reaches this point has no partner and cannot be written in UTF-8.
        Append_Utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? Replacement : char32_t(u));
    }
    if (whole != in.size())
        Append_Utf8(out, Replacement); // a dangling odd byte
    return out;
}

} // namespace

TText_Encoding Detect_Encoding(std::string_view bytes, std::size_t& bom_length) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bom_length = 3;
        return TText_Encoding::Utf8;
    }
    if (bytes.starts_with("\xFF\xFE")) {
        bom_length = 2;
        return TText_Encoding::Utf16_LE;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        bom_length = 2;
        return TText_Encoding::Utf16_BE;
    }
    // Without a mark the answer is Windows-1252 whatever the bytes look like.
    bom_length = 0;
    return TText_Encoding::Windows_1252;
}

std::string Decode_To_Utf8(std::string_view bytes) {
    std::size_t bom = 0;
    TText_Encoding enc = Detect_Encoding(bytes, bom);
    bytes.remove_prefix(bom);
    switch (enc) {
    case TText_Encoding::Utf8:
        return From_Utf8(bytes);
    case TText_Encoding::Utf16_LE:
        return From_Utf16(bytes, false);
    case TText_Encoding::Utf16_BE:
        return From_Utf16(bytes, true);
    case TText_Encoding::Windows_1252:
        break;
    }
    return From_Cp1252(bytes);
}

bool Looks_Like_Utf8(std::string_view bytes) {
    // Plain ASCII reads the same in both encodings, so at least one multi-byte sequence is needed
    // for a yes. Empty input gives false.
    bool wide = false;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = Utf8_Sequence(bytes, i);
        if (n == 0)
            return false;
        wide = wide || n > 1;
        i += n;
    }
    return wide;
}
