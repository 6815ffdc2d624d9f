/*
 * Shows the project's communication settings in two foldable groups and writes them back on OK.
 * Each opening reads the file into a TParGen and fills the controls from it; OK gathers the
 * controls into a new TParGen, checks it, settles the target path and writes. The controls'
 * signals set a change mark, by which the base class knows to ask before work is dropped. The
 * stamp taken at reading lets OK notice that the file changed on disk meanwhile. Folding a group
 * alters only the layout: its values stay and are saved all the same.
 */
#include "UParGen.h"

#include "UEditor_Widgets.h"
#include "UMessage.h"
#include "UProjectCheck.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace {

constexpr int Group_Left = 8;
constexpr int Group_Top = 70;
constexpr int Group_Width = 296;
constexpr int Group_Gap = 6;
// Height of a folded group. The arrow button, from 10 to 21, stays in view and the rows from 55
// down are cut off; the first row starts at 21 and would peek out, so Set_Group_Expanded hides it.
constexpr int Collapsed_Height = 26;

QLabel* Make_Label(QWidget* parent, int left, int top) {
    auto* l = new QLabel(parent);
    l->setGeometry(left, top, 130, 13);
    return l;
}

QComboBox* Make_List(QWidget* parent, int left, int top, int width, const TParGen_List& list) {
    auto* c = new QComboBox(parent);
    c->setGeometry(left, top, width, 22);
    // The entries must keep the table's order, since Settings() saves the index of the chosen one.
    for (int i = 0; i < list.Count; ++i)
        c->addItem(QString::fromLatin1(list.Items[i]));
    return c;
}

QLineEdit* Make_Edit(QWidget* parent, int left, int top, int width) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(left, top, width, 21);
    return e;
}

QCheckBox* Make_Check(QWidget* parent, int left, int top, int width) {
    auto* c = new QCheckBox(parent);
    c->setGeometry(left, top, width, 17);
    return c;
}

// Both arrows of a group lie on the same spot; Set_Group_Expanded shows one of them at a time.
QToolButton* Make_Fold_Button(QWidget* parent, Qt::ArrowType arrow) {
    auto* b = new QToolButton(parent);
    b->setGeometry(280, 10, 11, 11);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    // The mouse's: Tab goes from field to field.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A position read from the file that names no entry shows the default entry
// (List_Pos), so that a save never writes -1.
void Select_Position(QComboBox* box, const TParGen_List& list, const TParGen& p) {
    box->setCurrentIndex(List_Pos(list, p));
}

} // namespace

