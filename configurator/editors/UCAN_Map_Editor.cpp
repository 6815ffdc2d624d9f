/*
 * Lets the user edit which Modbus register stands for which bytes of which CAN frame, for one
 * direction chosen by the parameters. Frames and registers are loaded into one list in memory when
 * the window is shown; the buttons, the clipboard and the CSV import change that list, and OK
 * writes the register map from it. The widgets mirror the list by row position, so each edit of
 * the registers is followed by a refill. Two flags pass between the methods: Preparing marks byte
 * changes made by the code, and Bytes_Chosen tells a byte pair the user wants from one merely
 * suggested.
 */
#include "UCAN_Map_Editor.h"

#include "UByte_Strip.h"
#include "UByte_Strip_View.h"
#include "UEditor_Texts.h"
#include "UEditor_Widgets.h"
#include "UFile_Dialog.h"
#include "UMessage.h"
#include "URegister_Addresses.h"
#include "URegister_Csv.h"
#include "URegister_Typing.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

namespace {

// A PosComp half holds 4 bits: no byte list offers more entries than that,
// whatever a hand-edited "Dimensin" says.
constexpr int Max_Byte_Entries = 15;
// The send list's place among the hinted controls of Set_Lang.
constexpr int Send_List_Hint = 14;

QLabel* Make_Label(QWidget* parent, int left, int top, int width = 210) {
    auto* l = new QLabel(parent);
    l->setGeometry(left, top, width, 16);
    return l;
}

// Nine visible rows show "None" and bytes 1 to 8 of an eight-byte frame without scrolling.
QComboBox* Make_Green_List(QWidget* parent, int top) {
    auto* c = new QComboBox(parent);
    c->setGeometry(407, top, 210, 22);
    c->setMaxVisibleItems(9);
    Set_Base_Colour(c, Green_Field_Colour);
    return c;
}

// Goes by the selection and not by currentRow(), which can name an entry that merely has the
// focus. Gives -1 when nothing is selected.
int Selected_Row(const QListWidget* list) {
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? -1 : list->row(chosen.first());
}

// Removes the entries after the first `keep`.
void Trim_Entries(QComboBox* list, int keep) {
    // Extra entries sit at the end, so removing from there leaves the positions of the regular
    // ones alone.
    while (list->count() > keep)
        list->removeItem(list->count() - 1);
}

// Selects the entry standing for `value`; a value with no entry gets one of
// its own (text `text`), so the list never stands without a selection.
void Select_Value(QComboBox* list, int base_count, int value, const QString& text) {
    // An extra entry left by an earlier call goes first, so at most one is ever present. With
    // base_count 9 (bytes 0 to 8) and value 12, findData gives -1, "12" is appended at index 9 and
    // selected; the next call trims it again.
    Trim_Entries(list, base_count);
    int i = list->findData(value);
    if (i < 0) {
        list->addItem(text, value);
        i = list->count() - 1;
    }
    list->setCurrentIndex(i);
}

// The frame list's "6/8 bytes used" of a frame.
QString Used_Text(const TCAN_Frame& frame) {
    const TByte_Strip s = Make_Byte_Strip(frame);
    return Txt(Text_Strip_Used).arg(s.Used).arg(s.Num_Byte);
}

} // namespace

