// The report as one HTML file, written from the report's blocks
// (UReport_Blocks), which the PDF printer draws too, so the two documents
// never say different things. Plain tables, bgcolor and simple inline styles:
// any browser shows it as it is.
#include "UReport_Blocks.h"

namespace {

// Goes through the input once and writes to a separate string, so the ampersand of an entity it
// has just written is not escaped again. Bytes of multi-byte UTF-8 characters never equal these
// four signs and pass unchanged.
void Escaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Collects the document in Out. The << operator appends its argument untouched and suits markup,
// while Text, Tagged and Cell escape theirs; a name that may hold an ampersand or an angle bracket
// has to go through those.
class THtml {
  public:
    std::string Out;

    THtml& operator<<(std::string_view raw) {
        Out += raw;
        return *this;
    }
    THtml& Text(std::string_view s) {
        Escaped(Out, s);
        return *this;
    }
    // `open` and `close` around the escaped text.
    void Tagged(const char* open, std::string_view s, const char* close) {
        Out += open;
        Escaped(Out, s);
        Out += close;
    }
    // The tag's second letter tells th from td, so the name needs at least two letters; only th
    // gets the grey background.
    void Cell(std::string_view s, const char* tag = "td") {
        Out += '<';
        Out += tag;
        // Title cells: a fixed grey that the report's black text reads on.
        Out += tag[1] == 'h' ? " bgcolor=\"#e0e0e0\">" : ">";
        Escaped(Out, s);
        Out += "</";
        Out += tag;
        Out += '>';
    }

    void Head(const std::string& title);
    void Block(const TReport_Block& b);
    // Does nothing when no list is open, so it can be called before any block.
    void End_List() {
        if (In_List)
            *this << "</ul>\n";
        In_List = false;
    }

  private:
    // True from the first Item of a run until End_List closes the list.
    bool In_List = false;
    void Fields(const std::vector<TReport_Field>& fields);
    void Strip(const TByte_Strip& s);
    void Table(const TReport_Table& t);
};

// Must come first, and leaves the body element open for Report_Html to close at the very end.
void THtml::Head(const std::string& title) {
    *this << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    Text(title);
    // Cells take their look from the tables' own attributes.
    *this << "</title>\n<style>body{font-family:Verdana,sans-serif;font-size:9pt}"
             "h1{font-size:16pt}"
             "h2{font-size:13pt;margin-top:14px}h3{font-size:10pt;margin-bottom:2px}</style>"
             "</head>\n<body bgcolor=\"#ffffff\" text=\"#000000\">\n";
}

void THtml::Fields(const std::vector<TReport_Field>& fields) {
    *this << "<p>";
    // The spacing goes in front of every pair but the first, so the paragraph neither starts nor
    // ends with it.
    bool first = true;
    for (const TReport_Field& f : fields) {
        *this << (first ? "<b>" : " &nbsp;&nbsp; <b>");
        first = false;
        Text(f.Label);
        *this << "</b> ";
        Text(f.Value);
    }
    *this << "</p>\n";
}

void THtml::Strip(const TByte_Strip& s) {
    *this << "<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\"><tr>";
    for (const TStrip_Byte& b : s.Bytes) {
        const char* colour = Strip_Byte_Fill(b);
        *this << "<td width=\"34\" align=\"center\" bgcolor=\"" << colour << "\"";
        // A byte past the frame's length gets diagonal stripes, 4 pixels of its own colour and
        // then 2 of grey, repeating every 6. The bgcolor written before stays as the fallback
        // where the gradient is not drawn.
        if (b.Beyond)
            *this << " style=\"background:repeating-linear-gradient(45deg," << colour
                  << " 0 4px,#9a9a9a 4px 6px)\"";
        *this << ">" << (b.Beyond ? "<s>" : "") << Strip_Byte_Number(b) << (b.Beyond ? "</s>" : "");
        // The mark is tested by its first character, so an empty string adds nothing to the cell.
        if (const char* mark = Byte_Use_Mark(b.Use); *mark)
            *this << "&nbsp;<b>" << mark << "</b>";
        *this << "</td>";
    }
    *this << "<td style=\"border:none;white-space:nowrap\" nowrap>" << Strip_Used_Text(s)
          << "</td></tr></table>\n";
}

void THtml::Table(const TReport_Table& t) {
    *this << "<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\">";
    if (!t.Titles.empty()) {
        *this << "<thead><tr>";
        // The empty title cell keeps the other titles above their own columns.
        if (t.Swatch_Column)
            *this << "<th></th>";
        for (const std::string& title : t.Titles)
            Cell(title, "th");
        *this << "</tr></thead>\n";
    }
    for (std::size_t k = 0; k < t.Rows.size(); ++k) {
        *this << "<tr>";
        // Needs one swatch per row; Registers adds the row and its colour in the same pass.
        if (t.Swatch_Column)
            *this << "<td width=\"12\" bgcolor=\"" << t.Swatches[k] << "\"></td>";
        const std::vector<std::string>& row = t.Rows[k];
        // Here c counts text cells only, so the swatch cell does not shift Code_Column, and a
        // Code_Column of -1 matches no cell.
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (t.Titles.empty() && c == 0)
                Cell(row[c], "th");
            else if (int(c) == t.Code_Column)
                Tagged("<td style=\"font-size:7pt\"><tt>", row[c], "</tt></td>");
            else
                Cell(row[c]);
        }
        *this << (t.Titles.empty() ? "</tr>" : "</tr>\n");
    }
    *this << "</table>\n";
}

