/*
 * Pushes a file or folder to the disk with fsync on a descriptor opened just for that; a file's
 * failure is returned with its reason, a folder's is ignored.
 */
#include "FileSync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

kolvex::Status Sync_File(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kolvex::Status::Fail(std::strerror(errno));
    kolvex::Status s;
    if (::fsync(fd) != 0)
        s = kolvex::Status::Fail(std::strerror(errno));
    ::close(fd);
    return s;
}

void Sync_Folder(const std::filesystem::path& folder) {
    // An empty path means the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace platform
