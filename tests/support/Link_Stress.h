#pragma once
// Updates back to back over either link against converter-sim, each with a
// drawn request and a fault drawn from the simulator's list. What a run must
// end with is worked out here from the request, the fault and the file sizes
// alone (which block a counted fault hits, which region an address lies in),
// not taken from the updater.
// The updater runs in this process through the batch mode's own entry
// (Run_Batch_Job) with the short pauses of the link tests; the simulator is a
// child process, so this process holds the updater and nothing else.
#include "../can/CanTestRig.h"
#include "BatchSink.h"
#include "CanArgs.h"
#include "CanFraming.h"
#include "Interrupt.h"
#include "Sim_Process.h"
#include "Temp_Dir.h"
#include "UCAN_Adapter_Link.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"
#include "UpdateLog.h"

#include <QProcess>
#include <QStringList>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace link_stress {

namespace fs = std::filesystem;
using bootlink::TRegion_Kind;

enum class TLink { Usb, Can };

inline const char* Link_Name(TLink link) {
    return link == TLink::Usb ? "usb" : "can";
}

// Firmware, bank_ParGen.bin, bank_CAN.bin, bank_REG.bin in bytes.
using TSizes = std::array<std::size_t, 4>;

// The last text of each status line and the exit code a run must end with.
struct TExpect {
    std::string init, firmware, project;
    int exit = 0;
    bool operator==(const TExpect&) const = default;
};

// What one run asks for: FW, FR, PW, PR.
struct TRequest {
    bool fw = true, fr = true, pw = true, pr = true;
    std::string Text() const {
        return std::string(fw ? "FW " : "-- ") + (fr ? "FR " : "-- ") + (pw ? "PW " : "-- ") +
               (pr ? "PR" : "--");
    }
};

// Something done to a run from outside while it goes, instead of a fault of
// the simulator: a file that changes under it, a file that is a FIFO, or a
// SIGINT at a drawn moment.
struct TEvent {
    enum class TKind { None, Grow, Shrink, Replace, Fifo, Interrupt };
    TKind kind = TKind::None;
    std::size_t file = 0; // the region it concerns: 0 firmware, 1..3 the banks (Run_Order)
    // Interrupt: before the boot entry, else while the region's write runs or
    // in the pause right after it.
    bool before_boot = false, during = false;
};

struct TFault_Draw {
    std::string kind; // for the tally: "none", "no-ack", "wrong-protection", ...
    std::string text; // what converter-sim was told, for the report
    QStringList sim_args;
    TExpect expect;
    TEvent event;
    // Interrupt: what the record's firmware and project fields must say.
    std::string record_firmware, record_project;
};

inline std::uint32_t Protection_Of(TLink link) {
    return link == TLink::Usb ? bootlink::Edition_Protection_Word()
                              : kolvex::can::Build_Edition().expected_protection;
}

inline std::uint32_t Block_Size(TLink link) {
    return link == TLink::Usb ? 128u : kolvex::can::Can_Block_Size;
}

inline constexpr std::array<TRegion_Kind, 4> Run_Order = {
    TRegion_Kind::Firmware, TRegion_Kind::ParGen, TRegion_Kind::CAN, TRegion_Kind::REG};

// Blocks of each region's transfer (firmware, then the banks in Bank_Order):
// written when the region is written, read when it is also read back. Both
// go out region by region in that order.
inline std::array<std::size_t, 4> Blocks(TLink link, const TSizes& s, const TRequest& q,
                                         bool reads) {
    const std::size_t b = Block_Size(link);
    std::array<std::size_t, 4> n{};
    for (std::size_t i = 0; i < 4; ++i) {
        const bool written = i == 0 ? q.fw : q.pw;
        const bool read = i == 0 ? q.fr : q.pr;
        n[i] = written && (!reads || read) ? (s[i] + b - 1) / b : 0;
    }
    return n;
}

// The region (0 firmware, 1..3 the banks) whose transfer holds block `number`
// (from 1) of the whole run.
inline int Region_Of_Block(std::size_t number, const std::array<std::size_t, 4>& blocks) {
    for (int i = 0; i < 4; ++i) {
        if (number <= blocks[std::size_t(i)])
            return i;
        number -= blocks[std::size_t(i)];
    }
    return 4;
}

