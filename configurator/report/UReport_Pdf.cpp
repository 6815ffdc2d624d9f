#include "UReport_Pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "AtomicFile.h"
#include "Utf8Path.h"

namespace {

constexpr int Dpi = 300;
constexpr double Margin_mm = 14;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Verdana where installed, else the system's sans-serif face.
QFont Report_Font(double points) {
    QFont f(QStringLiteral("Verdana"));
    if (!QFontDatabase::families().contains(f.family()))
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(points);
    // No ligatures: text copied or searched in the PDF reads "fi", not one sign.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace

std::string Report_Pdf(const TReport& r) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Dpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(Margin_mm, Margin_mm, Margin_mm, Margin_mm),
                                         QPageLayout::Millimeter));
        const QString title = Q(std::string(Trim_Blanks(Report_Text(r, Text_Report_Title))));
        writer.setTitle(title + QStringLiteral(" - ") + Q(r.Project_Name));
        writer.setCreator(QStringLiteral("configurator ") + Q(r.Version));

        QPainter painter(&writer);
        const QRectF page = writer.pageLayout().paintRectPixels(Dpi);
        const QFont small = Report_Font(7.5);
        const double line = QFontMetricsF(small, &writer).height();
        const double head = 2.2 * line, foot = 2.2 * line;
        const QSizeF body(page.width(), page.height() - head - foot);

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(Report_Font(8));
        doc.setDocumentMargin(0);
        doc.setHtml(QString::fromStdString(Report_Html(r)));
        doc.setPageSize(body);
        const int pages = doc.pageCount();

        const QString header =
            title + QStringLiteral(" - ") + Q(r.Project_Name) + QStringLiteral("    ") + Q(r.Date);
        const QString page_text = Q(std::string(Trim_Blanks(Report_Text(r, Text_Report_Page))));
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.setFont(small);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, 0, body.width(), line), Qt::AlignLeft, header);
            painter.drawLine(QPointF(0, 1.4 * line), QPointF(body.width(), 1.4 * line));
            painter.drawText(QRectF(0, head + body.height() + 0.8 * line, body.width(), line),
                             Qt::AlignRight, page_text.arg(i + 1).arg(pages));
            painter.save();
            painter.translate(0, head - i * body.height());
            doc.drawContents(&painter, QRectF(0, i * body.height(), body.width(), body.height()));
            painter.restore();
        }
    }
    return bytes.toStdString();
}

kolvex::Status Write_Report_Pdf(const TReport& r, const std::string& path) {
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(path), Report_Pdf(r));
}