TFParGen::TFParGen(QWidget* parent) : TEditor_Dialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, 312, 69);

    GB_CAN = new QGroupBox(this);
    L_CAN_Baud = Make_Label(GB_CAN, 16, 24);
    CB_CAN_Baud = Make_List(GB_CAN, 82, 21, 192, BaudRateCAN_List);
    L_CAN_TO = Make_Label(GB_CAN, 16, 58);
    E_CAN_TO = Make_Edit(GB_CAN, 148, 55, 126);
    L_ModRegTO = Make_Label(GB_CAN, 16, 92);
    E_ModRegTO = Make_Edit(GB_CAN, 148, 89, 126);
    CB_WriteCANonReq = Make_Check(GB_CAN, 16, 126, 259);
    CB_SendCANonRTR = Make_Check(GB_CAN, 16, 160, 259);
    Btn_GB_CAN_Collapse = Make_Fold_Button(GB_CAN, Qt::UpArrow);
    Btn_GB_CAN_Expande = Make_Fold_Button(GB_CAN, Qt::DownArrow);

    GB_ModbusSlave = new QGroupBox(this);
    L_ModbusSlave_Baud = Make_Label(GB_ModbusSlave, 16, 24);
    CB_ModbusSlave_Baud = Make_List(GB_ModbusSlave, 82, 21, 192, Baud_Ser_List);
    L_ModbusSlave_Parity = Make_Label(GB_ModbusSlave, 16, 58);
    CB_ModbusSlave_Parity = Make_List(GB_ModbusSlave, 82, 55, 192, Par_Ser_List);
    L_ModbusSlave_IdDev = Make_Label(GB_ModbusSlave, 16, 92);
    E_ModbusSlave_IdDev = Make_Edit(GB_ModbusSlave, 82, 89, 192);
    CB_CancelAfterRead = Make_Check(GB_ModbusSlave, 16, 126, 259);
    CB_NotCancelIR = Make_Check(GB_ModbusSlave, 34, 160, 239);
    Btn_GB_ModbusSlave_Collapse = Make_Fold_Button(GB_ModbusSlave, Qt::UpArrow);
    Btn_GB_ModbusSlave_Expande = Make_Fold_Button(GB_ModbusSlave, Qt::DownArrow);

    // The top of 0 is provisional: Move_GroupBoxs puts both buttons below the groups and keeps
    // only the x given here.
    Btn_OK = Make_Button(this, 71, 0, 112, 28, "ok");
    Btn_Cancel = Make_Button(this, 192, 0, 112, 28, "cancel");
    // Enter in a field must not save and close the window.
    for (QPushButton* b : {Btn_OK, Btn_Cancel})
        b->setAutoDefault(false);

    // The signals of the lists and edit fields also fire when the program fills them, so loading
    // marks a change too; FormShow clears the mark afterwards.
    for (QComboBox* c : {CB_CAN_Baud, CB_ModbusSlave_Baud, CB_ModbusSlave_Parity})
        connect(c, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
    for (QLineEdit* e : {E_CAN_TO, E_ModRegTO, E_ModbusSlave_IdDev})
        connect(e, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    // setChecked does not send clicked, so loading the check boxes marks no change.
    for (QCheckBox* c : {CB_WriteCANonReq, CB_SendCANonRTR, CB_CancelAfterRead, CB_NotCancelIR})
        connect(c, &QCheckBox::clicked, this, &TFParGen::On_Change);

    connect(Btn_GB_CAN_Collapse, &QToolButton::clicked, this,
            [this] { Set_Group_Expanded(GB_CAN, false); });
    connect(Btn_GB_CAN_Expande, &QToolButton::clicked, this,
            [this] { Set_Group_Expanded(GB_CAN, true); });
    connect(Btn_GB_ModbusSlave_Collapse, &QToolButton::clicked, this,
            [this] { Set_Group_Expanded(GB_ModbusSlave, false); });
    connect(Btn_GB_ModbusSlave_Expande, &QToolButton::clicked, this,
            [this] { Set_Group_Expanded(GB_ModbusSlave, true); });
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);

    // Both groups start expanded, for the life of the program.
    Set_Group_Expanded(GB_CAN, true);
    Set_Group_Expanded(GB_ModbusSlave, true);
    // Comes after all controls are made, because it writes to them through their pointers.
    Set_Lang();
}

void TFParGen::Set_Lang() {
    setWindowTitle(Txt(400));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(401));
    GB_CAN->setTitle(Txt(428));
    L_CAN_Baud->setText(Txt(429));
    L_CAN_TO->setText(Txt(430));
    L_ModRegTO->setText(Txt(431));
    CB_WriteCANonReq->setText(Txt(432));
    CB_SendCANonRTR->setText(Txt(451));
    GB_ModbusSlave->setTitle(Txt(437));
    L_ModbusSlave_Baud->setText(Txt(438));
    L_ModbusSlave_Parity->setText(Txt(439));
    L_ModbusSlave_IdDev->setText(Txt(440));
    CB_CancelAfterRead->setText(Txt(441));
    CB_NotCancelIR->setText(Txt(442));
    Btn_OK->setText(Txt(402));
    Btn_Cancel->setText(Txt(403));

    CB_CAN_Baud->setToolTip(Txt(433));
    E_CAN_TO->setToolTip(Txt(434));
    E_ModRegTO->setToolTip(Txt(435));
    CB_WriteCANonReq->setToolTip(Txt(436));
    CB_SendCANonRTR->setToolTip(Txt(452));
    CB_ModbusSlave_Baud->setToolTip(Txt(443));
    CB_ModbusSlave_Parity->setToolTip(Txt(444));
    E_ModbusSlave_IdDev->setToolTip(Txt(445));
    CB_CancelAfterRead->setToolTip(Txt(446));
    CB_NotCancelIR->setToolTip(Txt(447));
    Btn_OK->setToolTip(Txt(426));
    Btn_Cancel->setToolTip(Txt(427));
    Btn_GB_CAN_Collapse->setToolTip(Txt(424));
    Btn_GB_CAN_Expande->setToolTip(Txt(425));
    Btn_GB_ModbusSlave_Collapse->setToolTip(Txt(424));
    Btn_GB_ModbusSlave_Expande->setToolTip(Txt(425));
}