inline std::string Requested(bool requested, const std::string& text) {
    return requested ? text : "Not Used";
}

inline TExpect All_Ok(const TRequest& q) {
    return {"OK", Requested(q.fw, "OK"), Requested(q.pw, "OK"), bootlink::exit_code::Ok};
}

// The converter was not reached (or not understood): nothing was written.
inline TExpect Not_Reached(const TRequest& q, const std::string& init, int exit) {
    return {init, Requested(q.fw, "Not Done"), Requested(q.pw, "Not Done"), exit};
}

// A step that fails: the firmware's skips the banks.
inline TExpect Failed_In(const TRequest& q, int region, const std::string& line_text, int exit) {
    if (region == 0)
        return {"OK", line_text, Requested(q.pw, "Not Done"), exit};
    return {"OK", Requested(q.fw, "OK"), line_text, exit};
}

inline std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

// FW and PW together most of the time, else one of them; each read-back
// three times in four.
inline TRequest Draw_Request(std::mt19937& gen) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    TRequest q;
    const int which = in(0, 4);
    q.fw = which != 4;
    q.pw = which != 3;
    q.fr = in(0, 3) != 0;
    q.pr = in(0, 3) != 0;
    return q;
}

// Draws one fault (or none) from the simulator's list for `link`. Counted
// faults pick the block they hit among those the run sends (or reads); up to
// 9 misses in a row are within the link's retry bound and the run ends OK, 10
// or "every one from there" end the step. The silent acknowledgement costs a
// whole answer time-out per miss, so it misses at most 3 times when it is to
// be survived.
inline TFault_Draw Draw_Fault(TLink link, const TSizes& sizes, const TRequest& q,
                              std::mt19937& gen) {
    using namespace bootlink;
    std::vector<std::string> kinds = {"none",           "no-boot", "wrong-protection",
                                      "bad-protection", "no-ack",  "silent-ack",
                                      "bad-checksum",   "garbage", "readback-differs"};
    if (link == TLink::Usb)
        kinds.push_back("port-gone");
    else
        kinds.push_back("refuse-info-block");
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
    };
    auto coin = [&] { return pick(2) == 1; };

    TFault_Draw d;
    d.kind = kinds[pick(kinds.size())];
    d.expect = All_Ok(q);
    auto fault = [&](const std::string& text) {
        d.text = text;
        d.sim_args = {QStringLiteral("--fault"), QString::fromStdString(text)};
    };

    if (d.kind == "none") {
        d.text = "none";
    } else if (d.kind == "no-boot" || d.kind == "port-gone") {
        // Nothing answers the protection read: nothing is written.
        fault(d.kind);
        d.expect = Not_Reached(q, "Device Not Found", exit_code::Device_Not_Found);
    } else if (d.kind == "wrong-protection") {
        std::uint32_t word = 0;
        while (word == 0 || word == Protection_Of(link)) // 0 is taken as unset
            word = std::uint32_t(gen());
        d.text = "--protection " + Hex(word);
        d.sim_args = {QStringLiteral("--protection"), QString::fromStdString(Hex(word))};
        d.expect = {"PROTECTION", "PROTECTION", "PROTECTION", exit_code::Protection_Refused};
    } else if (d.kind == "bad-protection") {
        // The word is read once more when spoiled; spoiled twice, nothing is written.
        const int nth = int(1 + pick(2));
        const int count = int(pick(4)); // 0: every read from nth on
        fault("bad-protection=" + std::to_string(nth) + ":" + std::to_string(count));
        auto spoiled = [&](int read) { return read >= nth && (count == 0 || read < nth + count); };
        if (spoiled(1) && spoiled(2))
            d.expect = Not_Reached(q, "No Valid Answer", exit_code::No_Valid_Answer);
    } else if (d.kind == "no-ack" || d.kind == "silent-ack" || d.kind == "bad-checksum") {
        // Writes and reads are counted by the simulator, retries included;
        // before the first miss every block went through at its first try, so
        // miss N hits the Nth block and the misses after it its retries.
        const bool reads = d.kind == "bad-checksum";
        const auto blocks = Blocks(link, sizes, q, reads);
        const std::size_t total = blocks[0] + blocks[1] + blocks[2] + blocks[3];
        const std::size_t nth = 1 + pick(std::max<std::size_t>(total, 1));
        const bool survives = coin();
        int count = 0;
        if (survives)
            count = int(1 + pick(d.kind == "silent-ack" ? 3 : std::size_t(Max_Block_Tries - 1)));
        else
            count = coin() ? Max_Block_Tries : 0;
        fault(d.kind + "=" + std::to_string(nth) + ":" + std::to_string(count));
        if (!survives && nth <= total) {
            const int region = Region_Of_Block(nth, blocks);
            d.expect = reads ? Failed_In(q, region, "Error After Read", exit_code::Readback_Differs)
                             : Failed_In(q, region, "Error", exit_code::Write_Error);
        }
    } else if (d.kind == "garbage") {
        fault("garbage");
    } else if (d.kind == "readback-differs") {
        // One byte read back changed: in a file's bytes the comparison fails,
        // in the rest of a region's last block (or an unwritten one) it does not.
        const int region = int(pick(4));
        const TRegion_Kind kind = Run_Order[std::size_t(region)];
        const std::uint32_t start = Region_Start(kind);
        const std::size_t size = sizes[std::size_t(region)];
        const std::size_t span = ((size + Block_Size(link) - 1) / Block_Size(link) + 1) *
                                 Block_Size(link); // the file, its last block and one more
        const std::uint32_t address = start + std::uint32_t(pick(span));
        fault("readback-differs=" + Hex(address));
        const bool read_back = region == 0 ? q.fw && q.fr : q.pw && q.pr;
        if (read_back && address - start < size)
            d.expect = Failed_In(q, region, "Error After Read", exit_code::Readback_Differs);
    } else if (d.kind == "refuse-info-block") {
        // The firmware's information block is part of its step.
        d.text = "--refuse-info-block";
        d.sim_args = {QStringLiteral("--refuse-info-block")};
        if (q.fw)
            d.expect = Failed_In(q, 0, "Error", exit_code::Write_Error);
    }
    return d;
}

