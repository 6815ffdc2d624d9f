/*
 * Lets the user edit a fixed number of CAN frames in a grid, then checks and saves them with the
 * register map that depends on them. The cells hold the frame texts, and Row_Origins runs beside
 * them to tell which frame of the file a row came from, so an operation that moves or replaces
 * rows must change both. Edits reach History as whole before and after states, through Undoable
 * for commands and Record_Typed_Cell for single cells. OK runs its steps in a fixed order and
 * closes the window only after a successful save.
 */
#include "UCAN_Frames_Table.h"

#include "UComon.h"
#include "UEditor_Texts.h"
#include "UEditor_Widgets.h"
#include "UFixed_Colours.h"
#include "UMessage.h"
#include "UProjectCheck.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QVBoxLayout>
#include <utility>

// ---- the table ----

TFrame_Grid::TFrame_Grid(QWidget* parent) : QTableWidget(parent) {
    // At this point the only button among the children is the table's corner button. Qt gives no
    // public access to it, so it is found by its type and painted through eventFilter.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

void TFrame_Grid::Set_Corner_Text(const QString& text) {
    Corner_Text = text;
    if (auto* corner = findChild<QAbstractButton*>())
        corner->update();
}

// A key is offered to the cell first, then to the move to the next field, and only then to the
// base table. Shift may be held for the first step, but with Ctrl or Alt it is skipped, so a key
// combination is not taken as cell input.
void TFrame_Grid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if ((event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier &&
        Grid_Key_Sets_Cell(*this, key)) {
        event->accept();
        return;
    }
    Grid_Enter_Next_Field(*this, key);
    // A key of 0 counts as used up by the call above, so the base table must not act on it again.
    if (key == 0) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool TFrame_Grid::eventFilter(QObject* watched, QEvent* event) {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        // The corner button draws no text of its own.
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        opt.rect = corner->rect();
        opt.text = Corner_Text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        QStylePainter painter(corner);
        painter.drawControl(QStyle::CE_Header, opt);
        // Returning true stops the button's own painting, which would otherwise run next and cover
        // the text.
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- the window ----

TCAN_Frames_Table::TCAN_Frames_Table(const TFrames_Table_Params& params, QWidget* parent)
    : TEditor_Dialog(parent), Params(params) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    Apply_Window_Style(this);

    P_Title = new TTitle_Band(this);

    ASG = new TFrame_Grid(this);
    ASG->setColumnCount(5);
    ASG->setRowCount(Row_Count);
    ASG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    ASG->verticalHeader()->setFixedWidth(40);
    ASG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ASG->verticalHeader()->setDefaultSectionSize(ASG->fontMetrics().height() + 6);
    ASG->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ASG->horizontalHeader()->setStretchLastSection(true);
    const QStringList types{QString::fromLatin1(Type_11_Bits), QString::fromLatin1(Type_29_Bits)};
    // Puts an item in every cell, which Table_Rows, Load_Rows and Mark_Twin_CobIDs rely on when
    // they use item(r, c). The itemChanged handler is connected only after this loop, so filling
    // and colouring the cells does not run it on a half-built table.
    for (int c = 0; c < 5; ++c) {
        const TFrame_Column& col = Params.Columns[c];
        switch (col.Kind) {
        case TFrame_Column_Kind::Text:
            ASG->setItemDelegateForColumn(c, new TText_Delegate(ASG));
            break;
        case TFrame_Column_Kind::Type_List:
            ASG->setItemDelegateForColumn(c, new TList_Delegate(ASG, types));
            break;
        case TFrame_Column_Kind::Check_Box:
            ASG->setItemDelegateForColumn(c, new TCheck_Box_Delegate(ASG));
            break;
        }
        ASG->setColumnWidth(c, col.Width);
        ASG->setHorizontalHeaderItem(c, new QTableWidgetItem);
        for (int r = 0; r < Row_Count; ++r) {
            auto* item = new QTableWidgetItem;
            Set_Item_Colours(item, col.Colour);
            ASG->setItem(r, c, item);
        }
    }
    // A new colour or tool tip emits itemChanged just as a new text does. Marking shuts out the
    // whole handler for such changes, while Quiet stops only the undo record, so a cell set by a
    // command can still refresh the twin marks.
    connect(ASG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (Marking)
            return;
        if (Quiet == 0)
            Record_Typed_Cell();
        if (item->column() == Column_Of(&TCob_Row::CobID) ||
            item->column() == Column_Of(&TCob_Row::Type))
            Mark_Twin_CobIDs();
    });
    // Keys of the table itself; an open cell editor keeps its own.
    const std::pair<QKeySequence, void (TCAN_Frames_Table::*)()> keys[] = {
        {QKeySequence::Copy, &TCAN_Frames_Table::Copy_Cells},
        {QKeySequence::Delete, &TCAN_Frames_Table::Delete_Cells},
    };
    for (const auto& [seq, slot] : keys) {
        auto* a = new QAction(ASG);
        a->setShortcut(seq);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, slot);
        ASG->addAction(a);
    }
    // Undo wherever the focus is in the window (an open cell editor still
    // takes back its own typing first).
    auto* undo = new QAction(this);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    connect(undo, &QAction::triggered, this, &TCAN_Frames_Table::Undo);
    addAction(undo);
    // Set up apart from the keys above because its slot takes an argument: the clipboard text,
    // read at the moment the key is pressed.
    auto* paste = new QAction(ASG);
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetShortcut);
    connect(paste, &QAction::triggered, this,
            [this] { Paste_Cells(QGuiApplication::clipboard()->text()); });
    ASG->addAction(paste);
    connect(ASG->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { Grid_Auto_Size_Column(*ASG, Grid_Title_Row, column); });

    P_Buttons = new QWidget(this);
    P_Buttons->setFixedHeight(40);
    Btn_OK = Make_Button(P_Buttons, 16, 6, 110, 28, "ok");
    Btn_Cancel = Make_Button(P_Buttons, 134, 6, 110, 28, "cancel");
    Btn_DelRow = Make_Button(P_Buttons, 252, 6, 110, 28);
    Btn_InsRow = Make_Button(P_Buttons, 370, 6, 110, 28);
    Btn_CopyRow = Make_Button(P_Buttons, 488, 6, 110, 28);
    Btn_PasteRow = Make_Button(P_Buttons, 606, 6, 110, 28);
    for (QPushButton* b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow})
        b->setAutoDefault(false); // Enter belongs to the table
    connect(Btn_OK, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TCAN_Frames_Table::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_PasteRowClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(P_Title);
    layout->addWidget(ASG, 1);
    layout->addWidget(P_Buttons);

    // The last button ends at 606 + 110 = 716, so a width of 730 keeps the whole row of buttons in
    // view.
    setMinimumSize(730, 69 + 40 + 120);
    resize(800, 337);
    Set_Lang();
}

