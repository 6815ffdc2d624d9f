#include "URun_Program.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "Platform.h"
#include "Utf8Path.h"

#include <algorithm>

#include <chrono>
#include <thread>

namespace {

// The wait of both: until the program ends or the time is out; `stop`, when
// given, asks it once to end.
int Wait_For_Program(long long handle, unsigned timeout_ms, const std::function<void()>& idle,
                     const std::function<bool()>& stop) {
    using namespace std::chrono;
    constexpr auto poll = milliseconds(10);
    if (handle < 0)
        return Program_Not_Started;
    int exit_code = Program_Still_Running;
    bool asked = false;
    const auto start = steady_clock::now();
    for (;;) {
        if (stop && !asked && stop()) {
            asked = true;
            platform::Ask_Process_To_End(handle);
        }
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

} // namespace

int Run_And_Wait(const std::string& program, const std::string& parameters, bool hidden,
                 unsigned timeout_ms, const std::function<void()>& idle) {
    long long handle = -1;
    try {
        handle = platform::Start_Process(program, parameters, hidden);
    } catch (...) {
        // A program that cannot be started is skipped, whatever the reason.
        return Program_Not_Started;
    }
    return Wait_For_Program(handle, timeout_ms, idle, {});
}

int Run_And_Watch(const std::string& program, const std::string& parameters, bool hidden,
                  unsigned timeout_ms, const std::function<void()>& idle,
                  const std::string& output_path, const std::function<bool()>& stop) {
    long long handle = -1;
    try {
        handle = platform::Start_Process_Logged(program, parameters, hidden, output_path);
    } catch (...) {
        return Program_Not_Started;
    }
    return Wait_For_Program(handle, timeout_ms, idle, stop);
}

std::string Search_Line(const std::string& output) {
    static constexpr std::string_view Searching = "Searching... ";
    std::string line;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) // a line not yet whole
            break;
        const std::string_view l(output.data() + at, end - at);
        if (l.substr(0, Searching.size()) == Searching)
            line = std::string(l);
        else if (l.rfind("INIT: ", 0) == 0 && l != "INIT: Waiting...")
            line.clear();
        at = end + 1;
    }
    return line;
}

int Read_Banks_Failure_Text(int code) {
    // The exit codes the updaters give with --read-banks.
    namespace exit_code = kolvex::updater::exit_code;
    static constexpr struct {
        int code, text;
    } texts[] = {
        {Program_Not_Started, 949},
        {Program_Still_Running, 950},
        {exit_code::Usage, 952},
        {exit_code::Device_Not_Found, 953},
        {exit_code::Protection_Refused, 954},
        {exit_code::No_Valid_Answer, 955},
        {exit_code::Write_Error, 956},    // also a read that failed or counts that do not fit
        {exit_code::File_Not_Found, 957}, // also the folder that cannot be made
        {exit_code::Port_Error, 958},
        {exit_code::Interrupted, 981}, // the Stop of a read
        {Exit_No_Configuration, Text_No_Configuration},
    };
    for (const auto& t : texts)
        if (t.code == code)
            return t.text;
    return Text_Other_Exit_Code;
}

TBanks_Read Read_Banks_Outcome(int exit_code, const std::string& folder) {
    if (exit_code == Exit_No_Configuration)
        return TBanks_Read::No_Configuration;
    if (exit_code != kolvex::updater::exit_code::Ok)
        return TBanks_Read::Failed;
    std::string pargen;
    const auto file = kolvex::Path_From_Utf8(folder) / Bank_ParGen_Name;
    // Erased memory holds one value throughout; a real bank has its counts,
    // rates and checksum.
    if (kolvex::Read_File(file, pargen, 1u << 20) && !pargen.empty() &&
        std::all_of(pargen.begin(), pargen.end(), [&](char c) { return c == pargen.front(); }) &&
        (std::uint8_t(pargen.front()) == 0x00 || std::uint8_t(pargen.front()) == 0xFF))
        return TBanks_Read::No_Configuration;
    return TBanks_Read::Read;
}
