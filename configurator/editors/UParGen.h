#pragma once
// Communication settings of the active project (ParGen.xml): the CAN side and
// the converter's Modbus slave side.
#include <QDialog>

#include "UEditor_Widgets.h"
#include "ULocalized.h"
#include "UProjectFiles.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TTitle_Band;

class TFParGen : public TEditor_Dialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFParGen(QWidget* parent = nullptr);
    void Set_Lang() override;

    // The check before saving: the first failure is shown; false when one was found.
    bool Controllo_Dati();
    // Places the groups and buttons after a collapse or expand and sizes the window.
    void Move_GroupBoxs();

    TTitle_Band* P_Title;

    QGroupBox* GB_CAN;
    QLabel* L_CAN_Baud;
    QComboBox* CB_CAN_Baud;
    QLabel* L_CAN_TO;
    QLineEdit* E_CAN_TO;
    QLabel* L_ModRegTO;
    QLineEdit* E_ModRegTO;
    QCheckBox* CB_WriteCANonReq;
    QCheckBox* CB_SendCANonRTR;
    QToolButton* Btn_GB_CAN_Collapse;
    QToolButton* Btn_GB_CAN_Expande;

    QGroupBox* GB_ModbusSlave;
    QLabel* L_ModbusSlave_Baud;
    QComboBox* CB_ModbusSlave_Baud;
    QLabel* L_ModbusSlave_Parity;
    QComboBox* CB_ModbusSlave_Parity;
    QLabel* L_ModbusSlave_IdDev;
    QLineEdit* E_ModbusSlave_IdDev;
    QCheckBox* CB_CancelAfterRead;
    QCheckBox* CB_NotCancelIR;
    QToolButton* Btn_GB_ModbusSlave_Collapse;
    QToolButton* Btn_GB_ModbusSlave_Expande;

    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

    bool Is_Change = false;
    bool GB_CAN_Visible = true;
    bool GB_ModbusSlave_Visible = true;

  protected:
    void showEvent(QShowEvent* event) override;
    bool Has_Changes() const override { return Is_Change; }
    QString Leave_Question() const override;

  private:
    void FormShow();
    void Load_Settings(const TParGen& p);
    TParGen Settings() const;
    void On_Change();
    void Btn_OKClick();
    void Btn_CancelClick();
    void Set_Group_Expanded(QGroupBox* group, bool expanded);

    bool Bad_File = false;          // ParGen.xml was not well-formed at opening
    kolvex::TFile_Stamp Read_Stamp; // what ParGen.xml held at opening
};