// Creates the widgets, then connects them, and calls Set_Lang last because that writes to nearly
// every one of them. No map data is read here: that waits for FormShow.
TCAN_Map_Editor::TCAN_Map_Editor(const TMap_Editor_Params& params, QWidget* parent)
    : TEditor_Dialog(parent), Params(params) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(629, 496);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, 629, 69);

    L_Frames_1 = Make_Label(this, 8, 70, 201);
    L_Frames_2 = Make_Label(this, 8, 89, 201);
    LB_CAN_Frames = new QListWidget(this);
    LB_CAN_Frames->setGeometry(8, 108, 201, 296);

    L_Regs_1 = Make_Label(this, 215, 70, 178);
    L_Regs_2 = Make_Label(this, 215, 89, 178);
    LB_Modbus_Regs = new QListWidget(this);
    LB_Modbus_Regs->setGeometry(215, 108, 178, 296);
    Set_Base_Colour(LB_Modbus_Regs, Light_Blue_Colour);
    // A long entry ("send (beyond)") wraps instead of being cut at the edge.
    LB_Modbus_Regs->setWordWrap(true);
    LB_Modbus_Regs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    L_Index_1 = Make_Label(this, 407, 70);
    L_Index_2 = Make_Label(this, 407, 89);
    E_Index_Modbus = new QLineEdit(this);
    E_Index_Modbus->setGeometry(407, 108, 210, 21);
    Set_Base_Colour(E_Index_Modbus, Green_Field_Colour);
    L_High_1 = Make_Label(this, 407, 145);
    L_High_2 = Make_Label(this, 407, 164);
    CB_Byte_High_Part = Make_Green_List(this, 183);
    L_Low_1 = Make_Label(this, 407, 220);
    L_Low_2 = Make_Label(this, 407, 239);
    CB_Byte_Low_Part = Make_Green_List(this, 258);
    // The receive direction has no send list. Code shared by both directions therefore tests
    // CB_SendCAN_OnModWrite, or Is_Transmit(), before touching it.
    if (Is_Transmit()) {
        L_Send_on_Write = Make_Label(this, 407, 295);
        CB_SendCAN_OnModWrite = new QComboBox(this);
        CB_SendCAN_OnModWrite->setGeometry(407, 314, 210, 22);
    }
    Btn_Create = Make_Button(this, 407, 351, 102, 28);
    Btn_Modify = Make_Button(this, 515, 351, 102, 28);
    Btn_Delete = Make_Button(this, 407, 385, 102, 28);
    Btn_Copy = Make_Button(this, 407, 419, 102, 28);
    Btn_Paste = Make_Button(this, 515, 419, 102, 28);

    P_Buttons = new QWidget(this);
    P_Buttons->setGeometry(0, 496 - 40, 629, 40);
    Btn_OK = Make_Button(P_Buttons, 16, 6, 110, 28, "ok");
    Btn_Cancel = Make_Button(P_Buttons, 134, 6, 110, 28, "cancel");
    Btn_Export = Make_Button(P_Buttons, 385, 6, 110, 28);
    Btn_Import = Make_Button(P_Buttons, 503, 6, 110, 28);
    // Buttons in a QDialog are auto-default, so Enter in a line edit would also press one of them.
    // Enter has its own meaning in the address and search fields, hence this is switched off.
    for (QPushButton* b : {Btn_Create, Btn_Modify, Btn_Delete, Btn_Copy, Btn_Paste, Btn_OK,
                           Btn_Cancel, Btn_Export, Btn_Import})
        b->setAutoDefault(false);
    E_Find = new QLineEdit(P_Buttons);
    E_Find->setGeometry(252, 9, 125, 22);
    E_Find->setClearButtonEnabled(true);
    connect(E_Find, &QLineEdit::returnPressed, this, &TCAN_Map_Editor::Find_Register_Click);
    connect(E_Index_Modbus, &QLineEdit::returnPressed, this, &TCAN_Map_Editor::E_Index_ModbusEnter);
    // A digit typed in a byte list picks that byte.
    CB_Byte_High_Part->installEventFilter(this);
    CB_Byte_Low_Part->installEventFilter(this);
    for (QComboBox* list : {CB_Byte_High_Part, CB_Byte_Low_Part}) {
        // Fires for changes made by the code as well, so Preparing has to be set around each
        // change that is merely a suggestion.
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!Preparing)
                Bytes_Chosen = true;
        });
        // Picking the entry that is already current changes no index, but it is still a choice: a
        // user who opens the list and takes "None" again means it. The activated signal covers
        // that case.
        connect(list, &QComboBox::activated, this, [this] { Bytes_Chosen = true; });
    }
    LB_CAN_Frames->installEventFilter(this);

    // Ctrl+V outside the edit fields takes registers from the clipboard; the
    // register list offers the same in its menu.
    auto* paste = new QAction(this);
    // No member holds this action, so Set_Lang finds it again by this name to give it its text.
    paste->setObjectName(QStringLiteral("Paste_Registers"));
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WindowShortcut);
    connect(paste, &QAction::triggered, this,
            [this] { Paste_Registers(QGuiApplication::clipboard()->text()); });
    // Added to the window the action gets its shortcut; the same action added to the register list
    // gives the menu entry.
    addAction(paste);
    LB_Modbus_Regs->addAction(paste);
    LB_Modbus_Regs->setContextMenuPolicy(Qt::ActionsContextMenu);

    // A list's focus makes an entry current without choosing it: only a
    // selected entry counts.
    connect(LB_CAN_Frames, &QListWidget::itemSelectionChanged, this,
            &TCAN_Map_Editor::LB_CAN_FramesClick);
    connect(LB_Modbus_Regs, &QListWidget::itemSelectionChanged, this,
            &TCAN_Map_Editor::LB_Modbus_RegsClick);
    connect(Btn_Create, &QPushButton::clicked, this, &TCAN_Map_Editor::Add_Mod_Reg);
    connect(Btn_Modify, &QPushButton::clicked, this, &TCAN_Map_Editor::Modify_Mod_Reg);
    connect(Btn_Delete, &QPushButton::clicked, this, &TCAN_Map_Editor::Delete_Mod_Reg);
    connect(Btn_Copy, &QPushButton::clicked, this, &TCAN_Map_Editor::Copy_Mod_Reg);
    connect(Btn_Paste, &QPushButton::clicked, this, &TCAN_Map_Editor::Paste_Mod_Reg);
    connect(Btn_OK, &QPushButton::clicked, this, &TCAN_Map_Editor::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TCAN_Map_Editor::reject);
    connect(Btn_Export, &QPushButton::clicked, this, &TCAN_Map_Editor::Btn_ExportClick);
    connect(Btn_Import, &QPushButton::clicked, this, &TCAN_Map_Editor::Btn_ImportClick);

    // Under both lists: the selected frame's bytes; a byte clicked there is
    // chosen in the byte lists.
    Strip_View = new TByte_Strip_View(this);
    Strip_View->setGeometry(8, 410, 385, 40);
    // Not held back by Preparing: the strip shows suggested bytes as well as chosen ones.
    for (QComboBox* list : {CB_Byte_High_Part, CB_Byte_Low_Part})
        connect(list, &QComboBox::currentIndexChanged, this, &TCAN_Map_Editor::Show_Strip);
    connect(Strip_View, &TByte_Strip_View::Byte_Chosen, this, [this](int byte, bool low) {
        QComboBox* list = low ? CB_Byte_Low_Part : CB_Byte_High_Part;
        // A byte that the list does not offer is ignored. Otherwise the change of index runs the
        // same handlers as a choice in the list, so Bytes_Chosen is set too.
        const int i = list->findData(byte);
        if (i >= 0)
            list->setCurrentIndex(i);
    });

    Set_Lang();
}

