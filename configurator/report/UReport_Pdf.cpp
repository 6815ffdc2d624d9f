#include "UReport_Pdf.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "AtomicFile.h"
#include "UCarried_Fonts.h"
#include "UReport_Blocks.h"
#include "Utf8Path.h"

namespace {

constexpr double Margin_mm = 14;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Points to device pixels.
constexpr double Px(double points) {
    return points * Report_Pdf_Dpi / 72.0;
}

// The report's fonts; sizes in points, as the HTML's style sheet has them.
enum TFont_Id : int {
    Body,
    Bold,
    Italic,
    Title_Font,
    Heading_Font,
    Subheading_Font,
    Small,
    Code,
    Page_Font,
    Font_Count
};

// The faces the program carries, never the machine's: the same project gives
// the same pages everywhere, and a platform without fonts of its own (Qt's
// offscreen one on Windows) prints letters, not boxes.
QFont Report_Face(bool fixed) {
    QFont f(fixed ? Carried_Mono_Family() : Carried_Sans_Family());
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    return f;
}

QFont Report_Font(QFont f, double points, bool bold = false, bool italic = false) {
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // No ligatures: text copied or searched in the PDF reads "fi", not one sign.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A font's measures on the PDF's device, widths remembered per text (a
// report repeats many: "None", "Byte 1", column titles).
class TMetrics {
  public:
    TMetrics(const QFont& font, QPaintDevice* device)
        : Fm(font, device), Space(Fm.horizontalAdvance(QLatin1Char(' '))) {}
    double Width(const QString& s) {
        if (auto it = Cache.constFind(s); it != Cache.constEnd())
            return *it;
        const double w = Fm.horizontalAdvance(s);
        Cache.insert(s, w);
        return w;
    }
    QFontMetricsF Fm;
    double Space;

  private:
    QHash<QString, double> Cache;
};

// Text in one font; `Gap` is the room before it unless a line starts with
// it. A `Bound` run's last word ends no line: it goes with the next run's
// first word (a field's label with its value).
struct TRun {
    QString Text;
    int Font = Body;
    double Gap = 0;
    bool Bound = false;
};

// A line of wrapped text: its texts' baselines at y = 0.
struct TLine {
    std::vector<TPdf_Text> Texts;
    double Above = 0, Below = 0; // the baseline's distance to the line's top and foot
    double Height() const { return Above + Below; }
};

// The words of a text, split at white space.
std::vector<QString> Words(const QString& text) {
    std::vector<QString> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (blank && start >= 0) {
            words.push_back(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

constexpr const char* Title_Fill = "#e0e0e0";
constexpr const char* Rule_Colour = "#707070";
constexpr double Pad_X = Px(3), Pad_Y = Px(2);

class TMaker {
  public:
    TMaker(QPaintDevice* device, const QSizeF& page) {
        const QFont face = Report_Face(false), code = Report_Face(true);
        const QFont fonts[Font_Count] = {Report_Font(face, 9),
                                         Report_Font(face, 9, true),
                                         Report_Font(face, 9, false, true),
                                         Report_Font(face, 16, true),
                                         Report_Font(face, 13, true),
                                         Report_Font(face, 10, true),
                                         Report_Font(face, 7),
                                         Report_Font(code, 7),
                                         Report_Font(face, 7.5)};
        M.reserve(Font_Count);
        for (const QFont& f : fonts) {
            M.emplace_back(f, device);
            L.Fonts.push_back(f);
            L.Ascent.push_back(M.back().Fm.ascent());
            L.Descent.push_back(M.back().Fm.descent());
        }
        L.Page = page;
        Width = page.width();
        const double marks =
            std::max({M[Bold].Width(QStringLiteral("H")), M[Bold].Width(QStringLiteral("L")),
                      M[Bold].Width(QStringLiteral("!"))});
        Byte_Box = M[Body].Width(QStringLiteral("15")) + 1.5 * M[Body].Space + marks + 2 * Pad_X;
    }

    TPdf_Layout L;
    void Page_Frame(const QString& name, const QString& date, const QString& page_words);
    void Block(const TReport_Block& b);

  private:
    std::vector<TMetrics> M;
    double Width = 0;    // the body's
    double Byte_Box = 0; // a byte's box in a strip

    // Below the baseline: the descent and the leading (when a font has any).
    double Line_Below(int font) const {
        const QFontMetricsF& fm = M[std::size_t(font)].Fm;
        return std::max(fm.lineSpacing() - fm.ascent(), fm.descent());
    }
    double W(int font, const QString& s) { return M[std::size_t(font)].Width(s); }
    std::vector<TLine> Wrap(const std::vector<TRun>& runs, double width);
    TLine One_Line(const QString& text, int font, double width) {
        return {
            {{QPointF(0, 0), width, font, text}}, L.Ascent[std::size_t(font)], Line_Below(font)};
    }
    // A cell's text in `width`: one line when it fits (most do), else wrapped.
    std::vector<TLine> Cell_Lines(const QString& text, int font, double width) {
        const double w = W(font, text);
        if (w <= width)
            return {One_Line(text, font, w)};
        return Wrap({{text, font, 0}}, width);
    }
    std::size_t Add_Unit(double height, double space, bool keep, int header = -1) {
        L.Units.emplace_back();
        L.Flow.push_back({height, space, keep, header});
        return L.Units.size() - 1;
    }
    std::size_t Paragraph(const std::vector<TRun>& runs, double space, bool keep,
                          double indent = 0);
    void Table(const TReport_Table& t, double space);
    void Strip(const TByte_Strip& s, double space);
};

// Greedy line filling: words go on a line while they fit; a word wider than
// the whole width is broken between characters. Neighbouring words of one
// font on one line become one text, as a reader copies them.
std::vector<TLine> TMaker::Wrap(const std::vector<TRun>& runs, double width) {
    std::vector<TLine> lines(1);
    double x = 0, pending = 0;
    auto new_line = [&] {
        lines.emplace_back();
        x = pending = 0;
    };
    auto place = [&](const QString& word, int font, double w) {
        TLine& line = lines.back();
        const std::size_t f = std::size_t(font);
        if (!line.Texts.empty() && line.Texts.back().Font == font && pending == M[f].Space) {
            TPdf_Text& t = line.Texts.back();
            t.Text += QLatin1Char(' ');
            t.Text += word;
            t.Width = x + pending + w - t.At.x();
        } else {
            line.Texts.push_back({QPointF(x + pending, 0), w, font, word});
        }
        line.Above = std::max(line.Above, L.Ascent[f]);
        line.Below = std::max(line.Below, Line_Below(font));
        x += pending + w;
        pending = 0;
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TRun& run = runs[r];
        if (x > 0)
            pending = std::max(pending, run.Gap);
        const std::vector<QString> words = Words(run.Text);
        for (std::size_t k = 0; k < words.size(); ++k) {
            const QString& word = words[k];
            if (k > 0)
                pending = std::max(pending, M[std::size_t(run.Font)].Space);
            const double w = W(run.Font, word);
            double bound = 0; // what must follow on the same line
            if (run.Bound && k + 1 == words.size() && r + 1 < runs.size()) {
                const std::vector<QString> next = Words(runs[r + 1].Text);
                // (Unless that word is to be broken anyway.)
                if (!next.empty() && W(runs[r + 1].Font, next.front()) <= width)
                    bound = runs[r + 1].Gap + W(runs[r + 1].Font, next.front());
            }
            if (x > 0 && x + pending + w + bound > width)
                new_line();
            if (w <= width || word.size() < 2) {
                place(word, run.Font, w);
                continue;
            }
            // Too wide for any line: as many characters as fit on each.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
            qsizetype start = 0, fit = 0;
            for (qsizetype at = graphemes.toNextBoundary(); at > 0;
                 at = graphemes.toNextBoundary()) {
                if (fit > start && M[std::size_t(run.Font)].Fm.horizontalAdvance(
                                       word.mid(start, at - start)) > width - x) {
                    const QString piece = word.mid(start, fit - start);
                    place(piece, run.Font, M[std::size_t(run.Font)].Fm.horizontalAdvance(piece));
                    new_line();
                    start = fit;
                }
                fit = at;
            }
            const QString rest = word.mid(start);
            place(rest, run.Font, M[std::size_t(run.Font)].Fm.horizontalAdvance(rest));
        }
    }
    // An empty paragraph still takes a line.
    if (lines.back().Texts.empty() && !runs.empty()) {
        lines.back().Above = L.Ascent[std::size_t(runs.front().Font)];
        lines.back().Below = Line_Below(runs.front().Font);
    }
    return lines;
}

// One piece per line, kept together (a heading also with what follows);
// returns the first line's piece.
std::size_t TMaker::Paragraph(const std::vector<TRun>& runs, double space, bool keep,
                              double indent) {
    const std::vector<TLine> lines = Wrap(runs, Width - indent);
    const std::size_t first = L.Units.size();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const TLine& line = lines[k];
        TPdf_Unit& u =
            L.Units[Add_Unit(line.Height(), k == 0 ? space : 0, keep || k + 1 < lines.size())];
        for (TPdf_Text t : line.Texts) {
            t.At += QPointF(indent, line.Above);
            u.Texts.push_back(std::move(t));
        }
    }
    return first;
}

// Columns as wide as their widest text when the table fits the page; else
// as Column_Widths shares the page out, and the texts that do not fit wrap.
void TMaker::Table(const TReport_Table& t, double space) {
    const bool titled = !t.Titles.empty();
    const std::size_t n = titled ? t.Titles.size() : t.Rows.empty() ? 0 : t.Rows[0].size();
    if (n == 0)
        return;
    auto font_of = [&](std::size_t c) {
        return int(c) == t.Code_Column ? Code : !titled && c == 0 ? Bold : Body;
    };
    // The title row first, then the rows: n texts each.
    std::vector<QString> texts;
    texts.reserve((t.Rows.size() + 1) * n);
    auto add_row = [&](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < n; ++c)
            texts.push_back(c < row.size() ? Q(row[c]) : QString());
    };
    if (titled)
        add_row(t.Titles);
    for (const std::vector<std::string>& row : t.Rows)
        add_row(row);
    const std::size_t rows = texts.size() / n;
    auto font_at = [&](std::size_t r, std::size_t c) {
        return titled && r == 0 ? Bold : font_of(c);
    };
    const double swatch = t.Swatch_Column ? Px(7) : 0;
    const double avail = Width - swatch - double(n) * 2 * Pad_X;
    std::vector<double> natural(n, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < n; ++c)
            natural[c] = std::max(natural[c], W(font_at(r, c), texts[r * n + c]));
    double sum_natural = 0;
    for (double w : natural)
        sum_natural += w;
    std::vector<double> least;
    if (sum_natural > avail) {
        least.assign(n, 0);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < n; ++c)
                for (const QString& word : Words(texts[r * n + c]))
                    least[c] = std::max(least[c], W(font_at(r, c), word));
    }
    const std::vector<double> widths = Column_Widths(natural, least, avail);
    std::vector<double> edges = {0};
    if (t.Swatch_Column)
        edges.push_back(swatch);
    for (double w : widths)
        edges.push_back(edges.back() + w + 2 * Pad_X);
    const double table_width = edges.back();
    const std::size_t first_text_edge = t.Swatch_Column ? 1 : 0;

    // Row `r` of `texts` (the title row: titled and r == 0).
    auto row = [&](std::size_t r, const char* swatch_fill, double row_space, bool top_rule,
                   bool keep, int header) {
        const bool title = titled && r == 0;
        std::vector<std::vector<TLine>> cells(n);
        double height = L.Ascent[Body] + Line_Below(Body);
        for (std::size_t c = 0; c < n; ++c) {
            cells[c] = Cell_Lines(texts[r * n + c], font_at(r, c), widths[c]);
            double h = 0;
            for (const TLine& line : cells[c])
                h += line.Height();
            height = std::max(height, h);
        }
        height += 2 * Pad_Y;
        const std::size_t index = Add_Unit(height, row_space, keep, header);
        TPdf_Unit& u = L.Units[index];
        if (title)
            u.Boxes.push_back({QRectF(0, 0, table_width, height), QColor(Title_Fill)});
        else if (!titled)
            u.Boxes.push_back({QRectF(edges[first_text_edge], 0,
                                      edges[first_text_edge + 1] - edges[first_text_edge], height),
                               QColor(Title_Fill)});
        if (swatch_fill)
            u.Boxes.push_back({QRectF(0, 0, swatch, height), QColor(swatch_fill)});
        if (top_rule)
            u.Lines.emplace_back(0, 0, table_width, 0);
        u.Lines.emplace_back(0, height, table_width, height);
        for (double x : edges)
            u.Lines.emplace_back(x, 0, x, height);
        for (std::size_t c = 0; c < n; ++c) {
            double y = Pad_Y;
            for (TLine& line : cells[c]) {
                for (TPdf_Text& text : line.Texts) {
                    text.At += QPointF(edges[first_text_edge + c] + Pad_X, y + line.Above);
                    u.Texts.push_back(std::move(text));
                }
                y += line.Height();
            }
        }
        return index;
    };
    int header = -1;
    if (titled)
        header = int(row(0, nullptr, space, true, true, -1));
    for (std::size_t k = 0; k < t.Rows.size(); ++k)
        row(titled ? k + 1 : k, t.Swatch_Column ? t.Swatches[k] : nullptr,
            titled || k > 0 ? 0 : space, !titled && k == 0,
            // A table of labels stays whole: its rows have no title row to repeat.
            !titled && k + 1 < t.Rows.size(), header);
}

// The bytes as boxes in their fills, each with its number and mark, struck
// out past the frame's length; bytes used / length beside them.
void TMaker::Strip(const TByte_Strip& s, double space) {
    const QString used = Q(Strip_Used_Text(s));
    const double used_width = W(Body, used), gap = Px(6);
    const std::size_t count = s.Bytes.size();
    double box = Byte_Box;
    if (count > 0)
        box = std::min(box, (Width - used_width - gap) / double(count));
    const double height = L.Ascent[Body] + Line_Below(Body) + 2 * Pad_Y;
    const double baseline = Pad_Y + L.Ascent[Body];
    TPdf_Unit& u = L.Units[Add_Unit(height, space, true)];
    for (std::size_t k = 0; k < count; ++k) {
        const TStrip_Byte& b = s.Bytes[k];
        const double left = double(k) * box;
        u.Boxes.push_back({QRectF(left, 0, box, height), QColor(Strip_Byte_Fill(b))});
        const QString number = Q(Strip_Byte_Number(b));
        const QString mark = QString::fromLatin1(Byte_Use_Mark(b.Use));
        const double number_width = W(Body, number);
        const double mark_gap = 1.5 * M[Body].Space;
        const double mark_width = mark.isEmpty() ? 0 : W(Bold, mark);
        const double x =
            left + (box - number_width - (mark.isEmpty() ? 0 : mark_gap + mark_width)) / 2;
        u.Texts.push_back({QPointF(x, baseline), number_width, Body, number});
        if (!mark.isEmpty())
            u.Texts.push_back(
                {QPointF(x + number_width + mark_gap, baseline), mark_width, Bold, mark});
        if (b.Beyond) {
            const double y = baseline - M[Body].Fm.xHeight() / 2;
            u.Lines.emplace_back(x - Px(1), y, x + number_width + Px(1), y);
        }
        u.Lines.emplace_back(left, 0, left, height);
    }
    const double right = double(count) * box;
    if (count > 0) {
        u.Lines.emplace_back(right, 0, right, height);
        u.Lines.emplace_back(0, 0, right, 0);
        u.Lines.emplace_back(0, height, right, height);
    }
    u.Texts.push_back({QPointF(count > 0 ? right + gap : 0, baseline), used_width, Body, used});
}

void TMaker::Block(const TReport_Block& b) {
    const QString text = Q(b.Text);
    switch (b.Kind) {
    case TBlock_Kind::Title:
        Paragraph({{text, Title_Font}}, 0, true);
        break;
    case TBlock_Kind::Heading:
        Paragraph({{text, Heading_Font}}, Px(12), true);
        break;
    case TBlock_Kind::Subheading:
        Paragraph({{text, Subheading_Font}}, Px(7), true);
        break;
    case TBlock_Kind::Text:
        Paragraph({{text, Body}}, Px(4), false);
        break;
    case TBlock_Kind::Note:
        Paragraph({{text, Small}}, Px(1), false);
        break;
    case TBlock_Kind::Missing:
        Paragraph({{text, Italic}}, Px(3), false);
        break;
    case TBlock_Kind::Fields: {
        std::vector<TRun> runs;
        for (const TReport_Field& f : b.Fields) {
            runs.push_back({Q(f.Label), Bold, 3 * M[Body].Space, true});
            runs.push_back({Q(f.Value), Body, M[Body].Space});
        }
        Paragraph(runs, Px(3), true);
        break;
    }
    case TBlock_Kind::Strip:
        Strip(*b.Strip, Px(3));
        break;
    case TBlock_Kind::Table:
        Table(b.Table, Px(4));
        break;
    case TBlock_Kind::Item: {
        const std::size_t first = Paragraph({{text, Body}}, Px(2), false, Px(12));
        // On the first line's baseline (as high as the body font's ascent,
        // the only font in it).
        const QString bullet(QChar(0x2022));
        L.Units[first].Texts.push_back(
            {QPointF(Px(3), L.Ascent[Body]), W(Body, bullet), Body, bullet});
        break;
    }
    }
}

// The header: the document's name at the left (wrapped should a project's
// name be long), the date at the right; the rule under it; room for the page
// number at the foot.
void TMaker::Page_Frame(const QString& name, const QString& date, const QString& page_words) {
    const double date_width = W(Page_Font, date), gap = Px(12);
    double y = 0;
    for (TLine& line : Wrap({{name, Page_Font}}, Width - date_width - gap)) {
        if (y == 0)
            L.Header.push_back(
                {QPointF(Width - date_width, line.Above), date_width, Page_Font, date});
        for (TPdf_Text& t : line.Texts) {
            t.At += QPointF(0, y + line.Above);
            L.Header.push_back(std::move(t));
        }
        y += line.Height();
    }
    L.Rule_Y = y + Px(2);
    L.Head = L.Rule_Y + Px(8);
    L.Foot = M[Page_Font].Fm.lineSpacing() + Px(8);
    L.Page_Words = page_words;
}

void Set_Up(QPdfWriter& writer, const TReport& r) {
    writer.setResolution(Report_Pdf_Dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(Margin_mm, Margin_mm, Margin_mm, Margin_mm),
                                     QPageLayout::Millimeter));
    writer.setTitle(Q(std::string(Trim_Blanks(Report_Text(r, Text_Report_Title)))) +
                    QStringLiteral(" - ") + Q(r.Project_Name));
    writer.setCreator(QStringLiteral("configurator ") + Q(r.Version));
}

TPdf_Layout Lay_Out(const TReport& r, QPdfWriter& writer) {
    TMaker m(&writer, writer.pageLayout().paintRectPixels(Report_Pdf_Dpi).size());
    const QString title = Q(std::string(Trim_Blanks(Report_Text(r, Text_Report_Title))));
    m.Page_Frame(title + QStringLiteral(" - ") + Q(r.Project_Name), Q(r.Date),
                 Q(std::string(Trim_Blanks(Report_Text(r, Text_Report_Page)))));
    for (const TReport_Block& b : Report_Blocks(r))
        m.Block(b);
    m.L.Pages = Paginate(m.L.Flow, m.L.Body_Height());
    return std::move(m.L);
}

// Fills first, then the lines over them, then the texts.
void Paint(const TPdf_Layout& l, QPdfWriter& writer) {
    QPainter p(&writer);
    QPen rule{QColor(Rule_Colour)};
    rule.setWidthF(Px(0.5));
    std::vector<QLineF> lines;
    for (std::size_t i = 0; i < l.Pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const TPage_Units& page = l.Pages[i];
        lines.assign(1, QLineF(0, l.Rule_Y, l.Page.width(), l.Rule_Y));
        for (const TPlaced_Unit& placed : page) {
            const TPdf_Unit& u = l.Units[placed.Unit];
            const QPointF at(0, l.Head + placed.Top);
            for (const TPdf_Box& b : u.Boxes)
                p.fillRect(b.Rect.translated(at), b.Fill);
            for (const QLineF& line : u.Lines)
                lines.push_back(line.translated(at));
        }
        p.setPen(rule);
        p.drawLines(lines.data(), int(lines.size()));
        p.setPen(Qt::black);
        int font = -1;
        auto draw = [&](const TPdf_Text& t, const QPointF& at) {
            if (t.Font != font) {
                font = t.Font;
                p.setFont(l.Fonts[std::size_t(font)]);
            }
            p.drawText(t.At + at, t.Text);
        };
        for (const TPdf_Text& t : l.Header)
            draw(t, QPointF());
        for (const TPlaced_Unit& placed : page)
            for (const TPdf_Text& t : l.Units[placed.Unit].Texts)
                draw(t, QPointF(0, l.Head + placed.Top));
        const QString number = l.Page_Number(i);
        p.setFont(l.Fonts[Page_Font]);
        font = Page_Font;
        const double width = QFontMetricsF(l.Fonts[Page_Font], &writer).horizontalAdvance(number);
        p.drawText(QPointF(l.Page.width() - width, l.Page.height() - l.Descent[Page_Font]), number);
    }
}

} // namespace

TPdf_Layout Lay_Out_Report(const TReport& r) {
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter writer(&nowhere);
    Set_Up(writer, r);
    return Lay_Out(r, writer);
}

std::string Report_Pdf(const TReport& r) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        Set_Up(writer, r);
        Paint(Lay_Out(r, writer), writer);
    }
    return bytes.toStdString();
}

kolvex::Status Write_Report_Pdf(const TReport& r, const std::string& path) {
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(path), Report_Pdf(r));
}
