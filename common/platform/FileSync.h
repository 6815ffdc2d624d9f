#pragma once
// Making written data survive a power cut: one implementation per platform
// (FileSync_win.cpp, FileSync_posix.cpp). Kept apart from Platform.h because
// the GUI-free helpers need it without Qt.
#include <filesystem>
#include <string>

#include "Status.h"

namespace platform {

// Flushes the file's data to the disk; fails with the system's reason when it refuses.
kolvex::Status Sync_File(const std::filesystem::path& path);

// Makes a rename inside `folder` durable (no-op where the system does not need it).
void Sync_Folder(const std::filesystem::path& folder);

} // namespace platform
