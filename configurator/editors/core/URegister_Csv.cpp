/*
 * Writes a map as separated text and reads such text back, either replacing the map's registers or
 * adding to them. Import and paste share one routine: it picks one separator for the whole text,
 * cuts and checks each line, and collects the accepted registers apart from the map, which changes
 * only at the end and only if at least one was accepted. Refused lines go into a report with their
 * number and reason, and Csv_Report_Lines later words that report from the text table.
 */
#include "URegister_Csv.h"

#include <algorithm>
#include <map>

#include "IntText.h"
#include "UEditor_Texts.h"
#include "UFill_Text.h"

const char* Csv_Header(TDirection dir) {
    return dir == TDirection::Receive ? "Index MODBUS;Index CAN Frame;High Byte;Low Byte;"
                                      : "Index MODBUS;Index CAN Frame;High Byte;Low Byte;Send CAN;";
}

const char* Csv_File_Name(TDirection dir) {
    return dir == TDirection::Receive ? Name_RInfoCob_Csv : Name_TInfoCob_Csv;
}

// Each field, the last included, ends with a separator: address 100 in the second frame with bytes
// 1 and 2 and send 1 becomes "100;2;1;2;1;". The address goes out as typed, so a hexadecimal one
// stays hexadecimal in the file.
std::string Build_Csv(TDirection dir, const TLista_CAN_Frame& frames) {
    std::string out = Csv_Header(dir);
    out += "\r\n";
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (const TMod_Reg& reg : frames[f].Lista_Mod_Reg) {
            out += reg.Ind_Mod + ';' + std::to_string(f + 1) + ';' + std::to_string(reg.HiPart) +
                   ';' + std::to_string(reg.LoPart) + ';';
            if (dir == TDirection::Transmit)
                out += std::to_string(reg.Write) + ';';
            out += "\r\n";
        }
    }
    return out;
}

kolvex::Status Export_Csv(const std::string& path, TDirection dir, const TLista_CAN_Frame& frames) {
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(path), Build_Csv(dir, frames));
}

namespace {

// Fields 1 to 3: the text before the first separator when there is one, else
// empty with the rest left for the next field.
std::string_view Cut_Leading_Field(std::string_view& rest, char sep) {
    std::size_t at = rest.find(sep);
    // Leaving the rest uncut shifts a short line's text to the low byte: a lone "100" gives
    // address 0, frame 0 and low byte 100, and the importer then refuses it for its frame number.
    if (at == std::string_view::npos)
        return {};
    std::string_view field = Trim_Blanks(rest.substr(0, at));
    rest = Trim_Blanks(rest.substr(at + 1));
    return field;
}

// Fields 4 and 5: the text before the first separator, else the whole rest.
std::string_view Cut_Trailing_Field(std::string_view& rest, char sep) {
    std::size_t at = rest.find(sep);
    if (at == std::string_view::npos) {
        std::string_view field = Trim_Blanks(rest);
        // Emptying the rest makes a missing fifth field read as 0. In "100;2;1;2" the low byte is
        // 2 and send is 0; without this the 2 would be read again as send.
        rest = {};
        return field;
    }
    std::string_view field = Trim_Blanks(rest.substr(0, at));
    rest = Trim_Blanks(rest.substr(at + 1));
    return field;
}

// A spreadsheet writes "12" for 12 when it quotes its fields.
std::string_view Unquoted(std::string_view field) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        return Trim_Blanks(field.substr(1, field.size() - 2));
    return field;
}

int Field_Value(std::string_view field, std::string* bad_field) {
    field = Unquoted(field);
    auto v = kolvex::Parse_Int(field);
    // An empty field is a plain 0, not an error. The first bad field is kept, so later ones on the
    // same line don't replace it.
    if (!v && !field.empty() && bad_field && bad_field->empty())
        *bad_field = std::string(field);
    return v ? *v : 0;
}

} // namespace

