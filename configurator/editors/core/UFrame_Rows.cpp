/*
 * Keeps a frame table in step with the register map that names its frames by position. Each table
 * row carries the number it had in the file; Frame_Renumbering turns these origins into a new
 * number per old frame, Follow_Frames applies that to the map, and Save_Frames_With_Map writes the
 * result. The rest handles gaps in the list, clipboard blocks, repeated CobIDs and undo steps that
 * hold rows and origins together.
 */
#include "UFrame_Rows.h"

#include <algorithm>

#include "IntText.h"
#include "UProjectCheck.h"
#include "URegisterMap.h"

// File_Count keeps the full count even when the file holds more rows than the table, so File_Rows
// also covers frames that did not fit. With 3 table rows and 2 file rows the origins are 1, 2, 0.
void TFrame_Origins::Reset(int rows, int file_rows) {
    File_Count = file_rows;
    Origin.assign(std::size_t(std::max(rows, 0)), 0);
    for (int r = 0; r < rows && r < file_rows; ++r)
        Origin[std::size_t(r)] = r + 1;
}

void TFrame_Origins::Delete_Row(int row) {
    if (row < 0 || std::size_t(row) >= Origin.size())
        return;
    // The 0 added at the bottom keeps one origin per table row.
    Origin.erase(Origin.begin() + row);
    Origin.push_back(0);
}

void TFrame_Origins::Insert_Row(int row) {
    if (row < 0 || std::size_t(row) >= Origin.size())
        return;
    // The last origin is dropped first, so the size stays the same; a frame held in the last row
    // is no longer tracked.
    Origin.pop_back();
    Origin.insert(Origin.begin() + row, 0);
}

void TFrame_Origins::Replace_Row(int row) {
    if (row >= 0 && std::size_t(row) < Origin.size())
        Origin[std::size_t(row)] = 0;
}

std::vector<int> Rows_Below_Gap(const std::vector<TCob_Row>& rows) {
    std::vector<int> out;
    for (std::size_t r = Frame_Rows_Used(rows); r < rows.size(); ++r)
        if (!Frame_Row_Empty(rows[r]))
            out.push_back(int(r + 1));
    return out;
}

void Close_Gaps(std::vector<TCob_Row>& rows, std::vector<int>& origins) {
    // A short origin list is padded with 0, so origins[r] is valid for each row.
    origins.resize(rows.size(), 0);
    std::vector<TCob_Row> kept_rows;
    std::vector<int> kept_origins;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!Frame_Row_Empty(rows[r])) {
            kept_rows.push_back(rows[r]);
            kept_origins.push_back(origins[r]);
        }
    // The emptied rows go to the bottom in their order, so nothing typed in
    // them (a mnemonic without a CobID) is lost either.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (Frame_Row_Empty(rows[r])) {
            kept_rows.push_back(rows[r]);
            kept_origins.push_back(origins[r]);
        }
    rows = std::move(kept_rows);
    origins = std::move(kept_origins);
}

std::string Row_List_Text(const std::vector<int>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size();) {
        // j runs to the end of a consecutive run. A run of two is written "3, 4", a longer one
        // "7-9".
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(rows[i]);
        if (j > i)
            out += (j == i + 1 ? ", " : "-") + std::to_string(rows[j]);
        i = j + 1;
    }
    return out;
}

// Inverts the saved list: origins 1, 3 with three file rows give 1, 0, 2, so frame 2 is gone and
// frame 3 becomes number 2. An origin of 0 marks a new row and is skipped.
std::vector<int> Frame_Renumbering(const std::vector<int>& saved_origins, int file_rows) {
    std::vector<int> renumber(std::size_t(std::max(file_rows, 0)), 0);
    for (std::size_t i = 0; i < saved_origins.size(); ++i) {
        int o = saved_origins[i];
        if (o >= 1 && o <= file_rows)
            renumber[std::size_t(o - 1)] = int(i + 1);
    }
    return renumber;
}