// Texts are found by their offset from Params.Text_Base: button labels at 2 to 7, the corner at 8,
// column titles at 9 to 13, button tips at 14 to 19, column hints at 20 to 24. With a base of
// 1200, the third column's title is 1200 + 9 + 2 = 1211. The buttons array must keep the order of
// the texts.
void TCAN_Frames_Table::Set_Lang() {
    setWindowTitle(Txt(Txt_Index(0)));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(Txt_Index(1)));
    QPushButton* buttons[] = {Btn_OK,     Btn_Cancel,  Btn_DelRow,
                              Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int i = 0; i < 6; ++i) {
        buttons[i]->setText(Txt(Txt_Index(2 + i)));
        buttons[i]->setToolTip(Txt(Txt_Index(14 + i)));
    }
    ASG->Set_Corner_Text(Txt(Txt_Index(8)));
    Hint_Tab.clear();
    for (int c = 0; c < 5; ++c) {
        Hint_Tab << Txt(Txt_Index(20 + c));
        QTableWidgetItem* title = ASG->horizontalHeaderItem(c);
        title->setText(Txt(Txt_Index(9 + c)));
        title->setToolTip(Hint_Tab[c]);
    }
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored; reloading then would throw away the user's edits. A show asked for by the program
// starts afresh from the file.
void TCAN_Frames_Table::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Cells are loaded first, then the origins are reset, and only then are the Loaded and Settled
// copies taken, so that Has_Changes and the undo record start from what the table really holds.
// The messages come last, over a table already filled.
void TCAN_Frames_Table::FormShow() {
    std::vector<TCob_Row> rows;
    TRead_Result r = Read_Cob_File(Kolvex.*Params.File, rows);
    // A file that could not be read is never replaced unseen: OK first keeps
    // it aside, and refuses when even that cannot be done.
    Bad_File = r.Failed();
    Read_Stamp = r.Stamp;
    if (r.Failed())
        rows.clear();
    ++Quiet;
    Load_Rows(rows);
    --Quiet;
    // The second number is the file's full count, even above Row_Count; Accept_Dropped_File_Rows
    // compares it at OK. After a failed read it is 0.
    Row_Origins.Reset(Row_Count, int(rows.size()));
    // Read back from the cells rather than copied from rows, so that it has Row_Count entries,
    // blank ones included, and compares equal until something changes.
    Loaded_Rows = Table_Rows();
    Loaded_Origins = Row_Origins.Of_Rows();
    History.Clear();
    Settled = State();
    Do_Copy = false;
    // The keys go to the table's first cell, not to a button.
    ASG->setCurrentCell(0, 0);
    ASG->scrollToTop();
    ASG->setFocus();
    Report_Gone_Project();
    Report_Read_Failure(
        this, r, r.State == TFile_State::Not_Well_Formed ? Kolvex.*Params.File : std::string());
    if (rows.size() > std::size_t(Row_Count))
        Show_Info(this, Txt(Txt_Index(Frame_Text_File_Too_Many_Frames))
                            .arg(QString::fromStdString(Kolvex.*Params.File))
                            .arg(rows.size()));
}