TCsv_Line Parse_Csv_Import_Line(std::string_view line, TDirection dir, char sep,
                                std::string* bad_field) {
    std::string_view rest = Trim_Blanks(line);
    std::string none;
    // The local string stands in when the caller passes null, so the field calls need no second
    // path. Clearing it first keeps a reused string from carrying over the previous line's bad
    // field.
    std::string* bad = bad_field ? bad_field : &none;
    bad->clear();
    TCsv_Line out;
    out.Address = Field_Value(Cut_Leading_Field(rest, sep), bad);
    out.NrPdo = Field_Value(Cut_Leading_Field(rest, sep), bad);
    out.HiPart = Field_Value(Cut_Leading_Field(rest, sep), bad);
    out.LoPart = Field_Value(Cut_Trailing_Field(rest, sep), bad);
    // A receive line stops at the low byte, so a send column in it is neither read nor reported as
    // bad.
    if (dir == TDirection::Transmit)
        out.Write = Field_Value(Cut_Trailing_Field(rest, sep), bad);
    return out;
}

namespace {

// Next line of `text` ending at CR LF, LF or CR; false at the end.
bool Next_Line(std::string_view& text, std::string_view& line) {
    // A line break at the very end gives no extra empty line: "a" followed by CR LF is one line.
    if (text.empty())
        return false;
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = text;
        text = {};
        return true;
    }
    line = text.substr(0, end);
    std::size_t next = end + 1;
    // CR LF has to count as one break, or the line numbers in the report would run ahead of the
    // file's.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    text.remove_prefix(next);
    return true;
}

// A line as a message shows it: cells apart, not too long.
std::string Shown_Line(std::string_view line) {
    constexpr std::size_t Longest = 80;
    std::string out;
    // The limit applies before tabs are widened to " | ", so the shown text can be longer than 80
    // characters.
    for (char c : line.substr(0, Longest))
        out += c == '\t' ? std::string(" | ") : std::string(1, c);
    return line.size() > Longest ? out + "..." : out;
}

// Counts with Next_Line so that the size limit sees the same lines the importer will number.
std::size_t Count_Lines(std::string_view text) {
    std::size_t n = 0;
    std::string_view line;
    while (Next_Line(text, line))
        ++n;
    return n;
}

} // namespace

char Csv_Separator(std::string_view text, bool pasted) {
    auto has = [&](char c) { return text.find(c) != std::string_view::npos; };
    // The first row is the order for files, the second for pasted text. One occurrence anywhere
    // decides, header included: a file with a single ";" is cut at ";" even if its other lines
    // hold commas.
    const char order[2][3] = {{';', '\t', ','}, {'\t', ';', ','}};
    for (char c : order[pasted ? 1 : 0])
        if (has(c))
            return c;
    return ';';
}

