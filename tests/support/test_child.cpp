// A program for tests that start programs: it behaves the same on every system.
//   test_child sleep MS       ends after MS milliseconds
//   test_child exit N         ends at once with exit code N
//   test_child wait FILE      writes FILE.started, waits until FILE exists
//                             (at most a minute), then writes FILE.ended
//   test_child watch FILE     as an updater does: watches for a request to end
//                             (Ctrl+C, SIGTERM, its starter's stop event),
//                             holding FILE.work and FILE.started meanwhile; on
//                             the request removes FILE.work, writes FILE.ended
//                             and ends with 10; unasked, ends with 0 after a minute
//   test_child console FILE   writes "window" into FILE when its console has a
//                             window (Windows), else "none"
//   test_child code-page FILE switches its console to UTF-8 as the tools do and
//                             writes the console's code page before, during and
//                             after (once the program's own end has run) to FILE
#include "Interrupt.h"
#include "Platform.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string Code_Page_File;

unsigned Console_Code_Page() {
#ifdef _WIN32
    return GetConsoleOutputCP();
#else
    return 0;
#endif
}

// Registered before the switch, so it runs after the switch's own end.
void Write_Code_Page_After() {
    std::ofstream(Code_Page_File, std::ios::app) << " after=" << Console_Code_Page();
}

} // namespace

int main(int argc, char** argv) {
    using namespace std::chrono;
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "sleep") {
        std::this_thread::sleep_for(milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "exit")
        return std::atoi(argv[2]);
    if (mode == "wait") {
        const std::filesystem::path stop = argv[2];
        std::ofstream(stop.string() + ".started") << "";
        const auto end = steady_clock::now() + minutes(1);
        while (!std::filesystem::exists(stop) && steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(20));
        std::ofstream(stop.string() + ".ended") << "";
        return 0;
    }
    if (mode == "watch") {
        const platform::TInterrupt_Watch interrupt;
        const std::string file = argv[2];
        std::ofstream(file + ".work") << "";
        std::ofstream(file + ".started") << "";
        const auto end = steady_clock::now() + minutes(1);
        while (!interrupt.Requested() && steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(20));
        if (!interrupt.Requested())
            return 0;
        std::filesystem::remove(file + ".work");
        std::ofstream(file + ".ended") << "";
        return 10;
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
    if (mode == "code-page") {
        Code_Page_File = argv[2];
#ifdef _WIN32
        SetConsoleOutputCP(850);
#endif
        std::ofstream(Code_Page_File) << "before=" << Console_Code_Page();
        std::atexit(Write_Code_Page_After);
        platform::Use_Utf8_Console();
        std::ofstream(Code_Page_File, std::ios::app) << " during=" << Console_Code_Page();
        return 0;
    }
    return 2;
}