void TFParGen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // reading the file again then would overwrite what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

// Starts each opening from the file, so entries dropped by an earlier Cancel do not come back when
// the same window is shown again.
void TFParGen::FormShow() {
    TParGen p;
    TRead_Result r = Read_ParGen(Kolvex.File_ParGen, p);
    // A file that could not be read is never replaced unseen: OK first keeps
    // it aside, and refuses when even that cannot be done.
    Bad_File = r.Failed();
    Read_Stamp = r.Stamp;
    if (r.Failed())
        p = TParGen{}; // nothing of a broken file is shown
    Load_Settings(p);
    // Must follow Load_Settings, whose changes to the lists and edit fields have run On_Change.
    Is_Change = false;
    Report_Gone_Project();
    // The file is named as kept only when it is not well-formed; with an empty name the message
    // leaves out the sentence about the old content.
    Report_Read_Failure(
        this, r, r.State == TFile_State::Not_Well_Formed ? Kolvex.File_ParGen : std::string());
}

void TFParGen::Load_Settings(const TParGen& p) {
    Select_Position(CB_CAN_Baud, BaudRateCAN_List, p);
    E_CAN_TO->setText(QString::fromStdString(p.TimeOut_Data));
    E_ModRegTO->setText(QString::fromStdString(p.TO_ModReg));
    CB_WriteCANonReq->setChecked(Is_Flag_On(p.Write_CAN_on_Req));
    CB_SendCANonRTR->setChecked(Is_Flag_On(p.Write_CAN_on_RTR));
    Select_Position(CB_ModbusSlave_Baud, Baud_Ser_List, p);
    Select_Position(CB_ModbusSlave_Parity, Par_Ser_List, p);
    E_ModbusSlave_IdDev->setText(QString::fromStdString(p.IDDev_Ser));
    CB_CancelAfterRead->setChecked(Is_Flag_On(p.Cancel_Data));
    CB_NotCancelIR->setChecked(Is_Flag_On(p.Can_Data_Inp_Reg));
}

// A list is saved as its position, so the third entry gives "2". The edit fields go in as typed,
// neither trimmed nor converted, and Check_ParGen judges that very text.
TParGen TFParGen::Settings() const {
    TParGen p;
    p.BaudRateCAN = std::to_string(CB_CAN_Baud->currentIndex());
    p.TimeOut_Data = E_CAN_TO->text().toStdString();
    p.TO_ModReg = E_ModRegTO->text().toStdString();
    p.Write_CAN_on_Req = Flag_Text(CB_WriteCANonReq->isChecked());
    p.Write_CAN_on_RTR = Flag_Text(CB_SendCANonRTR->isChecked());
    p.Baud_Ser = std::to_string(CB_ModbusSlave_Baud->currentIndex());
    p.Par_Ser = std::to_string(CB_ModbusSlave_Parity->currentIndex());
    p.IDDev_Ser = E_ModbusSlave_IdDev->text().toStdString();
    p.Cancel_Data = Flag_Text(CB_CancelAfterRead->isChecked());
    p.Can_Data_Inp_Reg = Flag_Text(CB_NotCancelIR->isChecked());
    return p;
}

