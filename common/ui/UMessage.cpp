/*
 * Turns each message into a TMessage_Call and gives it to the installed hook or, when there is
 * none, shows it in a modal QMessageBox. Notices and yes/no questions meet in Message_Box;
 * Ask_Choice takes the same path with its own three buttons. The hook and the function that
 * supplies the texts are shared by the whole process, and the texts are fetched anew for each
 * message.
 */
#include "UMessage.h"

#include <QAbstractButton>

namespace {

// Built at the first call, so a hook set during another file's static initialisation still finds
// the object constructed.
TMessage_Hook& Hook() {
    static TMessage_Hook hook;
    return hook;
}

std::function<TMessage_Texts()>& Texts_Fn() {
    static std::function<TMessage_Texts()> fn;
    return fn;
}

TMessage_Texts Current_Texts() {
    return Texts_Fn() ? Texts_Fn()() : TMessage_Texts{};
}

QString Default_Caption(TMsg_Kind kind, const TMessage_Texts& t) {
    switch (kind) {
    case TMsg_Kind::Error:
        return t.error;
    case TMsg_Kind::Warning:
        return t.warning;
    case TMsg_Kind::Information:
        return t.information;
    case TMsg_Kind::Question:
        return t.question;
    }
    return {};
}

QMessageBox::Icon Icon_Of(TMsg_Kind kind) {
    switch (kind) {
    case TMsg_Kind::Error:
        return QMessageBox::Critical;
    case TMsg_Kind::Warning:
        return QMessageBox::Warning;
    case TMsg_Kind::Information:
        return QMessageBox::Information;
    case TMsg_Kind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void Set_Message_Hook(TMessage_Hook hook) {
    Hook() = std::move(hook);
}

void Set_Message_Texts(std::function<TMessage_Texts()> texts) {
    Texts_Fn() = std::move(texts);
}

QMessageBox::StandardButton Message_Box(QWidget* parent, TMsg_Kind kind, const QString& text,
                                        const QString& caption) {
    const TMessage_Texts t = Current_Texts();
    const bool question = kind == TMsg_Kind::Question;
    // Made before the hook is looked at, so a hook sees the caption and button labels the real box
    // would show: a question without a caption gets t.question, "Confirm" by default.
    TMessage_Call call{kind, caption.isEmpty() ? Default_Caption(kind, t) : caption, text,
                       question ? QStringList{t.yes, t.no} : QStringList{t.ok}};
    // The hook's answer is returned as it is; the narrowing to Yes, No or Ok below applies to the
    // real box alone.
    if (Hook())
        return Hook()(call);
    QMessageBox box(Icon_Of(kind), call.caption, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (question) {
        box.button(QMessageBox::Yes)->setText(t.yes);
        box.button(QMessageBox::No)->setText(t.no);
        // No is both the default and the escape button, so neither a hasty Enter nor closing the
        // box confirms anything.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.button(QMessageBox::Ok)->setText(t.ok);
    }
    const int chosen = box.exec();
    if (question)
        return chosen == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
    return QMessageBox::Ok;
}

void Show_Error(QWidget* parent, const QString& text, const QString& caption) {
    Message_Box(parent, TMsg_Kind::Error, text, caption);
}

void Show_Info(QWidget* parent, const QString& text, const QString& caption) {
    Message_Box(parent, TMsg_Kind::Information, text, caption);
}

bool Ask_Yes(QWidget* parent, const QString& text, const QString& caption) {
    return Message_Box(parent, TMsg_Kind::Question, text, caption) == QMessageBox::Yes;
}

TChoice Ask_Choice(QWidget* parent, const QString& text, const QString& first,
                   const QString& second, const QString& back, const QString& caption) {
    const TMessage_Texts t = Current_Texts();
    TMessage_Call call{TMsg_Kind::Question,
                       caption.isEmpty() ? Default_Caption(TMsg_Kind::Question, t) : caption, text,
                       QStringList{first, second, back}};
    // Holds until a button is known, so a box that ends without one counts as going back.
    QMessageBox::StandardButton chosen = QMessageBox::Cancel;
    if (Hook()) {
        chosen = Hook()(call);
    } else {
        // The three standard buttons only carry the caller's texts: Discard stands for `second`
        // and throws nothing away itself. Their roles let Qt place them in the platform's order,
        // which may differ from first, second, back.
        QMessageBox box(QMessageBox::Question, call.caption, text,
                        QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.button(QMessageBox::Yes)->setText(first);
        box.button(QMessageBox::Discard)->setText(second);
        box.button(QMessageBox::Cancel)->setText(back);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        if (QAbstractButton* b = box.clickedButton())
            chosen = box.standardButton(b);
    }
    if (chosen == QMessageBox::Yes)
        return TChoice::First;
    if (chosen == QMessageBox::Discard)
        return TChoice::Second;
    return TChoice::Back;
}
