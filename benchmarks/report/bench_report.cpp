// The commissioning report of the largest project (500 frames, 4096
// registers): reading and checking the project into the report's model,
// writing its HTML, and printing its PDF (its layout alone, and all of it).
// Aim: the model and the HTML under 1 s together, and the PDF under 1 s on
// its own, as the Report button waits for it.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "../../tests/projectfiles/WorkedExample.h"
#include "ULanguage.h"
#include "UReport_Pdf.h"

namespace {

const TTemp_Project& Project() {
    static TTemp_Project p;
    static bool made = [] {
        Put_Largest_Project(p);
        return true;
    }();
    (void)made;
    return p;
}

TReport Model() {
    return Make_Report(Project().Folder(), "2026-12-17 10:00", "2.004", Text_Table);
}

void BM_Report_Model(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Model());
}
BENCHMARK(BM_Report_Model)->Unit(benchmark::kMillisecond);

void BM_Report_Html(benchmark::State& state) {
    const TReport r = Model();
    for (auto _ : state)
        benchmark::DoNotOptimize(Report_Html(r));
}
BENCHMARK(BM_Report_Html)->Unit(benchmark::kMillisecond);

void BM_Report_Model_And_Html(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Report_Html(Model()));
}
BENCHMARK(BM_Report_Model_And_Html)->Unit(benchmark::kMillisecond);

// The PDF's layout alone (measuring, wrapping, paging), without painting.
void BM_Report_Pdf_Layout(benchmark::State& state) {
    const TReport r = Model();
    std::size_t pages = 0;
    for (auto _ : state)
        pages = Lay_Out_Report(r).Pages.size();
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_Report_Pdf_Layout)->Unit(benchmark::kMillisecond);

void BM_Report_Pdf(benchmark::State& state) {
    const TReport r = Model();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = Report_Pdf(r).size();
    state.counters["pdf_kib"] = double(bytes) / 1024;
}
BENCHMARK(BM_Report_Pdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Load_Default_Texts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
