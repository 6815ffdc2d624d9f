#include "SimCanPty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr int Poll_Ms = 20;
}

TCan_Pty_Server::TCan_Pty_Server(TConverter_Core& core, TCan_Options options)
    : core_(core), sim_(core, options) {}

TCan_Pty_Server::~TCan_Pty_Server() {
    if (slave_keep_ >= 0)
        ::close(slave_keep_);
    if (master_ >= 0)
        ::close(master_);
}

kolvex::Status TCan_Pty_Server::Open() {
    using kolvex::Status;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return Status::Fail(std::string("cannot create a pseudo-terminal: ") +
                            std::strerror(errno));
    const char* name = ::ptsname(master_);
    if (!name)
        return Status::Fail("cannot name the pseudo-terminal");
    slave_name_ = name;
    slave_keep_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_keep_ < 0)
        return Status::Fail("cannot open " + slave_name_ + ": " + std::strerror(errno));
    // The adapter's line is raw bytes: no echo, no line editing.
    termios tio{};
    if (::tcgetattr(slave_keep_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_keep_, TCSANOW, &tio);
    }
    return Status::Ok();
}

void TCan_Pty_Server::Write_All(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void TCan_Pty_Server::Serve(const std::function<bool()>& stop,
                            const std::function<void()>& after_feed) {
    char chunk[4096];
    while (!stop()) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, Poll_Ms) <= 0 || !(p.revents & POLLIN))
            continue;
        {
            // Bytes stay counted as unread until they are fed.
            std::lock_guard lock(mutex_);
            reading_ = true;
        }
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        std::string answer;
        {
            std::lock_guard lock(mutex_);
            if (n > 0)
                answer = sim_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)));
            reading_ = false;
        }
        if (n <= 0)
            continue;
        Write_All(answer);
        if (after_feed)
            after_feed();
    }
}

TCan_Trace TCan_Pty_Server::Trace() const {
    std::lock_guard lock(mutex_);
    return sim_.Trace();
}

bool TCan_Pty_Server::Input_Handled() const {
    std::lock_guard lock(mutex_);
    int unread = 0;
    return !reading_ && ::ioctl(master_, FIONREAD, &unread) == 0 && unread == 0;
}

TConverter_Core TCan_Pty_Server::Core() const {
    std::lock_guard lock(mutex_);
    return core_;
}

void TCan_Pty_Server::Set_Log(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    sim_.Log = std::move(log);
}

} // namespace sim
