#pragma once
// The CAN link against converter-sim's CAN side over a real pseudo-terminal,
// served in-process so tests can look at the bus trace and the memory.
#include "Bank_Set.h"
#include "SimCanPty.h"
#include "SimCore.h"
#include "Temp_Dir.h"
#include "UCAN_Adapter_Link.h"
#include "UpdateArgs.h"
#include "UpdateSequence.h"
#include "Wait_For.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace can_test {

// The word this build expects, so a test follows the build setting.
inline const std::uint32_t Protection = bootlink::Edition_Protection_Word();

// The converter's own pauses (10 ms per line) stay; the fixed pauses before
// the boot loader is asked shrink. How long an answer may take stays the
// protocol's bound (about 11 s): on a loaded machine the simulator's answer
// can be late, and a shorter bound would turn that into a failure.
inline kolvex::can::TCan_Timing Fast_Timing() {
    kolvex::can::TCan_Timing t;
    t.open_delay = std::chrono::milliseconds(20);
    t.connect_wait = std::chrono::milliseconds(150);
    t.boot_request_pause = std::chrono::milliseconds(30);
    t.search_boot_request_pause = std::chrono::milliseconds(20);
    t.boot_loader_start = std::chrono::milliseconds(30);
    return t;
}

// For a converter that is meant to stay silent: nothing will come, so the
// bound only decides how soon the test goes on.
inline kolvex::can::TCan_Timing Silent_Timing() {
    kolvex::can::TCan_Timing t = Fast_Timing();
    t.presence_empty_polls = 30;
    t.answer_empty_polls = 30;
    return t;
}

inline bootlink::TUpdate_Params Fast_Can_Params() {
    bootlink::TUpdate_Params p = bootlink::TUpdate_Params::Can(Protection);
    p.timing.protection_wait = bootlink::milliseconds(400);
    p.timing.step_pause = bootlink::milliseconds(20);
    p.timing.info_block_pause = bootlink::milliseconds(50);
    p.timing.end_pause = bootlink::milliseconds(10);
    p.timing.progress_tick = bootlink::milliseconds(20);
    p.timing.transfer_poll = bootlink::milliseconds(5);
    return p;
}

class TSim_Rig {
    // The server's thread writes it while it answers: read it through Core().
    sim::TConverter_Core core_;

  public:
    explicit TSim_Rig(std::uint32_t can_rate = 250000, std::vector<sim::TFault> faults = {},
                      bool foreign = false, std::uint32_t protection = Protection,
                      bool refuse_info = false, bool slcan = false)
        : core_(protection, std::move(faults)),
          server(core_, {can_rate, foreign, refuse_info, slcan}) {
        open_error = server.Open().reason;
        if (open_error.empty())
            thread_ = std::thread([this] { server.Serve([this] { return stop_.load(); }); });
    }
    ~TSim_Rig() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // A copy of the simulated converter as it stands between two answers.
    sim::TConverter_Core Core() const { return server.Core(); }

    // Waits until the bus trace shows `done` (what was sent has been handled),
    // at most `bound`: the simulator answers on a thread of its own.
    bool Wait_Trace(const std::function<bool(const sim::TCan_Trace&)>& done,
                    std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
        return Wait_For([&] { return done(server.Trace()); }, bound);
    }

    // Waits until the simulator has handled every byte the host wrote, at
    // most `bound`. The kernel hands a write to the pseudo-terminal's other
    // side a moment later, so "nothing unread" must hold on two looks one
    // simulator poll apart.
    bool Wait_Handled(std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (!Wait_For([&] { return server.Input_Handled(); }, bound))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (server.Input_Handled())
                return true;
        }
        return false;
    }

    sim::TCan_Pty_Server server;
    std::string open_error;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Records what the sequence shows.
class TRecording_Sink : public bootlink::TUpdate_Sink {
  public:
    void Show_Status(int i, int f, int p) override { lines.push_back({i, f, p}); }
    void Show_Progress(int) override {}
    void Show_Error(const std::string& text) override { errors.push_back(text); }
    void Show_Message(const std::string& text) override { messages.push_back(text); }
    void Process_Messages() override {}
    std::vector<std::array<int, 3>> lines;
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

inline std::string Random_Bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

inline void Write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string As_String(const bootlink::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A fresh folder per test.
inline std::filesystem::path Temp_Folder(const std::string& name) {
    auto dir = Program_Temp_Path("kolvex-can-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A firmware image and three bank files in a fresh folder, laid out as the
// configurator leaves them; `sizes` are firmware, ParGen, CAN and REG. The
// banks hold together as the compiler's do: bank_ParGen.bin is always whole
// (its size is not used) and counts the records of the other two, which are
// cut to whole records.
struct TUpdate_Folder {
    std::filesystem::path dir;
    std::string firmware, pargen, can, reg;
    std::string Firmware_Path() const { return (dir / "sim93817.sim").string(); }
    std::string Bin() const { return (dir / "bin").string() + "/"; }
};

inline TUpdate_Folder Make_Update_Folder(const std::string& name,
                                         const std::array<std::size_t, 4>& sizes, unsigned seed) {
    const auto registers = std::uint32_t(sizes[3] / Record_Size);
    const auto frames =
        std::max<std::uint32_t>(std::uint32_t(sizes[2] / Record_Size), registers ? 1u : 0u);
    const auto banks = test_banks::Set(frames, registers, seed);
    TUpdate_Folder f{Temp_Folder(name), Random_Bytes(sizes[0], seed), banks[0], banks[1], banks[2]};
    Write(f.dir / "sim93817.sim", f.firmware);
    std::filesystem::create_directories(f.dir / "bin");
    Write(f.dir / "bin" / "bank_ParGen.bin", f.pargen);
    Write(f.dir / "bin" / "bank_CAN.bin", f.can);
    Write(f.dir / "bin" / "bank_REG.bin", f.reg);
    return f;
}

} // namespace can_test