// The mark means touched, not different: putting an old value back does not clear it, only the
// next opening does.
void TFParGen::On_Change() {
    Is_Change = true;
}

bool TFParGen::Controllo_Dati() {
    TParGen_Fault f = Check_ParGen(Settings());
    if (f == TParGen_Fault::None)
        return true;
    Show_Error(this, Txt(ParGen_Fault_Text(f)));
    return false;
}

// The fields are checked first, so the user is not asked about folders or foreign changes for
// settings that cannot be saved. After a refused check or a failed write the window stays open
// with its entries.
void TFParGen::Btn_OKClick() {
    if (!Controllo_Dati())
        return;
    const std::string target = Path_To_Write(Kolvex.File_ParGen, Read_Stamp);
    // Empty when the user turned back, or kept the other version; in the latter case Path_To_Write
    // has already closed the window.
    if (target.empty())
        return;
    const bool own = target == Kolvex.File_ParGen;
    // The unreadable file is kept aside only when the write replaces it; a target in another
    // folder leaves it alone.
    kolvex::Status s = Write_ParGen(target, Settings(), Bad_File && own);
    if (!s) {
        Report_Write_Failure(this, s);
        return;
    }
    // Cleared only after a successful write, so that a retry after a failure still keeps the old
    // file.
    Bad_File = false;
    Report_Written_Elsewhere(target, Kolvex.File_ParGen);
    // accept() does not pass through reject(), so the mark still set raises no question.
    accept();
}

void TFParGen::Btn_CancelClick() {
    reject(); // asks text 416 when something changed
}

QString TFParGen::Leave_Question() const {
    return Txt(416);
}

// A group other than GB_CAN is taken for the Modbus one.
void TFParGen::Set_Group_Expanded(QGroupBox* group, bool expanded) {
    bool can = group == GB_CAN;
    QLabel* rate_label = can ? L_CAN_Baud : L_ModbusSlave_Baud;
    QComboBox* rate = can ? CB_CAN_Baud : CB_ModbusSlave_Baud;
    QToolButton* collapse = can ? Btn_GB_CAN_Collapse : Btn_GB_ModbusSlave_Collapse;
    QToolButton* expand = can ? Btn_GB_CAN_Expande : Btn_GB_ModbusSlave_Expande;
    rate_label->setVisible(expanded);
    rate->setVisible(expanded);
    collapse->setVisible(expanded);
    expand->setVisible(!expanded);
    (can ? GB_CAN_Visible : GB_ModbusSlave_Visible) = expanded;
    // Runs after the flag is set, because the layout is worked out from both groups' flags.
    Move_GroupBoxs();
}

void TFParGen::Move_GroupBoxs() {
    auto bottom = [](QWidget* w) { return w->y() + w->height(); };
    // The last check box gives the open height: 160 + 17 + 15 = 192. A row added below it would be
    // cut off unless this line follows.
    int can_height = GB_CAN_Visible ? bottom(CB_SendCANonRTR) + 15 : Collapsed_Height;
    GB_CAN->setGeometry(Group_Left, Group_Top, Group_Width, can_height);
    // The second group moves with the first: 70 + 192 + 6 = 268 when that is open, 70 + 26 + 6 =
    // 102 when it is folded.
    int modbus_top = Group_Top + can_height + Group_Gap;
    int modbus_height = GB_ModbusSlave_Visible ? bottom(CB_NotCancelIR) + 15 : Collapsed_Height;
    GB_ModbusSlave->setGeometry(Group_Left, modbus_top, Group_Width, modbus_height);
    int modbus_bottom = modbus_top + modbus_height;
    Btn_OK->move(Btn_OK->x(), modbus_bottom + 13);
    Btn_Cancel->move(Btn_Cancel->x(), modbus_bottom + 13);
    // The 54 holds the gap of 13, the button height of 28 and 13 below. With both groups open the
    // bottom is 268 + 192 = 460 and the window 514 high; with both folded it is 128 and 182.
    setFixedSize(312, modbus_bottom + 54);
}
