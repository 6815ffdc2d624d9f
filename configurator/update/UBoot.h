#pragma once
// The USB update dialog: port, what to update, then the USB updater is started.
#include "UBackup_Restore.h"
#include "ULocalized.h"
#include "UUpdate_Common.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TTitle_Band;

class TFBoot : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFBoot(QWidget* parent = nullptr);

    void Set_Lang() override;
    std::string Update_Options(const std::string& text) const;
    void update_ComPort();
    // The command line the Execute button starts the updater with.
    std::string Command_Line() const;
    // The command line that reads the converter's banks into `folder`.
    std::string Read_Banks_Command_Line(const std::string& folder) const;

    int Form_Type = 2;
    TStart_Program Start_Program = Main_Start_Program;

    TTitle_Band* P_Title;
    QLabel* L_COM_Port;
    QComboBox* CB_COM_Port;
    QPushButton* Btn_COM_List;
    QLabel* L_Update_Options;
    QComboBox* CB_Update_Options;
    QCheckBox* CB_Update_Option_Read_Back;
    QPushButton* Btn_Compare;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Update;
    TBackup_Controls Backup{this};

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void Btn_UpdateClick();
    void Btn_COM_ListClick();
    void Btn_CompareClick();
    void Btn_RestoreClick();
};

// Process-wide memory of the last started update's choices (not saved).
extern int Last_Update_Option;
extern bool Last_Read_Back;
