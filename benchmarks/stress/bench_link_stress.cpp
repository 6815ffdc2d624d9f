// Stress of both links: updates back to back against converter-sim, each
// with a fault drawn from the simulator's list (or none) and a drawn request
// (FW and PW, or one of them; each read-back mostly on). One run in four
// meets an event from outside instead: a file of the request that grows,
// shrinks or is replaced during the run (it ends OK with the files as they
// were checked), a FIFO given as a file (refused, nothing sent), or a SIGINT
// before the boot entry, during a write or in the pause after it (exit 10,
// the running line "Interrupted", nothing written after it, and the record
// naming what was and was not written).
// Every run must end with the lines and the exit code its fault calls for,
// leave no read-back file (nor anything else) beside the firmware image or the
// banks, write nothing it was not asked to, and when OK have put the files into
// the converter; no port claim may stay held. After a warm-up the updater's
// resident set, heap in use, threads and open descriptors must not grow from
// run to run.
//
//   bench_link_stress [--runs N] [--seed S] [--link usb|can|both] [--events N]
//
// --events N: one run in N meets an event instead of a fault (default 4; 1
// every run).
//
// The seed is printed; the same seed draws the same faults, sizes and bytes.
#include "Link_Stress.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace link_stress;

namespace {

// Runs before the figures count: the first runs fill the allocator's pools,
// Qt's and the C library's caches.
constexpr int Warm_Up_Runs = 5;
// Resident growth from the end of the warm-up to the end that still counts as
// noise. Freed memory is trimmed before each reading, so what is left is
// pages the allocator cannot return (fragments around live blocks).
constexpr long Rss_Noise_KiB = 512;
// Readings compared: the highest of this many runs after the warm-up with the
// highest of as many at the end, so one run's peak does not decide.
constexpr int Window = 5;
// Heap bytes in use, with the allocator's per-thread caches off (see main):
// what the libraries and Qt keep from one run to the next stays within a few
// KiB, so a leak of half a KiB a run passes this over the 40 runs after the
// warm-up.
constexpr long Heap_Noise_KiB = 16;
// A run whose port another program claims is repeated this often.
constexpr int Port_Taken_Retries = 20;

struct TTally {
    int runs = 0;
    std::map<int, int> by_exit;
};

int Stress(TLink link, int runs, unsigned seed, int events) {
    std::mt19937 gen(seed + (link == TLink::Usb ? 0u : 0x9E3779B9u));
    TStress_Rig rig(link);
    std::map<std::string, TTally> tally;
    std::vector<TProcess_Figures> figures;
    figures.reserve(std::size_t(runs)); // the figures' own growth is not measured
    int failed = 0;
    int repeated = 0; // attempts lost to another program's claim of the port
    const auto t0 = std::chrono::steady_clock::now();
    std::printf("== %s link: %d updates\n", Link_Name(link), runs);
    for (int i = 1; i <= runs; ++i) {
        const TSizes sizes = Draw_Sizes(link, gen);
        const TRequest request = Draw_Request(gen);
        // One run in four meets an event from outside instead of a fault of
        // the simulator: a file changing under it, a FIFO, a SIGINT.
        const bool outside = gen() % unsigned(events) == 0;
        const TFault_Draw fault =
            outside ? Draw_Event(link, sizes, request, gen) : Draw_Fault(link, sizes, request, gen);
        // A rate index the converter runs at (1..11; 0 would search).
        const int rate_index = link == TLink::Can ? int(1 + gen() % 11) : 0;
        const unsigned file_seed = unsigned(gen());
        TRun_Result r = rig.Run(sizes, request, fault, rate_index, file_seed);
        for (int again = 1; r.port_taken_elsewhere && again <= Port_Taken_Retries; ++again) {
            std::printf("%s %2d/%d  the port's device is claimed by another program; again\n",
                        Link_Name(link), i, runs);
            ++repeated;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            r = rig.Run(sizes, request, fault, rate_index, file_seed);
        }
        if (r.port_taken_elsewhere)
            r.problems.push_back("the port stayed claimed by another program");
        figures.push_back(Measure_Process());
        if (figures.back().locks != 0)
            r.problems.push_back("a port claim (file lock) is still held after the update");
        TTally& t = tally[fault.kind];
        ++t.runs;
        ++t.by_exit[r.returned];
        std::printf("%s %2d/%d  %s  %-30s fw %4zu banks %4zu/%3zu/%3zu%s  exit %d  %5.2f s  RSS "
                    "%ld kB heap %ld kB\n",
                    Link_Name(link), i, runs, request.Text().c_str(), fault.text.c_str(), sizes[0],
                    sizes[1], sizes[2], sizes[3],
                    link == TLink::Can ? (" rate " + std::to_string(rate_index)).c_str() : "",
                    r.returned, r.seconds, figures.back().rss_kib, figures.back().heap_kib);
        if (!r.problems.empty()) {
            ++failed;
            for (const std::string& p : r.problems)
                std::printf("  FAULT: %s\n", p.c_str());
            std::printf("  output:\n%s  error output:\n%s", r.output.c_str(), r.errors.c_str());
        }
        std::fflush(stdout);
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf("%s link: %d runs in %.1f s (%.2f s a run), %d with a wrong outcome\n",
                Link_Name(link), runs, total, total / runs, failed);
    if (repeated)
        std::printf("  %d attempts repeated: another program claimed the port's device\n",
                    repeated);
    std::printf("  outcomes by fault (exit code x runs):\n");
    for (const auto& [kind, t] : tally) {
        std::string codes;
        for (const auto& [code, n] : t.by_exit)
            codes += "  " + std::to_string(code) + " x" + std::to_string(n);
        std::printf("    %-18s %2d runs:%s\n", kind.c_str(), t.runs, codes.c_str());
    }
    const TProcess_Figures& first = figures.front();
    const TProcess_Figures& last = figures.back();
    std::printf(
        "  first / last run: RSS %ld / %ld kB, heap in use %ld / %ld kB, threads %ld / %ld, "
        "open descriptors %d / %d\n",
        first.rss_kib, last.rss_kib, first.heap_kib, last.heap_kib, first.threads, last.threads,
        first.descriptors, last.descriptors);
    if (runs < Warm_Up_Runs + 2 * Window) {
        std::printf("  too few runs to judge growth (at least %d)\n", Warm_Up_Runs + 2 * Window);
        return failed;
    }
    auto highest = [&](int from, int count, auto field) {
        long h = 0;
        for (int k = from; k < from + count; ++k)
            h = std::max(h, long(field(figures[std::size_t(k)])));
        return h;
    };
    auto rss = [](const TProcess_Figures& f) { return f.rss_kib; };
    auto heap = [](const TProcess_Figures& f) { return f.heap_kib; };
    auto threads = [](const TProcess_Figures& f) { return f.threads; };
    auto fds = [](const TProcess_Figures& f) { return f.descriptors; };
    const long rss_after = highest(Warm_Up_Runs, Window, rss);
    const long rss_end = highest(runs - Window, Window, rss);
    const long heap_after = highest(Warm_Up_Runs, Window, heap);
    const long heap_end = highest(runs - Window, Window, heap);
    const long thr_after = highest(Warm_Up_Runs, Window, threads);
    const long thr_end = highest(runs - Window, Window, threads);
    const long fd_after = highest(Warm_Up_Runs, Window, fds);
    const long fd_end = highest(runs - Window, Window, fds);
    std::printf("  growth after the %d warm-up runs (highest of runs %d-%d against runs %d-%d):\n"
                "    RSS %+ld kB (noise bound %ld kB; freed memory trimmed before each "
                "reading)\n    heap in use %+ld kB (noise bound %ld kB)\n"
                "    threads %+ld, open descriptors %+ld (bound 0 each)\n",
                Warm_Up_Runs, Warm_Up_Runs + 1, Warm_Up_Runs + Window, runs - Window + 1, runs,
                rss_end - rss_after, Rss_Noise_KiB, heap_end - heap_after, Heap_Noise_KiB,
                thr_end - thr_after, fd_end - fd_after);
    int grew = 0;
    if (rss_end - rss_after > Rss_Noise_KiB || heap_end - heap_after > Heap_Noise_KiB) {
        std::printf("  FAULT: the updater's memory grows from run to run\n");
        grew = 1;
    }
    if (thr_end > thr_after || fd_end > fd_after) {
        std::printf("  FAULT: threads or open descriptors grow from run to run\n");
        grew = 1;
    }
    return failed + grew;
}

unsigned Seed_From(int argc, char** argv, int& runs, std::string& links, int& events) {
    unsigned seed = std::random_device{}();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed"))
            seed = unsigned(std::strtoul(argv[i + 1], nullptr, 0));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--link"))
            links = argv[i + 1];
        else if (!std::strcmp(argv[i], "--events"))
            events = std::atoi(argv[i + 1]);
    }
    return seed;
}

} // namespace

