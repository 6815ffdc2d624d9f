// TUpdate_Run, the automatic start and the close question of both updater windows.
#include "UUpdate_Run.h"

#include "Interrupt.h"
#include "UMessage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

void TUpdate_Run::Fix_Frame(QWidget& window) {
    Qt::WindowFlags flags = window.windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    window.setWindowFlags(flags);
}

QTimer* TUpdate_Run::Start_Timer(QWidget* window, std::function<void()> start) {
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(bootlink::Auto_Start_Delay);
    QObject::connect(timer, &QTimer::timeout, window, std::move(start));
    return timer;
}

bootlink::TUpdate_Outcome TUpdate_Run::Run_Automatic(bootlink::TBoot_Link& link,
                                                     bootlink::TUpdate_Sink& sink,
                                                     const bootlink::TUpdate_Params& params,
                                                     const bootlink::TUpdate_Request& request) {
    // A request to end the program (SIGTERM, Ctrl+C in the terminal that
    // started it, a console that closes) stops the update as the close
    // question's Yes does, and the window then closes.
    const platform::TInterrupt_Watch interrupt;
    bootlink::TUpdate_Params p = params;
    p.interrupted = [&interrupt] { return interrupt.Requested(); };
    bootlink::TAutomatic_Update sequence(link, sink, p);
    bootlink::TUpdate_Outcome outcome;
    Run_Step(sequence, [&] { outcome = sequence.Run_Automatic_Update(request); });
    if (outcome.interrupted)
        close_after_stop_ = true;
    return outcome;
}

void TUpdate_Run::Run_Step(bootlink::TAutomatic_Update& sequence,
                           const std::function<void()>& step) {
    sequence_ = &sequence;
    step();
    sequence_ = nullptr;
}

void TUpdate_Run::Close_Event(QWidget& window, QCloseEvent& event, bootlink::TBoot_Link* link,
                              bool waiting) {
    const bool sequence_running = sequence_ && sequence_->Running();
    const bool transfer_running = link && link->Command.load() != bootlink::cmd::Idle;
    if (close_after_stop_ || (!sequence_running && !transfer_running && !waiting)) {
        event.accept();
        return;
    }
    event.ignore();
    if (!Ask_Yes(&window, QString::fromLatin1(Close_Question)))
        return;
    close_after_stop_ = true;
    // Whatever waits on this thread notices the stop, ends, and the window
    // closes then: nothing is left running unseen.
    if (sequence_running) {
        sequence_->Request_Stop();
        return;
    }
    if (!link)
        return;
    link->Stop_Transfer();
    if (waiting)
        return;
    // A transfer nothing waits for (a manual write): nothing would close the
    // window later, so the port is closed and the window goes now, as asked.
    link->Close_Port();
    event.accept();
}

void TUpdate_Run::Close_If_Asked(QWidget& window, bootlink::TBoot_Link* link) {
    if (!close_after_stop_)
        return;
    if (link)
        link->Close_Port();
    window.close();
}

void TUpdate_Run::Tell_Refused(QWidget& window, QLabel& status, const QString& failed,
                               const std::string& why) {
    status.setText(failed);
    Show_Error(&window, QString::fromStdString(why));
}
