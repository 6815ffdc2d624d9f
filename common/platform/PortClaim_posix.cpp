#include "PortClaim.h"

#include "PortName.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

// Each name of the port is held twice, and both end when the program ends in
// any way, so a killed program never blocks the port:
//  - a lock file in the device-lock folder, held with flock(): the record
//    other users and programs in other network namespaces meet;
//  - a bound socket name in the abstract namespace: nothing can remove it,
//    so a clean-up that deletes the file lets no second claim in.
struct TPort_Claim::TState {
    struct THold {
        std::string file;
        int file_fd = -1;
        int socket_fd = -1;
    };
    std::vector<THold> holds;

    ~TState() {
        for (const THold& h : holds) {
            // Unlinked while still locked, and only while it is still ours: a
            // program that opened the file just before sees that it is gone
            // and takes a fresh one.
            struct stat held {
            }, now{};
            if (::fstat(h.file_fd, &held) == 0 && ::lstat(h.file.c_str(), &now) == 0 &&
                held.st_dev == now.st_dev && held.st_ino == now.st_ino)
                ::unlink(h.file.c_str());
            ::close(h.file_fd);
            ::close(h.socket_fd);
        }
    }
};

namespace {

// Fixed, not the user's TMPDIR: every program must find the same files.
constexpr const char* Default_Claim_Folder = "/var/lock";

std::mutex folder_mutex;
std::string& Folder() {
    static std::string folder = Default_Claim_Folder;
    return folder;
}

std::string Claim_Folder() {
    std::lock_guard lk(folder_mutex);
    return Folder();
}

std::string Usb_Interface(dev_t rdev) {
    return Usb_Interface_Of("/sys", major(rdev), minor(rdev));
}

// Every name that the port may be reached by now or once it is back after the
// boot entry: the device form it opens as (a link that is away for the pause
// still counts), where it leads, the device itself and its USB interface.
std::vector<std::string> Claim_Keys(const std::string& port) {
    std::error_code ec;
    const fs::path given = fs::absolute(Port_Device_Form(port), ec).lexically_normal();
    std::vector<std::string> keys = {"name " + given.string()};
    const fs::path real = fs::canonical(given, ec);
    if (!ec)
        keys.push_back("name " + real.string());
    struct stat st {};
    if (::stat(given.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) {
            keys.push_back("device " + std::to_string(std::uintmax_t(st.st_rdev)));
            if (const std::string usb = Usb_Interface(st.st_rdev); !usb.empty())
                keys.push_back("usb " + usb);
        } else {
            keys.push_back("file " + std::to_string(std::uintmax_t(st.st_dev)) + ":" +
                           std::to_string(std::uintmax_t(st.st_ino)));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Names can be long and hold any character: files and sockets are named by a hash.
std::string Key_Tag(const std::string& key) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char tag[40];
    std::snprintf(tag, sizeof tag, "kolvex-port-%016llx", static_cast<unsigned long long>(h));
    return tag;
}

enum class TTake { Held, Busy, Unchecked };

struct TTaken {
    TTake result = TTake::Held;
    std::string why; // Unchecked: what could not be used
};

TTaken Unchecked(const std::string& what, int error) {
    return {TTake::Unchecked, what + ": " + std::strerror(error)};
}

bool Same_File(int fd, const std::string& file) {
    struct stat held {
    }, now{};
    return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &now) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

TTaken Take_Socket(const std::string& tag, int& fd) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Unchecked("cannot make the claim's socket", errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: no file, no rights.
    std::memcpy(address.sun_path + 1, tag.data(), tag.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + tag.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return {};
    const int e = errno;
    ::close(fd);
    fd = -1;
    if (e == EADDRINUSE)
        return {TTake::Busy, {}};
    return Unchecked("cannot bind the claim's socket " + tag, e);
}

// The holder's process number, in the form of the system's device locks.
void Note_Holder(int fd) {
    char pid[16];
    const int n = std::snprintf(pid, sizeof pid, "%10ld\n", long(::getpid()));
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid, std::size_t(n), 0) == n)
        ::fchmod(fd, 0644); // every user can open it to lock it, whatever our umask
}

TTaken Take_File(const std::string& file, int& fd) {
    // A file removed by its last holder between our open and our lock is
    // retried a few times; it cannot keep happening.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Non-blocking: a FIFO put in its place must not hang the open.
        constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        bool writable = true;
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644);
        if (fd < 0 && errno == EACCES) { // another user's file: reading is enough for flock
            writable = false;
            fd = ::open(file.c_str(), O_RDONLY | flags);
        }
        if (fd < 0)
            return Unchecked("cannot open the claim file " + file, errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fd = -1;
            return {TTake::Unchecked, "the claim file " + file + " is not a regular file"};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            fd = -1;
            if (e == EWOULDBLOCK)
                return {TTake::Busy, {}};
            return Unchecked("cannot lock the claim file " + file, e);
        }
        if (Same_File(fd, file)) {
            if (writable)
                Note_Holder(fd);
            return {};
        }
        ::close(fd);
        fd = -1;
    }
    return {TTake::Unchecked, "the claim file " + file + " keeps being replaced"};
}

