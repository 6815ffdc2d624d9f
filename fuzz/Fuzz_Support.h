#pragma once
// What the fuzz targets share: a property check that stops the run, cutting
// one input into parts, and scratch files for readers that take a path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A broken property is a finding like a crash: libFuzzer keeps the input.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

// Reads an input front to back; past its end every read gives zero or nothing.
class TInput {
  public:
    TInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}
    std::uint8_t Byte() {
        if (rest_.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::size_t U16() { return Byte() | (static_cast<std::size_t>(Byte()) << 8); }
    std::string_view Take(std::size_t n) {
        const std::string_view part = rest_.substr(0, n);
        rest_.remove_prefix(part.size());
        return part;
    }
    std::string_view Rest() { return Take(rest_.size()); }

  private:
    std::string_view rest_;
};

// A folder of this process's own below TMPDIR, made at the first call.
const std::string& Scratch_Dir();
// Replaces <Scratch_Dir()>/<name> with `bytes`; its path.
std::string Scratch_File(const std::string& name, std::string_view bytes);

} // namespace fuzz
