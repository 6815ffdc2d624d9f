// The report as one HTML file. Kept to what both a browser and Qt's rich-text
// engine lay out (tables, bgcolor, simple inline styles), so that the PDF is
// printed from this very text and the two documents never say different things.
#include "UReport.h"

namespace {

// The frame tables' column titles and the register maps' labels.
constexpr int Text_Col_CobID = 1109;
constexpr int Text_Col_Dimension = 1110;
constexpr int Text_Col_Type = 1111;
constexpr int Text_Col_TimeOut = 1112;
constexpr int Text_Col_Mnemonic = 1113;
constexpr int Text_Col_RTR = 1211;
constexpr int Text_Receive_Frames = 1100;
constexpr int Text_Transmit_Frames = 1200;
constexpr int Text_High_Part = 1308;
constexpr int Text_Low_Part = 1310;
constexpr int Text_Send_On_Write = 1412;
constexpr int Text_None = 1323;
constexpr int Text_Byte = 1324;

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

class THtml {
  public:
    explicit THtml(const TReport& r) : R(r) {}
    std::string Out;

    std::string T(int index) const { return std::string(Trim_Blanks(Report_Text(R, index))); }
    THtml& operator<<(std::string_view raw) {
        Out += raw;
        return *this;
    }
    THtml& Text(std::string_view s) {
        Escaped(Out, s);
        return *this;
    }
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

    void Head();
    void Settings();
    void Direction(const TReport_Direction& d);
    void Frame(const TReport_Frame& f, TDirection dir);
    void Strip(const TReport_Frame& f);
    void Registers(const TReport_Frame& f, TDirection dir);
    void Problems();
    void Banks();

