#pragma once
// TFUpdate: the USB updater's window. With arguments it runs the automatic
// update and shows its three status lines; without them it shows the manual
// panel, whose controls are all hidden.
#include "USerial_Link.h"
#include "UStatusPanel.h"
#include "UUpdate_Run.h"
#include "UpdateArgs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class TFprogress;

class TFUpdate : public QWidget {
    Q_OBJECT
  public:
    // `args`: the program's positional arguments.
    explicit TFUpdate(std::vector<std::string> args, QWidget* parent = nullptr);
    // Whether an update keeps the converter's banks before writing them (on unless --no-backup).
    void Set_Backup(bool on) { backup_ = on; }
    ~TFUpdate() override;

    // Start-up decisions. False when the program is to end at once (the
    // arguments ask for no update; the error box has been shown).
    bool FormCreate();

    // Automatic mode.
    QWidget* Panel_Auto = nullptr;
    TStatus_Panel* Status = nullptr;
    QTimer* T_Avvio_Auto = nullptr;
    bool Sequence_Done = false;
    bootlink::TUpdate_Outcome Outcome;

    // Manual mode (all controls hidden).
    QWidget* Panel_Button = nullptr;
    QComboBox* CB_ComPort = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button5 = nullptr,
                *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr,
                *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr,
                *BitBtn1 = nullptr;
    QLabel *Label1 = nullptr, *Label9 = nullptr;

    std::unique_ptr<Tarm_SER> Link;
    // Sequence pauses and link pauses; tests shorten them.
    bootlink::TSequence_Timing Sequence_Timing;
    TSerial_Link_Timing Link_Timing;

    void T_Avvio_AutoTimer();
    // A manual transfer with the file already chosen (the file dialogs' part).
    void Manual_Transfer_File(bool write, bootlink::TArea area, const QString& region,
                              const std::string& path);

    // The question asked when the window is closed while a transfer runs.
    static constexpr const char* Close_Question = TUpdate_Run::Close_Question;

  protected:
    // Asks first while a transfer runs; on Yes stops it cleanly (port closed).
    void closeEvent(QCloseEvent* event) override;

  private:
    void Centre();
    void Build_Auto_Panel();
    void Build_Manual_Panel();
    QPushButton* Manual_Button(const char* name, const char* caption, int x, int y);

    void Button2Click();  // Init
    void Button12Click(); // Read Protection
    void Button13Click(); // Jump App
    void BitBtn1Click();  // Reset
    void Button1Click();  // Del ext memory
    bool Protection_Guard();
    void Manual_Transfer(bool write, bootlink::TArea area, const QString& region);
    void Show_Transfer(const bootlink::TStart_Result& r);

    std::vector<std::string> args_;
    bootlink::TUsb_Arguments parsed_;
    bool backup_ = true;
    bool protection_ok_ = false;
    TUpdate_Run run_;
    QString start_folder_;
    TFprogress* progress_ = nullptr;
};
