#pragma once
// The CAN update dialog: page 1 picks the adapter's port and the CAN bit rate,
// page 2 what to update; then the CAN updater is started.
#include "UBackup_Restore.h"
#include "ULocalized.h"
#include "UUpdate_Common.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TTitle_Band;

class TFBootCAN : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFBootCAN(QWidget* parent = nullptr);

    void Set_Lang() override;
    QStringList EnumPorts() const;
    void update_ComPort();
    std::string Command_Line() const;
    // The command line that reads the converter's banks into `folder`.
    std::string Read_Banks_Command_Line(const std::string& folder) const;
    bool On_Page_2() const;

    TStart_Program Start_Program = Main_Start_Program;

    TTitle_Band* P_Title;
    QWidget* Page_1;
    QWidget* Page_2;
    QLabel* L_Com;
    QComboBox* CB_Com;
    QPushButton* Btn_COM_List;
    QLabel* L_CAN_Search;
    QComboBox* CB_CAN_Search;
    // Under the rate: shown while the rate is the one a search found on the port.
    QLabel* L_Found;
    QLabel* L_Options;
    QCheckBox* CB_Firmware;
    QCheckBox* CB_Read_Firm;
    QCheckBox* CB_Conf;
    QCheckBox* CB_Read_Conf;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Next;
    QPushButton* Btn_Update;
    QPushButton* Btn_Compare; // page 2
    // Beside the rate: the kind of adapter on the port (USB-to-CAN or slcan).
    QComboBox* CB_Adapter;
    std::unique_ptr<TBackup_Controls> Backup; // page 2
    // The port as the CAN updater takes it: slcan:PORT for an slcan adapter.
    std::string Port_Text() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void Btn_NextClick();
    void Btn_UpdateClick();
    void Btn_COM_ListClick();
    void Btn_CompareClick();
    void Btn_RestoreClick();

    // Start_Program, followed by what the run's record says about the rate:
    // a rate a search found is selected and remembered for the next run.
    TStart_Program Learning_Start();
    int Start_And_Learn(const std::string& program, const std::string& parameters, bool tipo);
    // Runs `action`; when the converter did not answer at a rate an earlier
    // search found, says so and, if the user wants, runs it again searching.
    void Run_Asking_To_Search(void (TFBootCAN::*action)());
    void Show_Found_Note();
    // The found rate at which the last run's converter was silent; -1 for none.
    int silent_rate_ = -1;
};
