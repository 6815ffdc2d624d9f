/*
 * Builds the labels and the bar at fixed pixel positions and updates them as a running sequence
 * reports its state. Status codes arrive as three plain numbers, and each is looked up with its
 * own line, so one number can read differently from line to line. Status and message changes run
 * the event loop before they return; progress and transfer changes do not. Clicks and close events
 * can therefore be handled in the middle of an update, inside these calls.
 */
#include "UStatusPanel.h"

#include "UMessage.h"

#include <QCoreApplication>
#include <QFont>

namespace {

// The parent owns the label and deletes it. The font is set before the size is taken, as bold text
// is wider.
QLabel* Make_Label(QWidget* parent, const QString& text, int x, int y, bool bold) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TStatus_Panel::TStatus_Panel(QWidget* parent, const QString& version_text,
                             const QString& progress_name)
    : QWidget(parent) {
    Make_Label(this, QStringLiteral("INIT :"), 16, 16, false);
    Make_Label(this, QStringLiteral("FIRMWARE :"), 16, 48, false);
    Make_Label(this, QStringLiteral("PROJECT :"), 16, 80, false);
    LInit = Make_Label(this, QStringLiteral("Waiting..."), 56, 16, true);
    LFirm = Make_Label(this, QStringLiteral("Waiting..."), 96, 48, true);
    LProj = Make_Label(this, QStringLiteral("Waiting..."), 88, 80, true);
    LInit->setObjectName(QStringLiteral("LInit"));
    LFirm->setObjectName(QStringLiteral("LFirm"));
    LProj->setObjectName(QStringLiteral("LProj"));
    L_Version = Make_Label(this, version_text, 336, 8, false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(progress_name);
    Progress->setGeometry(16, 120, 369, 16);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    L_Transfer = new QLabel(this);
    L_Transfer->setObjectName(QStringLiteral("L_Transfer"));
    L_Transfer->setGeometry(16, 101, 369, 17);
    L_Message = new QLabel(this);
    L_Message->setObjectName(QStringLiteral("L_Message"));
    // With a Panel_Height of 200 this gives 54 pixels, from y 142 to 196, and leaves 4 below.
    L_Message->setGeometry(16, 142, 369, Panel_Height - 146);
    L_Message->setWordWrap(true);
    L_Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Code 2, for example, is Init_Not_Found on the INIT line but Ok on the other two, so the line
// must go with the code.
void TStatus_Panel::Set_Line(QLabel* label, bootlink::TStatus_Line line, int code) {
    const auto rgb = bootlink::Status_Colour(line, code);
    // A string_view need not end in a zero byte, so its length is passed along.
    label->setText(QString::fromUtf8(bootlink::Status_Text(line, code).data(),
                                     qsizetype(bootlink::Status_Text(line, code).size())));
    label->setStyleSheet(
        QStringLiteral("color: rgb(%1, %2, %3);").arg(rgb.r).arg(rgb.g).arg(rgb.b));
    // No layout resizes these labels; a text longer than the one before would be cut off.
    label->adjustSize();
}

void TStatus_Panel::Show_Status(int init, int firmware, int project) {
    Set_Line(LInit, bootlink::TStatus_Line::Init, init);
    Set_Line(LFirm, bootlink::TStatus_Line::Firmware, firmware);
    Set_Line(LProj, bootlink::TStatus_Line::Project, project);
    Process_Messages();
}

void TStatus_Panel::Show_Progress(int percent) {
    Progress->setValue(percent);
}

void TStatus_Panel::Show_Transfer(std::uint64_t done, std::uint64_t total) {
    estimate_.Update(done, total, bootlink::TProgress_Estimate::clock::now());
    L_Transfer->setText(QString::fromStdString(estimate_.Text()));
}

void TStatus_Panel::Show_Error(const std::string& text) {
    ::Show_Error(window(), QString::fromStdString(text));
}

void TStatus_Panel::Show_Message(const std::string& text) {
    L_Message->setText(QString::fromStdString(text));
    L_Message->setToolTip(L_Message->text()); // a long path may not fit the line
    Process_Messages();
}

void TStatus_Panel::Process_Messages() {
    QCoreApplication::processEvents();
}
