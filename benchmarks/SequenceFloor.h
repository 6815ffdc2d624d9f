#pragma once
// The least time a whole automatic update (FW FR PW PR) can take when the
// converter answers at once: the link's own pauses for bringing the
// converter up and for each block, and everything the sequence itself waits
// for: its fixed pauses, the protection wait, and the progress tick at which
// it sees a transfer's end. Both update benchmarks print their measured time
// against it, and how it is made up.
#include "UpdateSequence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct TFloor {
    struct TPart {
        std::string what;
        double seconds;
    };
    std::vector<TPart> parts;

    void Add(std::string what, double seconds) { parts.push_back({std::move(what), seconds}); }
    double Total() const {
        double sum = 0;
        for (const TPart& p : parts)
            sum += p.seconds;
        return sum;
    }
    void Print() const {
        std::printf("  floor, made up of:\n");
        for (const TPart& p : parts)
            std::printf("    %8.2f s  %s\n", p.seconds, p.what.c_str());
        std::printf("    %8.2f s  in all\n", Total());
    }
};

inline double Seconds(std::chrono::duration<double> d) {
    return d.count();
}

// The sequence looks at a transfer once per progress tick from its start, so
// it goes on at the first tick after the transfer's end.
inline double Ticked(double transfer_seconds, bootlink::milliseconds tick) {
    const double t = Seconds(tick);
    return std::ceil(transfer_seconds / t - 1e-9) * t;
}

// One region's transfers as the link's floor sets them.
struct TRegion_Floor {
    std::string name;
    double write_seconds;
    double read_seconds;
};

// What the link adds besides its blocks.
struct TLink_Floor {
    double bring_up;        // port open to the converter in its boot loader
    double protection_read; // the read itself, the sequence's wait aside
    double info_block;      // CAN: the information block's write; else 0
    double jump;            // the jump as the sequence waits for it
};

// The sequence's own steps for FW FR PW PR over `regions` (the firmware
// first, then the banks in order), as TAutomatic_Update runs them.
inline TFloor Whole_Update_Floor(const bootlink::TUpdate_Params& params, const TLink_Floor& link,
                                 const std::vector<TRegion_Floor>& regions) {
    const bootlink::TSequence_Timing& t = params.timing;
    const double step = Seconds(t.step_pause);
    TFloor f;
    f.Add("bringing the converter into its boot loader", link.bring_up);
    f.Add("protection read (the sequence's wait, or the read when longer)",
          std::max(Seconds(t.protection_wait), link.protection_read));
    int steps = 1; // after the protection check
    double ticks = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const TRegion_Floor& r = regions[i];
        ticks += Ticked(r.write_seconds, t.progress_tick) - r.write_seconds +
                 Ticked(r.read_seconds, t.progress_tick) - r.read_seconds;
        f.Add("write and read-back of " + r.name, r.write_seconds + r.read_seconds);
        ++steps; // after each write
        if (i == 0 && params.info_block_by_sequence) {
            f.Add("information block", link.info_block);
            f.Add("pause after the information block", Seconds(t.info_block_pause));
        }
        if (i == 0)
            ++steps; // between the firmware and the project step
    }
    char tick_text[96];
    std::snprintf(tick_text, sizeof tick_text,
                  "each transfer's end seen at the next %lld ms progress tick",
                  static_cast<long long>(t.progress_tick.count()));
    f.Add(tick_text, ticks);
    if (params.jump == bootlink::TJump_Policy::Always) {
        f.Add(std::to_string(steps) + " step pauses", steps * step);
        f.Add("two end pauses around the jump", 2 * Seconds(t.end_pause));
    } else {
        ++steps; // before the jump after the project step
        f.Add(std::to_string(steps) + " step pauses", steps * step);
    }
    f.Add("jump to the application", link.jump);
    return f;
}

} // namespace bench
