#pragma once
// TFprogress: the small progress window of the manual transfers.
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

class Tarm_SER;

class TFprogress : public QDialog {
    Q_OBJECT
  public:
    explicit TFprogress(QWidget* parent = nullptr);

    // Shows the window and follows `link`'s transfer until its Command is 0.
    void Follow(Tarm_SER* link);

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QTimer* Timer1 = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Timer1Timer();
    void Btn_CancelClick();

    Tarm_SER* link_ = nullptr;
};
