#pragma once
// The report printed as an A4 PDF from the report's blocks (UReport_Blocks),
// as the HTML is written from them: laid out first into pieces (a line of
// text, a table row, a byte strip) of measured height, paged by Paginate
// (UReport_Pages), then painted with QPainter, a header on every page and
// "page n of m" at its foot. A table row never crosses a page; a table's
// title row is repeated above its continuation; long texts wrap.
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "Status.h"
#include "UReport.h"
#include "UReport_Pages.h"

// The PDF's bytes. Needs a QGuiApplication (fonts); the offscreen platform
// serves.
std::string Report_Pdf(const TReport& r);

// Writes the PDF to `path` atomically.
kolvex::Status Write_Report_Pdf(const TReport& r, const std::string& path);

// ---------------------------------------------------------------------------
// The layout, before any painting (the tests look at it). Lengths are in the
// PDF's device pixels (Report_Pdf_Dpi); a piece's drawing is relative to the
// piece's top left corner, a page's to its body's (below the header).

inline constexpr int Report_Pdf_Dpi = 300;

struct TPdf_Text {
    QPointF At;       // the start of its baseline
    double Width = 0; // its advance
    int Font = 0;     // into TPdf_Layout::Fonts
    QString Text;     // one line, drawn as it is
};

struct TPdf_Box {
    QRectF Rect;
    QColor Fill;
};

struct TPdf_Unit {
    std::vector<TPdf_Box> Boxes; // fills, under the lines and texts
    std::vector<QLineF> Lines;   // cell borders, strike-outs
    std::vector<TPdf_Text> Texts;
};

struct TPdf_Layout {
    QSizeF Page;               // the printable area inside the margins
    double Head = 0, Foot = 0; // the header's band above the body, the page number's below
    std::vector<QFont> Fonts;
    std::vector<double> Ascent, Descent; // per font
    std::vector<TPdf_Text> Header;       // relative to the page's top left
    double Rule_Y = 0;                   // the line under the header
    QString Page_Words;                  // "Page %1 of %2" in the report's language
    std::vector<TPdf_Unit> Units;
    std::vector<TFlow_Unit> Flow; // one per unit
    std::vector<TPage_Units> Pages;

    double Body_Height() const { return Page.height() - Head - Foot; }
    // The extent of a text as drawn, in the coordinates of its `At`.
    QRectF Box(const TPdf_Text& t) const {
        return QRectF(t.At.x(), t.At.y() - Ascent[std::size_t(t.Font)], t.Width,
                      Ascent[std::size_t(t.Font)] + Descent[std::size_t(t.Font)]);
    }
    // "Page n of m" for the page at index `page`.
    QString Page_Number(std::size_t page) const {
        return Page_Words.arg(page + 1).arg(Pages.size());
    }
};

// The report laid out and paged for A4 as Report_Pdf prints it.
TPdf_Layout Lay_Out_Report(const TReport& r);