// Can run again while the map is being edited: it rewrites texts in place or refills lists, and
// does not touch the frames and registers in memory.
void TCAN_Map_Editor::Set_Lang() {
    const TMap_Texts& t = Params.Texts;
    setWindowTitle(Txt(t.Title));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(t.Description));
    L_Frames_1->setText(Txt(t.Frames_1));
    L_Frames_2->setText(Txt(t.Frames_2));
    L_Regs_1->setText(Txt(t.Regs_1));
    L_Regs_2->setText(Txt(t.Regs_2));
    L_Index_1->setText(Txt(t.Index_1));
    L_Index_2->setText(Txt(t.Index_2));
    L_High_1->setText(Txt(t.High_1));
    L_High_2->setText(Txt(t.High_2));
    L_Low_1->setText(Txt(t.Low_1));
    L_Low_2->setText(Txt(t.Low_2));
    Btn_Create->setText(Txt(t.Create));
    Btn_Modify->setText(Txt(t.Modify));
    Btn_Delete->setText(Txt(t.Delete));
    Btn_Copy->setText(Txt(t.Copy));
    Btn_Paste->setText(Txt(t.Paste));
    Btn_OK->setText(Txt(t.OK));
    Btn_Cancel->setText(Txt(t.Cancel));
    Btn_Export->setText(Txt(t.Export));
    Btn_Import->setText(Txt(t.Import));

    // The order here is the order of the hint texts, counted from First_Hint. The send list must
    // stay last: it may be null, a null entry takes no number, and anywhere else it would shift
    // the hints after it. Its position, counted from 0, is Send_List_Hint.
    QWidget* hinted[] = {
        LB_CAN_Frames, LB_Modbus_Regs, E_Index_Modbus, CB_Byte_High_Part, CB_Byte_Low_Part,
        Btn_Create,    Btn_Modify,     Btn_Delete,     Btn_Copy,          Btn_Paste,
        Btn_OK,        Btn_Cancel,     Btn_Export,     Btn_Import,        CB_SendCAN_OnModWrite};
    int n = 0;
    for (QWidget* w : hinted)
        if (w)
            w->setToolTip(Txt(t.First_Hint + n++));

    E_Find->setPlaceholderText(Txt(Txt_Map(Map_Text_Find)));
    E_Find->setToolTip(Txt(Txt_Map(Map_Text_Find_Hint)));
    for (QAction* a : actions())
        if (a->objectName() == QLatin1String("Paste_Registers"))
            a->setText(Txt(Txt_Map(Map_Text_Paste_Menu)));
    // The lists carry texts of the table too; what is selected stays so.
    if (!Lista_CAN_Frame.empty()) {
        Refresh_Frame_Texts();
        // Read before the refill, which clears the list and leaves nothing selected.
        const int r = Selected_Row(LB_Modbus_Regs);
        Aggiorna_Lista_ModReg();
        if (r >= 0 && r < LB_Modbus_Regs->count()) {
            // Without the blocker, selecting the row would run LB_Modbus_RegsClick and overwrite
            // an address or bytes the user is still editing with the stored ones.
            QSignalBlocker block(LB_Modbus_Regs);
            LB_Modbus_Regs->setCurrentRow(r);
        }
        for (QComboBox* list : {CB_Byte_High_Part, CB_Byte_Low_Part})
            for (int i = 0; i < list->count(); ++i)
                list->setItemText(i, Byte_Text(list->itemData(i).toInt()));
    }

    if (Is_Transmit()) {
        L_Send_on_Write->setText(Txt(t.Send_on_Write));
        QSignalBlocker block(CB_SendCAN_OnModWrite);
        CB_SendCAN_OnModWrite->clear();
        CB_SendCAN_OnModWrite->addItem(Txt(t.Send_False), 0);
        CB_SendCAN_OnModWrite->addItem(Txt(t.Send_True), 1);
        CB_SendCAN_OnModWrite->setCurrentIndex(0);
        // A disabled list shows the effect of a write and not the register's own choice, so the
        // shown entry is worked out again from Write_Choice after the refill.
        if (!CB_SendCAN_OnModWrite->isEnabled())
            Select_Write(Write_Choice);
        Show_Send_Hint();
    }
}

// Without a send list, as in the receive direction, the switch counts as off.
bool TCAN_Map_Editor::Sends(const TMod_Reg& reg) const {
    // The list is usable exactly when the switch is on.
    return Sends_Frame_On_Write(CB_SendCAN_OnModWrite && CB_SendCAN_OnModWrite->isEnabled(), reg);
}

// Needs the send list to exist, so it is called under Is_Transmit(). Has to be called again
// whenever the list is enabled or disabled.
void TCAN_Map_Editor::Show_Send_Hint() {
    CB_SendCAN_OnModWrite->setToolTip(CB_SendCAN_OnModWrite->isEnabled()
                                          ? Txt(Params.Texts.First_Hint + Send_List_Hint)
                                          : Txt(Text_Send_Always));
}

void TCAN_Map_Editor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading again then would throw away the edits made so far.
    if (!event->spontaneous())
        FormShow();
}

