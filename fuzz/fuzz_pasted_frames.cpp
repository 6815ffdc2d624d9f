// Frame-table cells pasted from a spreadsheet (tab-separated lines). Input:
// the table row and column pasted at, then the text. Every cell that lands in
// the table is either refused, leaving the row as it was, or holds what the
// column makes of the text.
#include "Fuzz_Support.h"
#include "UFrame_Rows.h"

namespace {

const std::vector<TCell_Column> Columns = {
    {&TCob_Row::CobID, TCell_Kind::CobID},   {&TCob_Row::Dimensin, TCell_Kind::Dimension},
    {&TCob_Row::Type, TCell_Kind::Type},     {&TCob_Row::Cancel, TCell_Kind::Flag},
    {&TCob_Row::Mnemonic, TCell_Kind::Text},
};

bool Refused(const TBlock_Paste& paste, int row, int column) {
    for (const TCell_Refusal& r : paste.Refused)
        if (r.Row == row && r.Column == column)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const int at_row = in.Byte() % 10 - 1;
    const int at_column = in.Byte() % 7 - 1;
    const TCell_Block block = Tsv_To_Block(in.Rest());

    const std::vector<TCob_Row> before(8, TCob_Row{"0x181", "8", Type_11_Bits, "N", "", "Old"});
    std::vector<TCob_Row> rows = before;
    const TBlock_Paste paste = Paste_Block(rows, Columns, at_row, at_column, block);
    fuzz::Require(rows.size() == before.size(), "a paste keeps the table's size");
    for (std::size_t i = 0; i < block.size(); ++i) {
        const int r = at_row + int(i);
        if (r < 0 || r >= int(rows.size()))
            continue;
        for (std::size_t j = 0; j < block[i].size(); ++j) {
            const int c = at_column + int(j);
            if (c < 0 || c >= int(Columns.size()))
                continue;
            const auto made = Pasted_Cell(Columns[c].Kind, block[i][j]);
            fuzz::Require(made.has_value() != Refused(paste, r, c),
                          "a cell is refused exactly when its column cannot take it");
            const std::string& now = rows[r].*Columns[c].Field;
            fuzz::Require(now == (made ? *made : before[r].*Columns[c].Field),
                          "a pasted cell holds what its column makes of the text");
        }
    }
    return 0;
}
