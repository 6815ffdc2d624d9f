/*
 * Writes update runs as tab-separated lines, reads such a file back and lays it out as a padded
 * table. Writing replaces tabs and line ends inside fields, which lets the reader split on them
 * without any escaping. Reading takes the column names from the first non-empty line and not from
 * Update_Log_Columns, and the table works from those names, so a log with other columns can still
 * be shown.
 */
#include "UpdateLog.h"

#include "AtomicFile.h"
#include "Utf8Path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kolvex {

namespace {

std::string Field(std::string_view text) {
    if (text.empty())
        return "-";
    std::string f(text);
    for (char& c : f)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return f;
}

// Yields one field more than there are tabs and keeps empty ones, so later fields stay under their
// own columns.
std::vector<std::string> Split_Tabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.emplace_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos)
            return fields;
        from = tab + 1;
    }
}

// The length must exceed the suffix's seven characters, which also keeps the subtraction from
// wrapping on a shorter name.
bool Is_Digest_Column(std::string_view name) {
    return name.size() > 7 && name.substr(name.size() - 7) == "_sha256";
}

} // namespace

std::string Update_Log_Header() {
    std::string line;
    for (std::string_view c : Update_Log_Columns)
        line += (line.empty() ? "" : "\t") + std::string(c);
    return line + "\n";
}

std::string Update_Log_Line(const TUpdate_Log_Entry& e) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", e.seconds);
    // The order must be kept equal to Update_Log_Columns by hand: the assertion below catches a
    // differing count, but not two swapped fields.
    const std::string fields[] = {
        e.time,  e.program,         e.version,       e.port,       e.bit_rate,
        e.steps, e.firmware_sha256, e.pargen_sha256, e.can_sha256, e.reg_sha256,
        e.init,  e.firmware,        e.project,       e.protection, std::to_string(e.exit),
        seconds, e.backup};
    static_assert(std::size(fields) == Update_Log_Columns.size());
    std::string line;
    for (std::size_t i = 0; i < std::size(fields); ++i)
        line += (i ? "\t" : "") + Field(fields[i]);
    return line + "\n";
}

Status Append_Update_Log(const std::string& folder_utf8, const TUpdate_Log_Entry& entry) {
    const std::filesystem::path file =
        Path_From_Utf8(folder_utf8.empty() ? "." : folder_utf8) / std::string(Update_Log_Name);
    // With an error_code these calls do not throw. A size that cannot be read comes back as the
    // largest value, not 0, so no header is added then.
    std::error_code ec;
    const bool fresh =
        !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
    // One write per run, so that two programs appending at once never mix
    // their lines.
    const std::string text = (fresh ? Update_Log_Header() : std::string()) + Update_Log_Line(entry);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out)
        out.write(text.data(), std::streamsize(text.size()));
    if (out)
        out.flush();
    if (!out)
        return Status::Fail("The update log " + Utf8_From_Path(file) + " could not be written.");
    return Status::Ok();
}

Status Read_Update_Log(const std::string& file_utf8, TUpdate_Log& log) {
    std::string text;
    const Status read = Read_File(Path_From_Utf8(file_utf8), text);
    if (!read)
        return read;
    // Cleared after the read has succeeded, so a file that cannot be read leaves the caller's log
    // untouched.
    log = TUpdate_Log{};
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (log.columns.empty())
            log.columns = Split_Tabs(line);
        else
            log.rows.push_back(Split_Tabs(line));
    }
    if (log.columns.empty())
        return Status::Fail(file_utf8 + " holds no update log.");
    return Status::Ok();
}

std::string Update_Log_Table(const TUpdate_Log& log, bool full) {
    constexpr std::size_t Short_Digest = 12;
    const std::size_t n = log.columns.size();
    // The header row is recognised by its address, so rows must be passed by reference; otherwise
    // the 15-character name "firmware_sha256" would be cut to 12. A row shorter than the header
    // gives empty cells.
    auto cell = [&](const std::vector<std::string>& row, std::size_t i) {
        std::string text = i < row.size() ? row[i] : std::string();
        if (!full && &row != &log.columns && Is_Digest_Column(log.columns[i]) &&
            text.size() > Short_Digest)
            text = text.substr(0, Short_Digest);
        return text;
    };
    std::vector<std::size_t> width(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        width[i] = cell(log.columns, i).size();
        for (const auto& row : log.rows)
            width[i] = std::max(width[i], cell(row, i).size());
    }
    std::string out;
    auto add_row = [&](const std::vector<std::string>& row) {
        std::string line;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string text = cell(row, i);
            line += text;
            // Two blanks part the columns: at width 10, a 4-character text is followed by 8. The
            // last column gets none, so lines do not end in padding.
            if (i + 1 < n)
                line += std::string(width[i] - text.size() + 2, ' ');
        }
        out += line + "\n";
    };
    add_row(log.columns);
    for (const auto& row : log.rows)
        add_row(row);
    return out;
}

} // namespace kolvex
