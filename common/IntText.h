#pragma once
// Integer text: the one rule by which every number typed by a user or stored in
// a project file is read.
//
// Accepted: optional leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x" (x in either case), and nothing
// after them. A trailing blank makes the text invalid.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvex {

// Full 64-bit reading; nullopt when the text is not an integer or overflows.
std::optional<std::int64_t> Parse_Int64(std::string_view text);

// 32-bit reading; nullopt when not an integer or outside the int32 range.
std::optional<std::int32_t> Parse_Int(std::string_view text);

// The value of one hexadecimal digit (either case), or -1.
int Hex_Digit_Value(char c);

// Exactly the given hexadecimal digits (1 to 8, no prefix, no blanks), as the
// device lines carry them; nullopt otherwise.
std::optional<std::uint32_t> Parse_Hex_Digits(std::string_view digits);

// Hexadecimal text, the one way every program writes it: upper-case digits,
// no prefix.
//
// Exactly the low `digits` digits of value, as a fixed-width wire field.
void Append_Hex(std::string& out, std::uint64_t value, int digits);
// At least `digits` digits, zero-padded, never cut ("%0*X").
std::string Hex_Text(std::uint64_t value, int digits);
// Hex_Text after "0x", as messages and reports show a number.
std::string Hex_0x(std::uint64_t value, int digits);

// The caller's default stands in for text that is not an integer.
inline std::int64_t Str_To_Int64_Def(std::string_view text, std::int64_t def) {
    return Parse_Int64(text).value_or(def);
}
inline std::int32_t Str_To_Int_Def(std::string_view text, std::int32_t def) {
    return Parse_Int(text).value_or(def);
}

} // namespace kolvex