// Origins count as a change of their own: a row deleted and typed in again can show the same texts
// and yet no longer be the frame its registers were made for.
bool TCAN_Frames_Table::Has_Changes() const {
    return Table_Rows() != Loaded_Rows || Row_Origins.Of_Rows() != Loaded_Origins;
}

// Fills the whole table: rows past the end of the list become blank, and entries past Row_Count
// are not shown. Origins are left alone, so a caller that moves frames must set them itself.
void TCAN_Frames_Table::Load_Rows(const std::vector<TCob_Row>& rows) {
    static const TCob_Row empty;
    Marking = true; // marked once, at the end
    for (int r = 0; r < Row_Count; ++r) {
        const TCob_Row& row = std::size_t(r) < rows.size() ? rows[std::size_t(r)] : empty;
        for (int c = 0; c < 5; ++c)
            ASG->item(r, c)->setText(QString::fromStdString(row.*Params.Columns[c].Field));
    }
    Marking = false;
    Mark_Twin_CobIDs();
}

// Finds the column by comparing member pointers, so the two tables may order their columns
// differently. The CobID and Mnemonic results are used directly as a column index, so Params must
// have a column for both.
int TCAN_Frames_Table::Column_Of(std::string TCob_Row::*field) const {
    for (int c = 0; c < 5; ++c)
        if (Params.Columns[c].Field == field)
            return c;
    return -1;
}

// Goes over every row, not only the edited one, because changing one CobID can also end the mark
// on the row that used to match it. A twin of 0 means none; any other value goes into the tip as
// it is, without adding 1.
void TCAN_Frames_Table::Mark_Twin_CobIDs() {
    const int col = Column_Of(&TCob_Row::CobID);
    const std::vector<int> twins = CobID_Twin_Rows(Table_Rows());
    Marking = true;
    for (int r = 0; r < Row_Count; ++r) {
        QTableWidgetItem* item = ASG->item(r, col);
        const int twin = twins[std::size_t(r)];
        Set_Item_Colours(item, twin ? Twin_CobID_Colour : Params.Columns[col].Colour);
        item->setToolTip(twin ? Txt(Txt_Index(Frame_Text_CobID_Twice)).arg(twin) : QString());
    }
    Marking = false;
}

// The control decides first and the field only after it: a list column is Type and a check box
// column is Flag whatever field they hold. The order is that of Params.Columns, so an index into
// this list is also a table column.
std::vector<TCell_Column> TCAN_Frames_Table::Cell_Columns() const {
    std::vector<TCell_Column> cols;
    for (const TFrame_Column& c : Params.Columns) {
        TCell_Kind kind = c.Kind == TFrame_Column_Kind::Type_List   ? TCell_Kind::Type
                          : c.Kind == TFrame_Column_Kind::Check_Box ? TCell_Kind::Flag
                          : c.Field == &TCob_Row::CobID             ? TCell_Kind::CobID
                          : c.Field == &TCob_Row::Dimensin          ? TCell_Kind::Dimension
                                                                    : TCell_Kind::Text;
        cols.push_back({c.Field, kind});
    }
    return cols;
}

TTable_State TCAN_Frames_Table::State() const {
    return {Table_Rows(), Row_Origins.Of_Rows()};
}

void TCAN_Frames_Table::Set_State(const TTable_State& state) {
    Load_Rows(state.Rows);
    Row_Origins.Set(state.Origins);
}

