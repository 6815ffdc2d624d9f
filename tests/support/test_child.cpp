// A program for tests that start programs: it behaves the same on every system.
//   test_child sleep MS       ends after MS milliseconds
//   test_child wait FILE      writes FILE.started, waits until FILE exists
//                             (at most a minute), then writes FILE.ended
//   test_child console FILE   writes "window" into FILE when its console has a
//                             window (Windows), else "none"
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    using namespace std::chrono;
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "sleep") {
        std::this_thread::sleep_for(milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "wait") {
        const std::filesystem::path stop = argv[2];
        std::ofstream(stop.string() + ".started") << "";
        const auto end = steady_clock::now() + minutes(1);
        while (!std::filesystem::exists(stop) && steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(20));
        std::ofstream(stop.string() + ".ended") << "";
        return 0;
    }
    if (mode == "console") {
#ifdef _WIN32
        const bool window = GetConsoleWindow() != nullptr;
#else
        const bool window = false;
#endif
        std::ofstream(argv[2]) << (window ? "window" : "none");
        return 0;
    }
    return 2;
}
