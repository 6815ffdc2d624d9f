// The virtual converter and the Modbus monitor with 500 frames and 4000
// registers: how long a received frame takes to be readable over Modbus (the
// gateway's own time), how long a 125-register read takes (in memory, and
// answered over Modbus TCP by converter-sim gateway), and the monitor's full
// poll of the 4000 registers at 115200 baud over RTU (two pseudo-terminals
// joined back to back) beside what that line allows.
#include "Temp_Dir.h"
#include "UGateway_Map.h"
#include "UModbus_Poller.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs three measurements in turn over one register layout, the one Banks makes. The first calls a
// gateway map directly, so no transport is counted. The other two start converter-sim on bank
// files written from the same layout, wait for a line in its log that shows it is up, and then
// read registers as Modbus master, over TCP through libmodbus and over RTU through TModbus_Poller.
// Each started program belongs to a TChild and ends with the function that started it, and a
// measurement that cannot start prints a line and lets the next one run.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int Frames_Each_Way = 250;
constexpr int Registers = 4000;

// 250 receive and 250 transmit frames of 8 bytes, 2000 registers on each side,
// addresses 0..3999, every register on two bytes of its frame.
TBank_Content Banks() {
    TBank_Content b;
    b.Serial_Rate = 115200;
    b.Parity = 2;
    b.Device_Address = 1;
    // Receive frames go in first, so indexes 0 to 249 are receive frames and 250 to 499 transmit
    // frames; the registers below rely on that order. Both directions use the identifiers 0x100 to
    // 0x1F9.
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < Frames_Each_Way; ++i)
            b.Frames.push_back({d == 0, std::uint32_t(0x100 + i), i % 3 == 0, false, 8, false});
    b.Receive_Count = Frames_Each_Way;
    for (int r = 0; r < Registers; ++r) {
        const bool receive = r < Registers / 2;
        // Registers are dealt over the frames of their own side, eight to a frame: r = 1 lands on
        // frame 1, r = 2001 on frame 251.
        const std::size_t frame =
            std::size_t(r % Frames_Each_Way + (receive ? 0 : Frames_Each_Way));
        // Byte positions count from 0 here, and r = 7 wraps to bytes 7 and 0.
        b.Registers.push_back({receive, std::uint16_t(r), frame, std::uint8_t(r % 8),
                               std::uint8_t((r + 1) % 8), !receive});
    }
    return b;
}