// The change runs between two full copies of the state and becomes a single step. Without Quiet,
// clearing three selected cells would be recorded as three typed cells as well. Settled must be
// renewed here, or the next typed cell would be recorded against a state from before this change.
template <class F> void TCAN_Frames_Table::Undoable(F change) {
    TTable_State before = State();
    ++Quiet;
    change();
    --Quiet;
    Settled = State();
    History.Record(std::move(before), Settled);
}

// Runs after the cell has already changed, so the state before it can come only from Settled. An
// itemChanged that leaves texts and origins as they were adds no step.
void TCAN_Frames_Table::Record_Typed_Cell() {
    TTable_State now = State();
    if (now == Settled)
        return;
    // The exchange hands the old Settled to History as the before state and puts the new one in
    // its place.
    History.Record(std::exchange(Settled, now), now);
}

std::vector<int> TCAN_Frames_Table::Selected_Rows() const {
    std::vector<int> rows;
    for (const QTableWidgetSelectionRange& range : ASG->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            rows.push_back(r);
    // Cells picked separately in one row can give several ranges: columns 1 and 4 of row 3 list
    // row 3 twice. Sorting brings the repeats together for unique, and Btn_DelRowClick needs the
    // ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() && ASG->currentRow() >= 0)
        rows.push_back(ASG->currentRow());
    return rows;
}

// Copies one rectangle: the first selected range, or the current cell when nothing is selected.
// With no current cell either, the indexes are -1 and the clipboard keeps what it had.
void TCAN_Frames_Table::Copy_Cells() {
    const QList<QTableWidgetSelectionRange> ranges = ASG->selectedRanges();
    QTableWidgetSelectionRange range =
        ranges.isEmpty() ? QTableWidgetSelectionRange(ASG->currentRow(), ASG->currentColumn(),
                                                      ASG->currentRow(), ASG->currentColumn())
                         : ranges.first();
    if (range.topRow() < 0 || range.leftColumn() < 0)
        return;
    TCell_Block block;
    for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
        block.emplace_back();
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
            block.back().push_back(Grid_Cell(*ASG, r, c).toStdString());
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(Block_To_Tsv(block)));
}

// The current cell is where the pasted block starts. The block is worked into a copy of the rows,
// which is then loaded back in one go, and the message about refused cells comes after the step is
// recorded, so Undo covers whatever was pasted.
void TCAN_Frames_Table::Paste_Cells(const QString& text) {
    const int row = ASG->currentRow();
    const int col = ASG->currentColumn();
    if (row < 0 || col < 0 || text.isEmpty())
        return;
    TBlock_Paste paste;
    Undoable([&] {
        std::vector<TCob_Row> rows = Table_Rows();
        paste = Paste_Block(rows, Cell_Columns(), row, col, Tsv_To_Block(text.toStdString()));
        Load_Rows(rows);
        // A frame pasted whole over another is another frame: the registers
        // made for the one it replaced do not follow it.
        for (int r : paste.Rows_Replaced)
            Row_Origins.Replace_Row(r);
    });
    if (paste.Refused.empty() && paste.Outside == 0)
        return;
    QStringList lines;
    if (!paste.Refused.empty())
        lines << Txt(Txt_Index(Frame_Text_Cells_Refused)).arg(paste.Refused.size());
    // Lists at most 30 refusals to keep the message box within bounds: with 45 of them, 30 are
    // named and the last line says 45 - 30 = 15 more. Rows count from 0 here, hence the + 1 for
    // the user.
    for (std::size_t i = 0; i < paste.Refused.size(); ++i) {
        if (i == 30) {
            lines << Txt(Text_More_Lines).arg(paste.Refused.size() - i);
            break;
        }
        const TCell_Refusal& f = paste.Refused[i];
        lines << Txt(Txt_Index(Frame_Text_Cell_Refused))
                     .arg(f.Row + 1)
                     .arg(ASG->horizontalHeaderItem(f.Column)->text())
                     .arg(QString::fromStdString(f.Text));
    }
    if (paste.Outside > 0)
        lines << Txt(Txt_Index(Frame_Text_Outside)).arg(paste.Outside);
    Show_Error(this, lines.join(QLatin1Char('\n')));
}

// Clears texts only: rows do not move up and their origins stay, unlike in Btn_DelRowClick.
void TCAN_Frames_Table::Delete_Cells() {
    Undoable([this] {
        for (QTableWidgetItem* item : ASG->selectedItems())
            item->setText(QString());
    });
}

