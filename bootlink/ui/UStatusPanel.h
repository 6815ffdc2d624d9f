#pragma once
// The three status lines, the progress bar and the version text of the
// automatic update window, shared by both update programs. Implements the
// sequence's sink: Show_Status sets all three lines and lets the window
// process its messages so the change shows at once.
#include "ProgressEstimate.h"
#include "UpdateSequence.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

class TStatus_Panel : public QWidget, public bootlink::TUpdate_Sink {
    Q_OBJECT
  public:
    // `version_text` e.g. "Ver. 1.101"; `progress_name` the bar's object name
    // ("GPB" in the USB updater, "ProgressBar1" in the CAN updater).
    explicit TStatus_Panel(QWidget* parent, const QString& version_text,
                           const QString& progress_name = QStringLiteral("GPB"));

    void Show_Status(int init, int firmware, int project) override;
    void Show_Progress(int percent) override;
    // The bytes done and the time left, on the line above the bar.
    void Show_Transfer(std::uint64_t done, std::uint64_t total) override;
    void Show_Error(const std::string& text) override;   // error box through UMessage
    void Show_Message(const std::string& text) override; // the line under the bar
    void Process_Messages() override;

    // Height of the panel with its message line.
    static constexpr int Panel_Height = 200;

    QLabel* LInit = nullptr;
    QLabel* LFirm = nullptr;
    QLabel* LProj = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* L_Version = nullptr;
    QLabel* L_Transfer = nullptr; // "12.5 KiB of 40.0 KiB, about 5 s left"
    QLabel* L_Message = nullptr;  // what the lines cannot say: refused file, how it ended

  private:
    bootlink::TProgress_Estimate estimate_;
    static void Set_Line(QLabel* label, bootlink::TStatus_Line line, int code);
};
