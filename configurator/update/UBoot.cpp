/*
 * Builds the USB update dialog and turns its choices into command lines for the updater. Texts and
 * lists are filled on opening, by FormShow, not in the constructor. Update, compare and restore
 * each put the chosen port, in its device form, into a command line and hand it with Start_Program
 * to the shared helpers. Two globals carry the update choices from one opening to the next within
 * the process.
 */
#include "UBoot.h"

#include "CmdLine.h"
#include "Platform.h"
#include "UCompare_With_Converter.h"
#include "UMessage.h"
#include "UPicture_Button.h"
#include "UPort_List.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

// Set by Btn_UpdateClick and put back by FormShow; until a first click they mean the first item
// without read-back.
int Last_Update_Option = 0;
bool Last_Read_Back = false;

namespace {
constexpr int Width = 449;
// Heights of four stacked bands. Their sum, 288, is the dialog's height, and each band starts
// where the one above it ends, so a new row needs only its own band enlarged.
constexpr int Title_H = 69, Com_H = 51, Options_H = 128, Buttons_H = 40;
} // namespace

TFBoot::TFBoot(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(Width, Title_H + Com_H + Options_H + Buttons_H);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, Width, Title_H);

    const int com_top = Title_H;
    L_COM_Port = new QLabel(this);
    L_COM_Port->setGeometry(16, com_top + 2, Width - 32, 16);
    CB_COM_Port = new QComboBox(this);
    CB_COM_Port->setGeometry(36, com_top + 21, 300, 24);
    Btn_COM_List = new TPicture_Button(this, QStringLiteral("refresh"), 20);
    Btn_COM_List->setGeometry(344, com_top + 19, 28, 28);

    const int opt_top = com_top + Com_H;
    L_Update_Options = new QLabel(this);
    L_Update_Options->setGeometry(16, opt_top + 2, Width - 32, 16);
    CB_Update_Options = new QComboBox(this);
    CB_Update_Options->setGeometry(36, opt_top + 21, 300, 24);
    CB_Update_Option_Read_Back = new QCheckBox(this);
    CB_Update_Option_Read_Back->setGeometry(36, opt_top + 49, 300, 18);
    Btn_Compare = new QPushButton(this);
    Btn_Compare->setGeometry(344, opt_top + 19, Width - 16 - 344, 28);
    // Backup is initialised in the class, before this body runs, so its widgets already exist
    // here.
    Backup.Box->setGeometry(36, opt_top + 72, 300, 18);
    Backup.Restore->setGeometry(36, opt_top + 96, 200, 26);

    const int bar_top = opt_top + Options_H;
    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"));
    Btn_Cancel->setGeometry(16, bar_top + 6, 110, 28);
    Btn_Update = new TPicture_Button(this, QStringLiteral("update_usb"));
    Btn_Update->setGeometry(Width - 16 - 220, bar_top + 6, 220, 28);

    // Without an explicit chain Qt follows the order of creation, and the Backup widgets, created
    // first, would take the focus ahead of the port list.
    setTabOrder(CB_COM_Port, Btn_COM_List);
    setTabOrder(Btn_COM_List, CB_Update_Options);
    setTabOrder(CB_Update_Options, CB_Update_Option_Read_Back);
    setTabOrder(CB_Update_Option_Read_Back, Btn_Compare);
    setTabOrder(Btn_Compare, Backup.Box);
    setTabOrder(Backup.Box, Backup.Restore);
    setTabOrder(Backup.Restore, Btn_Cancel);
    setTabOrder(Btn_Cancel, Btn_Update);

    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);
    connect(Btn_COM_List, &QPushButton::clicked, this, &TFBoot::Btn_COM_ListClick);
    connect(Btn_Compare, &QPushButton::clicked, this, &TFBoot::Btn_CompareClick);
    connect(Backup.Restore, &QPushButton::clicked, this, &TFBoot::Btn_RestoreClick);
}

void TFBoot::Set_Lang() {
    setWindowTitle(Txt(804));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(805));
    L_COM_Port->setText(Txt(826));
    Btn_COM_List->setToolTip(Txt(828));
    L_Update_Options->setText(Txt(814));
    // Refilling the list loses the selection, so it falls back to the first item; FormShow puts
    // the last choice back afterwards.
    CB_Update_Options->clear();
    CB_Update_Options->addItems({Txt(815), Txt(816), Txt(817)});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Option_Read_Back->setText(Txt(818));
    Btn_Cancel->setText(Txt(819));
    Btn_Update->setText(Txt(820));
    CB_Update_Options->setToolTip(Txt(832));
    CB_Update_Option_Read_Back->setToolTip(Txt(833));
    Btn_Cancel->setToolTip(Txt(834));
    Btn_Update->setToolTip(Txt(835));
    Btn_Compare->setText(Txt(877));
    Btn_Compare->setToolTip(Txt(878));
    Backup.Set_Lang();
}

