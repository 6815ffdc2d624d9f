/*
 * Gives buttons and labels the click behaviour and look that plain Qt widgets lack. The button
 * turns Enter into the same click() a mouse press ends in, so one clicked handler serves both; the
 * label builds its own clicked signal from mouse releases.
 */
#include "UPicture_Button.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Hot-track: the frame and background turn blue while the mouse is over it.
const char* const Button_Style = R"(
QPushButton {
    text-align: left; padding: 2px 6px;
    color: #202020; background: #FFFFFF;
    border: 1px solid #B9B6A6; border-radius: 4px;
}
QPushButton:hover { background: #E3EEFA; border-color: #1E6FC4; }
QPushButton:pressed { background: #C9DDF3; border-color: #1E6FC4; }
QPushButton:focus { border-color: #1E6FC4; }
QPushButton:disabled { color: #9A9A9A; background: #F1F0EA; border-color: #D6D4C8; }
)";

} // namespace

TPicture_Button::TPicture_Button(QWidget* parent, const QString& picture, int icon_size)
    : QPushButton(parent) {
    setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(picture)));
    setIconSize(QSize(icon_size, icon_size));
    setStyleSheet(QString::fromLatin1(Button_Style));
    setCursor(Qt::PointingHandCursor);
    // Inside a dialog a push button is auto-default unless told otherwise, and would become the
    // one Enter presses once it has the focus; keyPressEvent handles Enter instead.
    setAutoDefault(false);
}

void TPicture_Button::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted before click(), so the key does not travel on to the parent dialog and press
        // its default button too.
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TClick_Label::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click, as on a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void Style_Web_Label(QLabel* label, bool blue_underlined) {
    QFont f = label->font();
    f.setUnderline(blue_underlined);
    f.setBold(!blue_underlined);
    label->setFont(f);
    label->setStyleSheet(blue_underlined ? QStringLiteral("color: #0000FF;")
                                         : QStringLiteral("color: grey;"));
    label->setCursor(Qt::PointingHandCursor);
}