namespace {

// The line rules of an import and of a paste. `add` keeps the registers of
// `frames` and refuses their addresses; otherwise the lines replace them.
TCsv_Import_Report Take_Register_Lines(std::string_view text, TDirection dir,
                                       TLista_CAN_Frame& frames, bool add) {
    TCsv_Import_Report report;
    report.Dir = dir;
    report.Pasted = add;
    report.Separator = Csv_Separator(text, add);
    // Accepted registers wait here, one list per frame at the same index, so the map stays
    // untouched until the whole text has been read.
    std::vector<std::vector<TMod_Reg>> made(frames.size());
    std::map<std::int64_t, std::size_t> address_line;
    // Addresses the map holds already, with their frame numbers (kept when adding).
    std::map<std::int64_t, std::size_t> in_map;
    // When replacing, in_map stays empty and no line can be refused as Address_Used. Stored
    // addresses that are no integers are left out, and of duplicates the first frame is
    // remembered.
    if (add)
        for (std::size_t f = 0; f < frames.size(); ++f)
            for (const TMod_Reg& reg : frames[f].Lista_Mod_Reg)
                if (auto a = kolvex::Parse_Int64(reg.Ind_Mod))
                    in_map.emplace(*a, f + 1);
    std::string_view line;
    std::size_t line_no = 0;
    // line_no is captured by reference, so each entry gets the line being read at that moment.
    // What `other` holds depends on the reason: a line, a frame number or a frame length.
    auto skip = [&](TCsv_Skip_Reason why, std::string value, std::size_t other = 0) {
        report.Skipped.push_back({line_no, why, std::move(value), other});
    };
    while (Next_Line(text, line)) {
        ++line_no;
        if (line_no == 1) {
            // A file's first line is its header, whatever it holds; pasted
            // cells have titles only when their first field is no number.
            // Either way a line that is not taken is named in the report,
            // unless it is a file's header as headers are.
            std::string_view rest = Trim_Blanks(line);
            std::string_view first = rest.substr(0, rest.find(report.Separator));
            const bool number = kolvex::Parse_Int(Unquoted(Trim_Blanks(first))).has_value();
            // A file starting with "100;1;1;2" has that line recorded and passed over, whereas the
            // same line pasted falls through and is read as a register. Pasted titles are recorded
            // and passed over.
            if (add ? !number : number)
                report.Title_Line = std::string(rest);
            if (!add || !number)
                continue;
        }
        if (Trim_Blanks(line).empty())
            continue;
        std::string bad;
        TCsv_Line l = Parse_Csv_Import_Line(line, dir, report.Separator, &bad);
        // This has to come before the range checks: a bad field was parsed as 0, so a high byte of
        // "abc" would otherwise be taken as "none". From here on the first failing check gives the
        // line its one reason.
        if (!bad.empty()) {
            skip(TCsv_Skip_Reason::Not_A_Number, bad);
            continue;
        }
        // Must precede the lookup of the frame's length below, which indexes with this number.
        if (l.NrPdo < 1 || std::size_t(l.NrPdo) > frames.size()) {
            skip(TCsv_Skip_Reason::Unknown_Frame, std::to_string(l.NrPdo));
            continue;
        }
        if (l.HiPart < 0 || l.HiPart > 15 || l.LoPart < 0 || l.LoPart > 15) {
            bool hi_bad = l.HiPart < 0 || l.HiPart > 15;
            skip(TCsv_Skip_Reason::Byte_Range, std::to_string(hi_bad ? l.HiPart : l.LoPart));
            continue;
        }
        // Such a byte does not exist: refused as Create refuses it.
        const int num_byte = frames[std::size_t(l.NrPdo - 1)].Num_Byte;
        // Checking the larger byte covers both. In a frame of length 4, bytes 3 and 6 are refused
        // with value 6 and length 4; a byte of 0 passes as "none".
        if (int b = std::max(l.HiPart, l.LoPart); b > num_byte) {
            skip(TCsv_Skip_Reason::Byte_Beyond, std::to_string(b), std::size_t(num_byte));
            continue;
        }
        if (l.Address < 0 || l.Address > 65535) {
            skip(TCsv_Skip_Reason::Address_Range, std::to_string(l.Address));
            continue;
        }
        if (auto held = in_map.find(l.Address); held != in_map.end()) {
            skip(TCsv_Skip_Reason::Address_Used, std::to_string(l.Address), held->second);
            continue;
        }
        auto [it, fresh] = address_line.emplace(l.Address, line_no);
        if (!fresh) {
            skip(TCsv_Skip_Reason::Address_Twice, std::to_string(l.Address), it->second);
            continue;
        }
        TMod_Reg reg;
        reg.Ind_Mod = std::to_string(l.Address);
        reg.HiPart = l.HiPart;
        reg.LoPart = l.LoPart;
        reg.Write = dir == TDirection::Transmit ? l.Write : 0;
        made[std::size_t(l.NrPdo - 1)].push_back(std::move(reg));
        ++report.Imported;
    }
    // Lines of which nothing could be read must not empty the map.
    if (report.Imported == 0)
        return report;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        auto& regs = frames[f].Lista_Mod_Reg;
        // Replacing also empties frames that no line named. When adding, the existing registers
        // keep their places and the new ones follow in text order.
        if (!add)
            regs.clear();
        regs.insert(regs.end(), std::make_move_iterator(made[f].begin()),
                    std::make_move_iterator(made[f].end()));
    }
    return report;
}

} // namespace

TCsv_Import_Report Import_Csv_Text(std::string_view text, TDirection dir,
                                   TLista_CAN_Frame& frames) {
    return Take_Register_Lines(text, dir, frames, false);
}

TCsv_Import_Report Paste_Register_Text(std::string_view text, TDirection dir,
                                       TLista_CAN_Frame& frames) {
    return Take_Register_Lines(text, dir, frames, true);
}

