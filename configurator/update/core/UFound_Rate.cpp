/*
 * Works out what a finished updater run says about the bit rate. Can_Run_Target derives the log's
 * place from the command line, and Update_Log_Rows must be called before the run so that
 * Rate_After_Run can tell new rows from old. Last_Can_Entry then picks the run's row and
 * Decide_Rate judges it.
 */
#include "UFound_Rate.h"

#include "BatchSink.h"
#include "CanFraming.h"
#include "CmdLine.h"
#include "ExitCodes.h"
#include "IntText.h"
#include "UpdateBackup.h"
#include "Utf8Path.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace can = kolvex::can;

std::optional<TCan_Run_Target> Can_Run_Target(const std::string& parameters) {
    // Read as the updater reads it: its flags first, then port, rate, ...,
    // and the bank folder last.
    std::vector<std::string> args = kolvex::Split_Command_Line(parameters);
    // The flags must go first, so that args[0] is the port and args[1] the rate.
    bootlink::Take_Mode_Flags(args);
    if (args.size() < 3)
        return std::nullopt;
    const auto rate = kolvex::Parse_Int(args[1]);
    if (!rate)
        return std::nullopt;
    const std::string record = bootlink::Record_Folder(args.back());
    const std::filesystem::path log = kolvex::Path_From_Utf8(record.empty() ? "." : record) /
                                      std::string(kolvex::Update_Log_Name);
    return TCan_Run_Target{args[0], *rate, kolvex::Utf8_From_Path(log)};
}

std::optional<TCan_Run_Entry> Last_Can_Entry(const kolvex::TUpdate_Log& log, std::string_view port,
                                             std::size_t first_row) {
    auto column = [&](std::string_view name) {
        return std::size_t(std::find(log.columns.begin(), log.columns.end(), name) -
                           log.columns.begin());
    };
    const std::size_t program = column("program"), at = column("port"), rate = column("bit_rate"),
                      exit = column("exit");
    // A column that is not found gets the index columns.size(), so this one maximum detects any
    // missing column and also gives the shortest usable row.
    const std::size_t needed = std::max({program, at, rate, exit});
    if (needed >= log.columns.size())
        return std::nullopt;
    // Goes backwards so that the newest match wins: with 5 rows and first_row 3 it looks at row 4,
    // then row 3. A first_row at or past the end gives no entry.
    for (std::size_t i = log.rows.size(); i-- > first_row;) {
        const auto& row = log.rows[i];
        if (row.size() <= needed || row[program] != can::Can_Program_Name || row[at] != port)
            continue;
        return TCan_Run_Entry{can::Parse_Bit_Rate_Field(row[rate]),
                              kolvex::Parse_Int(row[exit]).value_or(-1)};
    }
    return std::nullopt;
}

// An unreadable log counts as 0 rows, so after a first run every row is taken as new.
std::size_t Update_Log_Rows(const std::string& log_file) {
    kolvex::TUpdate_Log log;
    return kolvex::Read_Update_Log(log_file, log) ? log.rows.size() : 0;
}

TRate_Decision Decide_Rate(const std::optional<TCan_Run_Entry>& entry, int asked_index,
                           bool asked_was_found) {
    if (!entry)
        return {};
    const bool silent = entry->exit == kolvex::updater::exit_code::Device_Not_Found;
    if (asked_index == can::Search_Index) {
        // Only a rate at which the converter was reached is worth offering.
        if (entry->rate.searched && entry->rate.index > 0 && !silent)
            return {TRate_News::Found, entry->rate.index};
        return {};
    }
    const bool same_rate =
        entry->rate.index == can::Search_Index_Of_Rate(can::Rate_Of_Index(asked_index));
    // A silent converter is news only if the entry is for the very rate asked, without a search,
    // and that rate came from an earlier search.
    if (asked_was_found && silent && !entry->rate.searched && same_rate)
        return {TRate_News::Found_Rate_Silent, asked_index};
    return {};
}

TRate_Decision Rate_After_Run(const TCan_Run_Target& target, std::size_t rows_before,
                              bool asked_was_found) {
    kolvex::TUpdate_Log log;
    if (!kolvex::Read_Update_Log(target.log_file, log))
        return {};
    // A log that shrank was replaced meanwhile: which rows are the run's is unknown.
    if (log.rows.size() < rows_before)
        return {};
    return Decide_Rate(Last_Can_Entry(log, target.port, rows_before), target.rate_index,
                       asked_was_found);
}
