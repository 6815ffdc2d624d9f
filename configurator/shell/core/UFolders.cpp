/*
 * Answers whether a folder exists and whether it takes new files, the latter by creating a probe
 * file.
 */
#include "UFolders.h"

#include "UState.h"
#include "Utf8Path.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

bool Folder_Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(kolvex::Path_From_Utf8(path), ec);
}

bool Folder_Writable(const std::string& dir) {
    if (!Folder_Exists(dir))
        return false;
    // A name of its own, so no file of the user's is touched.
    std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path probe = kolvex::Path_From_Utf8(
            Path_Join(dir, ".kolvex-probe-" + std::to_string(rd()) + std::to_string(rd())));
        std::error_code ec;
        if (fs::exists(probe, ec))
            continue;
        // The temporary stream closes at the end of this statement, before the removal: Windows
        // does not normally delete a file that is still open.
        const bool made = std::ofstream(probe, std::ios::binary).is_open();
        fs::remove(probe, ec);
        return made;
    }
    return false;
}