bool Renumbering_Is_Identity(const std::vector<int>& renumber) {
    for (std::size_t i = 0; i < renumber.size(); ++i)
        if (renumber[i] != int(i + 1))
            return false;
    return true;
}

TMap_Follow Follow_Frames(const std::string& info_path, const std::vector<int>& renumber) {
    TMap_Follow m;
    // New frames added below the old ones leave the numbering as it was, so the map is not even
    // read then.
    if (Renumbering_Is_Identity(renumber))
        return m;
    std::vector<TInfo_Row> old_rows;
    m.Map_File = Read_Info_File(info_path, old_rows);
    if (m.Map_File.State != TFile_State::Read)
        return m;
    for (const TInfo_Row& row : old_rows) {
        int nr = Map_Row_Frame_Number(row);
        if (nr < 1 || std::size_t(nr) > renumber.size()) {
            ++m.Dropped_Nameless;
            continue;
        }
        int now = renumber[std::size_t(nr - 1)];
        if (now == 0) {
            ++m.Dropped;
            continue;
        }
        TInfo_Row moved = row;
        // NrPdo is rewritten only when the number changes, so a different spelling of the same
        // number does not make the rows differ from old_rows and force a rewrite of the map.
        if (now != nr)
            moved.NrPdo = std::to_string(now);
        m.Rows.push_back(std::move(moved));
    }
    m.Needed = m.Rows != old_rows;
    return m;
}

kolvex::Status Save_Frames_With_Map(TDirection dir, const std::string& cob_path,
                                    const std::vector<TCob_Row>& rows, bool keep_bad_cob,
                                    const std::string& info_path, const TMap_Follow& map) {
    std::error_code ec;
    // The old file is kept aside before it is overwritten; if that fails, nothing is written.
    if (keep_bad_cob && std::filesystem::is_regular_file(kolvex::Path_From_Utf8(cob_path), ec)) {
        kolvex::Status s = Keep_Bad_Copy(cob_path);
        if (!s)
            return s;
    }
    const std::string cob = Build_Cob_Xml(dir, rows);
    if (!map.Needed)
        return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(cob_path), cob);
    const std::string info = Build_Info_Xml(dir, map.Rows);
    return kolvex::Write_Files_Together(
        {{kolvex::Path_From_Utf8(cob_path), cob}, {kolvex::Path_From_Utf8(info_path), info}});
}

// ---------------------------------------------------------------------------

std::optional<std::string> Pasted_Cell(TCell_Kind kind, std::string_view text) {
    const std::string cell(Trim_Blanks(text));
    // A cell of nothing but blanks becomes empty in every kind of column, Text included.
    if (cell.empty())
        return cell;
    switch (kind) {
    case TCell_Kind::CobID: {
        auto v = kolvex::Parse_Int64(cell);
        // The limit is the 29-bit one whatever the row's type; the 11-bit limit is left to
        // Check_Frame_Row.
        if (v && *v >= 0 && *v <= 0x1FFFFFFF)
            return cell;
        return std::nullopt;
    }
    case TCell_Kind::Dimension: {
        auto v = kolvex::Parse_Int64(cell);
        if (v && *v >= 1 && *v <= 8)
            return cell;
        return std::nullopt;
    }
    case TCell_Kind::Type:
        for (const char* t : {Type_11_Bits, Type_29_Bits})
            if (Upper_Ascii(cell) == Upper_Ascii(t))
                return std::string(t);
        return std::nullopt;
    case TCell_Kind::Flag:
        if (cell == "Y" || cell == "y")
            return std::string("Y");
        if (cell == "N" || cell == "n")
            return std::string("N");
        return std::nullopt;
    case TCell_Kind::Text:
        return std::string(text); // a mnemonic keeps its blanks
    }
    return std::nullopt;
}

