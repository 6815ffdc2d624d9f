#pragma once
// The about box: product identity and version, link to the maker's home page.
// Its texts are fixed English; it is not localized.
#include <QDialog>

class QLabel;
class TClick_Label;
class TPicture_Button;

class TFAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TFAbout(QWidget* parent = nullptr);
    void Label4Click();

    QString Web_Base; // scheme and host of the home page

    TClick_Label* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label3;
    QLabel* Label10;
    QLabel* Label8;
    QLabel* Label12;
    TClick_Label* Label4;
    TPicture_Button* Btn_OK;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
};
