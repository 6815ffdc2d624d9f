/*
 * A timer on the window's thread polls the link, so the worker never touches a widget. A finished
 * transfer and Cancel both leave Command at 0; the next tick sees this and closes the window, and
 * closeEvent then stops the transfer.
 */
#include "progress.h"

#include "UpdateSequence.h"
#include "USerial_Link.h"

#include <QCloseEvent>

TFprogress::TFprogress(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Progress"));
    setFixedSize(300, 80);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(12, 12, 276, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    Btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Btn_Cancel->setGeometry(112, 42, 75, 25);
    Timer1 = new QTimer(this);
    Timer1->setInterval(bootlink::Usb_Progress_Tick);
    connect(Timer1, &QTimer::timeout, this, &TFprogress::Timer1Timer);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFprogress::Btn_CancelClick);
}

// The link is borrowed: it must outlive this window's use, as ticks and closeEvent dereference it.
void TFprogress::Follow(Tarm_SER* link) {
    link_ = link;
    ProgressBar1->setValue(0);
    Timer1->start();
    show();
}

void TFprogress::Timer1Timer() {
    if (!link_)
        return;
    ProgressBar1->setValue(bootlink::Transfer_Percent(*link_));
    if (link_->Command.load() == bootlink::cmd::Idle) {
        Timer1->stop();
        close();
    }
}

void TFprogress::Btn_CancelClick() {
    if (link_)
        link_->Command = bootlink::cmd::Idle; // the next tick closes the window
}

// Closing by the title bar in mid-transfer lands here too, so the transfer does not run on unseen.
void TFprogress::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    if (link_)
        link_->Stop_Transfer();
    event->accept();
}
