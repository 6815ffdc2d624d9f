#pragma once
// What a file held when a window read it, so that the window can tell at OK
// whether someone else (another program, another configurator) has changed it
// since. The content is compared, not the time: a copy or a second program's
// atomic replacement can keep or move the time without meaning anything.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kolvex {

struct TFile_Stamp {
    enum class TKind { Missing, Bytes, Unreadable };
    TKind Kind = TKind::Missing;
    std::array<std::uint8_t, 32> Digest{}; // of the bytes, for Bytes
    bool operator==(const TFile_Stamp&) const = default;
};

TFile_Stamp Stamp_Of_Bytes(std::string_view bytes);
inline TFile_Stamp Missing_Stamp() {
    return {};
}
inline TFile_Stamp Unreadable_Stamp() {
    return {TFile_Stamp::TKind::Unreadable, {}};
}

// What stands at `path` now: no file, a file's content, or something that
// cannot be read (a folder, a device, a file without the right to read it).
TFile_Stamp Stamp_Of_File(const std::filesystem::path& path);

struct TStamped_File {
    std::filesystem::path Path;
    TFile_Stamp Stamp; // as it was read (or written) by the one who asks
};

// The files whose content on disk is no longer what their stamp says, in the
// order given.
std::vector<std::filesystem::path> Changed_Files(const std::vector<TStamped_File>& files);

// True when `dir` is named but is no folder now: deleted, moved, or on a drive
// that is gone.
bool Folder_Gone(const std::filesystem::path& dir);

} // namespace kolvex