void TFBoot::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow then would throw away what the user has selected.
    if (!event->spontaneous())
        FormShow();
}

// The order matters: Set_Lang resets the option list, so the last option follows it, and the port
// list must be filled before a remembered port can be selected in it.
void TFBoot::FormShow() {
    Set_Lang();
    CB_Update_Options->setCurrentIndex(Last_Update_Option);
    CB_Update_Option_Read_Back->setChecked(Last_Read_Back);
    update_ComPort();
    Select_Remembered_Choice(CB_COM_Port);
    CB_COM_Port->setFocus();
}

void TFBoot::update_ComPort() {
    Update_Port_List(CB_COM_Port);
}

void TFBoot::Btn_COM_ListClick() {
    Update_Port_List(CB_COM_Port, true);
}

// Puts `text` unchanged in front of the option part.
std::string TFBoot::Update_Options(const std::string& text) const {
    return text + kolvex::Update_Options(CB_Update_Options->currentIndex(),
                                         CB_Update_Option_Read_Back->isChecked());
}

// Reads the widgets at the moment of the call, so it must be called after the user's last change.
std::string TFBoot::Command_Line() const {
    return kolvex::Build_Usb_Command_Line(
        platform::Port_Device_Form(Chosen_Port(CB_COM_Port).toStdString()),
        CB_Update_Options->currentIndex(), CB_Update_Option_Read_Back->isChecked(),
        Kolvex.Dir_Master, Kolvex.Dir_Project, platform::Path_Sep);
}

std::string TFBoot::Read_Banks_Command_Line(const std::string& folder) const {
    return kolvex::Build_Usb_Read_Banks_Command_Line(
        platform::Port_Device_Form(Chosen_Port(CB_COM_Port).toStdString()), folder);
}

void TFBoot::Btn_CompareClick() {
    Remember_Choice(CB_COM_Port);
    // The lambda lets the comparison supply the folder for the banks, while the port still comes
    // from this dialog.
    Compare_With_Converter(
        *this, P_Title->L_SW_Desc, Start_Program, Updater_Path("USB_93817_Update"),
        [this](const std::string& folder) { return Read_Banks_Command_Line(folder); });
}

void TFBoot::Btn_UpdateClick() {
    // Saved before the question below, so a user who declines finds the same choices at the next
    // opening.
    Last_Update_Option = CB_Update_Options->currentIndex();
    Last_Read_Back = CB_Update_Option_Read_Back->isChecked();
    Remember_Choice(CB_COM_Port);
    // Items 0 and 2 send the configuration.
    const int item = CB_Update_Options->currentIndex();
    // Item 1 sends no configuration and so skips the question about the banks.
    const bool sends_banks = item == 0 || item == 2;
    if (sends_banks && !Confirm_Written_Banks(*this))
        return;
    // The backup flag has to stand before the port, which is why it is put in front of the
    // finished command line.
    if (Start_Program)
        Run_Updater(*this, P_Title->L_SW_Desc, Start_Program, Updater_Path("USB_93817_Update"),
                    Backup.Flag() + Command_Line());
}

// Reads the converter first and writes afterwards, both with the same updater program and the port
// selected at the time.
void TFBoot::Btn_RestoreClick() {
    const std::string program = Updater_Path("USB_93817_Update");
    const std::string folder = Choose_Backup_To_Restore(
        *this, P_Title->L_SW_Desc, Start_Program, program,
        [this](const std::string& f) { return Read_Banks_Command_Line(f); });
    // An empty folder means that the user stopped or that there was nothing to restore.
    if (folder.empty() || !Start_Program)
        return;
    // Built from the chosen backup's folder instead of Dir_Project; the update option and the
    // read-back box play no part in it.
    Run_Updater(*this, P_Title->L_SW_Desc, Start_Program, program,
                Backup.Flag() +
                    kolvex::Build_Usb_Restore_Command_Line(
                        platform::Port_Device_Form(Chosen_Port(CB_COM_Port).toStdString()),
                        Kolvex.Dir_Master, folder, platform::Path_Sep));
}