// Loads frames and map afresh, fills the lists, and reports trouble with the files last, when the
// window already shows what could be read.
void TCAN_Map_Editor::FormShow() {
    // The parameters hold pointers to members of Kolvex, so the direction decides which of its
    // paths are meant here.
    const std::string& frame_path = Kolvex.*Params.Frame_File;
    const std::string& map_path = Kolvex.*Params.Map_File;
    if (Is_Transmit()) {
        // Must come before the lists are filled: the send marks of the register entries depend on
        // whether this list is enabled.
        CB_SendCAN_OnModWrite->setEnabled(Read_Write_CAN_on_Req(Kolvex.File_ParGen));
        Show_Send_Hint();
    }

    TRegister_Map_Load load = Load_Register_Map(Params.Direction, frame_path, map_path);
    Lista_CAN_Frame = std::move(load.Frames);
    // The copy Has_Changes compares with; it must be taken before any edit.
    Loaded_Frames = Lista_CAN_Frame;
    // Without its frames the map cannot be read, and OK would replace it by an
    // empty one: the old map is then kept aside as it is for a broken map.
    std::error_code ec;
    // With the error code given, a failing check yields false instead of throwing.
    bool map_exists = std::filesystem::exists(kolvex::Path_From_Utf8(map_path), ec);
    bool frames_lost = load.Frame_File.Failed() && map_exists;
    Keep_Map_Copy = load.Map_File.Failed() || frames_lost;
    // Kept for Btn_OKClick, which hands both stamps to Path_To_Write so that a file changed in the
    // meantime is noticed.
    Frame_Stamp = load.Frame_File.Stamp;
    // Without frames the map was not read; OK replaces what it holds now.
    Map_Stamp = Lista_CAN_Frame.empty() ? kolvex::Stamp_Of_File(kolvex::Path_From_Utf8(map_path))
                                        : load.Map_File.Stamp;

    // Leaves no frame selected. The selection made next therefore raises the selection signal, and
    // LB_CAN_FramesClick fills the register and byte lists. Last_Frame is clamped because the list
    // may now be shorter than when it was set: 7 becomes 4 with five frames.
    Refresh_All();
    // Ready to type: a frame chosen, the address field in focus.
    if (!Lista_CAN_Frame.empty())
        LB_CAN_Frames->setCurrentRow(std::clamp(Last_Frame, 0, int(Lista_CAN_Frame.size()) - 1));
    E_Index_Modbus->setFocus();
    Report_Gone_Project();
    Report_Read_Failure(this, load.Frame_File, frames_lost ? map_path : std::string());
    Report_Read_Failure(this, load.Map_File,
                        load.Map_File.State == TFile_State::Not_Well_Formed ? map_path
                                                                            : std::string());
}

// Compares whole contents and keeps no "modified" flag, so an edit that is put back by hand no
// longer counts as a change.
bool TCAN_Map_Editor::Has_Changes() const {
    return Lista_CAN_Frame != Loaded_Frames;
}

// The order matters: the register and byte lists depend on the selected frame, and the fields need
// the byte lists filled before they can select an entry. The frame selection is lost, so callers
// that want to keep it use Refresh_Frame_Texts instead.
void TCAN_Map_Editor::Refresh_All() {
    Aggiorna_Lista_Frame();
    Aggiorna_Lista_ModReg();
    Aggiorna_Lista_Byte();
    Aggiorna_Green_Fields();
}

// ---- lists and fields ----

int TCAN_Map_Editor::Selected_Frame() const {
    // The bounds check keeps a row that has no frame behind it from being used as an index;
    // callers need only test for a negative result.
    int i = Selected_Row(LB_CAN_Frames);
    return i >= 0 && std::size_t(i) < Lista_CAN_Frame.size() ? i : -1;
}

// A row number is also the position in Lista_Mod_Reg of the selected frame. That holds because the
// register list is refilled after each edit and each change of frame.
int TCAN_Map_Editor::Selected_Reg() const {
    int f = Selected_Frame();
    int i = Selected_Row(LB_Modbus_Regs);
    if (f < 0 || i < 0 || std::size_t(i) >= Lista_CAN_Frame[std::size_t(f)].Lista_Mod_Reg.size())
        return -1;
    return i;
}

// Without a frame 0, so that the byte lists offer "None" alone. A length outside the range is
// clamped: 40 gives 15 and -1 gives 0.
int TCAN_Map_Editor::Selected_Num_Byte() const {
    int f = Selected_Frame();
    if (f < 0)
        return 0;
    return std::clamp(Lista_CAN_Frame[std::size_t(f)].Num_Byte, 0, Max_Byte_Entries);
}

QString TCAN_Map_Editor::Byte_Text(int byte) const {
    return byte == 0 ? Txt(Params.Texts.None) : Txt(Params.Texts.Byte) + QString::number(byte);
}

// Entry data, not the index, carries the value. A list without a current entry, as it is for a
// moment between clear() and the first addItem(), reads as 0.
int TCAN_Map_Editor::Byte_Of(const QComboBox* list) {
    return list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
}

// The 1 counts the "None" entry: a frame of 8 bytes has 9 regular entries. A register on byte 10
// of that frame gets an extra entry, which Checked_Bytes later refuses to store.
void TCAN_Map_Editor::Select_Byte(QComboBox* list, int byte) {
    Select_Value(list, 1 + Selected_Num_Byte(), byte, Byte_Text(byte));
}

// Offers bytes without counting them as the user's choice. Preparing mutes the handler during the
// change, and Bytes_Chosen is cleared afterwards, so Add_Mod_Reg can tell an offered "None" from a
// chosen one.
void TCAN_Map_Editor::Prepare_Bytes(int hi, int lo) {
    Preparing = true;
    Select_Byte(CB_Byte_High_Part, hi);
    Select_Byte(CB_Byte_Low_Part, lo);
    Preparing = false;
    Bytes_Chosen = false;
}

void TCAN_Map_Editor::Select_Write(int write) {
    if (!CB_SendCAN_OnModWrite)
        return;
    // Remembered apart from the list, because a disabled list may show another value. Fields_Reg
    // stores this one in that case, so a register does not lose its setting by being edited while
    // the switch is off.
    Write_Choice = write;
    // With the switch off the list shows what a write does; the register
    // keeps its own choice for when the switch is on.
    TMod_Reg reg;
    reg.Write = write;
    const int shown = CB_SendCAN_OnModWrite->isEnabled() ? write : int(Sends(reg));
    // Entries 0 and 1 are the regular ones; another value, say 5, is shown as its bare number in
    // an extra entry.
    Select_Value(CB_SendCAN_OnModWrite, 2, shown, QString::number(shown));
}

QString TCAN_Map_Editor::Frame_Item_Text(const TCAN_Frame& f) const {
    // Below CobID and type, what tells frames apart: bytes used of the
    // length, and the mnemonic.
    return QString::fromStdString(f.Cob_ID) + QLatin1Char('\t') +
           QString::fromStdString(f.CobType) + QStringLiteral("\n    ") + Used_Text(f) +
           QStringLiteral("  ") + QString::fromStdString(f.Mnemonic);
}

