// Timed runs against converter-sim with the programs' real pauses:
//  1. the whole automatic sequence (FW FR PW PR) with a 64 KiB firmware image
//     and the three largest bank files, against the floor the protocol's and
//     the sequence's own waits set when the converter answers at once;
//  2. the same with the banks backed up first (a converter that holds the
//     banks of an earlier update), its added time against one read pass;
//  3. the CPU the updater uses while a transfer runs and while it waits.
#include "../../tests/usb/SimHarness.h"
#include "../SequenceFloor.h"
#include "BankLayout.h"
#include "Bank_Set.h"
#include "LittleEndian.h"
#include "UBatch.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"

#include <sys/resource.h>

#include <cstdio>

using namespace bootlink;
using namespace std::chrono;

namespace {

double Cpu_Seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TQuiet_Sink : TUpdate_Sink {
    std::vector<std::string> lines;
    void Show_Status(int i, int f, int p) override {
        lines.push_back(std::to_string(i) + std::to_string(f) + std::to_string(p));
    }
    void Show_Progress(int) override {}
    void Show_Error(const std::string& t) override { std::printf("error: %s\n", t.c_str()); }
    void Process_Messages() override {}
};

constexpr std::size_t Firmware_Bytes = 64 * 1024;
constexpr std::size_t Bank_Bytes[3] = {2048, 4096,
                                       32768}; // ParGen, CAN (512 frames), REG (4096 registers)

std::size_t Blocks(std::size_t bytes) {
    return (bytes + Block_Size - 1) / Block_Size;
}

// The three banks as the compiler writes them, at their largest.
std::array<std::string, 3> Banks() {
    return test_banks::Set(std::uint32_t(Bank_Bytes[1] / Record_Size),
                           std::uint32_t(Bank_Bytes[2] / Record_Size), 2);
}

int Whole_Sequence(bool backup) {
    TSim sim(backup ? QStringList{} : QStringList{"--once"}, 1000);
    if (!sim.Ready()) {
        std::printf("converter-sim did not start\n");
        return 1;
    }
    sim.Put("MASTER/sim93817.sim", Pattern(Firmware_Bytes, 1));
    const auto banks = Banks();
    for (std::size_t i = 0; i < 3; ++i)
        sim.Put(("bin/" + std::string(Bank_File_Name(Bank_Order[i]))).c_str(), banks[i]);
    if (backup) { // the banks of an earlier update, for the backup to keep
        TUpdate_Request first;
        first.pw = true;
        first.bin_folder = sim.File("bin") + "/";
        Tarm_SER link(sim.Port());
        TQuiet_Sink sink;
        TAutomatic_Update(link, sink, TUpdate_Params::Usb(Edition_Protection_Word()))
            .Run_Automatic_Update(first);
    }
    TUpdate_Request req;
    req.backup = backup;
    req.fw = req.fr = req.pw = req.pr = true;
    req.firmware_file = sim.File("MASTER/sim93817.sim");
    req.bin_folder = sim.File("bin") + "/";

    Tarm_SER link(sim.Port());
    TQuiet_Sink sink;
    const TUpdate_Params params = TUpdate_Params::Usb(Edition_Protection_Word());
    TAutomatic_Update seq(link, sink, params);
    const auto t0 = steady_clock::now();
    const double c0 = Cpu_Seconds();
    const TUpdate_Outcome o = seq.Run_Automatic_Update(req);
    const double wall = duration<double>(steady_clock::now() - t0).count();
    const double cpu = Cpu_Seconds() - c0;

    // A converter that answers at once still costs one poll interval per block:
    // an acknowledgement is taken when a second poll, 10 ms later, sees the
    // same number of bytes; a data answer is read 10 ms after its 257 bytes are in.
    const double per_block = bench::Seconds(Poll_Interval);
    std::vector<bench::TRegion_Floor> regions;
    const double firmware_s = double(Blocks(Firmware_Bytes)) * per_block;
    regions.push_back({"the firmware (" + std::to_string(Blocks(Firmware_Bytes)) + " blocks)",
                       firmware_s, firmware_s});
    for (std::size_t i = 0; i < 3; ++i) {
        const double s = double(Blocks(Bank_Bytes[i])) * per_block;
        regions.push_back({std::string(Bank_File_Name(Bank_Order[i])) + " (" +
                               std::to_string(Blocks(Bank_Bytes[i])) + " blocks)",
                           s, s});
    }
    const milliseconds boot_entry =
        Boot_Entry_Step * (Boot_Entry_Pumped_Steps + Boot_Entry_Quiet_Steps);
    const bench::TLink_Floor link_floor{bench::Seconds(Usb_Open_Settle + boot_entry), per_block, 0,
                                        0};
    bench::TFloor floor = bench::Whole_Update_Floor(params, link_floor, regions);
    std::size_t bank_blocks = 0;
    for (std::size_t bytes : Bank_Bytes)
        bank_blocks += Blocks(bytes);
    if (backup)
        floor.Add("the backup: one read pass over the three banks (" + std::to_string(bank_blocks) +
                      " blocks)",
                  double(bank_blocks) * per_block);
    std::printf("Whole sequence FW FR PW PR%s: 64 KiB firmware + banks of 2048, 4096, 32768 "
                "bytes\n",
                backup ? ", the converter's banks backed up first" : "");
    std::printf("  outcome: INIT %d FIRMWARE %d PROJECT %d (exit code %d)\n", o.init, o.firmware,
                o.project, Exit_Code(o));
    std::printf("  a block (128 bytes, written or read back) costs at least one %lld ms poll\n",
                static_cast<long long>(Poll_Interval.count()));
    floor.Print();
    std::printf("  measured: %.2f s\n", wall);
    std::printf("USB ratio = measured / floor = %.2f / %.2f = %.3f (aim <= 1.15)\n", wall,
                floor.Total(), wall / floor.Total());
    std::printf("  updater CPU during the run: %.2f s = %.2f %% of one core (aim < 5 %%)\n", cpu,
                100 * cpu / wall);
    return Exit_Code(o);
}

int Link_Cpu() {
    TSim sim({}, 100);
    if (!sim.Ready())
        return 1;
    sim.Put("fw.sim", Pattern(Firmware_Bytes, 9));
    Tarm_SER link(sim.Port());
    struct : TEvent_Pump {
        void Process_Messages() override {}
    } pump;
    link.Bring_Up(pump);
    // Idle: the worker waits for its slot.
    double c0 = Cpu_Seconds();
    auto t0 = steady_clock::now();
    std::this_thread::sleep_for(seconds(5));
    double idle = (Cpu_Seconds() - c0) / duration<double>(steady_clock::now() - t0).count();
    // A 64 KiB write.
    c0 = Cpu_Seconds();
    t0 = steady_clock::now();
    link.Write_File(TRegion_Kind::Firmware, sim.File("fw.sim"));
    while (link.Command.load() != cmd::Idle)
        std::this_thread::sleep_for(milliseconds(50));
    const double wall = duration<double>(steady_clock::now() - t0).count();
    const double busy = (Cpu_Seconds() - c0) / wall;
    std::printf("Serial link alone, 64 KiB firmware write: %.2f s (%zu blocks, %.1f ms each)\n",
                wall, Blocks(Firmware_Bytes), 1000 * wall / double(Blocks(Firmware_Bytes)));
    std::printf("  CPU while the transfer runs: %.2f %% of one core (aim < 5 %%)\n", 100 * busy);
    std::printf("  CPU while idle (5 s):        %.3f %% of one core (aim < 1 %%)\n", 100 * idle);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rc = Link_Cpu();
    rc |= Whole_Sequence(false);
    rc |= Whole_Sequence(true);
    return rc;
}
