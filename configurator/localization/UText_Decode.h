#pragma once
// Turns the bytes of a language file into UTF-8 text by its byte-order mark:
// UTF-8, UTF-16 little or big endian, else Windows-1252.
#include <string>
#include <string_view>

enum class TText_Encoding { Utf8, Utf16_LE, Utf16_BE, Windows_1252 };

// The encoding named by the file's byte-order mark (Windows-1252 without one)
// and the length of that mark.
TText_Encoding Detect_Encoding(std::string_view bytes, std::size_t& bom_length);

// Well-formed UTF-8 in every case: malformed input becomes U+FFFD.
std::string Decode_To_Utf8(std::string_view bytes);

// True when `bytes` hold non-ASCII characters and are well-formed UTF-8
// throughout: a file without a byte-order mark that is probably not 1252.
bool Looks_Like_Utf8(std::string_view bytes);
