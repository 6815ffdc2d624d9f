/*
 * Plays the boot loader on two byte arrays, program and external memory: a host line goes through
 * Handle to Read or Write, and comes back as a reply that a transport still has to frame. Faults
 * parsed from text are handed over at construction; Read and Write number the blocks they accept
 * for processing and compare those numbers with the faults. Write also records how far each region
 * has been filled, which the image methods and Dump later use to cut memory to length. Nothing
 * here locks, so callers on several threads must take turns.
 */
#include "SimCore.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "IntText.h"

#include <algorithm>
#include <filesystem>
#include <utility>

using namespace bootlink;

namespace sim {

const char* const Fault_Help =
    "  no-boot              the application ignores the boot-entry text\n"
    "  port-gone            the port drops at the boot entry and never comes back\n"
    "  no-ack=N[:K]         the Nth block write (from 1) and K-1 more are refused\n"
    "                       (answer without \"O.K.\"); K=0: every write from the Nth on\n"
    "  silent-ack=N[:K]     the same writes get no answer at all (the host waits ~11 s)\n"
    "  bad-checksum=N[:K]   the Nth block read (protection reads not counted) and K-1\n"
    "                       more carry a wrong checksum\n"
    "  bad-protection=N[:K] the Nth read of the protection word and K-1 more are\n"
    "                       answered spoiled (wrong checksum over USB, a spoiled report over CAN)\n"
    "  garbage              junk bytes before every answer and on a quiet line\n"
    "  readback-differs[=ADDRESS]  reads of the block at ADDRESS (default 0x8000)\n"
    "                       return one byte changed\n";

namespace {

// The five regions a dump holds, with their limits in program memory.
struct TRegion {
    TRegion_Kind kind;
    std::uint32_t start, limit;
};
// The ranges are half-open and follow one another without gaps, each limit being the next start.
// The position in this table is also the index into written_end_, so the two must keep the same
// order and size.
constexpr TRegion Regions[] = {
    {TRegion_Kind::Firmware, Firmware_Start, Bank_CAN_Start},
    {TRegion_Kind::CAN, Bank_CAN_Start, Bank_REG_Start},
    {TRegion_Kind::REG, Bank_REG_Start, Bank_ParGen_Start},
    {TRegion_Kind::ParGen, Bank_ParGen_Start, Protection_Address},
};

TCore_Reply Reply(TCore_Reply::Kind kind) {
    TCore_Reply r;
    r.kind = kind;
    return r;
}

// "3:2" gives nth 3 and count 2; "3" alone leaves count at its default of 1. N must be at least 1,
// while K may be 0, which Counted_Fault takes as no upper end.
bool Parse_Count_Pair(const std::string& arg, TFault& f) {
    auto colon = arg.find(':');
    auto n = kolvex::Parse_Int(arg.substr(0, colon));
    if (!n || *n < 1)
        return false;
    f.nth = *n;
    if (colon != std::string::npos) {
        auto k = kolvex::Parse_Int(arg.substr(colon + 1));
        if (!k || *k < 0)
            return false;
        f.count = *k;
    }
    return true;
}

} // namespace

// Splits at the first "=" and looks the name up in the table. An unknown name leaves f untouched;
// a known one resets it first, so nothing from an earlier parse remains.
kolvex::Status Parse_Fault(const std::string& text, TFault& f) {
    using kolvex::Status;
    const auto eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const std::string arg = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    struct TName {
        const char* name;
        TFault_Kind kind;
        bool counted;
    };
    static constexpr TName names[] = {
        {"no-boot", TFault_Kind::No_Boot, false},
        {"port-gone", TFault_Kind::Port_Gone, false},
        {"no-ack", TFault_Kind::No_Ack, true},
        {"silent-ack", TFault_Kind::Silent_Ack, true},
        {"bad-checksum", TFault_Kind::Bad_Checksum, true},
        {"bad-protection", TFault_Kind::Bad_Protection, true},
        {"garbage", TFault_Kind::Garbage, false},
        {"readback-differs", TFault_Kind::Readback_Differs, false},
    };
    for (const auto& n : names) {
        if (name != n.name)
            continue;
        f = TFault{};
        f.kind = n.kind;
        if (n.counted) {
            // Without a value the defaults stand: "no-ack" affects the first write only.
            if (!arg.empty() && !Parse_Count_Pair(arg, f))
                return Status::Fail("fault " + name + ": expected N or N:K, got \"" + arg + "\"");
            return Status::Ok();
        }
        if (n.kind == TFault_Kind::Readback_Differs && !arg.empty()) {
            auto a = kolvex::Parse_Int64(arg);
            // The range is checked before the cast to 32 bits, so a negative or huge number can't
            // turn into a valid address.
            if (!a || *a < 0 || *a >= Program_Memory_Size)
                return Status::Fail("fault readback-differs: \"" + arg + "\" is not an address");
            f.address = std::uint32_t(*a);
            return Status::Ok();
        }
        if (!arg.empty())
            return Status::Fail("fault " + name + " takes no value");
        return Status::Ok();
    }
    return Status::Fail("unknown fault \"" + name + "\"");
}

// Both memories start as 0xFF, the value an external erase also leaves. The protection word is
// stored with its high byte first: 0x11223344 becomes 11 22 33 44. It is put in directly, without
// passing Write, so no region counts as written.
TConverter_Core::TConverter_Core(std::uint32_t protection_word, std::vector<TFault> faults)
    : faults_(std::move(faults)), program_(Program_Memory_Size, 0xFF),
      external_(External_Memory_Size, 0xFF), written_end_(std::size(Regions), 0) {
    for (int i = 0; i < 4; ++i)
        program_[Protection_Address + i] = std::uint8_t(protection_word >> (24 - 8 * i));
}

bool TConverter_Core::Has_Fault(TFault_Kind kind) const {
    return std::any_of(faults_.begin(), faults_.end(),
                       [&](const TFault& f) { return f.kind == kind; });
}

// Numbers start at 1. With nth 3 and count 2, blocks 3 and 4 are hit and 5 is not; with count 0, 3
// and everything after it are.
bool TConverter_Core::Counted_Fault(TFault_Kind kind, int number) const {
    for (const auto& f : faults_)
        if (f.kind == kind && number >= f.nth && (f.count == 0 || number < f.nth + f.count))
            return true;
    return false;
}

bool TConverter_Core::Boot_Entry() {
    if (Has_Fault(TFault_Kind::No_Boot))
        return false;
    in_boot_ = true;
    return true;
}

bool TConverter_Core::Jumped_Since_Last_Call() {
    return std::exchange(jumped_, false);
}

Bytes* TConverter_Core::Area(TArea area) {
    return area == TArea::External ? &external_ : &program_;
}

TCore_Reply TConverter_Core::Handle_Text(std::string_view text) {
    auto line = Parse_Host_Text(text);
    if (!line)
        return Reply(TCore_Reply::Refusal);
    return Handle(*line);
}

// in_boot_ is not consulted here, so the transport decides when a host line may reach the boot
// loader.
TCore_Reply TConverter_Core::Handle(const THost_Line& line) {
    switch (line.code) {
    case code::Read_Block:
        if (line.has_data)
            return Reply(TCore_Reply::Refusal);
        return Read(line);
    case code::Write_Block:
    case code::Write_Info:
        return Write(line);
    case code::Erase_External:
        if (line.area != TArea::External)
            return Reply(TCore_Reply::Refusal);
        std::fill(external_.begin(), external_.end(), 0xFF);
        return Reply(TCore_Reply::Ack);
    case code::Jump:
        // Only the state changes: memory, block counters and written_end_ carry over into the next
        // boot session. The reply is None with withheld left false, which tells a command that has
        // no answer from one silenced by a fault.
        in_boot_ = false;
        jumped_ = true;
        return Reply(TCore_Reply::None);
    case code::Presence:
        return Reply(TCore_Reply::Ack);
    default:
        return Reply(TCore_Reply::Refusal);
    }
}

TCore_Reply TConverter_Core::Read(const THost_Line& line) {
    const Bytes& mem = *Area(line.area);
    // Added in 64 bits, because a 32-bit sum could wrap round and let an address near the top
    // pass.
    if (std::uint64_t(line.address) + line.length > mem.size())
        return Reply(TCore_Reply::Refusal);
    TCore_Reply r = Reply(TCore_Reply::Data);
    r.data.assign(mem.begin() + line.address, mem.begin() + line.address + line.length);
    const bool protection = line.area == TArea::Program && line.address == Protection_Address;
    // Protection reads have their own counter, so bad-checksum=1 still means the first ordinary
    // block even if the host read the protection word before it.
    if (protection)
        r.corrupt_checksum = Counted_Fault(TFault_Kind::Bad_Protection, ++protection_reads_);
    if (!protection) {
        ++reads_;
        r.corrupt_checksum = Counted_Fault(TFault_Kind::Bad_Checksum, reads_);
        for (const auto& f : faults_)
            if (f.kind == TFault_Kind::Readback_Differs && line.area == TArea::Program &&
                f.address >= line.address && f.address < line.address + line.length)
                r.data[f.address - line.address] ^= 0x5A;
    }
    return r;
}

TCore_Reply TConverter_Core::Write(const THost_Line& line) {
    if (!line.has_data || !line.checksum_ok)
        return Reply(TCore_Reply::Refusal);
    Bytes& mem = *Area(line.area);
    if (std::uint64_t(line.address) + line.data.size() > mem.size())
        return Reply(TCore_Reply::Refusal);
    // Only block writes that passed the checks above are numbered; information writes are not
    // subject to these faults. A refused block still uses up its number, so with no-ack=2 the
    // second write fails and a repeat of it, now the third, is taken.
    if (line.code == code::Write_Block) {
        ++writes_;
        // Looked at before No_Ack, so silence wins when both faults cover the same write. Either
        // way the data is not stored.
        if (Counted_Fault(TFault_Kind::Silent_Ack, writes_)) {
            TCore_Reply r = Reply(TCore_Reply::None);
            r.withheld = true;
            return r;
        }
        if (Counted_Fault(TFault_Kind::No_Ack, writes_))
            return Reply(TCore_Reply::Refusal);
    }
    std::copy(line.data.begin(), line.data.end(), mem.begin() + line.address);
    if (line.area == TArea::Program) {
        const std::uint32_t end = line.address + std::uint32_t(line.data.size());
        // A write belongs to the region its first byte lies in, and its end is cut at that
        // region's limit. Taking the maximum keeps a later write at a lower address from
        // shortening the recorded part.
        for (std::size_t i = 0; i < std::size(Regions); ++i)
            if (line.address >= Regions[i].start && line.address < Regions[i].limit)
                written_end_[i] = std::max(written_end_[i], std::min(end, Regions[i].limit));
    }
    return Reply(TCore_Reply::Ack);
}

TInfo_Block TConverter_Core::Info_Block() const {
    return TInfo_Block::From_Bytes(
        Byte_View(program_.data() + Info_Block_Address, Info_Block_Size));
}

// Runs from the region's start to its highest written end, so blocks skipped in between appear
// with whatever memory holds there. Empty if start isn't a region's start or nothing was written.
Bytes TConverter_Core::Written_Part(std::uint32_t start, std::uint32_t limit) const {
    for (std::size_t i = 0; i < std::size(Regions); ++i)
        if (Regions[i].start == start && written_end_[i] > start)
            return Bytes(program_.begin() + start,
                         program_.begin() + std::min(written_end_[i], limit));
    return {};
}

Bytes TConverter_Core::Firmware_Image() const {
    const TInfo_Block info = Info_Block();
    // The information block is believed only if its range lies within the firmware region; end is
    // exclusive. Otherwise the image falls back to whole written blocks, which may carry padding
    // after the firmware.
    if (info.start == Firmware_Start && info.end >= info.start && info.end <= Bank_CAN_Start)
        return Bytes(program_.begin() + info.start, program_.begin() + info.end);
    return Written_Part(Firmware_Start, Bank_CAN_Start);
}

Bytes TConverter_Core::Bank_Image(TRegion_Kind kind) const {
    for (const auto& r : Regions)
        if (r.kind == kind)
            return Written_Part(r.start, r.limit);
    return {};
}

std::string TConverter_Core::Dump(const std::string& dir) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error is not examined here: if the folder can't be made, the writes below fail and
    // supply the reason.
    fs::create_directories(dir, ec);
    auto put = [&](const char* name, const Bytes& b) {
        return kolvex::Write_File_Atomic(
            fs::path(dir) / name,
            std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    };
    const auto info = Info_Block().Bytes_LE();
    // The list is built completely before the loop looks at it, so all five writes are tried even
    // if one fails; the first failure in this order is returned.
    for (const auto& s : {put("firmware.bin", Firmware_Image()),
                          put(Bank_ParGen_Name, Bank_Image(TRegion_Kind::ParGen)),
                          put(Bank_CAN_Name, Bank_Image(TRegion_Kind::CAN)),
                          put(Bank_REG_Name, Bank_Image(TRegion_Kind::REG)),
                          put("info_block.bin", Bytes(info.begin(), info.end()))})
        if (!s)
            return s.reason;
    return {};
}

} // namespace sim
