#pragma once
// SHA-256 (FIPS 180-4) of bytes and of files, for the update log's record of
// what was sent. Small and self-contained so that the core, kolvex and the
// Windows build need no further library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvex {

class TSha256 {
  public:
    TSha256();
    void Add(const void* data, std::size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

  private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t total_ = 0; // bytes added
};

// 64 lower-case hexadecimal digits.
std::string Sha256_Hex(std::string_view bytes);
// The digest of a whole file (UTF-8 path); nullopt when it cannot be read.
std::optional<std::string> Sha256_Of_File(const std::string& utf8_path);

} // namespace kolvex
