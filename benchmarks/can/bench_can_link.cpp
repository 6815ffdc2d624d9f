// The CAN link against converter-sim's CAN side over a pseudo-terminal, with
// the converter's real pauses:
//  - an 8 KiB firmware write and read-back, as a ratio to the floor its own
//    framing pauses set (Block_Floor_Seconds);
//  - a full rate search with the converter at 1000000 bit/s, the last rate tried.
#include "CanTestRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace can_test;
using kolvex::can::TUSB_CAN;

namespace {

void Wait_Idle(TUSB_CAN& link) {
    while (link.Command.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One block with a converter that answers at once: 10 ms after each packet
// line but the end frame, 10 ms before the end frame, then the answer's settle
// pause (10 ms after an acknowledgement, 20 ms after data) and the empty polls
// that end it (the first of the two falls within the settle pause).
double Block_Floor_Seconds(std::size_t message_length, bool ack,
                           const kolvex::can::TCan_Timing& t) {
    const std::size_t frames = (message_length + 7) / 8;
    return (static_cast<double>(frames) * t.line_pause_ms + t.end_frame_pause_ms +
            (ack ? t.ack_settle_ms : t.read_settle_ms) + (t.answer_quiet_polls - 1) * t.poll_ms) /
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
    const double write_block = Block_Floor_Seconds(144, true, real);
    const double read_block = Block_Floor_Seconds(14, false, real);
    const double floor = static_cast<double>(blocks) * (write_block + read_block);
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
        std::printf("CAN 8 KiB firmware write and read-back, %zu blocks of 64 bytes:\n"
                    "  floor = blocks x (write block %.0f ms: 18 data frames x 10 ms + 10 ms\n"
                    "          before the end frame + 10 ms settle + 10 ms empty poll;\n"
                    "          read block %.0f ms: 2 frames x 10 ms + 10 ms + 20 ms settle +\n"
                    "          10 ms empty poll) = %.2f s\n",
                    blocks, write_block * 1000, read_block * 1000, floor);
        std::printf("CAN ratio = measured / floor = %.2f / %.2f = %.3f\n", seconds, floor,
                    seconds / floor);
        std::fflush(stdout);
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