// The regions a run writes, in their order (Run_Order): the firmware with FW,
// the three banks with PW.
inline std::vector<std::size_t> Written_Regions(const TRequest& q) {
    std::vector<std::size_t> r;
    if (q.fw)
        r.push_back(0);
    if (q.pw)
        for (std::size_t i = 1; i < 4; ++i)
            r.push_back(i);
    return r;
}

inline std::string Region_Name(std::size_t i) {
    return i == 0 ? std::string("firmware image")
                  : std::string(bootlink::Bank_File_Name(Run_Order[i]));
}

// Draws an event instead of a fault: a file of the request that grows,
// shrinks or is replaced after the boot entry (what was checked is what is
// sent: the run ends OK with the files as they were), a file that is a FIFO
// (refused before anything is sent, nothing opened), or a SIGINT before the
// boot entry, during a region's write or in the pause after it (exit 10, the
// running line "Interrupted", the record naming what was and was not written,
// nothing written after it).
inline TFault_Draw Draw_Event(TLink link, const TSizes& sizes, const TRequest& q,
                              std::mt19937& gen) {
    using namespace bootlink;
    using K = TEvent::TKind;
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
    };
    const std::vector<std::size_t> regions = Written_Regions(q);
    TFault_Draw d;
    d.expect = All_Ok(q);
    const std::size_t region = regions[pick(regions.size())];
    d.event.file = region;
    const int which = int(pick(5));
    if (which < 3) {
        d.event.kind = which == 0 ? K::Grow : which == 1 ? K::Shrink : K::Replace;
        d.kind = which == 0 ? "file-grows" : which == 1 ? "file-shrinks" : "file-replaced";
        d.text = d.kind + " " + Region_Name(region);
        return d;
    }
    if (which == 3) {
        d.event.kind = K::Fifo;
        d.kind = "fifo";
        d.text = "fifo as " + Region_Name(region);
        const std::string refused = "File Refused";
        d.expect = {"Not Done", Requested(q.fw, region == 0 ? refused : "Not Done"),
                    Requested(q.pw, region == 0 ? "Not Done" : refused), exit_code::File_Refused};
        return d;
    }
    d.event.kind = K::Interrupt;
    d.kind = "sigint";
    int moment = int(pick(3));
    // An empty bank's write shows no moment of its own to meet.
    if (sizes[region] == 0)
        moment = 0;
    const std::uint32_t block = Block_Size(link);
    d.event.before_boot = moment == 0;
    // A region of one block shows no moment inside its write.
    d.event.during = moment == 1 && sizes[region] > block;
    if (d.event.before_boot) {
        d.text = "sigint before the boot entry";
        d.expect = {"Interrupted", Requested(q.fw, "Not Done"), Requested(q.pw, "Not Done"),
                    exit_code::Interrupted};
        d.record_firmware = d.expect.firmware;
        d.record_project = d.expect.project;
        return d;
    }
    d.text = std::string("sigint ") + (d.event.during ? "while writing " : "after writing ") +
             Region_Name(region);
    if (region == 0) {
        d.expect = {"OK", "Interrupted", Requested(q.pw, "Not Done"), exit_code::Interrupted};
        d.record_firmware =
            d.event.during ? "Interrupted (partly written: firmware image)" : "Interrupted";
        d.record_project = d.expect.project;
        return d;
    }
    d.expect = {"OK", Requested(q.fw, "OK"), "Interrupted", exit_code::Interrupted};
    d.record_firmware = d.expect.firmware;
    std::vector<std::string> written, not_written;
    for (std::size_t i = 1; i < region; ++i)
        written.push_back(Region_Name(i));
    if (!d.event.during)
        written.push_back(Region_Name(region));
    for (std::size_t i = region + 1; i < 4; ++i)
        not_written.push_back(Region_Name(i));
    auto joined = [](const std::vector<std::string>& names) {
        std::string t;
        for (const std::string& n : names)
            t += (t.empty() ? "" : ", ") + n;
        return t;
    };
    std::string parts;
    if (!written.empty())
        parts += "written: " + joined(written);
    if (d.event.during)
        parts += std::string(parts.empty() ? "" : "; ") + "partly written: " + Region_Name(region);
    if (!not_written.empty())
        parts += std::string(parts.empty() ? "" : "; ") + "not written: " + joined(not_written);
    d.record_project =
        "Interrupted" +
        (not_written.empty() && !d.event.during ? std::string() : " (" + parts + ")");
    return d;
}

