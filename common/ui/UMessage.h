#pragma once
// Every message box of every program goes through here, so tests can read the
// text and answer without a modal box blocking them.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class TMsg_Kind { Error, Warning, Information, Question };

struct TMessage_Call {
    TMsg_Kind kind;
    QString caption;
    QString text;
    QStringList buttons = {}; // as the box labels them: OK, or Yes and No
};

// Returns the button the user (or the hook) chose: Ok for notices, Yes or No for questions.
using TMessage_Hook = std::function<QMessageBox::StandardButton(const TMessage_Call&)>;

// An empty hook restores the real boxes.
void Set_Message_Hook(TMessage_Hook hook);

// The default captions of the four kinds and the texts of the buttons, in the
// program's language.
struct TMessage_Texts {
    QString error = QStringLiteral("Error");
    QString warning = QStringLiteral("Warning");
    QString information = QStringLiteral("Information");
    QString question = QStringLiteral("Confirm");
    QString ok = QStringLiteral("OK");
    QString yes = QStringLiteral("Yes");
    QString no = QStringLiteral("No");
};

// Asked each time a box is shown, so the texts follow a change of language;
// an empty function gives the English texts above.
void Set_Message_Texts(std::function<TMessage_Texts()> texts);

QMessageBox::StandardButton Message_Box(QWidget* parent, TMsg_Kind kind, const QString& text,
                                        const QString& caption = QString());

// Error icon and one OK button.
void Show_Error(QWidget* parent, const QString& text, const QString& caption = QString());
void Show_Info(QWidget* parent, const QString& text, const QString& caption = QString());
// Yes and No; only Yes proceeds.
bool Ask_Yes(QWidget* parent, const QString& text, const QString& caption = QString());

// A question with two ways on and a way back: Escape and the close box go
// back, which is also the default. A hook answers Yes for `first`, Discard
// for `second`; anything else goes back. The call's buttons are the three texts.
enum class TChoice { First, Second, Back };
TChoice Ask_Choice(QWidget* parent, const QString& text, const QString& first,
                   const QString& second, const QString& back, const QString& caption = QString());
