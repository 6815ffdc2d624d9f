#pragma once
// The configurator's application object: its general error handler shows any
// error that no window handled in a message box and lets the program go on.
#include <QApplication>

#include <exception>

// Shows the error's text in an error box (through the message-box seam).
void General_Error_Handler(const QString& text);

class TKolvex_Application : public QApplication {
    Q_OBJECT
  public:
    TKolvex_Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
