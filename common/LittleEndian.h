#pragma once
// Fields stored least significant byte first, in any indexable buffer of
// 8-bit bytes (std::string, std::string_view, std::vector<std::uint8_t>,
// std::array, std::span). The caller makes sure the field lies inside.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kolvex {

template <class Bytes> std::uint16_t Get_U16_LE(const Bytes& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

template <class Bytes> std::uint32_t Get_U32_LE(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

template <class Bytes> void Put_U16_LE(Bytes& b, std::size_t at, std::uint16_t v) {
    using Byte = std::remove_reference_t<decltype(b[at])>;
    b[at] = Byte(std::uint8_t(v));
    b[at + 1] = Byte(std::uint8_t(v >> 8));
}

template <class Bytes> void Put_U32_LE(Bytes& b, std::size_t at, std::uint32_t v) {
    using Byte = std::remove_reference_t<decltype(b[at])>;
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = Byte(std::uint8_t(v >> (8 * i)));
}

} // namespace kolvex
