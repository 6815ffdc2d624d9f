#pragma once
// The files a run makes beside the ones it sends: their time-stamped names,
// and the comparison of a read-back with what was sent.
#include <cstdint>
#include <string>
#include <string_view>

namespace bootlink {

// Local time as year, month, day, hour, minute, second, millisecond in decimal
// without leading zeros, joined.
std::string Time_Stamp();
// "2026-12-17 16:43:05", or for a folder name "2026-12-17_164305".
std::string Local_Time_Text(bool for_folder);
// Folder of `file` with its trailing separator ('/' or '\\'); empty when none.
std::string Folder_Of(const std::string& file);
// `folder` + `prefix` + Time_Stamp() + ".b79".
std::string Readback_Name(const std::string& folder, const std::string& prefix);

// True when `readback` holds at least as many bytes as `source` and begins with
// them. Deletes `readback` in every outcome.
bool Compare_Files(const std::string& source, const std::string& readback);

// Compare_Files with where they part: the offset of the first byte of
// `source` that the read-back does not hold unchanged (also when it is short).
struct TCompare_Result {
    bool equal = false;
    bool readable = true; // both files could be opened
    std::uint64_t first_difference = 0;
    std::uint64_t readback_size = 0;
};
TCompare_Result Compare_Readback(const std::string& source, const std::string& readback);
// The same against the bytes that were sent.
TCompare_Result Compare_Readback_Bytes(std::string_view source, const std::string& readback);

} // namespace bootlink
