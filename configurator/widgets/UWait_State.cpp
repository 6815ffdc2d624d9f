/*
 * Discards user input for as long as a wait object lives. The outermost wait installs itself as an
 * event filter on the application, and a shared depth count tells the filter and Waiting() whether
 * a wait runs. Each wait also disables the controls it was given, sets the busy cursor and borrows
 * the note label, and its destructor undoes just what it changed. Nested waits must end in reverse
 * order, since the filter belongs to the outermost one.
 */
#include "UWait_State.h"

#include "UPending_Input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

namespace {

int wait_depth = 0;
std::vector<QPointer<QWidget>> let_through;

bool Let_Through(QObject* watched) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Children of a let-through control pass too; a control destroyed meanwhile leaves a null
    // pointer, which matches nothing.
    for (const QPointer<QWidget>& c : let_through)
        if (w && c && (w == c || c->isAncestorOf(w)))
            return true;
    return false;
}

bool Is_User_Input(const QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

TWait_State::TWait_State(QLabel* note, const QString& text, QWidget* hold) : note_(note) {
    if (wait_depth++ == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    if (hold)
        for (QWidget* c : hold->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Controls already disabled are not recorded, so the end of the wait does not enable
            // them by mistake; an inner wait on the same window therefore holds nothing the outer
            // one still needs disabled. A container of the note is skipped because disabling it
            // would grey the note as well.
            if (c->isHidden() || !c->isEnabled() || c == note || (note && c->isAncestorOf(note)))
                continue;
            c->setEnabled(false);
            held_.emplace_back(c);
        }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_set_ = true;
    }
    if (note_ && !text.isEmpty()) {
        note_text_ = note_->text();
        note_set_ = true;
        note_was_visible_ = note_->isVisible();
        note_->setText(text);
        if (!note_->wordWrap())
            note_->adjustSize();
        note_->show();
        // Painted at once, as the caller may block before the event loop runs again.
        note_->repaint();
    }
}

TWait_State::~TWait_State() {
    // What the window system still holds from the wait is dropped too, before
    // the filter goes and the controls take input again.
    Read_Pending_Input();
    // Controls deleted during the wait have become null here.
    for (const QPointer<QWidget>& c : held_)
        if (c)
            c->setEnabled(true);
    if (note_ && note_set_) {
        note_->setText(note_text_);
        if (!note_->wordWrap())
            note_->adjustSize();
        note_->setVisible(note_was_visible_);
    }
    if (cursor_set_)
        QGuiApplication::restoreOverrideCursor();
    // Lowered last, so the filter still drops input during the steps above. Going from 2 to 1
    // leaves the outer wait in force.
    --wait_depth;
}

void TWait_State::Process_Events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TWait_State::Waiting() {
    return wait_depth > 0;
}

TWait_State::TLet_Through::TLet_Through(QWidget* control) : control_(control) {
    let_through.emplace_back(control);
}

TWait_State::TLet_Through::~TLet_Through() {
    std::erase_if(let_through, [&](const QPointer<QWidget>& c) { return !c || c == control_; });
}

bool TWait_State::eventFilter(QObject* watched, QEvent* event) {
    if (wait_depth > 0 && !Let_Through(watched)) {
        if (Is_User_Input(event))
            return true;
        // Closing a window by its frame is input too.
        auto* w = qobject_cast<QWidget*>(watched);
        // Only a close that comes from the window system is spontaneous; a close() called by the
        // program still goes through.
        if (event->type() == QEvent::Close && event->spontaneous() && w && w->isWindow())
            return true;
    }
    return QObject::eventFilter(watched, event);
}