std::string Block_To_Tsv(const TCell_Block& cells) {
    std::string out;
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            if (c > 0)
                out += '\t';
            out += line[c];
        }
        // Every line ends in CR LF, the last one too; Tsv_To_Block makes no extra empty line of
        // it.
        out += "\r\n";
    }
    return out;
}

TCell_Block Tsv_To_Block(std::string_view text) {
    TCell_Block block;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(
                end +
                (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1));
        std::vector<std::string> cells;
        std::size_t at = 0;
        while (true) {
            std::size_t tab = line.find('\t', at);
            std::string cell(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
                std::string inner;
                // Drops the outer quotes and turns each doubled quote into one: "a""b" becomes
                // a"b. The loop bound keeps cell[i + 1] in range.
                for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
                    inner += cell[i];
                    if (cell[i] == '"' && cell[i + 1] == '"')
                        ++i;
                }
                cell = inner;
            }
            cells.push_back(std::move(cell));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        block.push_back(std::move(cells));
    }
    return block;
}

TBlock_Paste Paste_Block(std::vector<TCob_Row>& rows, const std::vector<TCell_Column>& columns,
                         int row, int column, const TCell_Block& block) {
    TBlock_Paste out;
    const int row_count = int(rows.size());
    const int col_count = int(columns.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        const int r = row + int(i);
        const auto& line = block[i];
        if (r < 0 || r >= row_count) {
            out.Outside += int(line.size());
            continue;
        }
        // The copy shows afterwards whether the paste changed the row, so a row pasted with equal
        // content is not listed in Rows_Replaced.
        const TCob_Row before = rows[std::size_t(r)];
        for (std::size_t j = 0; j < line.size(); ++j) {
            const int c = column + int(j);
            if (c < 0 || c >= col_count) {
                ++out.Outside;
                continue;
            }
            const TCell_Column& col = columns[std::size_t(c)];
            // A refused cell keeps its old value and is reported with the text as it was pasted.
            if (auto cell = Pasted_Cell(col.Kind, line[j]))
                rows[std::size_t(r)].*col.Field = *cell;
            else
                out.Refused.push_back({r, c, line[j]});
        }
        // A whole row pasted over a frame puts another frame there.
        if (column == 0 && int(line.size()) >= col_count && rows[std::size_t(r)] != before)
            out.Rows_Replaced.push_back(r);
    }
    return out;
}

std::vector<int> CobID_Twin_Rows(const std::vector<TCob_Row>& rows) {
    struct TId {
        std::int64_t Value;
        int Bits; // 11, 29, 0 when the type is not chosen
    };
    std::vector<std::optional<TId>> ids(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Frame_Row_Empty(rows[i]))
            continue;
        if (auto v = kolvex::Parse_Int64(rows[i].CobID))
            ids[i] = TId{*v, Frame_Id_Bits(rows[i])};
    }
    std::vector<int> twins(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!ids[i])
            continue;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            if (j == i || !ids[j] || ids[j]->Value != ids[i]->Value)
                continue;
            // Take 256 in three rows, the first with 11 bits, the second with 29, the third
            // without a type: rows 1 and 2 both get 3, and row 3 gets 1. The break keeps the
            // lowest matching row.
            if (ids[i]->Bits == 0 || ids[j]->Bits == 0 || ids[i]->Bits == ids[j]->Bits) {
                twins[i] = int(j + 1);
                break;
            }
        }
    }
    return twins;
}

void TTable_History::Record(TTable_State before, TTable_State after) {
    if (before == after)
        return;
    // At 50 steps the oldest is dropped, so undo reaches back that far at most.
    if (Steps.size() == Max_Steps)
        Steps.erase(Steps.begin());
    Steps.emplace_back(std::move(before), std::move(after));
}

TTable_State TTable_History::Undo() {
    // Call this only when Can_Undo is true: back() on an empty vector is undefined. The state is
    // moved out before pop_back destroys it.
    TTable_State before = std::move(Steps.back().first);
    Steps.pop_back();
    return before;
}
