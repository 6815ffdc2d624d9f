/*
 * Asks for a name and creates a project, either empty or filled from the banks of a connected
 * converter. Btn_OKClick picks the way by the tick box. Both ways end in Create_Project, and the
 * dialog accepts only when no refusal came back, so a failure leaves it open for another try. A
 * converter's banks are read into a folder, decoded in memory and then written through a callback
 * given to Create_Project. Refusals travel as text numbers, with 0 for none, and Show_Refusal
 * turns them into messages.
 */
#include "UNew_Project.h"

#include "CmdLine.h"
#include "Platform.h"
#include "UDecompile.h"
#include "UMessage.h"
#include "UPicture_Button.h"
#include "UPort_List.h"
#include "UProjects.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// Wider than an empty project needs: the waiting note of a read shows here.
constexpr int Width = 365, Height = 238;
// The width between two margins of 16 px: 365 - 32 = 333.
constexpr int Inner = Width - 32;
} // namespace

TFNew_Project::TFNew_Project(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(Width, Height);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, Width, 69);
    Label1 = new QLabel(this);
    Label1->setGeometry(16, 74, Inner, 16);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setGeometry(16, 92, Inner, 24);
    // Starting from a converter: its USB port, as the update window lists them.
    CB_From_Converter = new QCheckBox(this);
    CB_From_Converter->setGeometry(16, 124, Inner, 18);
    L_COM_Port = new QLabel(this);
    L_COM_Port->setGeometry(36, 146, Inner - 20, 16);
    CB_COM_Port = new QComboBox(this);
    // The box runs from 36 to 36 + 277 = 313, which leaves 8 px before the refresh button at 321.
    // That button ends at 349, on the right margin.
    CB_COM_Port->setGeometry(36, 166, Inner - 56, 24);
    Btn_COM_List = new TPicture_Button(this, QStringLiteral("refresh"), 20);
    Btn_COM_List->setGeometry(Width - 16 - 28, 164, 28, 28);
    Btn_OK = new TPicture_Button(this, QStringLiteral("ok"), 20);
    Btn_OK->setGeometry(Width - 16 - 196, Height - 38, 96, 30);
    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"), 20);
    Btn_Cancel->setGeometry(Width - 16 - 96, Height - 38, 96, 30);

    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_From_Converter, &QCheckBox::clicked, this, &TFNew_Project::CB_From_ConverterClick);
    connect(Btn_COM_List, &QPushButton::clicked, this, &TFNew_Project::Btn_COM_ListClick);

    // Comes last because it writes to widgets created above.
    Set_Lang();
}

// Also called by the main window after a change of language. It touches captions and hints only,
// so a typed name and the tick stay as they are.
void TFNew_Project::Set_Lang() {
    setWindowTitle(Txt(100));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(101));
    Label1->setText(Txt(102));
    Btn_OK->setText(Txt(103));
    Btn_OK->setToolTip(Txt(109));
    Btn_Cancel->setText(Txt(104));
    Btn_Cancel->setToolTip(Txt(110));
    E_New_Proj->setToolTip(Txt(108));
    CB_From_Converter->setText(Txt(117));
    CB_From_Converter->setToolTip(Txt(118));
    L_COM_Port->setText(Txt(119));
    Btn_COM_List->setToolTip(Txt(120));
}

void TFNew_Project::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// The same dialog object can be shown repeatedly, so each showing clears the name and the tick
// left from the one before.
void TFNew_Project::FormShow() {
    E_New_Proj->clear();
    CB_From_Converter->setChecked(false);
    // setChecked does not emit clicked, the signal this handler is connected to. The direct call
    // is what greys out the port row.
    CB_From_ConverterClick();
    E_New_Proj->setFocus();
}

