#include "PortClaim.h"

#include "PortName.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

// One lock file per name of the port, each held with flock(): the system
// drops the lock when the program ends in any way, so a killed program never
// blocks the port.
struct TPort_Claim::TState {
    std::vector<std::pair<int, std::string>> locks; // descriptor, file

    ~TState() {
        // Unlinked while still locked: a program that opened the file just
        // before sees that it is gone and takes a fresh one.
        for (const auto& [fd, file] : locks) {
            ::unlink(file.c_str());
            ::close(fd);
        }
    }
};

namespace {

// Fixed, not the user's TMPDIR: every program must find the same files.
constexpr const char* Claim_Folder = "/tmp/kolvex-port-locks";

// Every name that the port may be reached by now or once it is back after the
// boot entry: the name as given (a link that is away for the pause still
// counts), where it leads, and the device itself.
std::vector<std::string> Claim_Keys(const std::string& port) {
    std::error_code ec;
    const fs::path given = fs::absolute(Port_Bare_Form(port), ec).lexically_normal();
    std::vector<std::string> keys = {"name " + given.string()};
    const fs::path real = fs::canonical(given, ec);
    if (!ec)
        keys.push_back("name " + real.string());
    struct stat st {};
    if (::stat(given.c_str(), &st) == 0) {
        keys.push_back(S_ISCHR(st.st_mode) ? "device " + std::to_string(std::uintmax_t(st.st_rdev))
                                           : "file " + std::to_string(std::uintmax_t(st.st_dev)) +
                                                 ":" + std::to_string(std::uintmax_t(st.st_ino)));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Names can be long and hold any character: the file is named by a hash.
std::string Lock_File(const std::string& key) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "port-%016llx.lock", static_cast<unsigned long long>(h));
    return std::string(Claim_Folder) + "/" + name;
}

bool Make_Claim_Folder() {
    if (::mkdir(Claim_Folder, 0777) == 0)
        ::chmod(Claim_Folder, 01777); // shared by every user, like /tmp itself
    struct stat st {};
    return ::stat(Claim_Folder, &st) == 0 && S_ISDIR(st.st_mode);
}

enum class TLock { Held, Busy, Unusable };

TLock Lock(const std::string& file, int& fd) {
    // A file removed by its last holder between our open and our lock is
    // retried a few times; it cannot keep happening.
    for (int attempt = 0; attempt < 5; ++attempt) {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) // another user's file: reading is enough for flock
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return TLock::Unusable;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            return e == EWOULDBLOCK ? TLock::Busy : TLock::Unusable;
        }
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return TLock::Held;
        ::close(fd);
    }
    return TLock::Unusable;
}

} // namespace

std::string Port_Claim_Folder() {
    return Claim_Folder;
}

TPort_Claim::TPort_Claim() = default;
TPort_Claim::~TPort_Claim() = default;
TPort_Claim::TPort_Claim(TPort_Claim&&) noexcept = default;
TPort_Claim& TPort_Claim::operator=(TPort_Claim&&) noexcept = default;

bool TPort_Claim::Held() const {
    return state_ != nullptr;
}

void TPort_Claim::Release() {
    state_.reset();
}

namespace {

// Locks every name of `port` that `state` does not hold yet.
kolvex::Status Take_Keys(const std::string& port, TPort_Claim::TState& state) {
    if (!Make_Claim_Folder())
        return kolvex::Status::Ok();
    for (const std::string& key : Claim_Keys(port)) {
        const std::string file = Lock_File(key);
        const bool held = std::any_of(state.locks.begin(), state.locks.end(),
                                      [&](const auto& lock) { return lock.second == file; });
        if (held)
            continue;
        int fd = -1;
        switch (Lock(file, fd)) {
        case TLock::Held:
            state.locks.emplace_back(fd, file);
            break;
        case TLock::Busy:
            return kolvex::Status::Fail(Port_In_Use_Text(port));
        case TLock::Unusable:
            break;
        }
    }
    return kolvex::Status::Ok();
}

} // namespace

kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim) {
    claim.Release();
    auto state = std::make_unique<TPort_Claim::TState>();
    if (kolvex::Status s = Take_Keys(port, *state); !s)
        return s; // `state` lets go
    claim.state_ = std::move(state);
    return kolvex::Status::Ok();
}

kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim) {
    if (!claim.state_)
        return Claim_Port(port, claim);
    // What this call locked before a refusal stays held with the rest; the
    // whole claim ends with the update.
    return Take_Keys(port, *claim.state_);
}

} // namespace platform
