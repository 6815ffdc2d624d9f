#pragma once
// Step 1: open one of the existing configuration projects.
#include "ULocalized.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class TPicture_Button;
class TTitle_Band;

class TFOpenConf : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFOpenConf(QWidget* parent = nullptr);
    void Set_Lang() override;

    void Load_Existing_Configuration();
    int Search_Open_Conf(const std::string& snc) const;
    void ListBox1Click();

    std::vector<std::string> SL; // project names found when last shown
    std::string Name_Conf;       // the selected name: the dialog's result

    TTitle_Band* P_Title;
    QLabel* Label1;
    QListWidget* ListBox1;
    TPicture_Button* Btn_OK;
    TPicture_Button* Btn_Cancel;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormShow();
};
