#pragma once
// Step 1: create a new configuration project, empty or from what a converter holds.
#include "ULocalized.h"
#include "UUpdate_Common.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TPicture_Button;
class TTitle_Band;

class TFNew_Project : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFNew_Project(QWidget* parent = nullptr);
    void Set_Lang() override;

    // Validates the name, creates the project (from the converter when
    // CB_From_Converter is ticked) and closes with OK; a refused name or a
    // converter that gave no configuration is reported, nothing is left
    // behind, and the dialog stays open.
    void Btn_OKClick();
    // The --read-banks command line of the USB updater for the chosen port.
    std::string Read_Banks_Command_Line(const std::string& folder) const;

    // Starts the USB updater that reads the converter (tests put a stand-in here).
    TStart_Program Start_Program = Main_Start_Program;

    TTitle_Band* P_Title;
    QLabel* Label1;
    QLineEdit* E_New_Proj;
    QCheckBox* CB_From_Converter;
    QLabel* L_COM_Port;
    QComboBox* CB_COM_Port;
    TPicture_Button* Btn_COM_List;
    TPicture_Button* Btn_OK;
    TPicture_Button* Btn_Cancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void CB_From_ConverterClick();
    void Btn_COM_ListClick();
    void Create_From_Converter(const std::string& name);
    void Show_Refusal(int text, const std::string& why = {});
};