// Puts back a whole state, so anything changed since the last recorded step would go with it; the
// user is asked first when the table differs from that step. Rows moved by Close_Gap_Rows are such
// a change, as they are not recorded.
void TCAN_Frames_Table::Undo() {
    if (!History.Can_Undo())
        return;
    if (State() != History.Last_After() &&
        !Ask_Yes(this, Txt(Txt_Index(Frame_Text_Undo_Drops_Typing))))
        return;
    ++Quiet;
    Set_State(History.Undo());
    --Quiet;
    // Taken after the restore, so the next typed cell is compared with the table as Undo left it.
    Settled = State();
}

// Returns the texts as they stand, untrimmed and with blank rows included, so index r is table row
// r. A field of TCob_Row that has no column keeps its default value.
std::vector<TCob_Row> TCAN_Frames_Table::Table_Rows() const {
    std::vector<TCob_Row> rows(Row_Count);
    for (int r = 0; r < Row_Count; ++r)
        for (int c = 0; c < 5; ++c)
            rows[std::size_t(r)].*Params.Columns[c].Field = ASG->item(r, c)->text().toStdString();
    return rows;
}

// Reads the cells afresh, so it judges the rows as Close_Gap_Rows left them. The message is put
// together from a row text, the row number and a fault text, both texts chosen by the table's
// direction.
bool TCAN_Frames_Table::Controllo_dati() {
    TFrame_Check check = Check_Frame_Rows(Table_Rows());
    if (check.Fault == TFrame_Fault::None)
        return true;
    TDirection dir = Params.Direction;
    Show_Error(this, Txt(Frame_Error_Row_Text(dir)) + QString::number(check.Row) +
                         Txt(Frame_Fault_Text(dir, check.Fault)));
    return false;
}

// Blank rows between frames are closed up only with the user's consent; a No returns false and
// stops OK with the table unchanged.
bool TCAN_Frames_Table::Close_Gap_Rows() {
    std::vector<TCob_Row> rows = Table_Rows();
    std::vector<int> below = Rows_Below_Gap(rows);
    if (below.empty())
        return true;
    if (!Ask_Yes(this, Txt(Txt_Index(Frame_Text_Rows_Below_Gap))
                           .arg(QString::fromStdString(Row_List_Text(below)))))
        return false;
    // Rows and origins go through Close_Gaps together and are both put back, so a frame that moves
    // up keeps its link to the frame of the file and so to its registers.
    std::vector<int> origins = Row_Origins.Of_Rows();
    Close_Gaps(rows, origins);
    Load_Rows(rows);
    Row_Origins.Set(std::move(origins));
    return true;
}

// A file of 260 frames fills the 250 rows and leaves 10 that saving would lose, so the user must
// agree first.
bool TCAN_Frames_Table::Accept_Dropped_File_Rows() {
    if (Row_Origins.File_Rows() <= Row_Count)
        return true;
    return Ask_Yes(this, Txt(Txt_Index(Frame_Text_Ok_Drops_Frames)).arg(Row_Origins.File_Rows()));
}

// The map's part is worked out before the frames are saved, so a map that cannot follow, or a No
// to dropping registers, returns to the table with the frames not yet saved.
bool TCAN_Frames_Table::Save_With_Map() {
    const std::string& own_path = Kolvex.*Params.File;
    // The path may differ from the project's own file; an empty one means that nothing is to be
    // written, and the window stays open.
    const std::string cob_path = Path_To_Write(own_path, Read_Stamp);
    if (cob_path.empty())
        return false;
    std::vector<TCob_Row> rows = Table_Rows();
    rows.resize(Frame_Rows_Used(rows));
    // Cut to the same length as rows, so that saved[i] is the origin of rows[i]; the renumbering
    // of the map depends on this match.
    std::vector<int> saved(Row_Origins.Of_Rows().begin(),
                           Row_Origins.Of_Rows().begin() + std::ptrdiff_t(rows.size()));
    const bool own = cob_path == own_path;
    // Only the project's own map follows its frames: a map in another folder
    // belongs to other frames.
    const std::string map_path = own ? Kolvex.*Params.Map_File : std::string();
    TMap_Follow map =
        own ? Follow_Frames(map_path, Frame_Renumbering(saved, Row_Origins.File_Rows()))
            : TMap_Follow{};
    if (map.Map_File.Failed()) {
        Show_Error(this, Txt(Txt_Index(Frame_Text_Map_Cannot_Follow)) + QLatin1Char('\n') +
                             QString::fromStdString(map.Map_File.Reason));
        return false;
    }
    if (map.Dropped > 0 && !Ask_Yes(this, Txt(Txt_Index(Frame_Text_Registers_Of_Deleted_Frames))
                                              .arg(map.Dropped)
                                              .arg(QString::fromStdString(map_path))))
        return false;
    // Bad_File matters only when the project's own file is written over; a save to another path
    // leaves the damaged file where it is.
    kolvex::Status s =
        Save_Frames_With_Map(Params.Direction, cob_path, rows, Bad_File && own, map_path, map);
    if (!s) {
        Report_Write_Failure(this, s);
        return false;
    }
    Bad_File = false;
    Report_Written_Elsewhere(cob_path, own_path);
    return true;
}