void TCAN_Map_Editor::Aggiorna_Lista_Frame() {
    // Clearing and filling must not run LB_CAN_FramesClick, which would refill the other lists
    // from a half-built frame list.
    QSignalBlocker block(LB_CAN_Frames);
    LB_CAN_Frames->clear();
    for (const TCAN_Frame& f : Lista_CAN_Frame) {
        LB_CAN_Frames->addItem(Frame_Item_Text(f));
        LB_CAN_Frames->item(LB_CAN_Frames->count() - 1)->setToolTip(Frame_Item_Text(f));
    }
    LB_CAN_Frames->setCurrentRow(-1);
}

// Changes the labels in place, so selection and scroll position survive. Rows and frames must
// still correspond, which holds as long as no frame was added or removed since the list was
// filled.
void TCAN_Map_Editor::Refresh_Frame_Texts() {
    for (int i = 0; i < LB_CAN_Frames->count() && std::size_t(i) < Lista_CAN_Frame.size(); ++i) {
        const QString label = Frame_Item_Text(Lista_CAN_Frame[std::size_t(i)]);
        LB_CAN_Frames->item(i)->setText(label);
        LB_CAN_Frames->item(i)->setToolTip(label);
    }
}

void TCAN_Map_Editor::Aggiorna_Lista_ModReg() {
    // Every edit of the map rebuilds the register list: the strip follows here.
    Fill_Register_List();
    Show_Strip();
}

void TCAN_Map_Editor::Fill_Register_List() {
    // With signals blocked the fields beside the list keep their contents through a refill. Modify
    // and Delete rely on this: afterwards no register is selected, yet its values can still be
    // edited further.
    QSignalBlocker block(LB_Modbus_Regs);
    LB_Modbus_Regs->clear();
    int f = Selected_Frame();
    if (f < 0)
        return;
    const TCAN_Frame& frame = Lista_CAN_Frame[std::size_t(f)];
    for (const TMod_Reg& reg : frame.Lista_Mod_Reg) {
        QString entry = QString::fromStdString(reg.Ind_Mod) + QStringLiteral("; ") +
                        Byte_Text(reg.HiPart) + QStringLiteral("; ") + Byte_Text(reg.LoPart) +
                        QLatin1Char(';');
        // The values 0 and 1 get the bare mark; another value is spelled out, so that Write 3 ends
        // in "=3".
        if (Is_Transmit() && Sends(reg))
            entry += QLatin1Char(' ') + Txt(Txt_Map(Map_Text_Send_Mark)) +
                     (reg.Write == 0 || reg.Write == 1 ? QString()
                                                       : QStringLiteral("=%1").arg(reg.Write));
        LB_Modbus_Regs->addItem(entry);
        QListWidgetItem* item = LB_Modbus_Regs->item(LB_Modbus_Regs->count() - 1);
        item->setToolTip(entry);
        // Kept as loaded, but never silently: such bytes do not exist.
        if (Beyond_Frame(reg, frame)) {
            item->setText(entry + Txt(Txt_Map(Map_Text_Beyond_Mark)));
            item->setForeground(Qt::red);
            // Names the larger of the two bytes: with high 9 and low 2 in a frame of 8 the hint
            // speaks of byte 9 and length 8.
            item->setToolTip(Txt(Txt_Map(Map_Text_Byte_Beyond))
                                 .arg(std::max(reg.HiPart, reg.LoPart))
                                 .arg(frame.Num_Byte));
        }
    }
    LB_Modbus_Regs->setCurrentRow(-1);
}

// Redraws the strip from the selected frame, the selected register and the two byte lists, so it
// has to run after any of these changes.
void TCAN_Map_Editor::Show_Strip() {
    if (!Strip_View)
        return;
    const int f = Selected_Frame();
    if (f < 0) {
        Strip_View->Show_Frame(nullptr, -1, 0, 0);
        return;
    }
    const TCAN_Frame& frame = Lista_CAN_Frame[std::size_t(f)];
    Strip_View->Show_Frame(&frame, Selected_Reg(), Byte_Of(CB_Byte_High_Part),
                           Byte_Of(CB_Byte_Low_Part));
    QListWidgetItem* item = LB_CAN_Frames->item(f);
    const QString label = Frame_Item_Text(frame);
    // An edit can change the count of used bytes in the label. Only the selected frame is brought
    // up to date here; where other frames may have changed, Refresh_Frame_Texts is needed.
    if (item && item->text() != label) {
        item->setText(label);
        item->setToolTip(label);
    }
}

// With a register selected the fields show it. Otherwise the address is cleared and the first free
// bytes of the frame are offered through Prepare_Bytes, so they do not count as chosen.
void TCAN_Map_Editor::Aggiorna_Green_Fields() {
    int f = Selected_Frame();
    int r = Selected_Reg();
    if (f >= 0 && r >= 0) {
        const TMod_Reg& reg = Lista_CAN_Frame[std::size_t(f)].Lista_Mod_Reg[std::size_t(r)];
        E_Index_Modbus->setText(QString::fromStdString(reg.Ind_Mod));
        Select_Byte(CB_Byte_High_Part, reg.HiPart);
        Select_Byte(CB_Byte_Low_Part, reg.LoPart);
        Select_Write(reg.Write);
    } else {
        E_Index_Modbus->clear();
        auto [hi, lo] =
            f >= 0 ? First_Free_Bytes(Lista_CAN_Frame[std::size_t(f)]) : std::pair{0, 0};
        Prepare_Bytes(hi, lo);
    }
}

