/*
 * Flushes a file through a handle of its own and returns the system's error number on failure;
 * folders need no work here.
 */
#include "FileSync.h"

#include "Windows_Api.h"

namespace platform {

kolvex::Status Sync_File(const std::filesystem::path& path) {
    // FlushFileBuffers needs write access; the sharing flags admit other handles that read or
    // write the file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kolvex::Status::Fail("cannot open it to flush it (error " +
                                    std::to_string(GetLastError()) + ")");
    kolvex::Status s;
    if (FlushFileBuffers(h) == 0)
        s = kolvex::Status::Fail("cannot flush it to the disk (error " +
                                 std::to_string(GetLastError()) + ")");
    CloseHandle(h);
    return s;
}

// A rename on NTFS is journalled with the file system's metadata.
void Sync_Folder(const std::filesystem::path&) {}

} // namespace platform
