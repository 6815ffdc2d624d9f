#pragma once
// Making written data survive a power cut: one implementation per platform
// (FileSync_win.cpp, FileSync_posix.cpp). Kept apart from Platform.h because
// the GUI-free helpers need it without Qt.
#include <filesystem>
#include <string>

namespace platform {

// Flushes the file's data to the disk; false (with errno-style reason) when
// the system refuses.
bool Sync_File(const std::filesystem::path& path, std::string& reason);

// Makes a rename inside `folder` durable (no-op where the system does not need it).
void Sync_Folder(const std::filesystem::path& folder);

} // namespace platform
