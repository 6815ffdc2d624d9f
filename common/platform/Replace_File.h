#pragma once
// Replacing a file by another in the same folder, the last step of every whole
// file write. Part of kcommon (the platform seam's one piece below it), one
// implementation per platform.
#include <filesystem>
#include <system_error>

namespace platform {

// How long a replacement is retried while another program holds the target
// open (virus scanners and indexers do, for a moment, on Windows).
inline constexpr unsigned Replace_Retry_Ms = 2000;

// Renames `from` over `to`. Returns the error of the last attempt, or none.
std::error_code Replace_File(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace platform
