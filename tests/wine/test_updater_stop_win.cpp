// The Stop of a read from the configurator, under Wine: the real Windows CAN
// updater, started with its output into a file as the configurator starts it,
// searches a converter that never answers (the Linux converter-sim behind a COM
// port) and is asked to end. It must end on its own path, as Ctrl+C ends it:
// exit 10, the search line and "Interrupted" in its output, no bank folder.
#include "URun_Program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Read_File(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Two reads in one program, as two Compares in one session of the configurator:
// the second is stopped as the first.
TEST(Updater_Stop, ACanSearchEndsOnItsOwnPathWhenAsked) {
    const char* com = std::getenv("KOLVEX_STOP_COM");
    ASSERT_NE(com, nullptr) << "run through with-com-port --var KOLVEX_STOP_COM";
    const fs::path dir =
        fs::temp_directory_path() / ("kolvex-stop-" + std::to_string(std::random_device{}()));
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        fs::create_directories(dir);
        const fs::path banks = dir / "banks";
        const fs::path output = dir / "out.txt";
        const auto t0 = std::chrono::steady_clock::now();
        // Asked once the search has begun: nine silent rates take far longer
        // than the wait below allows.
        const int code = Run_And_Watch(
            KOLVEX_CAN_UPDATER,
            "--read-banks " + std::string(com) + " 0 \"" + banks.string() + "\"", true, 120000, {},
            output.string(), [&] { return !Search_Line(Read_File(output)).empty(); });
        const auto took = std::chrono::steady_clock::now() - t0;
        const std::string out = Read_File(output);
        EXPECT_EQ(code, 10) << out;
        EXPECT_LT(took, std::chrono::seconds(60)) << out;
        EXPECT_NE(out.find("Searching... "), std::string::npos) << out;
        EXPECT_NE(out.find("INIT: Interrupted"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(banks)) << "the stopped read left its folder";
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}