void TCAN_Map_Editor::Aggiorna_Lista_Byte() {
    // clear(), the first addItem() and setCurrentIndex() all raise the index signal; without the
    // flag a mere refill would look like a choice by the user.
    Preparing = true;
    for (QComboBox* list : {CB_Byte_High_Part, CB_Byte_Low_Part}) {
        list->clear();
        for (int b = 0; b <= Selected_Num_Byte(); ++b)
            list->addItem(Byte_Text(b), b);
        list->setCurrentIndex(0);
    }
    Preparing = false;
    Bytes_Chosen = false;
    Select_Write(New_Register_Write);
}

// The register list goes first: its refill drops the selection, so Aggiorna_Green_Fields takes the
// branch that offers free bytes. That branch also clears the address, which is why the text is
// saved before and put back after.
void TCAN_Map_Editor::LB_CAN_FramesClick() {
    // The address typed stays: a run of registers goes on on the next frame.
    const QString typed = E_Index_Modbus->text();
    Aggiorna_Lista_ModReg();
    Aggiorna_Lista_Byte();
    Aggiorna_Green_Fields();
    E_Index_Modbus->setText(typed);
    Show_Strip();
}

bool TCAN_Map_Editor::eventFilter(QObject* watched, QEvent* event) {
    // The list's focus makes an entry current without choosing it: the first
    // arrow key chooses that entry instead of passing over it.
    if (watched == LB_CAN_Frames && event->type() == QEvent::KeyPress && Selected_Frame() < 0 &&
        LB_CAN_Frames->count() > 0) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Space) {
            LB_CAN_Frames->setCurrentRow(std::max(LB_CAN_Frames->currentRow(), 0));
            // The key is used up here; passed on, it would move the selection one row further.
            return true;
        }
    }
    auto* list = qobject_cast<QComboBox*>(watched);
    if (list && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // The digit is swallowed even when the frame has no such byte, so the box does not start
        // its own search by text. Typing 7 for a frame of 4 bytes changes nothing. One key is one
        // digit, so bytes from 10 on have to be picked from the list.
        if (typed.size() == 1 && typed[0].isDigit()) {
            int i = list->findData(typed[0].digitValue());
            if (i >= 0) {
                list->setCurrentIndex(i);
                Bytes_Chosen = true; // "None" too, when typed
            }
            return true;
        }
    }
    return TEditor_Dialog::eventFilter(watched, event);
}

void TCAN_Map_Editor::LB_Modbus_RegsClick() {
    Aggiorna_Green_Fields();
    Show_Strip();
}

// ---- register buttons ----

std::int64_t TCAN_Map_Editor::Checked_Address(int frame_pos, int reg_pos) {
    // Returns -1 after telling the user why, so callers just stop on a negative result. frame_pos
    // and reg_pos name the register to leave out of the search: Modify_Mod_Reg passes its own, so
    // that a register can keep its address, and Add_Mod_Reg passes -1, -1 to compare with all of
    // them.
    std::int64_t address = Mod_Address(E_Index_Modbus->text().toStdString());
    if (address < 0) {
        Show_Error(this, Txt(Params.Texts.Range_Error));
        return -1;
    }
    int holder = Frame_Using_Address(Lista_CAN_Frame, address, frame_pos, reg_pos);
    if (holder >= 0) {
        Show_Error(this, Txt(Params.Texts.Used_Error) + QLatin1Char('\n') +
                             Txt(Txt_Map(Map_Text_Address_Used_By))
                                 .arg(QString::fromStdString(
                                     Frame_Label(Lista_CAN_Frame[std::size_t(holder)]))));
        return -1;
    }
    return address;
}

// The lists can hold a byte the frame lacks, because Select_Byte adds an entry for it. A register
// copied from byte 7 and pasted onto a frame of 4 bytes is stopped here.
bool TCAN_Map_Editor::Checked_Bytes() {
    int num_byte = Selected_Num_Byte();
    for (QComboBox* list : {CB_Byte_High_Part, CB_Byte_Low_Part}) {
        int byte = Byte_Of(list);
        if (byte > num_byte) {
            Show_Error(this, Txt(Txt_Map(Map_Text_Byte_Beyond)).arg(byte).arg(num_byte));
            return false;
        }
    }
    return true;
}

// Checks nothing: callers run Checked_Address and Checked_Bytes first. Without a send list, Write
// keeps the default of TMod_Reg.
TMod_Reg TCAN_Map_Editor::Fields_Reg() const {
    TMod_Reg reg;
    reg.Ind_Mod = E_Index_Modbus->text().toStdString();
    reg.HiPart = Byte_Of(CB_Byte_High_Part);
    reg.LoPart = Byte_Of(CB_Byte_Low_Part);
    if (CB_SendCAN_OnModWrite)
        reg.Write =
            CB_SendCAN_OnModWrite->isEnabled() ? Byte_Of(CB_SendCAN_OnModWrite) : Write_Choice;
    return reg;
}

// As a refill leaves no register selected, Enter after an addition makes the next register instead
// of changing the last one.
void TCAN_Map_Editor::E_Index_ModbusEnter() {
    if (Selected_Reg() >= 0)
        Modify_Mod_Reg();
    else
        Add_Mod_Reg();
}