// File sizes of one run: the firmware never empty, the banks as the compiler
// may leave them (the general parameters always there, the other two empty
// when the project has no frames or registers); a last block is mostly padded.
inline TSizes Draw_Sizes(TLink link, std::mt19937& gen) {
    auto in = [&](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(gen);
    };
    // A CAN block costs about 20 times a serial one: keep its runs short.
    const std::size_t scale = link == TLink::Usb ? 4 : 1;
    TSizes s{in(1, 1024 * scale), in(1, 256 * scale), in(0, 128 * scale), in(0, 128 * scale)};
    for (std::size_t i = 2; i < 4; ++i)
        if (in(0, 3) == 0)
            s[i] = 0;
    // The banks hold together as the compiler writes them (the updaters
    // refuse any other set): the parameter bank whole, the others whole
    // records, a register only on a frame.
    s[1] = ParGen_Image_Size;
    s[2] = s[2] / Record_Size * Record_Size;
    s[3] = s[3] / Record_Size * Record_Size;
    if (s[3] > 0 && s[2] == 0)
        s[2] = Record_Size;
    return s;
}

// ---- Process figures ----------------------------------------------------------------

// A field of /proc/self/status in kB (VmRSS, VmHWM) or as a count (Threads).
inline long Status_Field(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

inline int Open_Descriptors() {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        ++n;
    return n - 1; // the listing's own
}

// File locks this process holds (/proc/locks): a port's claim is one; none
// may be left once an update has ended.
inline int Locks_Held() {
    std::ifstream in("/proc/locks");
    const std::string self = std::to_string(::getpid());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, type, kind, mode, pid;
        fields >> id >> type;
        if (type == "->") // a waiter, not a holder
            continue;
        fields >> kind >> mode >> pid;
        n += pid == self;
    }
    return n;
}

