#include "URun_Program.h"

#include "Platform.h"

#include <chrono>
#include <thread>

void Run_And_Wait(const std::string& program, const std::string& parameters, bool hidden,
                  unsigned timeout_ms, const std::function<void()>& idle) {
    using namespace std::chrono;
    constexpr auto poll = milliseconds(10);
    long long handle = -1;
    try {
        handle = platform::Start_Process(program, parameters, hidden);
    } catch (...) {
        // A program that cannot be started is skipped, whatever the reason.
        return;
    }
    if (handle < 0)
        return;
    const auto start = steady_clock::now();
    for (;;) {
        if (!platform::Process_Running(handle)) {
            std::this_thread::sleep_for(poll);
            break;
        }
        if (steady_clock::now() - start >= milliseconds(timeout_ms))
            break;
        if (idle)
            idle();
        std::this_thread::sleep_for(poll);
    }
    platform::Release_Process(handle);
}
