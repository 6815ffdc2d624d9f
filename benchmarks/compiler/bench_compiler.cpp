// Compile time of the largest project the editors can make (250 receive and
// 250 transmit frames, 4096 registers), and the peak memory of
// "kolvex compile" on it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "Temp_Dir.h"
#include "URegisterMap.h"
#include "USavebincc.h"

// Makes one project folder on first use and measures everything on it. main first runs the kolvex
// tool on the folder as a child process and prints its peak memory, then runs the two timed
// benchmarks, and deletes the folder last. Both benchmarks compile the same files in this process;
// the second also writes the bank files, so the gap between the two times is the cost of writing.
extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path Make_Largest_Project() {
    fs::path dir = Unique_Temp_Path("kolvex_bench");
    fs::create_directories(dir);
    TProject_Files files = Project_Files(dir.string());
    TParGen g;
    g.TimeOut_Data = "5";
    g.Write_CAN_on_Req = "1";
    g.Cancel_Data = "1";
    Write_ParGen(files.File_ParGen, g);
    // Runs on across both directions: receive registers take 0 to 2047, transmit registers 2048 to
    // 4095.
    int address = 0;
    for (TDirection d : {TDirection::Receive, TDirection::Transmit}) {
        std::vector<TCob_Row> rows;
        // The decimal digits of 100 + i are put after 0x, so i = 9 gives 0x109 and i = 10 gives
        // 0x110; the identifiers stay distinct.
        for (int i = 0; i < Max_Frame_Rows; ++i)
            rows.push_back({"0x" + std::to_string(100 + i), "8", Type_29_Bits, "Y", "N",
                            "frame " + std::to_string(i)});
        Write_Cob_File(d == TDirection::Receive ? files.File_RCobDef : files.File_TCobDef, d, rows);
        TLista_CAN_Frame frames = Frames_From_Rows(rows);
        // Deals the registers out in turn. With 250 rows, registers 0, 250, 500 and 750 fall on
        // the first frame, at bytes 1-2, 3-4, 5-6 and 7-8; r = 7 wraps to bytes 8 and 1.
        for (int r = 0; r < 2048; ++r)
            frames[std::size_t(r % Max_Frame_Rows)].Lista_Mod_Reg.push_back(
                {std::to_string(address++), 1 + r % 8, 1 + (r + 1) % 8, r % 2});
        Save_Register_Map(d, d == TDirection::Receive ? files.File_RInfoCob : files.File_TInfoCob,
                          frames);
    }
    return dir;
}

const fs::path& Project() {
    static fs::path dir = Make_Largest_Project();
    return dir;
}

void BM_Compile_Largest_Project(benchmark::State& state) {
    TProject_Files files = Project_Files(Project().string());
    TBank_Images images;
    for (auto _ : state) {
        kolvex::Status s = Compile_Banks(files, images);
        if (!s)
            state.SkipWithError(s.reason.c_str());
        benchmark::DoNotOptimize(images.REG.data());
    }
    state.counters["frames"] = double(images.CAN.size() / Record_Size);
    state.counters["registers"] = double(images.REG.size() / Record_Size);
}
BENCHMARK(BM_Compile_Largest_Project)->Unit(benchmark::kMillisecond);

void BM_Compile_And_Write_Largest_Project(benchmark::State& state) {
    TProject_Files files = Project_Files(Project().string());
    TBank_Images images;
    for (auto _ : state) {
        kolvex::Status s = Compile_Banks(files, images);
        // Writing is tried only after a good compile, so s keeps the first failure.
        if (s)
            s = Write_Bank_Files(Project().string(), images);
        if (!s)
            state.SkipWithError(s.reason.c_str());
    }
}
BENCHMARK(BM_Compile_And_Write_Largest_Project)->Unit(benchmark::kMillisecond);

// Runs "kolvex compile" on the project and prints the child's peak memory.
void Print_Kolvex_Peak_Memory() {
    std::string tool = std::string(KOLVEX_OUTPUT_DIR) + "/kolvex";
    std::string dir = Project().string();
    char* argv[] = {tool.data(), const_cast<char*>("compile"), dir.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Drops the tool's standard output to keep it out of the results.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::printf("kolvex compile: cannot start %s\n", tool.c_str());
        return;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the resource usage of this one child, which waitpid does not.
    wait4(pid, &status, 0, &usage);
    std::printf("kolvex compile on the largest project: exit %d, peak memory %ld KiB\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Print_Kolvex_Peak_Memory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Project(), ec);
    return 0;
}
