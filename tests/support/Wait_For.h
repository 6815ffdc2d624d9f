#pragma once
// The tests' one bounded wait for something another thread or program does.
#include <chrono>
#include <functional>
#include <thread>

// Polls `done` every `poll` until it holds (true) or `limit` has passed (false).
inline bool Wait_For(const std::function<bool()>& done, std::chrono::milliseconds limit,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}
