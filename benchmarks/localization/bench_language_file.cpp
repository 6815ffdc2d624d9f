// Loading a language file that sets every entry of the text table.
#include "Temp_Dir.h"
#include "ULanguage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

// A translation of all 1500 entries the way translators write them: UTF-8 with
// a byte-order mark, CR LF, some quoted texts and comments.
std::string Full_Language_File() {
    std::string f = "\xEF\xBB\xBF";
    for (int i = 0; i < Text_Count; ++i) {
        f += "STR" + std::to_string(i) + " = ";
        if (i % 10 == 0)
            f += "\xC2\xB6 Testo tradotto numero " + std::to_string(i) + " \xC2\xB6";
        else
            f += "Testo tradotto n\xC3\xB9mero " + std::to_string(i) + " /#/ nota";
        f += "\r\n";
    }
    return f;
}

void BM_Load_Language_File_All_Entries(benchmark::State& state) {
    const auto path = Unique_Temp_Path("kolvex_bench").concat(".lng");
    const std::string bytes = Full_Language_File();
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        Load_Default_Texts();
        benchmark::DoNotOptimize(Load_Language_File(path));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_Load_Language_File_All_Entries)->Unit(benchmark::kMillisecond);

void BM_Garbage_10MB(benchmark::State& state) {
    std::mt19937 rng(7);
    std::string garbage(10 * 1024 * 1024, '\0');
    for (auto& c : garbage)
        c = char(rng());
    for (auto _ : state) {
        Load_Default_Texts();
        Apply_Language_Text(garbage);
    }
}
BENCHMARK(BM_Garbage_10MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
