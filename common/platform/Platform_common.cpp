// The parts of the platform seam that are the same everywhere.
#include "Platform.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

std::vector<std::string> Probe_Bounded(TPort_Probe probe, unsigned limit_ms,
                                       const std::function<void()>& idle) {
    // Shared with the probe thread, which may outlive this call when a port blocks.
    struct TState {
        std::mutex lock;
        std::vector<std::string> ports;
        bool done = false;
    };
    auto state = std::make_shared<TState>();
    Start_Detached([state, probe = std::move(probe)] {
        try {
            probe([&](const std::string& port) {
                std::lock_guard<std::mutex> g(state->lock);
                state->ports.push_back(port);
            });
        } catch (...) {
            // A probe that fails lists what it found before.
        }
        std::lock_guard<std::mutex> g(state->lock);
        state->done = true;
    });
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + milliseconds(limit_ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(state->lock);
            if (state->done || steady_clock::now() >= give_up)
                return state->ports;
        }
        if (idle)
            idle();
        std::this_thread::sleep_for(milliseconds(10));
    }
}

} // namespace platform