// Takes a copy because it sorts. The list must not be empty; with an even count the upper of the
// two middle values is returned.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double P99(std::vector<double> v) {
    // For 20000 values the index is 19800, and for a non-empty list it stays below the size.
    std::sort(v.begin(), v.end());
    return v[v.size() * 99 / 100];
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void In_Memory() {
    TGateway_Map map(Banks());
    TGateway_Map::Events events;
    std::vector<std::uint16_t> values;
    std::vector<double> frame_us, read_us;
    for (int n = 0; n < 20000; ++n) {
        const int i = n % Frames_Each_Way;
        // The identifier and the i % 3 rule must match those in Banks, or the map would not know
        // the frame. The last byte follows n, so a frame carries new data each time its turn comes
        // round.
        TCan_Frame f = *kolvex::slcan::Data_Frame(std::uint32_t(0x100 + i), i % 3 == 0,
                                                  {1, 2, 3, 4, 5, 6, 7, std::uint8_t(n)});
        events.clear();
        auto t0 = Clock::now();
        map.Receive(f, t0, events);
        // Register i lies on receive frame i for i below 250, so this reads a register that the
        // frame above has just filled.
        map.Read(std::uint16_t(i), 1, false, values, events);
        auto t1 = Clock::now();
        frame_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        events.clear();
        t0 = Clock::now();
        // Starts run 0, 125, up to 1750, so each block ends below 1875, within the 2000 receive
        // registers.
        map.Read(std::uint16_t((n * 125) % 1875), 125, false, values, events);
        t1 = Clock::now();
        read_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::printf(
        "frame -> readable (gateway's own time: the frame's registers filled, one "
        "read): median %.2f us, 99%% %.2f us, max %.1f us over %zu frames (goal: well under "
        "1000 us)\n",
        Median(frame_us), P99(frame_us), Max(frame_us), frame_us.size());
    std::printf("125-register read in memory: median %.2f us, 99%% %.2f us, max %.1f us (goal: "
                "under 1000 us)\n",
                Median(read_us), P99(read_us), Max(read_us));
}

// A program started with its output in a file; ended by SIGTERM.
struct TChild {
    pid_t pid = -1;
    // Read and write end of the child's input pipe; -1 marks an end that was not opened, which the
    // destructor skips.
    int stdin_[2] = {-1, -1};
    std::string log;
    TChild(std::vector<std::string> args, const std::string& log_file) : log(log_file) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // File actions run in the order added, so output must already point to the log when errors
        // are joined to it.
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        // Standard input stays open while this object lives (pty_pair.py ends at its end).
        if (pipe(stdin_) == 0) {
            posix_spawn_file_actions_adddup2(&fa, stdin_[0], 0);
            // The child must not hold the write end of its own input, or it would not see the end
            // of input when this object closes its end.
            posix_spawn_file_actions_addclose(&fa, stdin_[1]);
        }
        // The pointers lead into args, which this constructor owns by value until the program is
        // started.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
    }
    ~TChild() {
        // Input is closed before the signal, and the wait reaps the child, so it is gone once the
        // destructor returns.
        for (int fd : stdin_)
            if (fd >= 0)
                close(fd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // The first match of `pattern` in the output, waiting up to 10 s.
    std::string Wait_For(const std::regex& pattern) const {
        const auto until = Clock::now() + std::chrono::seconds(10);
        std::smatch m;
        while (Clock::now() < until) {
            std::ifstream f(log);
            const std::string text{std::istreambuf_iterator<char>(f), {}};
            // The match points into text, so the result is copied out before text is destroyed. A
            // pattern with a group returns the group alone, as with the port number.
            if (std::regex_search(text, m, pattern))
                return m.size() > 1 ? m[1].str() : m[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // An empty string means time ran out; callers test for it.
        return {};
    }
};

// Writes the banks as files, the form converter-sim gateway loads.
fs::path Bank_Folder(const fs::path& dir) {
    TBank_Content b = Banks();
    TBank_Images images;
    images.ParGen.assign(ParGen_Image_Size, 0);
    TParGen_Record g;
    g.CAN_Rate = g.CAN_Rate_Copy = 250000;
    g.Serial_Rate = b.Serial_Rate;
    g.Parity = b.Parity;
    g.Device_Address = b.Device_Address;
    // Both counts come from the lists that fill the tables below, so the header agrees with the
    // records.
    g.Frame_Count = std::uint32_t(b.Frames.size());
    g.Register_Count = std::uint32_t(b.Registers.size());
    g.Timeout_Register = 1;
    Put_ParGen_Record(images.ParGen, g);
    images.CAN.assign(b.Frames.size() * Record_Size, 0);
    for (std::size_t n = 0; n < b.Frames.size(); ++n) {
        const TBank_Frame& f = b.Frames[n];
        // The 29-bit mark shares a word with the identifier, while the direction goes into the
        // flags.
        Put_Frame_Record(images.CAN, n,
                         {f.CobID | (f.Bits_29 ? Frame_Id_29_Bits : 0u), f.Length,
                          std::uint8_t(f.Receive ? Frame_Flag_Receive : 0), 0});
    }
    images.REG.assign(b.Registers.size() * Record_Size, 0);
    for (std::size_t n = 0; n < b.Registers.size(); ++n) {
        const TBank_Register& r = b.Registers[n];
        Put_Register_Record(
            images.REG, n,
            {r.Address, std::uint16_t(r.Frame), std::uint16_t(r.Frame),
             Byte_Positions(r.High, r.Low),
             std::uint8_t(r.Receive ? Reg_Flag_Cancel_Input_Reg : Reg_Flag_Send_Frame)});
    }
    fs::create_directories(dir / "bin");
    for (auto [name, bytes] : {std::pair{Bank_ParGen_Name, &images.ParGen},
                               {Bank_CAN_Name, &images.CAN},
                               {Bank_REG_Name, &images.REG}})
        std::ofstream(dir / "bin" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    return dir / "bin";
}

void Over_Tcp(const fs::path& banks, const fs::path& dir) {
    // Port 0 lets the system choose a free port, which is then read from the log.
    TChild gw({KOLVEX_OUTPUT_DIR "/converter-sim", "gateway", banks.string(), "--modbus-tcp",
               "127.0.0.1:0"},
              (dir / "tcp.log").string());
    const std::string port = gw.Wait_For(std::regex("TCP on 127\\.0\\.0\\.1:(\\d+)"));
    if (port.empty()) {
        std::printf("converter-sim gateway did not start (see %s)\n", gw.log.c_str());
        return;
    }
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", std::stoi(port));
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        std::printf("no connection to the gateway\n");
        modbus_free(ctx);
        return;
    }
    std::vector<std::uint16_t> values(125);
    std::vector<double> us;
    for (int n = 0; n < 2000; ++n) {
        const auto t0 = Clock::now();
        // Starts run 0 to 3750 in steps of 125. As 2000 is a multiple of 125, no read straddles
        // the receive and transmit registers.
        const int got = modbus_read_registers(ctx, (n * 125) % 3875, 125, values.data());
        const auto t1 = Clock::now();
        // Failed reads are left out, so the count printed may be below 2000.
        if (got == 125)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    modbus_close(ctx);
    modbus_free(ctx);
    // Median, P99 and Max need at least one value.
    if (us.empty())
        return;
    std::printf("125-register read answered over Modbus TCP (loopback, converter-sim gateway, "
                "master's round trip): median %.0f us, 99%% %.0f us, max %.0f us over %zu reads\n",
                Median(us), P99(us), Max(us), us.size());
}

void Monitor_Over_Rtu(const fs::path& banks, const fs::path& dir) {
    // Declared before the gateway so that it is destroyed after it: the terminals outlast the
    // program using them.
    TChild pair({"/usr/bin/python3", KOLVEX_SOURCE_DIR "/tests/gateway/pty_pair.py"},
                (dir / "pair.log").string());
    const std::string ends = pair.Wait_For(std::regex("(/dev/\\S+ /dev/\\S+)"));
    if (ends.empty()) {
        std::printf("no pseudo-terminal pair (python3)\n");
        return;
    }
    // The log line names both terminals with a space between; the gateway takes the first and the
    // poller the second.
    const std::string a = ends.substr(0, ends.find(' ')), b = ends.substr(ends.find(' ') + 1);
    TChild gw({KOLVEX_OUTPUT_DIR "/converter-sim", "gateway", banks.string(), "--modbus-rtu", a},
              (dir / "rtu.log").string());
    if (gw.Wait_For(std::regex("ready")).empty()) {
        std::printf("converter-sim gateway did not start on %s (see %s)\n", a.c_str(),
                    gw.log.c_str());
        return;
    }
    std::vector<std::uint16_t> addresses;
    for (int r = 0; r < Registers; ++r)
        addresses.push_back(std::uint16_t(r));
    TMonitor_Link link;
    link.serial_port = b;
    link.baud = 115200;
    link.parity = 'E';
    link.slave = 1;
    TModbus_Poller poller(link, addresses);
    poller.Start();
    const auto until = Clock::now() + std::chrono::seconds(30);
    // The first poll is waited out so that start-up is not measured. One 30 s limit covers this
    // loop and the next.
    while (poller.Cycles() < 1 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto t0 = Clock::now();
    while (poller.Cycles() < 6 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto t1 = Clock::now();
    const unsigned cycles = poller.Cycles();
    poller.Stop();
    if (cycles < 6) {
        std::printf("the monitor did not finish its polls\n");
        return;
    }
    // Five polls lie between counts 1 and 6, and the pause belonging to each is taken off. Looking
    // once per millisecond blurs the result by a fraction of a millisecond per poll.
    const double per_cycle_ms =
        std::chrono::duration<double, std::milli>(t1 - t0).count() / 5 - Cycle_Pause.count();
    // The line: each read is a request of 8 bytes and an answer of 5 + 2n
    // bytes; 8E1 sends 11 bits a byte; between frames at least 3.5 characters
    // of silence, twice a transaction.
    const auto blocks = Read_Blocks(addresses);
    double bits = 0;
    // A read of 125 registers comes to 8 + 5 + 250 + 7 = 270 characters, or 2970 bits, about 25.8
    // ms; 32 such reads take 825 ms.
    for (auto [first, count] : blocks)
        bits += (8 + 5 + 2.0 * count + 2 * 3.5) * 11;
    const double line_ms = bits / 115200 * 1000;
    std::printf("monitor, full poll of %d registers (%zu reads of up to 125) over RTU at 115200 "
                "baud 8E1 on a pseudo-terminal pair: %.1f ms a poll (its %lld ms pause between "
                "polls left out)\n",
                Registers, blocks.size(), per_cycle_ms,
                static_cast<long long>(Cycle_Pause.count()));
    std::printf("line limit at 115200 baud: %.1f ms = %zu reads x (8 request bytes + 5 + 2 x "
                "registers answer bytes + 2 x 3.5 silent characters) x 11 bits / 115200 bit/s "
                "(a pseudo-terminal does not hold to the baud rate, so the poll may beat it; on "
                "a real line the poll takes about the limit plus the converter's answer times)\n",
                line_ms, blocks.size());
}

} // namespace

int main() {
    In_Memory();
    const fs::path dir = Unique_Temp_Path("kolvex_bench_gw");
    fs::create_directories(dir);
    const fs::path banks = Bank_Folder(dir);
    Over_Tcp(banks, dir);
    Monitor_Over_Rtu(banks, dir);
    std::error_code ec;
    // Setting the variable keeps the folder, with the bank files and the logs that the failure
    // messages name.
    if (std::getenv("KOLVEX_BENCH_KEEP") == nullptr)
        fs::remove_all(dir, ec);
    return 0;
}