  private:
    const TReport& R;
    std::string Byte_Text(int b) const {
        return b == 0 ? T(Text_None) : T(Text_Byte) + " " + std::to_string(b);
    }
};

void THtml::Head() {
    *this << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    Text(T(Text_Report_Title) + " - " + R.Project_Name);
    // Cells take their look from the tables' own attributes: a style sheet
    // with cell rules costs Qt's engine seconds on a large project.
    *this << "</title>\n<style>body{font-family:Verdana,sans-serif;font-size:9pt}"
             "h1{font-size:16pt}"
             "h2{font-size:13pt;margin-top:14px}h3{font-size:10pt;margin-bottom:2px}</style>"
             "</head>\n<body bgcolor=\"#ffffff\" text=\"#000000\">\n<h1>";
    Text(T(Text_Report_Title));
    *this << "</h1>\n<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\">";
    for (auto [label, value] : {std::pair{Text_Report_Project, R.Project_Name},
                                {Text_Report_Date, R.Date},
                                {Text_Report_Version, R.Version}}) {
        *this << "<tr>";
        Cell(T(label), "th");
        Cell(value);
        *this << "</tr>";
    }
    *this << "</table>\n";
}

void THtml::Settings() {
    *this << "<h2>";
    Text(T(Text_Report_Settings));
    *this << "</h2>\n";
    for (const TReport_Group& g : R.Settings) {
        *this << "<h3>";
        Text(g.Title);
        *this << "</h3>\n<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\">";
        for (const TReport_Field& f : g.Fields) {
            *this << "<tr>";
            Cell(f.Label, "th");
            Cell(f.Value);
            *this << "</tr>";
        }
        *this << "</table>\n";
    }
}

void THtml::Strip(const TReport_Frame& f) {
    *this << "<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\"><tr>";
    for (const TStrip_Byte& b : f.Strip.Bytes) {
        const char* colour = b.Use == TByte_Use::Clash  ? Clash_Colour
                             : b.Use == TByte_Use::Free ? Free_Colour
                                                        : Register_Colour(b.Regs.front());
        if (b.Beyond && b.Use == TByte_Use::Free)
            colour = Beyond_Colour;
        *this << "<td width=\"34\" align=\"center\" bgcolor=\"" << colour << "\"";
        if (b.Beyond)
            *this << " style=\"background:repeating-linear-gradient(45deg," << colour
                  << " 0 4px,#9a9a9a 4px 6px)\"";
        // A byte past the frame's length does not exist: struck out, as the
        // hatching does not print.
        *this << ">" << (b.Beyond ? "<s>" : "") << std::to_string(b.Byte)
              << (b.Beyond ? "</s>" : "");
        if (const char* mark = Byte_Use_Mark(b.Use); *mark)
            *this << "&nbsp;<b>" << mark << "</b>";
        *this << "</td>";
    }
    *this << "<td style=\"border:none;white-space:nowrap\" nowrap>" << Strip_Used_Text(f.Strip)
          << "</td></tr></table>\n";
}

void THtml::Registers(const TReport_Frame& f, TDirection dir) {
    if (f.Frame.Lista_Mod_Reg.empty()) {
        *this << "<p><i>";
        Text(T(Text_Report_No_Registers));
        *this << "</i></p>\n";
        return;
    }
    const bool tx = dir == TDirection::Transmit;
    // The titles repeat on each page a long table runs onto.
    *this << "<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\"><thead><tr><th></th>";
    for (int t : {Text_Report_Address, Text_Report_Notation, Text_High_Part, Text_Low_Part})
        Cell(T(t), "th");
    if (tx)
        Cell(T(Text_Send_On_Write), "th");
    *this << "</tr></thead>\n";
    for (std::size_t k = 0; k < f.Frame.Lista_Mod_Reg.size(); ++k) {
        const TMod_Reg& reg = f.Frame.Lista_Mod_Reg[k];
        *this << "<tr><td width=\"12\" bgcolor=\"" << Register_Colour(int(k)) << "\"></td>";
        Cell(reg.Ind_Mod);
        Cell(Register_Notation(reg.Ind_Mod, dir));
        Cell(Byte_Text(reg.HiPart));
        Cell(Byte_Text(reg.LoPart));
        if (tx)
            Cell(T(reg.Write ? 1414 : 1413));
        *this << "</tr>\n";
    }
    *this << "</table>\n";
}

void THtml::Frame(const TReport_Frame& f, TDirection dir) {
    *this << "<h3>";
    Text(Fill_Text(T(Text_Report_Frame), {std::to_string(f.Number), Frame_Label(f.Frame)}));
    // One line of "title value" pairs: a table per frame would cost the PDF
    // seconds on a large project.
    *this << "</h3>\n<p>";
    const int flag = dir == TDirection::Receive ? Text_Col_TimeOut : Text_Col_RTR;
    const std::pair<int, std::string> fields[] = {
        {Text_Col_CobID, f.CobID},
        {Text_Report_Bits,
         f.Bits.empty() ? std::string("?") : Fill_Text(T(Text_Report_Id_Bits), {f.Bits})},
        {Text_Col_Dimension, std::to_string(f.Frame.Num_Byte)},
        {flag, f.Flag},
        {Text_Col_Type, f.Frame.CobType},
        {Text_Col_Mnemonic, f.Frame.Mnemonic}};
    bool first = true;
    for (const auto& [title, value] : fields) {
        if (title == Text_Col_Mnemonic && value.empty())
            continue;
        *this << (first ? "<b>" : " &nbsp;&nbsp; <b>");
        first = false;
        Text(T(title));
        *this << "</b> ";
        Text(value);
    }
    *this << "</p>\n";
    Strip(f);
    Registers(f, dir);
}

void THtml::Direction(const TReport_Direction& d) {
    *this << "<h2>";
    Text(T(d.Dir == TDirection::Receive ? Text_Receive_Frames : Text_Transmit_Frames));
    *this << "</h2>\n<p>";
    Text(Fill_Text(T(Text_Report_Frames_Count),
                   {std::to_string(d.Frames.size()), std::to_string(d.Registers)}));
    if (!d.Frames.empty()) {
        *this << "<br><small>";
        Text(T(Text_Report_Strip_Key));
        *this << "</small>";
    }
    *this << "</p>\n";
    for (const TReport_Frame& f : d.Frames)
        Frame(f, d.Dir);
}

void THtml::Problems() {
    *this << "<h2>";
    Text(T(Text_Report_Problems));
    *this << "</h2>\n<p>";
    if (R.Problems.empty()) {
        Text(T(Text_Report_No_Problems));
        *this << "</p>\n";
        return;
    }
    Text(Fill_Text(T(Text_Report_Counts), {std::to_string(R.Errors), std::to_string(R.Warnings)}));
    *this << "</p>\n<ul>\n";
    for (const std::string& p : R.Problems) {
        *this << "<li>";
        Text(p);
        *this << "</li>\n";
    }
    *this << "</ul>\n";
}

void THtml::Banks() {
    *this << "<h2>";
    Text(T(Text_Report_Banks));
    *this << "</h2>\n";
    if (R.Banks.empty()) {
        *this << "<p>";
        Text(T(Text_Report_No_Banks));
        *this << "</p>\n";
        return;
    }
    if (!R.Compile_Failure.empty()) {
        *this << "<p>";
        Text(Fill_Text(T(Text_Report_Not_Compiled), {R.Compile_Failure}));
        *this << "</p>\n";
    }
    *this << "<table cellpadding=\"3\" cellspacing=\"0\" border=\"1\"><tr>";
    for (int t : {Text_Report_File, Text_Report_Sha256, Text_Report_Bank_State})
        Cell(T(t), "th");
    *this << "</tr>\n";
    for (const TReport_Bank& b : R.Banks) {
        *this << "<tr>";
        Cell(b.File);
        *this << "<td style=\"font-size:7pt\"><tt>" << (b.Present ? b.Sha256 : std::string("-"))
              << "</tt></td>";
        Cell(T(!b.Present  ? Text_Report_Missing
               : b.Matches ? Text_Report_Matches
                           : Text_Report_Differs));
        *this << "</tr>\n";
    }
    *this << "</table>\n";
}

} // namespace

std::string Report_Html(const TReport& r) {
    THtml h(r);
    h.Out.reserve(4096 + 400 * (r.Receive.Registers + r.Transmit.Registers) +
                  1200 * (r.Receive.Frames.size() + r.Transmit.Frames.size()));
    h.Head();
    h.Settings();
    h.Direction(r.Receive);
    h.Direction(r.Transmit);
    h.Problems();
    h.Banks();
    h << "</body></html>\n";
    return std::move(h.Out);
}
