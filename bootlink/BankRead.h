#pragma once
// Reading the converter's banks back: into bank files (the configurator's
// read and compare) and for the backup before an update.
#include "BootSession.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

// How messages name a general-parameter bank read from the converter.
inline constexpr std::string_view Read_ParGen_Name = "The converter's bank_ParGen.bin";

// `folder` with a trailing separator, "./" when empty: read-back names are
// appended to it.
std::string With_Separator(const std::string& folder);

// Makes `dir` with the folders above it that are missing; returns those it
// made, the deepest first.
std::vector<std::filesystem::path> Make_Folders(const std::filesystem::path& dir);
// Removes the folders a failed run made, as long as they are empty.
void Remove_Made_Folders(const std::vector<std::filesystem::path>& made);

// Reads `length` bytes of the region of `kind` through a read-back file in
// `folder` (which ends with a separator); false when the read failed.
bool Read_Region(TBoot_Session& session, TRegion_Kind kind, std::uint64_t length,
                 const std::string& folder, std::string& bytes);

// Brings the converter into its boot loader, reads the three banks (as long
// as the general-parameter bank says), writes them into `folder` together
// and returns the converter to its application; on the PROJECT line.
void Read_Banks(TBoot_Session& session, const std::string& folder);

} // namespace bootlink
