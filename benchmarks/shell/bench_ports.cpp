// Time of the serial-port list the update dialogs show.
#include "UComon.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Each timed pass fetches the port list afresh, and the last pass's count is reported beside the
// time.
static void BM_List_COM_Ports(benchmark::State& state) {
    qsizetype ports = 0;
    for (auto _ : state) {
        const QStringList list = List_COM_Ports();
        ports = list.size();
        benchmark::DoNotOptimize(ports);
    }
    state.counters["ports"] = double(ports);
}
BENCHMARK(BM_List_COM_Ports)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Lives until main returns, so the Qt application object exists throughout the benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
