#pragma once
// What a run of the CAN updater tells the CAN update dialog about the
// converter's bit rate, read from the entry the run appended to its update
// log: a rate a search found is offered next instead of another search, and a
// found rate at which the converter no longer answers is said. No windows here.
#include "CanArgs.h"
#include "UpdateLog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a CAN updater started with `parameters` (the dialog's command line)
// is asked, and where it records its run: the update log beside its bank
// folder, read back as the updater names it.
struct TCan_Run_Target {
    std::string port;    // as the command line names it: COM5, slcan:COM7
    int rate_index = -1; // as asked; 0 is a search
    std::string log_file;
};
// Nothing for a line that names no port, rate and folder.
std::optional<TCan_Run_Target> Can_Run_Target(const std::string& parameters);

// The CAN updater's entry for `port` that comes last among the log's rows
// from `first_row` on (the rows a run appended).
struct TCan_Run_Entry {
    kolvex::can::TLogged_Rate rate;
    int exit = -1;
};
std::optional<TCan_Run_Entry> Last_Can_Entry(const kolvex::TUpdate_Log& log, std::string_view port,
                                             std::size_t first_row = 0);

// The rows of the log in `log_file`; 0 when there is none yet.
std::size_t Update_Log_Rows(const std::string& log_file);

enum class TRate_News {
    None,             // nothing to learn: no entry, a chosen rate, a search that found nothing
    Found,            // a search reached the converter at `rate_index`
    Found_Rate_Silent // the converter no longer answers at the rate a search found
};
struct TRate_Decision {
    TRate_News news = TRate_News::None;
    int rate_index = -1;
    bool operator==(const TRate_Decision&) const = default;
};

// `asked_index`: the rate the run was started with; `asked_was_found`: that
// rate is one an earlier search found on the same port.
TRate_Decision Decide_Rate(const std::optional<TCan_Run_Entry>& entry, int asked_index,
                           bool asked_was_found);

// The decision on the rows the run of `target` appended to its log after the
// first `rows_before`.
TRate_Decision Rate_After_Run(const TCan_Run_Target& target, std::size_t rows_before,
                              bool asked_was_found);
