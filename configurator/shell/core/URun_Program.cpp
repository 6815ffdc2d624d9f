#include "URun_Program.h"

#include "AtomicFile.h"
#include "Platform.h"
#include "Utf8Path.h"

#include <algorithm>

#include <chrono>
#include <thread>

int Run_And_Wait(const std::string& program, const std::string& parameters, bool hidden,
                 unsigned timeout_ms, const std::function<void()>& idle) {
    using namespace std::chrono;
    constexpr auto poll = milliseconds(10);
    long long handle = -1;
    try {
        handle = platform::Start_Process(program, parameters, hidden);
    } catch (...) {
        // A program that cannot be started is skipped, whatever the reason.
        return Program_Not_Started;
    }
    if (handle < 0)
        return Program_Not_Started;
    int exit_code = Program_Still_Running;
    const auto start = steady_clock::now();
    for (;;) {
        int ended_with = 0;
        if (!platform::Process_Running(handle, &ended_with)) {
            exit_code = ended_with;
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
    return exit_code;
}

int Read_Banks_Failure_Text(int exit_code) {
    // The updaters' exit codes, as their --help and the README list them.
    static constexpr struct {
        int code, text;
    } texts[] = {
        {Program_Not_Started, 949},
        {Program_Still_Running, 950},
        {1, 952}, // wrong arguments
        {2, 953}, // device not found
        {3, 954}, // protection refused
        {4, 955}, // no valid answer
        {5, 956}, // a read failed or the counts do not fit
        {7, 957}, // the folder cannot be made
        {8, 958}, // port error
        {Exit_No_Configuration, Text_No_Configuration},
    };
    for (const auto& t : texts)
        if (t.code == exit_code)
            return t.text;
    return Text_Other_Exit_Code;
}

TBanks_Read Read_Banks_Outcome(int exit_code, const std::string& folder) {
    if (exit_code == Exit_No_Configuration)
        return TBanks_Read::No_Configuration;
    if (exit_code != 0)
        return TBanks_Read::Failed;
    std::string pargen;
    const auto file = kolvex::Path_From_Utf8(folder) / "bank_ParGen.bin";
    // Erased memory holds one value throughout; a real bank has its counts,
    // rates and checksum.
    if (kolvex::Read_File(file, pargen, 1u << 20) && !pargen.empty() &&
        std::all_of(pargen.begin(), pargen.end(), [&](char c) { return c == pargen.front(); }) &&
        (std::uint8_t(pargen.front()) == 0x00 || std::uint8_t(pargen.front()) == 0xFF))
        return TBanks_Read::No_Configuration;
    return TBanks_Read::Read;
}