// The order counts, and the first false stops the rest. Gaps are closed before the check, so the
// row number in an error is the one the user then sees in the table, and nothing is written until
// the check has passed.
void TCAN_Frames_Table::Btn_OKClick() {
    if (!Close_Gap_Rows() || !Accept_Dropped_File_Rows() || !Controllo_dati() || !Save_With_Map())
        return;
    accept();
}

void TCAN_Frames_Table::Btn_DelRowClick() {
    const std::vector<int> rows = Selected_Rows();
    if (rows.empty())
        return;
    QString question;
    if (rows.size() == 1) {
        question = Txt(Txt_Index(30)) + QString::number(rows[0] + 1);
        // Which frame goes, so that a slip of the row is seen before Yes.
        const QString cob_id = ASG->item(rows[0], Column_Of(&TCob_Row::CobID))->text().trimmed();
        const QString name = ASG->item(rows[0], Column_Of(&TCob_Row::Mnemonic))->text().trimmed();
        if (!cob_id.isEmpty())
            question += name.isEmpty()
                            ? Txt(Txt_Index(Frame_Text_Delete_Row_Frame)).arg(cob_id)
                            : Txt(Txt_Index(Frame_Text_Delete_Row_Mnemonic)).arg(cob_id, name);
    } else {
        // Row_List_Text is given row numbers as the user sees them, counted from 1, while rows
        // counts from 0.
        std::vector<int> numbers;
        for (int r : rows)
            numbers.push_back(r + 1);
        question = Txt(Txt_Index(Frame_Text_Delete_Rows))
                       .arg(QString::fromStdString(Row_List_Text(numbers)));
    }
    if (!Ask_Yes(this, question))
        return;
    Undoable([&] {
        Marking = true;
        // Goes from the bottom up, because a deletion moves the rows below it: with rows 3 and 5,
        // deleting 3 first would turn 5 into 4. Grid and origins lose the same row in the same
        // turn.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            Grid_Delete_Row(*r, *ASG);
            Row_Origins.Delete_Row(*r);
        }
        Marking = false;
        Mark_Twin_CobIDs();
    });
}

void TCAN_Frames_Table::Btn_InsRowClick() {
    int row = ASG->currentRow();
    if (row < 0)
        return;
    // The grid and the origins must take the new row at the same index, or every frame below it
    // would be tied to the wrong registers. Marking holds back the handler while cells shift, and
    // the twins are marked once afterwards.
    Undoable([&] {
        Marking = true;
        Grid_Insert_Row(row, *ASG);
        Row_Origins.Insert_Row(row);
        Marking = false;
        Mark_Twin_CobIDs();
    });
}

void TCAN_Frames_Table::Btn_CopyRowClick() {
    if (ASG->currentRow() < 0)
        return;
    Grid_Copy_Row(*ASG, ASG->currentRow());
    // Tells Btn_PasteRowClick that there is a row to paste; FormShow clears it whenever the window
    // is opened again.
    Do_Copy = true;
}

void TCAN_Frames_Table::Btn_PasteRowClick() {
    int row = ASG->currentRow();
    Undoable([&] {
        // Kept to see whether the paste changed the row. Pasting identical texts leaves the
        // origin, and so the registers, in place. The row may be -1 when no cell is current, so it
        // is tested before it is used as an index.
        std::vector<TCob_Row> before = Table_Rows();
        Grid_Paste_Row(*ASG, row, Do_Copy);
        // A row pasted over holds another frame now: the registers made for
        // the one it held do not belong to it.
        if (row >= 0 && Table_Rows()[std::size_t(row)] != before[std::size_t(row)])
            Row_Origins.Replace_Row(row);
    });
}
