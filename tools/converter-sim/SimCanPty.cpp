/*
 * Carries bytes between the pseudo-terminal and the simulated adapter: Serve waits for input,
 * feeds it under the mutex, then sends the answer. The other accessors take the same mutex, so
 * another thread sees the converter only between two chunks. Open must succeed before Serve is
 * called.
 */
#include "SimCanPty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr int Poll_Ms = 20;
}

TCan_Pty_Server::TCan_Pty_Server(TConverter_Core& core, TCan_Options options)
    : core_(core), sim_(core, options) {}

TCan_Pty_Server::~TCan_Pty_Server() = default;

kolvex::Status TCan_Pty_Server::Open() {
    return pty_.Open();
}

void TCan_Pty_Server::Serve(const std::function<bool()>& stop,
                            const std::function<void()>& after_feed) {
    char chunk[4096];
    while (!stop()) {
        pollfd p{pty_.fd(), POLLIN, 0};
        // The timeout brings the loop back to stop() about every 20 ms on a quiet line.
        if (::poll(&p, 1, Poll_Ms) <= 0 || !(p.revents & POLLIN))
            continue;
        {
            // Bytes stay counted as unread until they are fed.
            std::lock_guard lock(mutex_);
            reading_ = true;
        }
        const ssize_t n = ::read(pty_.fd(), chunk, sizeof chunk);
        std::string answer;
        {
            std::lock_guard lock(mutex_);
            if (n > 0)
                answer = sim_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)));
            reading_ = false;
        }
        if (n <= 0)
            continue;
        // Sent with the mutex released, so a slow host doesn't hold up threads asking for the
        // trace.
        pty_.Send(answer);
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
    // Both tests are needed: bytes already read but not yet fed no longer show up in FIONREAD, and
    // reading_ covers that gap.
    return !reading_ && ::ioctl(pty_.fd(), FIONREAD, &unread) == 0 && unread == 0;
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