// Appends a register made from the fields, then sets the fields up for the next one. When no bytes
// were chosen or offered, it only prepares bytes, here or on a later frame, and leaves the adding
// to the next press.
void TCAN_Map_Editor::Add_Mod_Reg() {
    int f = Selected_Frame();
    if (f < 0) {
        Show_Error(this, Txt(Txt_Map(Map_Text_No_Frame)));
        return;
    }
    // "None" on both bytes makes a register only when the user chose it; here
    // the frame had no byte left to offer.
    if (!Bytes_Chosen && Byte_Of(CB_Byte_High_Part) == 0 && Byte_Of(CB_Byte_Low_Part) == 0) {
        auto [hi, lo] = First_Free_Bytes(Lista_CAN_Frame[std::size_t(f)]);
        // The frame has free bytes after all, for instance before the point where the run began.
        // They are offered and nothing is stored yet, so the user sees them first.
        if (hi > 0 || lo > 0) {
            Prepare_Bytes(hi, lo);
            return;
        }
        int next = Next_Frame_With_Free_Bytes(Lista_CAN_Frame, f, false);
        if (next < 0) {
            Show_Error(this, Txt(Txt_Map(Map_Text_No_Free_Byte)));
            return;
        }
        // Runs LB_CAN_FramesClick, which keeps the typed address and offers the new frame's free
        // bytes.
        LB_CAN_Frames->setCurrentRow(next);
        LB_CAN_Frames->scrollToItem(LB_CAN_Frames->item(next));
        Show_Info(
            this,
            Txt(Txt_Map(Map_Text_Frame_Full))
                .arg(QString::fromStdString(Frame_Label(Lista_CAN_Frame[std::size_t(f)])),
                     QString::fromStdString(Frame_Label(Lista_CAN_Frame[std::size_t(next)]))));
        E_Index_Modbus->setFocus();
        return;
    }
    // The address is checked first, and the byte check is skipped when it fails, so the user gets
    // one message at a time.
    if (Checked_Address(-1, -1) < 0 || !Checked_Bytes())
        return;
    TCAN_Frame& frame = Lista_CAN_Frame[std::size_t(f)];
    const TMod_Reg made = Fields_Reg();
    frame.Lista_Mod_Reg.push_back(made);
    Last_Frame = f;
    Aggiorna_Lista_ModReg();
    LB_Modbus_Regs->scrollToBottom();
    // Ready for the next register of a run: the next address on the next
    // free bytes, so that Enter alone makes it.
    E_Index_Modbus->setText(QString::fromStdString(Next_Address_Text(made.Ind_Mod)));
    // If the run cannot go on elsewhere, it stays on this frame. With nothing free after the bytes
    // just used, the pair is 0, 0 and the next press enters the "None" branch at the top.
    if (!Run_On_Next_Frame(f, made)) {
        auto [hi, lo] = Next_Free_Bytes(frame, made.HiPart, made.LoPart);
        Prepare_Bytes(hi, lo);
    }
    E_Index_Modbus->selectAll();
}

// Moves a run to a later frame once the present one has no free bytes after those of `made`; true
// means it moved and the bytes are prepared. After a register on the last two bytes of a frame,
// the next one is thus offered on another frame. A register with "None" on both sides takes no
// bytes and never moves on.
bool TCAN_Map_Editor::Run_On_Next_Frame(int frame_pos, const TMod_Reg& made) {
    const TCAN_Frame& frame = Lista_CAN_Frame[std::size_t(frame_pos)];
    if (made.HiPart == 0 && made.LoPart == 0)
        return false;
    if (Next_Free_Bytes(frame, made.HiPart, made.LoPart) != std::pair{0, 0})
        return false;
    // The last argument is true when the run fills both halves, so the frame looked for has to
    // suit such a register.
    int next =
        Next_Frame_With_Free_Bytes(Lista_CAN_Frame, frame_pos, made.HiPart > 0 && made.LoPart > 0);
    if (next < 0)
        return false;
    LB_CAN_Frames->setCurrentRow(next); // keeps the address typed
    LB_CAN_Frames->scrollToItem(LB_CAN_Frames->item(next));
    // The first free bytes on the sides the run used (Next_Free_Bytes with
    // no register on them is the frame's first pair or byte).
    auto [hi, lo] = Next_Free_Bytes(Lista_CAN_Frame[std::size_t(next)], made.HiPart, made.LoPart);
    // Must follow the change of frame, whose handler rebuilds the byte lists and offers bytes of
    // its own; these replace them.
    Prepare_Bytes(hi, lo);
    return true;
}

// Replaces the register in place, so its position in the frame stays. Nothing is stored unless
// both checks pass.
void TCAN_Map_Editor::Modify_Mod_Reg() {
    int f = Selected_Frame();
    int r = Selected_Reg();
    if (f < 0 || r < 0 || Checked_Address(f, r) < 0 || !Checked_Bytes())
        return;
    Lista_CAN_Frame[std::size_t(f)].Lista_Mod_Reg[std::size_t(r)] = Fields_Reg();
    Last_Frame = f;
    Aggiorna_Lista_ModReg();
}

void TCAN_Map_Editor::Delete_Mod_Reg() {
    int f = Selected_Frame();
    int r = Selected_Reg();
    if (f < 0 || r < 0)
        return;
    // Only the map in memory changes, and without a question. The fields still show the deleted
    // values, as the refill does not touch them.
    auto& regs = Lista_CAN_Frame[std::size_t(f)].Lista_Mod_Reg;
    regs.erase(regs.begin() + r);
    Last_Frame = f;
    Aggiorna_Lista_ModReg();
}

// Takes the values stored in the map, not edits still standing in the fields. They are copied, so
// they outlast a change or deletion of the register.
void TCAN_Map_Editor::Copy_Mod_Reg() {
    int f = Selected_Frame();
    int r = Selected_Reg();
    if (f < 0 || r < 0)
        return;
    const TMod_Reg& reg = Lista_CAN_Frame[std::size_t(f)].Lista_Mod_Reg[std::size_t(r)];
    ACopy_Ind_Mod = reg.Ind_Mod;
    ACopy_HiPort = reg.HiPart;
    ACopy_LoPort = reg.LoPart;
    ACopy_Write = reg.Write;
}

