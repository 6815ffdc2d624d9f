#pragma once
// The report as the reader meets it: a sequence of blocks (headings,
// paragraphs, tables, byte strips) in the words of the text table. The HTML
// writer and the PDF printer each turn the same blocks into their document,
// so what is said, in which order, with which column titles and cell texts,
// is decided here once; only how it looks is the writers' own. GUI-free.
#include <string>
#include <vector>

#include "UReport.h"

enum class TBlock_Kind {
    Title,      // the document's title
    Heading,    // a part: settings, a direction, problems, bank files
    Subheading, // a settings group or a frame
    Text,       // a paragraph
    Note,       // a paragraph in small print (the strip's key)
    Missing,    // a paragraph in italics that says something is absent
    Fields,     // one paragraph of label-value pairs (a frame's CobID, bits, ...)
    Strip,      // a frame's byte strip
    Table,
    Item, // an entry of a bulleted list (a problem)
};

struct TReport_Table {
    // The title row, repeated on each page the table runs onto; empty for a
    // table of labels and values, whose first cells are the titles.
    std::vector<std::string> Titles;
    // A first, narrow column without text in each row's register colour.
    bool Swatch_Column = false;
    // A column of codes (checksums), in small fixed-width print; -1 none.
    int Code_Column = -1;
    std::vector<std::vector<std::string>> Rows; // as many cells as titles (or 2)
    std::vector<const char*> Swatches;          // "#rrggbb" per row with Swatch_Column
};

struct TReport_Block {
    TBlock_Kind Kind = TBlock_Kind::Text;
    std::string Text;                   // Title ... Missing, Item
    std::vector<TReport_Field> Fields;  // Fields
    const TByte_Strip* Strip = nullptr; // Strip: the report's own, so it must outlive the blocks
    TReport_Table Table;                // Table
};

// The blocks of `r`, first to last. They point into `r` (the strips).
std::vector<TReport_Block> Report_Blocks(const TReport& r);

// How a byte of a strip is shown in both documents: its fill ("#rrggbb"), its
// number and its mark ("H", "L", "!", empty when free); a byte past the
// frame's length is struck out (hatching does not print).
const char* Strip_Byte_Fill(const TStrip_Byte& b);
inline std::string Strip_Byte_Number(const TStrip_Byte& b) {
    return std::to_string(b.Byte);
}