void THtml::Block(const TReport_Block& b) {
    // Any other kind of block ends a running list, so the closing tag lands before the new block's
    // markup.
    if (b.Kind != TBlock_Kind::Item)
        End_List();
    switch (b.Kind) {
    case TBlock_Kind::Title:
        Tagged("<h1>", b.Text, "</h1>\n");
        break;
    case TBlock_Kind::Heading:
        Tagged("<h2>", b.Text, "</h2>\n");
        break;
    case TBlock_Kind::Subheading:
        Tagged("<h3>", b.Text, "</h3>\n");
        break;
    case TBlock_Kind::Text:
        Tagged("<p>", b.Text, "</p>\n");
        break;
    case TBlock_Kind::Note:
        Tagged("<p><small>", b.Text, "</small></p>\n");
        break;
    case TBlock_Kind::Missing:
        Tagged("<p><i>", b.Text, "</i></p>\n");
        break;
    case TBlock_Kind::Fields:
        Fields(b.Fields);
        break;
    case TBlock_Kind::Strip:
        // A Strip block must have its pointer set, and the report it points into must still exist.
        Strip(*b.Strip);
        break;
    case TBlock_Kind::Table:
        Table(b.Table);
        break;
    case TBlock_Kind::Item:
        // Only the first item of a run opens the list: three problems in a row give one list with
        // three entries.
        if (!In_List)
            *this << "<ul>\n";
        In_List = true;
        Tagged("<li>", b.Text, "</li>\n");
        break;
    }
}

} // namespace

std::string Report_Html(const TReport& r) {
    THtml h;
    // A rough size to spare reallocations: 2 frames with 10 registers in all reserve 4096 + 4000 +
    // 2400 = 10496 bytes.
    h.Out.reserve(4096 + 400 * (r.Receive.Registers + r.Transmit.Registers) +
                  1200 * (r.Receive.Frames.size() + r.Transmit.Frames.size()));
    h.Head(std::string(Trim_Blanks(Report_Text(r, Text_Report_Title))) + " - " + r.Project_Name);
    // The loop keeps the returned vector alive until it ends, and the strips its blocks point to
    // belong to r, which outlives the call.
    for (const TReport_Block& b : Report_Blocks(r))
        h.Block(b);
    // A list that ends the document has no later block to close it.
    h.End_List();
    h << "</body></html>\n";
    return std::move(h.Out);
}
