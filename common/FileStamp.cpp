#include "FileStamp.h"

#include "AtomicFile.h"
#include "Sha256.h"

namespace kolvex {

TFile_Stamp Stamp_Of_Bytes(std::string_view bytes) {
    TSha256 sha;
    sha.Add(bytes);
    return {TFile_Stamp::TKind::Bytes, sha.Finish()};
}

TFile_Stamp Stamp_Of_File(const std::filesystem::path& path) {
    if (Path_Kind(path) == TPath_Kind::Missing)
        return Missing_Stamp();
    std::string bytes;
    if (!Read_File(path, bytes))
        return Unreadable_Stamp();
    return Stamp_Of_Bytes(bytes);
}

std::vector<std::filesystem::path> Changed_Files(const std::vector<TStamped_File>& files) {
    std::vector<std::filesystem::path> changed;
    for (const TStamped_File& f : files)
        if (Stamp_Of_File(f.Path) != f.Stamp)
            changed.push_back(f.Path);
    return changed;
}

bool Folder_Gone(const std::filesystem::path& dir) {
    if (dir.empty())
        return false;
    std::error_code ec;
    return !std::filesystem::is_directory(dir, ec);
}

} // namespace kolvex