struct TProcess_Figures {
    long rss_kib = 0;
    long heap_kib = 0; // bytes the allocator has handed out and not got back
    long threads = 0;
    int descriptors = 0;
    int locks = 0;
};

// Freed memory the allocator still holds is given back first, so the
// resident set shows what is in use.
inline TProcess_Figures Measure_Process() {
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return {Status_Field("VmRSS"), long((m.uordblks + m.hblkhd) / 1024), Status_Field("Threads"),
            Open_Descriptors(), Locks_Held()};
}

// ---- One run ---------------------------------------------------------------------------

struct TRun_Result {
    TExpect got;
    int returned = -1; // what Run_Batch_Job returned
    std::vector<std::string> problems;
    double seconds = 0;
    std::string output; // the JSON lines, for a failed run's report
    std::string errors; // what went to the error output
    // Another program's update held the port's device: the simulator's
    // pseudo-terminal got a number that a test elsewhere still claims while
    // its own simulator's port is away. Not this run's doing; run it again.
    bool port_taken_elsewhere = false;
};

inline std::string Random_File(std::size_t n, std::mt19937& gen) {
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

inline std::string Read_All(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The value of "key":"..." in a JSON line the batch sink wrote (no escapes
// occur in the texts looked at).
inline std::string Json_Text(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":\"";
    const auto at = line.find(k);
    if (at == std::string::npos)
        return {};
    const auto from = at + k.size();
    return line.substr(from, line.find('"', from) - from);
}

inline int Json_Int(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    const auto at = line.find(k);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + k.size());
}

// The link's and the sequence's pauses as the link tests shorten them; how
// long an answer may take is cut to two seconds (a missing one is what some
// faults are about), still far beyond the simulator's answer on a busy machine.
inline bootlink::TSerial_Link_Timing Usb_Timing() {
    bootlink::TSerial_Link_Timing t;
    t.open_settle = bootlink::milliseconds(100);
    t.boot_step = bootlink::milliseconds(10);
    t.boot_quiet_steps = 20; // with the 10 pumped steps 300 ms, beyond the 50 ms port drop
    t.ack_empty_polls = 200;
    return t;
}

inline kolvex::can::TCan_Timing Can_Timing() {
    kolvex::can::TCan_Timing t = can_test::Fast_Timing();
    t.answer_empty_polls = 200;
    t.presence_empty_polls = 200;
    return t;
}

inline bootlink::TUpdate_Params Params(TLink link) {
    if (link == TLink::Can) {
        bootlink::TUpdate_Params p = can_test::Fast_Can_Params();
        p.expected_protection = Protection_Of(link);
        return p;
    }
    bootlink::TUpdate_Params p = bootlink::TUpdate_Params::Usb(Protection_Of(link));
    p.timing.step_pause = bootlink::milliseconds(20);
    p.timing.end_pause = bootlink::milliseconds(50);
    p.timing.progress_tick = bootlink::milliseconds(20);
    p.timing.transfer_poll = bootlink::milliseconds(5);
    return p;
}

// Does a run's event while the run goes, on a thread of its own, watching the
// link's shared fields (one poll a millisecond) until `done`.
inline void Act(const TEvent& event, const bootlink::TBoot_Link& link,
                const std::atomic<bool>& done, std::uint32_t protection, const fs::path& file,
                unsigned seed) {
    using K = TEvent::TKind;
    auto wait_until = [&](const std::function<bool()>& moment) {
        while (!done.load()) {
            if (moment())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    if (event.kind == K::Interrupt) {
        bool writing = false;
        const std::uint32_t start = bootlink::Region_Start(Run_Order[event.file]);
        const bool reached = wait_until([&] {
            if (event.before_boot) // the port is open: the program waits before the boot entry
                return link.Connected.load() == 1;
            const int command = link.Command.load();
            if (command == bootlink::cmd::Write_File && link.Start_Address.load() == start) {
                writing = true;
                if (event.during && link.Address.load() > start)
                    return true;
            }
            return writing && command == bootlink::cmd::Idle;
        });
        if (reached)
            ::kill(::getpid(), SIGINT);
        return;
    }
    if (event.kind == K::Grow || event.kind == K::Shrink || event.kind == K::Replace) {
        // After the boot entry: the protection word has been read.
        if (!wait_until([&] { return link.Protection_Word.load() == protection; }))
            return;
        std::mt19937 gen(seed);
        std::string bytes = Read_All(file);
        if (event.kind == K::Grow) {
            bytes += Random_File(70000, gen); // beyond every region's end
        } else if (event.kind == K::Shrink) {
            bytes.resize(bytes.size() / 2);
        } else {
            bytes = Random_File(bytes.size() + 300, gen);
        }
        if (event.kind == K::Replace) {
            const fs::path next = file.parent_path() / ".replacing";
            std::ofstream(next, std::ios::binary) << bytes;
            std::error_code ec;
            fs::rename(next, file, ec);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
    }
}

// A folder for one link's runs: MASTER with the firmware image, bin with the
// banks, and per attempt a folder with the simulator's port, log and dumps.
class TStress_Rig {
  public:
    explicit TStress_Rig(TLink link)
        : link_(link), dir_(Program_Temp_Path("kolvex-stress-" + std::string(Link_Name(link)))) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
    }
    ~TStress_Rig() {
        Unpark();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The update `q` with files of `sizes` against a simulator told `fault`;
    // CAN at the rate of `rate_index`.
    TRun_Result Run(const TSizes& sizes, const TRequest& q, const TFault_Draw& fault,
                    int rate_index, unsigned file_seed) {
        std::mt19937 gen(file_seed);
        TRun_Result r;
        std::error_code ec;
        fs::remove_all(dir_ / "MASTER", ec);
        fs::remove_all(dir_ / "bin", ec);
        fs::create_directories(dir_ / "MASTER");
        fs::create_directories(dir_ / "bin");
        std::array<std::string, 4> files;
        files[0] = Random_File(sizes[0], gen);
        const auto banks = test_banks::Set(std::uint32_t(sizes[2] / Record_Size),
                                           std::uint32_t(sizes[3] / Record_Size), file_seed);
        std::copy(banks.begin(), banks.end(), files.begin() + 1);
        const std::array<fs::path, 4> paths = {
            dir_ / "MASTER" / "sim93817.sim", dir_ / "bin" / "bank_ParGen.bin",
            dir_ / "bin" / "bank_CAN.bin", dir_ / "bin" / "bank_REG.bin"};
        for (std::size_t i = 0; i < 4; ++i)
            std::ofstream(paths[i], std::ios::binary) << files[i];

        // Each attempt has its own port, log and dumps.
        ++attempt_;
        fs::create_directories(Sim_Dir());
        auto sim = std::make_unique<TSim_Process>();
        if (!Start_Simulator(*sim, fault, rate_index)) {
            r.problems.push_back("converter-sim did not start: " + Read_All(Sim_Dir() / "sim.log"));
            return r;
        }
        bootlink::TBatch_Job job;
        job.mode.batch = job.mode.json = true;
        job.request = {q.fw, q.fr, q.pw, q.pr, paths[0].string(), (dir_ / "bin").string() + "/"};
        std::ostringstream out, err;
        const TEvent& event = fault.event;
        bootlink::TUpdate_Params params = Params(link_);
        // A record for each run, beside the bin folder.
        params.program = "link-stress";
        fs::remove(dir_ / "updates.log", ec);
        // Pauses a signal can meet on a loaded machine.
        if (event.kind == TEvent::TKind::Interrupt)
            params.timing.step_pause = std::chrono::milliseconds(300);
        if (event.kind == TEvent::TKind::Fifo) {
            fs::remove(paths[event.file], ec);
            ::mkfifo(paths[event.file].c_str(), 0600);
        }
        // The program's own watch takes the signal; this one keeps it from
        // ending the process on either side of the run.
        std::optional<platform::TInterrupt_Watch> guard;
        if (event.kind == TEvent::TKind::Interrupt)
            guard.emplace();
        auto run_over = [&](bootlink::TBoot_Link& link) {
            std::atomic<bool> done{false};
            std::thread actor;
            if (event.kind != TEvent::TKind::None && event.kind != TEvent::TKind::Fifo)
                actor = std::thread(Act, std::cref(event), std::cref(link), std::cref(done),
                                    Protection_Of(link_), paths[event.file], file_seed + 1);
            const int returned = bootlink::Run_Batch_Job(link, params, job, out, err);
            done = true;
            if (actor.joinable())
                actor.join();
            return returned;
        };
        const auto t0 = std::chrono::steady_clock::now();
        if (link_ == TLink::Usb) {
            Tarm_SER link(Port(), Usb_Timing());
            r.returned = run_over(link);
        } else {
            kolvex::can::TUSB_CAN link(Port(), Can_Timing());
            link.Rate_Index = rate_index;
            r.returned = run_over(link);
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.output = out.str();
        r.errors = err.str();
        Unpark();
        if (r.returned == bootlink::exit_code::Port_Error &&
            fault.expect.exit != bootlink::exit_code::Port_Error &&
            r.errors.find("Another update is using port") != std::string::npos &&
            Locks_Held() == 0) {
            // This simulator keeps its pseudo-terminal until the next attempt
            // has its own, so that one gets another number.
            r.port_taken_elsewhere = true;
            parked_ = std::move(sim);
            parked_dir_ = Sim_Dir();
            return r;
        }
        Stop_Simulator(*sim); // it writes its memory out on the way
        Check(r, q, fault.expect, files);
        if (event.kind == TEvent::TKind::Interrupt)
            Check_Interrupted(r, q, fault, files);
        fs::remove_all(Sim_Dir(), ec);
        return r;
    }

  private:
    fs::path Sim_Dir() const { return dir_ / ("sim" + std::to_string(attempt_)); }
    std::string Port() const { return (Sim_Dir() / "port").string(); }

    void Unpark() {
        if (!parked_)
            return;
        Stop_Simulator(*parked_);
        parked_.reset();
        std::error_code ec;
        fs::remove_all(parked_dir_, ec);
    }

    bool Start_Simulator(TSim_Process& sim, const TFault_Draw& fault, int rate_index) {
        QStringList args = {QString::fromLatin1(Link_Name(link_)),
                            QStringLiteral("--link"),
                            QString::fromStdString(Port()),
                            QStringLiteral("--dump-dir"),
                            QString::fromStdString((Sim_Dir() / "dump").string()),
                            QStringLiteral("--protection"),
                            QString::fromStdString(Hex(Protection_Of(link_)))};
        if (link_ == TLink::Usb)
            args << QStringLiteral("--drop-ms") << QStringLiteral("50");
        else
            args << QStringLiteral("--can-rate")
                 << QString::number(kolvex::can::Rate_Of_Index(rate_index));
        args += fault.sim_args; // a later --protection wins
        // It names its port once the port is there.
        return sim.Start(args, (Sim_Dir() / "sim.log").string(), 10000) &&
               sim.Wait_For_Output("->", 10000);
    }

    static void Stop_Simulator(TSim_Process& sim) { sim.Stop(10000, 5000); }

    // An interrupted run wrote the regions before the one it met whole and
    // nothing after it, and its record says so.
    void Check_Interrupted(TRun_Result& r, const TRequest& q, const TFault_Draw& fault,
                           const std::array<std::string, 4>& files) {
        const TEvent& event = fault.event;
        const char* dumps[] = {"firmware.bin", "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"};
        for (std::size_t i = 0; i < 4; ++i) {
            const bool asked = i == 0 ? q.fw : q.pw;
            if (!asked)
                continue;
            const std::string held = Read_All(Sim_Dir() / "dump" / dumps[i]);
            const bool whole =
                !event.before_boot && (i < event.file || (i == event.file && !event.during));
            const bool none = event.before_boot || i > event.file;
            if (whole && held.compare(0, files[i].size(), files[i]) != 0)
                r.problems.push_back(std::string("the converter's ") + dumps[i] +
                                     " was to be written before the signal, and is not");
            if (none && !held.empty())
                r.problems.push_back(std::string("the converter's ") + dumps[i] +
                                     " was written after the signal");
        }
        kolvex::TUpdate_Log log;
        if (!kolvex::Read_Update_Log((dir_ / "updates.log").string(), log).ok ||
            log.rows.size() != 1) {
            r.problems.push_back("no record of the interrupted run");
            return;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < log.columns.size() && i < log.rows[0].size(); ++i)
            row[log.columns[i]] = log.rows[0][i];
        if (row["exit"] != "10" || row["firmware"] != fault.record_firmware ||
            row["project"] != fault.record_project)
            r.problems.push_back("record: exit " + row["exit"] + ", firmware \"" + row["firmware"] +
                                 "\", project \"" + row["project"] + "\"; expected exit 10, \"" +
                                 fault.record_firmware + "\", \"" + fault.record_project + "\"");
    }

    void Check(TRun_Result& r, const TRequest& q, const TExpect& expect,
               const std::array<std::string, 4>& files) {
        // The last text of each line, and the end line's exit code.
        int end_exit = -2;
        std::string last_event;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);) {
            last_event = Json_Text(line, "event");
            if (last_event == "status") {
                const std::string step = Json_Text(line, "step");
                const std::string text = Json_Text(line, "text");
                (step == "INIT"       ? r.got.init
                 : step == "FIRMWARE" ? r.got.firmware
                                      : r.got.project) = text;
            } else if (last_event == "end") {
                end_exit = Json_Int(line, "exit");
            }
        }
        r.got.exit = r.returned;
        auto problem = [&](const std::string& p) { r.problems.push_back(p); };
        if (r.got.init != expect.init || r.got.firmware != expect.firmware ||
            r.got.project != expect.project)
            problem("lines INIT \"" + r.got.init + "\" FIRMWARE \"" + r.got.firmware +
                    "\" PROJECT \"" + r.got.project + "\", expected \"" + expect.init + "\" \"" +
                    expect.firmware + "\" \"" + expect.project + "\"");
        if (r.returned != expect.exit)
            problem("exit code " + std::to_string(r.returned) + ", expected " +
                    std::to_string(expect.exit));
        if (last_event != "end" || end_exit != r.returned)
            problem("the last JSON line is not an end line with the exit code returned");
        // Only the files the run was given: no read-back left, nothing else.
        const std::map<std::string, std::set<std::string>> given = {
            {"MASTER", {"sim93817.sim"}},
            {"bin", {"bank_CAN.bin", "bank_ParGen.bin", "bank_REG.bin"}}};
        for (const auto& [folder, names] : given) {
            std::set<std::string> found;
            for (const auto& e : fs::directory_iterator(dir_ / folder))
                found.insert(e.path().filename().string());
            for (const std::string& f : found)
                if (!names.count(f))
                    problem("left behind in " + folder + ": " + f);
        }
        // An update that says OK has put the files into the converter; a
        // region not asked for, or any when the converter was not reached,
        // was left alone.
        const bool ok = expect.exit == bootlink::exit_code::Ok && r.returned == expect.exit;
        const bool reached = expect.init == "OK";
        const char* dumps[] = {"firmware.bin", "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"};
        for (std::size_t i = 0; i < 4; ++i) {
            const bool asked = i == 0 ? q.fw : q.pw;
            const std::string held = Read_All(Sim_Dir() / "dump" / dumps[i]);
            if ((!asked || !reached) && !held.empty())
                problem(std::string("the converter's ") + dumps[i] + " was written");
            else if (ok && asked &&
                     (held.compare(0, files[i].size(), files[i]) != 0 ||
                      (i == 0 && held.size() != files[i].size())))
                problem(std::string("the converter's ") + dumps[i] + " differs from the file");
        }
    }

    TLink link_;
    fs::path dir_;
    int attempt_ = 0;
    std::unique_ptr<TSim_Process> parked_; // a simulator whose port was taken
    fs::path parked_dir_;
};

} // namespace link_stress