kolvex::Status Cannot_Check(const std::string& port, const std::string& why) {
    return kolvex::Status::Fail("The claim of port " + port + " cannot be checked (" + why +
                                "), so nothing was sent: another update could be using it.");
}

// Locks every name of `port` that `state` does not hold yet, and takes again
// a file of its own that was removed. `extending`: the claim was held before,
// so a name found held now was taken by another program meanwhile.
kolvex::Status Take_Keys(const std::string& port, TPort_Claim::TState& state, bool extending) {
    const std::string folder = Claim_Folder();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return Cannot_Check(port, "the claim folder " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Cannot_Check(port, "the claim folder " + folder + " is not a folder");
    const kolvex::Status busy =
        kolvex::Status::Fail(extending ? Port_Taken_Text(port) : Port_In_Use_Text(port));
    for (const std::string& key : Claim_Keys(port)) {
        const std::string tag = Key_Tag(key);
        const std::string file = folder + "/" + tag + ".lock";
        const auto held = std::find_if(state.holds.begin(), state.holds.end(),
                                       [&](const auto& h) { return h.file == file; });
        if (held != state.holds.end()) {
            if (Same_File(held->file_fd, file))
                continue;
            // Removed (a clean-up of the folder): the socket still holds the
            // name; the file is made again for those who look for it.
            int fd = -1;
            const TTaken t = Take_File(file, fd);
            if (t.result == TTake::Busy)
                return kolvex::Status::Fail(Port_Taken_Text(port));
            if (t.result == TTake::Unchecked)
                return Cannot_Check(port, t.why);
            ::close(held->file_fd);
            held->file_fd = fd;
            continue;
        }
        TPort_Claim::TState::THold hold;
        hold.file = file;
        TTaken t = Take_Socket(tag, hold.socket_fd);
        if (t.result == TTake::Held) {
            t = Take_File(file, hold.file_fd);
            if (t.result != TTake::Held)
                ::close(hold.socket_fd);
        }
        if (t.result == TTake::Busy)
            return busy;
        if (t.result == TTake::Unchecked)
            return Cannot_Check(port, t.why);
        state.holds.push_back(std::move(hold));
    }
    // Another serial program (a terminal, a tool on Qt) that has the device
    // open holds it by the system's device lock, which the claim respects.
    if (Port_Locked_Elsewhere(Port_Device_Form(port)))
        return kolvex::Status::Fail(extending ? Port_Taken_Text(port) : Port_Held_Text(port));
    return kolvex::Status::Ok();
}

bool Process_Runs(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

std::string Port_Claim_Folder() {
    return Claim_Folder();
}

void Set_Port_Claim_Folder(const std::string& folder) {
    std::lock_guard lk(folder_mutex);
    Folder() = folder;
}

std::string Usb_Interface_Of(const std::string& sys_root, unsigned major_number,
                             unsigned minor_number) {
    std::error_code ec;
    const fs::path device =
        fs::canonical(fs::path(sys_root) / "dev" / "char" /
                          (std::to_string(major_number) + ":" + std::to_string(minor_number)),
                      ec);
    if (ec)
        return {};
    for (fs::path p = device; p.has_relative_path() && p != p.parent_path(); p = p.parent_path()) {
        // An interface is named "bus-port:config.interface"; its parent, the
        // USB device, has a bus number.
        if (p.filename().string().find(':') != std::string::npos &&
            fs::exists(p.parent_path() / "busnum", ec))
            return p.string();
    }
    return {};
}

bool Port_Locked_Elsewhere(const std::string& device) {
    std::error_code ec;
    const fs::path given = fs::absolute(device, ec).lexically_normal();
    std::vector<std::string> paths = {given.string()};
    if (const fs::path real = fs::canonical(given, ec); !ec && real != given)
        paths.push_back(real.string());
    for (std::string name : paths) {
        // Such a lock is named by the path that was opened: "LCK.." and the
        // path without "/dev/", each '/' made '_' ("LCK..pts_3", "LCK.._tmp_link").
        if (name.starts_with("/dev/"))
            name.erase(0, 5);
        std::replace(name.begin(), name.end(), '/', '_');
        for (const char* folder : {"/var/lock", "/tmp"}) {
            std::ifstream in(std::string(folder) + "/LCK.." + name);
            long pid = 0;
            if (in >> pid && pid != long(::getpid()) && Process_Runs(pid))
                return true;
        }
    }
    return false;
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

kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim) {
    claim.Release();
    auto state = std::make_unique<TPort_Claim::TState>();
    if (kolvex::Status s = Take_Keys(port, *state, false); !s)
        return s; // `state` lets go
    claim.state_ = std::move(state);
    return kolvex::Status::Ok();
}

kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim) {
    if (!claim.state_)
        return Claim_Port(port, claim);
    // What this call locked before a refusal stays held with the rest; the
    // whole claim ends with the update.
    return Take_Keys(port, *claim.state_, true);
}

} // namespace platform