// The allocator keeps freed blocks in a cache per thread, counted as in use;
// the main thread's fills up over many runs and looks like a slow leak. The
// program starts itself again once with that cache off, before anything runs.
void Without_Thread_Cache(char** argv) {
    const char* key = "glibc.malloc.tcache_count=0";
    const char* now = std::getenv("GLIBC_TUNABLES");
    if (now && std::strstr(now, key))
        return;
    const std::string value = now && *now ? std::string(now) + ":" + key : std::string(key);
    ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    std::printf("(could not start again without the allocator's thread cache: the heap figures "
                "may creep by a few hundred bytes a run)\n");
}

int main(int argc, char** argv) {
    Without_Thread_Cache(argv);
    QCoreApplication app(argc, argv);
    int runs = 50;
    int events = 4;
    std::string links = "both";
    if ((argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: %s [--runs N] [--seed S] [--link usb|can|both] [--events N]\n",
                     argv[0]);
        return 2;
    }
    const unsigned seed = Seed_From(argc, argv, runs, links, events);
    if (runs < 1 || events < 1 || (links != "usb" && links != "can" && links != "both")) {
        std::fprintf(stderr, "usage: %s [--runs N] [--seed S] [--link usb|can|both] [--events N]\n",
                     argv[0]);
        return 2;
    }
    std::printf("Link stress: seed %u (the same runs again: --seed %u)\n", seed, seed);
    std::printf("Each run: an update through the batch mode's own code in this process, "
                "converter-sim as a child with one fault (or none), the link tests' short "
                "pauses, answers awaited 2 s\n");
    std::fflush(stdout);
    int problems = 0;
    if (links != "can")
        problems += Stress(TLink::Usb, runs, seed, events);
    if (links != "usb")
        problems += Stress(TLink::Can, runs, seed, events);
    std::printf("Link stress %s (seed %u)\n", problems ? "FAILED" : "passed", seed);
    return problems ? 1 : 0;
}
