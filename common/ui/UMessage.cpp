#include "UMessage.h"

namespace {

TMessage_Hook& Hook() {
    static TMessage_Hook hook;
    return hook;
}

QString Default_Caption(TMsg_Kind kind) {
    switch (kind) {
    case TMsg_Kind::Error:
        return QStringLiteral("Error");
    case TMsg_Kind::Warning:
        return QStringLiteral("Warning");
    case TMsg_Kind::Information:
        return QStringLiteral("Information");
    case TMsg_Kind::Question:
        return QStringLiteral("Confirm");
    }
    return {};
}

} // namespace

void Set_Message_Hook(TMessage_Hook hook) {
    Hook() = std::move(hook);
}

QMessageBox::StandardButton Message_Box(QWidget* parent, TMsg_Kind kind, const QString& text,
                                        const QString& caption) {
    TMessage_Call call{kind, caption.isEmpty() ? Default_Caption(kind) : caption, text};
    if (Hook())
        return Hook()(call);
    switch (kind) {
    case TMsg_Kind::Error:
        return QMessageBox::critical(parent, call.caption, text, QMessageBox::Ok);
    case TMsg_Kind::Warning:
        return QMessageBox::warning(parent, call.caption, text, QMessageBox::Ok);
    case TMsg_Kind::Information:
        return QMessageBox::information(parent, call.caption, text, QMessageBox::Ok);
    case TMsg_Kind::Question:
        return QMessageBox::question(parent, call.caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No);
    }
    return QMessageBox::NoButton;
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