void TFNew_Project::CB_From_ConverterClick() {
    const bool from_converter = CB_From_Converter->isChecked();
    // The list's type is spelled out because the three pointers have different classes, and braces
    // alone would not settle on QWidget*.
    for (QWidget* w : std::initializer_list<QWidget*>{L_COM_Port, CB_COM_Port, Btn_COM_List})
        w->setEnabled(from_converter);
    // The port probe takes a moment: only when a port is wanted.
    if (from_converter)
        Update_Port_List(CB_COM_Port, true);
}

void TFNew_Project::Btn_COM_ListClick() {
    Update_Port_List(CB_COM_Port, true);
}

std::string TFNew_Project::Read_Banks_Command_Line(const std::string& folder) const {
    return kolvex::Build_Usb_Read_Banks_Command_Line(
        platform::Port_Device_Form(Chosen_Port(CB_COM_Port).toStdString()), folder);
}

void TFNew_Project::Show_Refusal(int text, const std::string& why) {
    QString message = Txt(text);
    if (text == 105) {
        // Which rule the name breaks.
        std::string detail;
        // The refusal says only that the name is bad, so the rule is looked up again from the text
        // still in the field. A result of 0 means no rule was broken, and Text_Name_File_System is
        // shown instead.
        const int rule = Project_Name_Rule(E_New_Proj->text().toStdString(), &detail);
        message += QStringLiteral("\n") +
                   Txt(rule ? rule : Text_Name_File_System).arg(QString::fromStdString(detail));
    }
    if (text == Text_Projects_Not_Writable)
        message += QStringLiteral("\n") + QString::fromStdString(Kolvex.Dir_Projects);
    // Filled only on the way from a converter; the empty project passes no reason.
    if (!why.empty())
        message += QStringLiteral("\n") + QString::fromStdString(why);
    Show_Error(this, message);
}

void TFNew_Project::Btn_OKClick() {
    const std::string name = E_New_Proj->text().toStdString();
    if (CB_From_Converter->isChecked()) {
        Create_From_Converter(name);
        return;
    }
    // Any number but 0 is the text of a refusal and keeps the dialog open; 0 falls through to
    // accept.
    if (const int refusal = Create_Project(Kolvex, name)) {
        Show_Refusal(refusal);
        return;
    }
    accept();
}

void TFNew_Project::Create_From_Converter(const std::string& name) {
    // The name is checked before the converter is read, so that nobody waits
    // for a read whose result has nowhere to go.
    if (const int refusal = New_Project_Refusal(Kolvex, name)) {
        Show_Refusal(refusal);
        return;
    }
    if (Chosen_Port(CB_COM_Port).isEmpty()) {
        Show_Error(this, Txt(123));
        return;
    }
    TConverter_Banks banks;
    // Read is given a builder instead of a finished command line, because the folder to read into
    // is handed over only when it calls back. The label in the title band carries the waiting
    // note.
    if (!banks.Read(
            *this, P_Title->L_SW_Desc, Start_Program, Updater_Path("USB_93817_Update"),
            [this](const std::string& folder) { return Read_Banks_Command_Line(folder); })) {
        // No project can be made of a converter that holds none; no fault either.
        if (banks.No_Configuration())
            Show_Info(this, banks.Failure());
        else
            Show_Error(this, banks.Failure());
        return;
    }
    // The banks are decoded completely before Create_Project is called, so banks that cannot be
    // decoded leave no half-made project.
    TProject_Content content;
    const kolvex::Status decoded = Decompile_Bank_Folder(banks.Folder(), content);
    if (!decoded) {
        Show_Error(this, Txt(121) + QStringLiteral("\n") + QString::fromStdString(decoded.reason));
        return;
    }
    std::string why;
    // The earlier name check does not settle this: the disk may have changed during the read, or
    // writing the content may fail. Any reason put into why is added to the message.
    const int refusal = Create_Project(
        Kolvex, name, [&](const std::string& dir) { return Write_Project_Content(dir, content); },
        why);
    if (refusal) {
        Show_Refusal(refusal, why);
        return;
    }
    accept();
}
