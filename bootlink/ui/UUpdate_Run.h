#pragma once
// TUpdate_Run: what both updater windows do alike around an update: start
// the automatic update once the window is on screen, and on closing while
// something runs, ask first and stop it cleanly.
#include "BootLink.h"
#include "UpdateSequence.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QCloseEvent;
class QLabel;
class QTimer;
class QWidget;

class TUpdate_Run {
  public:
    // The question asked when the window is closed while a transfer runs.
    static constexpr const char* Close_Question =
        "An update is running. Stop it and close the window?\n"
        "The converter then stays in its boot loader until the update is started again.";

    // The window's frame as its fixed layout wants it: no resizing border and
    // no maximise button (title, system menu, minimise and close stay).
    static void Fix_Frame(QWidget& window);

    // A stopped single-shot timer of `window` that calls `start` Auto_Start_Delay
    // after it is started, so the window is on screen first.
    static QTimer* Start_Timer(QWidget* window, std::function<void()> start);

    // Runs the automatic update of `request` over `link`; a close meanwhile
    // stops it, and so does a request to end the program, after which the
    // window closes (Close_If_Asked).
    bootlink::TUpdate_Outcome Run_Automatic(bootlink::TBoot_Link& link,
                                            bootlink::TUpdate_Sink& sink,
                                            const bootlink::TUpdate_Params& params,
                                            const bootlink::TUpdate_Request& request);
    // Runs `step` of `sequence` the same way (a manual write through the sequence).
    void Run_Step(bootlink::TAutomatic_Update& sequence, const std::function<void()>& step);

    // The window's closeEvent. Closes at once when nothing runs; else asks,
    // and on Yes: a running sequence, or an action of the window that
    // `waiting` on the link, is asked to stop and the window closes when it
    // has returned (Close_If_Asked); a transfer nothing waits for is stopped
    // and the port closed here.
    void Close_Event(QWidget& window, QCloseEvent& event, bootlink::TBoot_Link* link, bool waiting);
    // A close has asked what runs to stop.
    bool Stop_Asked() const { return close_after_stop_; }
    // After what ran has returned: when a close asked it to stop, closes the
    // port and the window.
    void Close_If_Asked(QWidget& window, bootlink::TBoot_Link* link);

    // Opens `link`'s port for a manual action. A port another update holds
    // is refused before anything is sent: the link is dropped so that a later
    // click tries again, `status` shows `failed` and an error box says why.
    template <class TLink>
    static bool Open_Manual(QWidget& window, std::unique_ptr<TLink>& link, QLabel& status,
                            const QString& failed) {
        if (link->Open_Port())
            return true;
        const std::string why = link->Open_Error_Text();
        link.reset();
        Tell_Refused(window, status, failed, why);
        return false;
    }

  private:
    static void Tell_Refused(QWidget& window, QLabel& status, const QString& failed,
                             const std::string& why);

    bootlink::TAutomatic_Update* sequence_ = nullptr; // while a sequence runs
    bool close_after_stop_ = false;
};
