// A program for tests that start programs: it behaves the same on every system.
//   test_child sleep MS       ends after MS milliseconds
//   test_child exit N         ends at once with exit code N
//   test_child wait FILE      writes FILE.started, waits until FILE exists
//                             (at most a minute), then writes FILE.ended
//   test_child console FILE   writes "window" into FILE when its console has a
//                             window (Windows), else "none"
//   test_child code-page FILE switches its console to UTF-8 as the tools do and
//                             writes the console's code page before, during and
//                             after (once the program's own end has run) to FILE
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
