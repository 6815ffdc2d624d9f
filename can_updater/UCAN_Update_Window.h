#pragma once
// TFMain: CAN_93817_Update's one window. With arguments asking for an update
// it runs the automatic sequence over the adapter link and shows the status
// panel; without arguments it offers the manual actions in four groups.
#include "CanArgs.h"
#include "PortLabel.h"
#include "UCAN_Adapter_Link.h"
#include "UStatusPanel.h"
#include "UUpdate_Run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFMain : public QWidget {
    Q_OBJECT
  public:
    // `args`: the program's positional arguments.
    explicit TFMain(std::vector<std::string> args, QWidget* parent = nullptr);
    // Whether an update keeps the converter's banks before writing them (on unless --no-backup).
    void Set_Backup(bool on) { backup_ = on; }
    ~TFMain() override;

    // Start-up decisions (automatic or manual mode).
    void FormCreate();

    // ---- Automatic mode ----
    TStatus_Panel* Panel_Auto = nullptr; // holds ProgressBar1
    QTimer* T_Avvio_Auto = nullptr;
    bool Sequence_Done = false;
    bootlink::TUpdate_Outcome Outcome;

    // ---- Manual mode ----
    QGroupBox *GB_Update = nullptr, *GB_Project = nullptr, *GB_Firmware = nullptr,
              *GB_Protection = nullptr;
    QComboBox* CB_COMPort_List = nullptr;
    QPushButton* Btn_Search_COMPort = nullptr;
    QPushButton* Btn_Connect = nullptr;
    QPushButton* Btn_Disconnect = nullptr;
    QLabel* LStatusCOMPort = nullptr;
    QComboBox* CB_CAN_Search = nullptr;
    QPushButton* BtnSearchDevice = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* CreateBin = nullptr; // "Go to Application"
    QComboBox *CB_BR_C0 = nullptr, *CB_BR_C1 = nullptr;
    QLineEdit* E_ID_Board = nullptr;
    QPushButton *Btn_Write_Project = nullptr, *Btn_Read_Project = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* CB_Read = nullptr;
    QPushButton* Btn_Write_Firmware = nullptr;
    QLabel* Label11 = nullptr;
    QProgressBar* GPB = nullptr;
    QPushButton *Btn_Read_Protection = nullptr, *Btn_Write_Protection = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* E_Protection = nullptr;
    QTimer* T_Auto = nullptr; // manual transfers' progress tick
    // Shows the rate a running boot request asks at (Label7, or the
    // automatic panel's message line).
    QTimer* T_Search = nullptr;

    std::unique_ptr<kolvex::can::TUSB_CAN> Link;
    bool Connected_Mark = false;
    bool Protection_Mark = false;

    // Pauses of the link and of the sequence; tests shorten them.
    kolvex::can::TCan_Timing Link_Timing;
    bootlink::TSequence_Timing Sequence_Timing;
    kolvex::can::TCan_Edition Edition;
    // What the system says about the listed ports; tests put their own here.
    std::function<std::vector<kolvex::TPort_Details>(const std::vector<std::string>&)>
        Describe_Ports;
    // Folder of "master" for the manual firmware write.
    std::string Program_Folder;

    // ---- Event handlers ----
    void T_Avvio_AutoTimer();
    void T_AutoTimer();
    void T_SearchTimer();
    void Btn_Search_COMPortClick();
    void Btn_ConnectClick();
    void Btn_DisconnectClick();
    void BtnSearchDeviceClick();
    void CreateBinClick();
    void Btn_Write_ProjectClick();
    void Btn_Read_ProjectClick();
    void Btn_Write_FirmwareClick();
    void Btn_Read_ProtectionClick();
    void Btn_Write_ProtectionClick();

    // The question asked when the window is closed while a transfer runs.
    static constexpr const char* Close_Question = TUpdate_Run::Close_Question;

  protected:
    void showEvent(QShowEvent* event) override; // FormShow: the title
    // Asks first while a transfer runs; on Yes stops it cleanly (port closed).
    void closeEvent(QCloseEvent* event) override;

  private:
    class TBusy;
    class TPump;
    void Build_Manual();
    void Build_Auto();
    QPushButton* Button(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry, void (TFMain::*handler)());
    QLabel* Label(QWidget* parent, const QString& text, int x, int y, int width = 0);
    bool Guard_Connected();
    bool Guard_Protection();
    // Waits with the window alive; false when a stop was asked meanwhile.
    bool Wait_For(bootlink::milliseconds pause);
    // Waits for a state 10 or 11 pass; false when it failed.
    bool Wait_Small_Pass();

    // Closing while something waits for the link: stop, then close once the
    // waiting action has returned.
    bool Stop_Asked() const { return run_.Stop_Asked(); }
    void Close_If_Asked();

    std::vector<std::string> args_;
    kolvex::can::TCan_Arguments parsed_;
    bool backup_ = true;
    TUpdate_Run run_; // knows the sequence or its firmware step while it runs
    int busy_ = 0;    // manual actions waiting for the link
    // A boot request runs from "Search Device" (its button then stops it).
    bool searching_ = false;
    bool search_stop_ = false;
    int search_index_ = 0; // the index the running boot request was asked for
};
