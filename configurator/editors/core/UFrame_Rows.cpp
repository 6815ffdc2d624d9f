#include "UFrame_Rows.h"

#include <algorithm>

#include "UProjectCheck.h"
#include "URegisterMap.h"

void TFrame_Origins::Reset(int rows, int file_rows) {
    File_Count = file_rows;
    Origin.assign(std::size_t(std::max(rows, 0)), 0);
    for (int r = 0; r < rows && r < file_rows; ++r)
        Origin[std::size_t(r)] = r + 1;
}

void TFrame_Origins::Delete_Row(int row) {
    if (row < 0 || std::size_t(row) >= Origin.size())
        return;
    Origin.erase(Origin.begin() + row);
    Origin.push_back(0);
}

void TFrame_Origins::Insert_Row(int row) {
    if (row < 0 || std::size_t(row) >= Origin.size())
        return;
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
