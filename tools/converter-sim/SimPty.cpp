#include "SimPty.h"

#include "PortClaim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
// Claims outlive their devices only briefly (an updater or a link ending):
// a few numbers at the most are claimed at once.
constexpr int Claimed_Numbers_Skipped = 32;
} // namespace

kolvex::Status TPty::Open() {
    for (int attempt = 0; attempt <= Claimed_Numbers_Skipped; ++attempt) {
        if (kolvex::Status s = Open_One(); !s)
            return s;
        platform::TPort_Claim probe;
        if (platform::Claim_Port(path_, probe))
            return kolvex::Status::Ok(); // the probe lets go at once
        claimed_.push_back(master_);
        master_ = -1;
        ::close(slave_);
        slave_ = -1;
    }
    Close();
    return kolvex::Status::Fail("every pseudo-terminal offered is claimed by an update");
}

kolvex::Status TPty::Open_One() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        const std::string why = std::strerror(errno);
        Close();
        return kolvex::Status::Fail("cannot create a pseudo-terminal: " + why);
    }
    path_ = ptsname(master_);
    // Held open by us, so the host's closing the port does not hang the line up
    // and bytes it wrote before closing stay readable.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        const std::string why = std::strerror(errno);
        Close();
        return kolvex::Status::Fail("cannot open " + path_ + ": " + why);
    }
    // The line is raw bytes: no echo, no line editing.
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    return kolvex::Status::Ok();
}

void TPty::Close() {
    Drop();
    if (reserved_ >= 0)
        close(reserved_);
    reserved_ = -1;
    for (const int fd : claimed_)
        close(fd);
    claimed_.clear();
}

void TPty::Drop() {
    if (reserved_ >= 0)
        close(reserved_);
    reserved_ = slave_;
    if (master_ >= 0)
        close(master_);
    slave_ = master_ = -1;
}

void TPty::Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(std::size_t(n));
    }
}

} // namespace sim
