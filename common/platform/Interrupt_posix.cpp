#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace platform {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[std::size(Watched)];
struct sigaction before_pipe;

extern "C" void On_Signal(int) {
    requested.store(true);
}

} // namespace

TInterrupt_Watch::TInterrupt_Watch() {
    requested = false;
    struct sigaction action {};
    action.sa_handler = On_Signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the port's calls go on; the flag is looked at between polls
    for (std::size_t i = 0; i < std::size(Watched); ++i)
        sigaction(Watched[i], &action, &before[i]);
    // An output whose reader has gone (`| head`) must not end an update
    // midway: its writes fail instead, and the run goes on to its end.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before_pipe);
}

TInterrupt_Watch::~TInterrupt_Watch() {
    for (std::size_t i = 0; i < std::size(Watched); ++i)
        sigaction(Watched[i], &before[i], nullptr);
    sigaction(SIGPIPE, &before_pipe, nullptr);
}

bool TInterrupt_Watch::Requested() const {
    return requested.load();
}

} // namespace platform
