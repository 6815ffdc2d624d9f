// The CAN link against converter-sim's CAN side over a pseudo-terminal, with
// the converter's real pauses:
//  - an 8 KiB firmware write and read-back, as a ratio to the floor its own
//    framing pauses set (10 ms after each packet line, 10 ms before the end
//    frame, two empty answer polls of 10 ms per block);
//  - a full rate search with the converter at 1000000 bit/s, the last rate tried.
#include "CanTestRig.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace can_test;
using kolvex::can::TUSB_CAN;

namespace {

void Wait_Idle(TUSB_CAN& link) {
    while (link.Command.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double Block_Floor_Seconds(std::size_t message_length, const kolvex::can::TCan_Timing& t) {
    const std::size_t frames = (message_length + 7) / 8;
    return (static_cast<double>(frames) * t.line_pause_ms + t.end_frame_pause_ms +
            t.answer_quiet_polls * t.poll_ms) /
           1000.0;
}

void BM_Firmware_8KiB_Write_And_Readback(benchmark::State& state) {
    constexpr std::size_t size = 8 * 1024;
    const kolvex::can::TCan_Timing real; // the converter's pauses, untouched
    kolvex::can::TCan_Timing timing = real;
    timing.boot_loader_start_ms = 50; // bring-up is not measured
    timing.boot_request_pause_ms = 50;
    const auto dir = Temp_Folder("bench");
    Write(dir / "fw.sim", Random_Bytes(size, 1));
    const std::size_t blocks = size / kolvex::can::Can_Block_Size;
    const double floor = static_cast<double>(blocks) *
                         (Block_Floor_Seconds(144, real) + Block_Floor_Seconds(14, real));
    for (auto _ : state) {
        TSim_Rig rig;
        TUSB_CAN link(rig.server.Slave_Name(), timing);
        link.Open_Port();
        std::this_thread::sleep_for(std::chrono::milliseconds(timing.connect_wait_ms));
        if (link.Enter_Boot(8).index != 8) {
            state.SkipWithError("converter not found");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        link.Write_File(bootlink::TRegion_Kind::Firmware, (dir / "fw.sim").string());
        Wait_Idle(link);
        link.Read_To_File(bootlink::TRegion_Kind::Firmware, size, (dir / "back.b79").string());
        Wait_Idle(link);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["floor_s"] = floor;
        state.counters["ratio_to_floor"] = seconds / floor;
        state.counters["blocks_failed"] = link.Transfer_Failed.load();
    }
}
BENCHMARK(BM_Firmware_8KiB_Write_And_Readback)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Full_Rate_Search_Converter_At_1M(benchmark::State& state) {
    for (auto _ : state) {
        TSim_Rig rig(1000000);
        TUSB_CAN link(rig.server.Slave_Name());
        link.Open_Port();
        std::this_thread::sleep_for(std::chrono::milliseconds(link.Timing().connect_wait_ms));
        const auto start = std::chrono::steady_clock::now();
        const int index = link.Enter_Boot(0).index;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["found_index"] = index;
    }
}
BENCHMARK(BM_Full_Rate_Search_Converter_At_1M)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
