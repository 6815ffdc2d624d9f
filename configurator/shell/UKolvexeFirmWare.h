#pragma once
// The configurator's main window: start-up, the step buttons, the services
// Update_Device and Start_Program, and the periodic version check.
#include "ULocalized.h"

#include <QWidget>

#include <array>
#include <string>

class QDialog;
class QFrame;
class QLabel;
class QTimer;
class TClick_Label;
class TPicture_Button;
class TReport_Button;

enum class TWindow_Id {
    New_Project,
    Open_Conf,
    About,
    Soft_Options,
    ParGen,
    Boot,
    BootCAN,
    Receive_Frames,
    Transmit_Frames,
    Define_Rec,
    Define_Tra,
    Modbus_Monitor
};

class TFKolvexeFirmWare : public QWidget, public TLocalized {
    Q_OBJECT
  public:
    // Runs the start-up sequence in the folder of the executable.
    explicit TFKolvexeFirmWare(QWidget* parent = nullptr);
    // Runs the start-up sequence in `dir_program`, keeping the workspace there
    // (tests, benchmarks).
    explicit TFKolvexeFirmWare(const std::string& dir_program, QWidget* parent = nullptr);
    // Runs the start-up sequence in `dir_program`; PROJECTS and Kolvex.xml go
    // to `dir_user` when that folder holds them already or the program's
    // folder cannot be written to.
    TFKolvexeFirmWare(const std::string& dir_program, const std::string& dir_user,
                      QWidget* parent = nullptr);

    // Registers the window a step opens; an unregistered step opens nothing.
    void Set_Window(TWindow_Id id, QDialog* window);
    QDialog* Window(TWindow_Id id) const;

    void Set_Lang() override;
    // Makes the localized windows apply the texts of the table, in a fixed order.
    void Change_Language();
    void Save_Setting();
    void Btn_Click(QObject* Sender);
    void Create_New_Project();
    void Open_Project();
    // 1: update over USB, anything else over CAN. Writes the bank files first.
    void Update_Device(int Type_Update);
    // The project check before an update: errors stop it, warnings are asked.
    bool Check_Before_Update();
    // Starts a program and waits until it ends or 150 s have passed; nothing
    // is reported. The windows repaint meanwhile but take no input. Returns
    // what Run_And_Wait returns: the exit code, when the program gave one.
    static int Start_Program(const QString& NomeSW, const QString& Parameter, bool tipo);
    void Timer_UpdateTimer();
    // The link shows what the latest check answered, this window's or the
    // options dialog's: the download link, or nothing.
    void Show_Version_Answer(bool newer);
    void LL_UpdateLinkClick(const QString& Link);
    void L_NorvaneClick();
    // Arms the version-check timer when both flags allow it, else disarms it.
    void Set_Update_Timer();

    // Scheme and host of the maker's site; also given to the options dialog
    // and the about box when they are registered.
    void Set_Web_Base(const QString& base);
    const QString& Web_Base() const { return Web_Base_Url; }

    // Where an earlier installation kept its projects beside itself (the
    // installer's default folder); once the window runs, its projects that
    // this workspace lacks are named and offered to be copied over.
    std::string Earlier_Workspace;
    void Offer_Earlier_Projects();

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    TPicture_Button* Btn_Info;
    TPicture_Button* Btn_Opz;
    TPicture_Button* Btn_Close;
    QLabel* L_Begin;
    QFrame* Shape2;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    std::array<QLabel*, 8> L_Step{}; // L_Step_1 .. L_Step_8
    TPicture_Button* Btn_New;
    TPicture_Button* Btn_Open;
    TPicture_Button* Btn_Prm_Gen;
    TPicture_Button* Btn_Receive_COB;
    TPicture_Button* Btn_Define_Receive_COB;
    TPicture_Button* Btn_Transmit_COB;
    TPicture_Button* Btn_Define_Transmit_COB;
    TPicture_Button* Btn_CreateBin;
    TPicture_Button* Btn_CreateBin_USB;
    // Beside the update steps; shown when a monitor window is registered.
    TPicture_Button* Btn_Monitor;
    TPicture_Button* Btn_Receive_Frames;
    TPicture_Button* Btn_Transmit_Frames;
    TPicture_Button* Btn_PROFIBUS_GSD;
    TReport_Button* Btn_Report;
    TClick_Label* L_Norvane;
    QFrame* Shape1;
    QTimer* Timer_Update;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void Start_Up(const std::string& dir_program, const std::string& dir_user);
    void Lay_Out();
    TPicture_Button* Step_Button(const QString& picture, int left, int top);
    void Show_Project_Labels();
    void Set_Update_Link_Text();
    int Show_Window(TWindow_Id id);

    std::array<QDialog*, 12> Windows{};
    QString Web_Base_Url;
    bool Centred = false;
};
