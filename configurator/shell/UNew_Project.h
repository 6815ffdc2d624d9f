#pragma once
// Step 1: create a new, empty configuration project.
#include "ULocalized.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class TPicture_Button;
class TTitle_Band;

class TFNew_Project : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFNew_Project(QWidget* parent = nullptr);
    void Set_Lang() override;

    // Validates the name, creates the project and closes with OK; a refused
    // name is reported and the dialog stays open.
    void Btn_OKClick();

    TTitle_Band* P_Title;
    QLabel* Label1;
    QLineEdit* E_New_Proj;
    TPicture_Button* Btn_OK;
    TPicture_Button* Btn_Cancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
};
