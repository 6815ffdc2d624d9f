#include "Replace_File.h"

namespace platform {

// An open file never stops a rename here.
std::error_code Replace_File(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return ec;
}

} // namespace platform
