#pragma once
// While the configurator waits for something outside it (an update program,
// the version request), input that arrives is discarded, not queued: queued
// clicks would be delivered after the wait and start updates nobody asked
// for any more. Input the window system hands over only after the wait is
// read and dropped before the wait ends, and the controls of the window that
// waits stay disabled until then. The wait shows as the busy cursor and,
// where the caller gives one, a text in a label of the waiting window. Waits
// may nest.
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

class TWait_State : public QObject {
    Q_OBJECT
  public:
    // `note`: a label that shows `text` during the wait and its own text again after.
    // `hold`: a window whose controls (all but the note) are disabled meanwhile.
    explicit TWait_State(QLabel* note = nullptr, const QString& text = QString(),
                         QWidget* hold = nullptr);
    ~TWait_State() override;
    TWait_State(const TWait_State&) = delete;
    TWait_State& operator=(const TWait_State&) = delete;

    // Lets the windows repaint and take their timers; user input that arrived
    // meanwhile is dropped (inside a wait) or delivered (outside one).
    static void Process_Events();
    // True while some wait runs.
    static bool Waiting();

    // While it lives, input to `control` (a wait's Stop button) is not dropped.
    class TLet_Through {
      public:
        explicit TLet_Through(QWidget* control);
        ~TLet_Through();
        TLet_Through(const TLet_Through&) = delete;
        TLet_Through& operator=(const TLet_Through&) = delete;

      private:
        QPointer<QWidget> control_;
    };

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QLabel> note_;
    QString note_text_;
    bool note_set_ = false;
    bool note_was_visible_ = false;
    bool cursor_set_ = false;
    std::vector<QPointer<QWidget>> held_;
};
