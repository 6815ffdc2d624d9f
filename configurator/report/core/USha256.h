#pragma once
// SHA-256 of a byte string, as lower-case hex: how the report names the bank
// files it found, so a file on a service laptop can be matched to the plant's
// document.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string Sha256_Hex(const std::uint8_t* data, std::size_t size);
inline std::string Sha256_Hex(std::string_view bytes) {
    return Sha256_Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
inline std::string Sha256_Hex(const std::vector<std::uint8_t>& bytes) {
    return Sha256_Hex(bytes.data(), bytes.size());
}