// Fills the fields only; Create or Modify then stores them. While the copied register still holds
// its address, Create refuses that address, so it has to be changed first.
void TCAN_Map_Editor::Paste_Mod_Reg() {
    E_Index_Modbus->setText(QString::fromStdString(ACopy_Ind_Mod));
    Select_Byte(CB_Byte_High_Part, ACopy_HiPort);
    Select_Byte(CB_Byte_Low_Part, ACopy_LoPort);
    Bytes_Chosen = true; // as the copied register had them
    Select_Write(ACopy_Write);
}

// ---- OK, export, import ----

void TCAN_Map_Editor::Btn_OKClick() {
    // Each early return leaves the window open with the edits intact; accept() is reached only
    // after the map was written.
    const std::string& own_path = Kolvex.*Params.Map_File;
    // The map's frame numbers mean the frames this window read: a frame file
    // changed since is asked about as the map itself is.
    const std::string target = Path_To_Write(
        own_path, Map_Stamp, {{kolvex::Path_From_Utf8(Kolvex.*Params.Frame_File), Frame_Stamp}});
    // An empty path means there is nowhere to write, so nothing has been saved and the window
    // stays.
    if (target.empty())
        return;
    // The old map is kept aside only when it is about to be replaced. Written to another path, it
    // stays where it is anyway.
    kolvex::Status s = Save_Register_Map(Params.Direction, target, Lista_CAN_Frame,
                                         Keep_Map_Copy && target == own_path);
    if (!s) {
        Report_Write_Failure(this, s);
        return;
    }
    Keep_Map_Copy = false;
    Report_Written_Elsewhere(target, own_path);
    accept();
}

void TCAN_Map_Editor::Btn_ExportClick() {
    std::string path = Path_Join(Kolvex.Dir_Project, Csv_File_Name(Params.Direction));
    // Exports the list as it stands in the window, including edits not yet confirmed with OK.
    kolvex::Status s = Export_Csv(path, Params.Direction, Lista_CAN_Frame);
    if (!s)
        Report_Write_Failure(this, s);
    else
        Show_Info(this, Txt(Txt_Map(Map_Text_Csv_Exported)).arg(QString::fromStdString(path)));
}

namespace {

// The longest report shown in one message box; the rest is counted.
constexpr std::size_t Report_Lines_Shown = 30;

} // namespace

// Works on the list in memory: the map file changes only with OK, and Cancel drops what was
// imported.
void TCAN_Map_Editor::Btn_ImportClick() {
    if (!Ask_Yes(this, Txt(Params.Texts.Import_Question)))
        return;
    QString path =
        Open_File_Name(this, Txt(Params.Texts.Import), QString::fromStdString(Kolvex.Dir_Project),
                       QStringLiteral("CSV File (*.csv)"));
    if (path.isEmpty())
        return;
    // A file that cannot be read, or of which no line can be read, leaves the
    // map as it was.
    TCsv_Import_Report report;
    kolvex::Status s = Import_Csv(path.toStdString(), Params.Direction, Lista_CAN_Frame, &report);
    if (!s) {
        Show_Error(this, Txt(Txt_Map(Map_Text_Csv_Not_Imported)) + QLatin1Char('\n') +
                             QString::fromStdString(s.reason));
        return;
    }
    // Lines may concern any frame, so everything is filled again. No frame is selected afterwards.
    Refresh_All();
    QStringList lines;
    for (const std::string& l :
         Csv_Report_Lines(report, path.toStdString(), Text_Table, Report_Lines_Shown))
        lines << QString::fromStdString(l);
    const QString text = lines.join(QLatin1Char('\n'));
    // The import can succeed as a whole without taking over a single line; the report is then
    // shown as an error.
    if (report.Imported == 0)
        Show_Error(this, text);
    else
        Show_Info(this, text);
}

// ---- paste from a spreadsheet, search ----

void TCAN_Map_Editor::Paste_Registers(const QString& text) {
    // An empty or blank clipboard is passed over without a message.
    if (text.trimmed().isEmpty())
        return;
    // Changes the list directly and asks nothing beforehand, unlike the import from a file. As
    // there, OK is what writes it to the map file.
    TCsv_Import_Report report =
        Paste_Register_Text(text.toStdString(), Params.Direction, Lista_CAN_Frame);
    if (report.Imported > 0) {
        // Lines may go to any frame, not only the selected one.
        Refresh_Frame_Texts();
        // Refills the registers of the selected frame, which stays selected; the refill also
        // redraws the strip.
        Aggiorna_Lista_ModReg();
    }
    QStringList lines;
    for (const std::string& l :
         Csv_Report_Lines(report, Txt(Txt_Map(Map_Text_Pasted_Cells)).toStdString(), Text_Table,
                          Report_Lines_Shown))
        lines << QString::fromStdString(l);
    const QString said = lines.join(QLatin1Char('\n'));
    if (report.Imported == 0)
        Show_Error(this, said);
    else
        Show_Info(this, said);
}

// Searches by the numeric address, not by the text of the entries, so what is typed must be a
// valid address before any frame is looked at.
void TCAN_Map_Editor::Find_Register_Click() {
    std::int64_t address = Mod_Address(E_Find->text().toStdString());
    if (address < 0) {
        Show_Error(this, Txt(Params.Texts.Range_Error));
        return;
    }
    auto [f, r] = Find_Register(Lista_CAN_Frame, address);
    if (f < 0) {
        Show_Error(this, Txt(Txt_Map(Map_Text_Not_Found)).arg(E_Find->text().trimmed()));
        return;
    }
    // The frame must be selected before the register: its handler fills the register list, and r
    // counts rows of that new list. Selecting the register then puts its address and bytes into
    // the fields.
    LB_CAN_Frames->setCurrentRow(f);
    LB_CAN_Frames->scrollToItem(LB_CAN_Frames->item(f));
    LB_Modbus_Regs->setCurrentRow(r);
    LB_Modbus_Regs->scrollToItem(LB_Modbus_Regs->item(r));
}
