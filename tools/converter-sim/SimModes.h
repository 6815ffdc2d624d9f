#pragma once
// converter-sim's modes. Each mode lives in its own file and registers itself
// with a static TSim_Mode_Registration, so a new transport is one new file.
#include "SimCore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct TSim_Options {
    std::string mode;
    std::string link; // --link PATH: symbolic link to the device
    std::uint32_t protection = 0;
    std::string dump_dir; // --dump-dir DIR, empty: no dumps
    std::vector<TFault> faults;
    bool once = false;              // end after the jump to the application
    int drop_ms = 1000;             // how long the port is away at the boot entry
    std::vector<std::string> extra; // options the common parser did not know
};

using Sim_Mode_Main = int (*)(const TSim_Options&);

struct TSim_Mode {
    const char* name;
    const char* help; // one or more lines, shown by --help
    Sim_Mode_Main run;
    bool needs_link = true; // --link PATH is required
};

struct TSim_Mode_Registration {
    explicit TSim_Mode_Registration(TSim_Mode mode);
};

const std::vector<TSim_Mode>& Sim_Modes();

// Set by SIGINT / SIGTERM; modes end their loop, dump and clean up.
bool Stop_Requested();

// Makes `link` a symbolic link to `target`, replacing an older link but never
// a file or folder.
kolvex::Status Publish_Link(const std::string& link, const std::string& target);
void Remove_Link(const std::string& link);

// Dumps when --dump-dir was given; complains on stderr when it fails.
void Dump_If_Asked(const TConverter_Core& core, const TSim_Options& options);

} // namespace sim
