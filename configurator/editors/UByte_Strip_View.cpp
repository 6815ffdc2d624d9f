/*
 * Draws a CAN frame's data bytes as a row of boxes and turns mouse positions back into byte
 * numbers. Show_Frame stores the frame together with the strip made from it, and painting, hints
 * and clicks then work from that pair. Byte_Rect is the one source of geometry: painting places
 * the boxes with it and Byte_At searches them with it, so a click lands on the box that was drawn.
 * Byte numbers start at 1, and 0 stands for no byte.
 */
#include "UByte_Strip_View.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "UText.h"

namespace {

// Room at the right for "used/length".
constexpr int Used_Width = 44;
constexpr int Gap = 3;

} // namespace

TByte_Strip_View::TByte_Strip_View(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAccessibleName(Txt(Text_Strip_Name));
}

// The view keeps no pointer to the caller's frame. Frame and S must be replaced together: the
// register positions in the strip index Frame.Lista_Mod_Reg, and Byte_Hint would otherwise look up
// names in the wrong frame.
void TByte_Strip_View::Show_Frame(const TCAN_Frame* frame, int reg_pos, int chosen_hi,
                                  int chosen_lo) {
    Shown = frame != nullptr;
    Frame = frame ? *frame : TCAN_Frame{};
    S = frame ? Make_Byte_Strip(*frame) : TByte_Strip{};
    Reg_Pos = reg_pos;
    Chosen_Hi = chosen_hi;
    Chosen_Lo = chosen_lo;
    setToolTip(Shown ? Txt(Text_Strip_Hint) : QString());
    update();
}

QRect TByte_Strip_View::Byte_Rect(int byte) const {
    const int n = int(S.Bytes.size());
    if (!Shown || byte < 1 || byte > n)
        return {};
    // Eight bytes fill the room; a longer strip (bytes past the length) gets
    // narrower boxes.
    const int w = std::min(48, (width() - Used_Width - Gap * std::max(n, 8)) / std::max(n, 8));
    return QRect((byte - 1) * (w + Gap), 1, w, height() - 2);
}

// A point in the gap between two boxes gives 0, and so does every point while no frame is shown,
// since Byte_Rect is empty then.
int TByte_Strip_View::Byte_At(QPoint p) const {
    for (int b = 1; b <= int(S.Bytes.size()); ++b)
        if (Byte_Rect(b).contains(p))
            return b;
    return 0;
}

QString TByte_Strip_View::Byte_Hint(int byte) const {
    if (!Shown || byte < 1 || byte > int(S.Bytes.size()))
        return {};
    const TStrip_Byte& b = S.Bytes[std::size_t(byte - 1)];
    auto name = [&](int k) {
        return QString::fromStdString(Frame.Lista_Mod_Reg[std::size_t(k)].Ind_Mod);
    };
    QString said;
    switch (b.Use) {
    case TByte_Use::Free:
        said = Txt(Text_Strip_Free).arg(byte);
        break;
    case TByte_Use::High:
    case TByte_Use::Low:
        // Relies on Regs holding at least one register for a High or Low byte; paintEvent does the
        // same when it picks the fill.
        said = Txt(b.Use == TByte_Use::High ? Text_Strip_High : Text_Strip_Low)
                   .arg(byte)
                   .arg(name(b.Regs.front()));
        break;
    case TByte_Use::Clash: {
        QStringList names;
        for (int k : b.Regs)
            names << name(k);
        said = Txt(Text_Strip_Clash).arg(byte).arg(names.join(QStringLiteral(", ")));
        break;
    }
    }
    if (b.Beyond)
        said += QLatin1Char('\n') + Txt(Text_Strip_Beyond).arg(byte).arg(S.Num_Byte);
    return said;
}

bool TByte_Strip_View::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int b = Byte_At(help->pos());
        // Off the boxes the general tip is shown, and the empty Byte_Rect(0) ties it to no area.
        // Over a box the tip goes away once the mouse leaves that box.
        QToolTip::showText(help->globalPos(),
                           b ? Byte_Hint(b) + QLatin1Char('\n') + Txt(Text_Strip_Hint) : toolTip(),
                           this, Byte_Rect(b));
        return true;
    }
    return QWidget::event(event);
}

void TByte_Strip_View::mousePressEvent(QMouseEvent* event) {
    const int b = Byte_At(event->position().toPoint());
    // A byte past the frame's length cannot be chosen: the editor refuses it.
    if (b >= 1 && b <= S.Num_Byte &&
        (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        emit Byte_Chosen(b, event->button() == Qt::RightButton);
    QWidget::mousePressEvent(event);
}

void TByte_Strip_View::paintEvent(QPaintEvent*) {
    if (!Shown)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Fixed fills, so the text on them is fixed too: it reads in any theme.
    const QColor text(Strip_Text_Colour);
    for (const TStrip_Byte& b : S.Bytes) {
        const QRect r = Byte_Rect(b.Byte);
        const char* fill = b.Use == TByte_Use::Clash  ? Clash_Colour
                           : b.Use == TByte_Use::Free ? (b.Beyond ? Beyond_Colour : Free_Colour)
                                                      : Register_Colour(b.Regs.front());
        p.fillRect(r, QColor(fill));
        if (b.Beyond)
            p.fillRect(r, QBrush(QColor(90, 90, 90), Qt::BDiagPattern));
        const bool of_reg =
            Reg_Pos >= 0 && std::find(b.Regs.begin(), b.Regs.end(), Reg_Pos) != b.Regs.end();
        const bool chosen = b.Byte == Chosen_Hi || b.Byte == Chosen_Lo;
        // Bytes of the edited register get a thick solid outline, bytes only chosen in the fields
        // a thick dashed one; a byte that is both stays solid.
        p.setPen(QPen(of_reg || chosen ? QColor(0, 0, 160) : QColor(96, 96, 96),
                      of_reg || chosen ? 3 : 1, chosen && !of_reg ? Qt::DashLine : Qt::SolidLine));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(text);
        QFont f = font();
        p.setFont(f);
        p.drawText(r.adjusted(0, 2, 0, -r.height() / 2), Qt::AlignCenter, QString::number(b.Byte));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r.adjusted(0, r.height() / 2 - 2, 0, -2), Qt::AlignCenter,
                   QString::fromLatin1(Byte_Use_Mark(b.Use)));
    }
    // On the window's own background: the window's own text colour.
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    // Without boxes this is Byte_Rect(0), a null rectangle whose right() is -1, so the text starts
    // at -1 + 6 = 5.
    const QRect last = Byte_Rect(int(S.Bytes.size()));
    p.drawText(QRect(last.right() + 2 * Gap, 0, width() - last.right() - 2 * Gap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(Strip_Used_Text(S)));
}
