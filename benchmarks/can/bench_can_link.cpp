// The CAN link against converter-sim's CAN side over a pseudo-terminal, with
// the converter's real pauses:
//  - an 8 KiB firmware write and read-back, as a ratio to the floor its own
//    framing pauses set (Block_Floor_Seconds);
//  - a whole automatic update FW FR PW PR, as a ratio to the floor the link's
//    and the sequence's own waits set;
//  - a full rate search with the converter at 1000000 bit/s, the last rate tried;
//  - the 8 KiB transfer through an slcan adapter against the same floor, and
//    the whole update with the backup of the banks first (its added time
//    against one read pass over the banks read).
#include "../SequenceFloor.h"
#include "CanTestRig.h"
#include "SlcanBridge.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace can_test;
using kolvex::can::TUSB_CAN;

namespace {

void Wait_Idle(TUSB_CAN& link) {
    while (link.Command.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double Seconds(std::chrono::milliseconds d) {
    return std::chrono::duration<double>(d).count();
}

// One block with a converter that answers at once: 10 ms after each packet
// line but the end frame, 10 ms before the end frame, then the answer's settle
// pause (10 ms after an acknowledgement, 20 ms after data) and the empty polls
// that end it (the first of the two falls within the settle pause).
double Block_Floor_Seconds(std::size_t message_length, bool ack,
                           const kolvex::can::TCan_Timing& t) {
    const auto frames = static_cast<int>((message_length + 7) / 8);
    return Seconds(frames * t.line_pause + t.end_frame_pause +
                   (ack ? t.ack_settle : t.read_settle) + (t.answer_quiet_polls - 1) * t.poll);
}

// KOLVEX_BENCH_SLCAN_KIB shortens the slcan run (the tests' quick look).
std::size_t Slcan_Size() {
    const char* kib = std::getenv("KOLVEX_BENCH_SLCAN_KIB");
    const int n = kib ? std::atoi(kib) : 8;
    return std::size_t(n > 0 ? n : 8) * 1024;
}

void Firmware_Write_And_Readback(benchmark::State& state, bool slcan) {
    const std::size_t size = slcan ? Slcan_Size() : 8 * 1024;
    const char* over = slcan ? "CAN over slcan" : "CAN";
    const kolvex::can::TCan_Timing real; // the converter's pauses, untouched
    kolvex::can::TCan_Timing timing = real;
    timing.boot_loader_start = std::chrono::milliseconds(50); // bring-up is not measured
    timing.boot_request_pause = std::chrono::milliseconds(50);
    const auto dir = Temp_Folder("bench");
    Write(dir / "fw.sim", Random_Bytes(size, 1));
    const std::size_t blocks = size / kolvex::can::Can_Block_Size;
    const double write_block = Block_Floor_Seconds(144, true, real);
    const double read_block = Block_Floor_Seconds(14, false, real);
    const double floor = static_cast<double>(blocks) * (write_block + read_block);
    for (auto _ : state) {
        TSim_Rig rig(250000, {}, false, Protection, false, slcan);
        TUSB_CAN link((slcan ? std::string(kolvex::can::Slcan_Prefix) : std::string()) +
                          rig.server.Slave_Name(),
                      timing);
        link.Open_Port();
        std::this_thread::sleep_for(timing.connect_wait);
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
        std::printf("%s %zu KiB firmware write and read-back, %zu blocks of 64 bytes:\n"
                    "  floor = blocks x (write block %.0f ms: 18 data frames x 10 ms + 10 ms\n"
                    "          before the end frame + 10 ms settle + 10 ms empty poll;\n"
                    "          read block %.0f ms: 2 frames x 10 ms + 10 ms + 20 ms settle +\n"
                    "          10 ms empty poll) = %.2f s\n",
                    over, size / 1024, blocks, write_block * 1000, read_block * 1000, floor);
        std::printf("%s ratio = measured / floor = %.2f / %.2f = %.3f\n", over, seconds, floor,
                    seconds / floor);
        std::fflush(stdout);
        state.counters["floor_s"] = floor;
        state.counters["ratio_to_floor"] = seconds / floor;
        state.counters["blocks_failed"] = link.Transfer_Failed.load();
    }
}
void BM_Firmware_8KiB_Write_And_Readback(benchmark::State& state) {
    Firmware_Write_And_Readback(state, false);
}
BENCHMARK(BM_Firmware_8KiB_Write_And_Readback)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same frames through an slcan adapter: the same floor, since the link
// keeps the same pauses.
void BM_Firmware_8KiB_Write_And_Readback_Slcan(benchmark::State& state) {
    Firmware_Write_And_Readback(state, true);
}
BENCHMARK(BM_Firmware_8KiB_Write_And_Readback_Slcan)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Lines of a boot-protocol message of `length` characters: its data frames
// and the end frame.
double Message_Seconds(std::size_t length, const kolvex::can::TCan_Timing& t) {
    return Seconds(static_cast<int>((length + 7) / 8) * t.line_pause + t.end_frame_pause);
}

// The boot request at a given rate with a converter that answers at once:
// the connect wait, six set-up lines, three wake frames and the request,
// the request's pause, the switch to the boot loader's rate and its start,
// then the presence query, taken when a second poll sees no more bytes and
// after the settle pause.
double Bring_Up_Seconds(const kolvex::can::TCan_Timing& t) {
    return Seconds(t.connect_wait + 6 * t.line_pause + 3 * t.wake_gap + t.line_pause +
                   t.boot_request_pause + t.rate_switch_pause + t.boot_loader_start + t.poll +
                   t.presence_settle) +
           Message_Seconds(14, t);
}

// A read of `bytes` as the sequence sees it end: its blocks at the link's
// floor, seen at the next progress tick.
double Ticked_Read(std::size_t bytes, const kolvex::can::TCan_Timing& t,
                   const bootlink::TUpdate_Params& params) {
    const double blocks = static_cast<double>((bytes + kolvex::can::Can_Block_Size - 1) /
                                              kolvex::can::Can_Block_Size);
    return bench::Ticked(blocks * Block_Floor_Seconds(14, false, t), params.timing.progress_tick);
}

void Whole_Update(benchmark::State& state, bool backup) {
    using kolvex::can::Can_Block_Size;
    const std::array<std::size_t, 4> sizes{16 * 1024, 2048, 1024, 2048};
    const kolvex::can::TCan_Timing t; // the converter's and the program's real pauses
    const bootlink::TUpdate_Params params = bootlink::TUpdate_Params::Can(Protection);
    const TUpdate_Folder folder = Make_Update_Folder("bench-whole", sizes, 5);
    std::vector<bench::TRegion_Floor> regions;
    const char* names[] = {"the firmware", "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double blocks = static_cast<double>((sizes[i] + Can_Block_Size - 1) / Can_Block_Size);
        regions.push_back({std::string(names[i]) + " (" + std::to_string(int(blocks)) + " blocks)",
                           blocks * Block_Floor_Seconds(144, true, t),
                           blocks * Block_Floor_Seconds(14, false, t)});
    }
    const bench::TLink_Floor link_floor{
        Bring_Up_Seconds(t), Block_Floor_Seconds(14, false, t),
        Block_Floor_Seconds(2 * bootlink::Info_Block_Size + 16, true, t),
        Seconds(t.rate_switch_pause) + Message_Seconds(14, t)};
    const bench::TFloor floor = bench::Whole_Update_Floor(params, link_floor, regions);
    for (auto _ : state) {
        TSim_Rig rig;
        TUSB_CAN link(rig.server.Slave_Name(), t);
        link.Rate_Index = 8;
        TRecording_Sink sink;
        bootlink::TAutomatic_Update sequence(link, sink, params);
        bootlink::TUpdate_Request request;
        request.fw = request.fr = request.pw = request.pr = true;
        request.firmware_file = folder.Firmware_Path();
        request.bin_folder = folder.Bin();
        request.backup = backup;
        const auto start = std::chrono::steady_clock::now();
        const bootlink::TUpdate_Outcome o = sequence.Run_Automatic_Update(request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        link.Close_Port();
        state.SetIterationTime(seconds);
        std::printf("CAN whole update FW FR PW PR at 250000 bit/s%s: 16 KiB firmware + banks "
                    "of 2048, 1024, 2048 bytes\n",
                    backup ? ", the banks backed up first" : "");
        // A new converter's banks hold no configuration: the backup reads
        // bank_ParGen.bin alone (32 blocks), and writes nothing.
        const double backup_floor = backup ? Ticked_Read(2048, t, params) : 0.0;
        if (backup)
            std::printf("  backup: one read pass over bank_ParGen.bin, floor %.2f s (added to "
                        "the floor below)\n",
                        backup_floor);
        std::printf("  outcome: INIT %d FIRMWARE %d PROJECT %d (exit code %d)\n", o.init,
                    o.firmware, o.project, bootlink::Exit_Code(o));
        std::printf("  a block: write %.0f ms, read %.0f ms (see the 8 KiB run)\n",
                    Block_Floor_Seconds(144, true, t) * 1000,
                    Block_Floor_Seconds(14, false, t) * 1000);
        floor.Print();
        const double total = floor.Total() + backup_floor;
        std::printf("  measured: %.2f s\n", seconds);
        std::printf(
            "CAN whole-update ratio = measured / floor = %.2f / %.2f = %.3f (aim <= 1.05)\n",
            seconds, total, seconds / total);
        std::fflush(stdout);
        state.counters["floor_s"] = total;
        state.counters["ratio_to_floor"] = seconds / total;
        state.counters["exit_code"] = bootlink::Exit_Code(o);
    }
    std::filesystem::remove_all(folder.dir);
}
void BM_Whole_Update(benchmark::State& state) {
    Whole_Update(state, false);
}
BENCHMARK(BM_Whole_Update)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Whole_Update_With_Backup(benchmark::State& state) {
    Whole_Update(state, true);
}
BENCHMARK(BM_Whole_Update_With_Backup)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Full_Rate_Search_Converter_At_1M(benchmark::State& state) {
    for (auto _ : state) {
        TSim_Rig rig(1000000);
        TUSB_CAN link(rig.server.Slave_Name());
        link.Open_Port();
        std::this_thread::sleep_for(link.Timing().connect_wait);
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