kolvex::Status Import_Csv(const std::string& path, TDirection dir, TLista_CAN_Frame& frames,
                          TCsv_Import_Report* report) {
    std::string bytes;
    kolvex::Status s = kolvex::Read_File(kolvex::Path_From_Utf8(path), bytes, Csv_Max_Bytes);
    if (!s)
        return s;
    // Counted before the import starts, so a refusal leaves both the map and the caller's report
    // unchanged.
    std::size_t lines = Count_Lines(bytes);
    if (lines > Csv_Max_Lines)
        return kolvex::Status::Fail(path + ": the file is too large (" + std::to_string(lines) +
                                    " lines, at most " + std::to_string(Csv_Max_Lines) + ")");
    TCsv_Import_Report r = Import_Csv_Text(bytes, dir, frames);
    if (report)
        *report = std::move(r);
    return kolvex::Status::Ok();
}

std::vector<std::string> Csv_Report_Lines(const TCsv_Import_Report& report, const std::string& file,
                                          const std::vector<std::string>& texts,
                                          std::size_t max_lines) {
    // An index outside the table gives empty text, so a short table costs wording instead of
    // reading out of bounds.
    auto t = [&](int i) { return std::size_t(i) < texts.size() ? texts[std::size_t(i)] : ""; };
    // The texts of the map window the import is for.
    auto m = [&](int offset) { return t(Map_Text(report.Dir, offset)); };
    std::vector<std::string> out;
    const int count_text = report.Imported == 1  ? Map_Text_Imported_One
                           : report.Imported > 0 ? Map_Text_Csv_Imported
                                                 : Map_Text_Csv_Nothing_Read;
    out.push_back(Fill_Text(m(count_text), {std::to_string(report.Imported), file}));
    if (report.Separator != ';' && !report.Pasted)
        out.push_back(Fill_Text(
            m(Map_Text_Csv_Separator),
            {report.Separator == '\t' ? std::string("TAB") : std::string(1, report.Separator)}));
    if (!report.Title_Line.empty())
        out.push_back(Fill_Text(t(report.Pasted ? Text_Pasted_Titles : Text_File_Header),
                                {Shown_Line(report.Title_Line)}));
    std::vector<std::pair<std::size_t, std::string>> lines;
    for (const TCsv_Skip& s : report.Skipped) {
        std::string why;
        switch (s.Reason) {
        case TCsv_Skip_Reason::Unknown_Frame:
            why = Fill_Text(m(Map_Text_Csv_Unknown_Frame), {s.Value});
            break;
        case TCsv_Skip_Reason::Not_A_Number:
            why = Fill_Text(m(Map_Text_Csv_Not_A_Number), {s.Value});
            break;
        case TCsv_Skip_Reason::Byte_Range:
            why = Fill_Text(m(Map_Text_Csv_Byte_Range), {s.Value});
            break;
        case TCsv_Skip_Reason::Address_Range:
            why = Fill_Text(m(Map_Text_Csv_Address_Range), {s.Value});
            break;
        case TCsv_Skip_Reason::Address_Twice:
            why = Fill_Text(m(Map_Text_Csv_Address_Twice), {s.Value, std::to_string(s.Other_Line)});
            break;
        case TCsv_Skip_Reason::Address_Used:
            why = Fill_Text(m(Map_Text_Address_In_Map), {s.Value, std::to_string(s.Other_Line)});
            break;
        case TCsv_Skip_Reason::Byte_Beyond:
            why = Fill_Text(m(Map_Text_Csv_Beyond), {s.Value, std::to_string(s.Other_Line)});
            break;
        }
        lines.push_back(
            {s.Line, Fill_Text(m(Map_Text_Csv_Line_Skipped), {std::to_string(s.Line), why})});
    }
    // Stable, so entries for the same line keep the order in which they were recorded.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With 25 skipped lines and max_lines 20, twenty are listed and the closing line says 5
        // more. The count line and the notes above are outside this limit.
        if (i == max_lines) {
            out.push_back(Fill_Text(t(Text_More_Lines), {std::to_string(lines.size() - i)}));
            break;
        }
        out.push_back(lines[i].second);
    }
    return out;
}
