/*
 * Gives table grids their cell editors, keyboard movement and row operations, and lists the serial
 * ports. The delegates turn keys and clicks into cell text; for Tab and Enter they first store and
 * close the editor, then call the grid functions that choose the next cell. Row operations move
 * text between existing rows and leave the row count alone. Kolvex holds the shared state: the
 * switches for Enter jumps and automatic sizing, and the row clipboard that Grid_Copy_Row fills
 * and Grid_Paste_Row reads.
 */
#include "UComon.h"

#include "Desktop.h"
#include "UMessage.h"
#include "UState.h"
#include "UText.h"
#include "UWait_State.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>

// ---- cell editors ----

TGrid_Delegate::TGrid_Delegate(QTableWidget* grid) : QStyledItemDelegate(grid), Grid(grid) {}

bool TGrid_Delegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Tab leaves every kind of cell the same way: the cell is kept and the
        // next one becomes current, closed, whatever its editor (the view's
        // own move would try to open a check box's editor, which has none).
        int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            // The value must be committed before the editor is closed, or the typed text would be
            // lost. NoHint keeps the view from making a move of its own on top of the one below.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            Grid_Tab_Next_Field(*Grid, key == Qt::Key_Backtab);
            return true;
        }
    }
    // With jumping switched off, Enter is left to the base class. Grid_Enter_Next_Field zeroes
    // only this local key; returning true is what consumes the event.
    if (event->type() == QEvent::KeyPress && Kolvex.Enable_Jump_Field) {
        int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            Grid_Enter_Next_Field(*Grid, key);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

TList_Delegate::TList_Delegate(QTableWidget* grid, QStringList items)
    : TGrid_Delegate(grid), List_Items(std::move(items)) {}

QWidget* TList_Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    auto* box = new QComboBox(parent);
    box->addItems(List_Items);
    box->setAutoFillBackground(true);
    return box;
}

void TList_Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    // Text that is not in the list gives index -1, so the box opens without a choice and
    // setModelData leaves the unlisted value in the cell.
    box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
}

void TList_Delegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    if (box->currentIndex() >= 0) // an editor left without a choice keeps the cell as it was
        model->setData(index, box->currentText(), Qt::EditRole);
}

// Either case of Y is a tick. Anything else is unticked, an empty cell included, so its first
// toggle writes Y.
bool TCheck_Box_Delegate::Is_Ticked(const QString& cell) {
    return cell.toUpper() == QStringLiteral("Y");
}

// Used for both painting and hit testing, so the area that reacts to a click is the box as drawn.
// The style supplies the indicator's size and the cell its centre.
QRect TCheck_Box_Delegate::Box_Rect(const QStyleOptionViewItem& option) {
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton box;
    QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
    r.moveCenter(option.rect.center());
    return r;
}

void TCheck_Box_Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The cell is drawn first, for its background and selection, and the box on top; the other
    // order would cover the box.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear(); // the box alone shows the value
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton box;
    // The table's colours, not the theme's: a dark theme's box on a light cell.
    box.palette = option.palette;
    box.rect = Box_Rect(option);
    box.state =
        QStyle::State_Enabled |
        (Is_Ticked(index.data(Qt::DisplayRole).toString()) ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

// Toggles the cell directly, without opening an editor: on a left button released inside the box,
// or on Space or Select. Returning true tells the view that the event has been used.
bool TCheck_Box_Delegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        toggle =
            me->button() == Qt::LeftButton && Box_Rect(option).contains(me->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick: // two clicks toggle twice; the second does not count
        return Box_Rect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    case QEvent::KeyPress: {
        int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    if (!toggle)
        return false;
    bool ticked = Is_Ticked(index.data(Qt::DisplayRole).toString());
    model->setData(index, ticked ? QStringLiteral("N") : QStringLiteral("Y"), Qt::EditRole);
    return true;
}

bool Grid_Is_Check_Column(const QTableWidget& grid, int column) {
    // The column's delegate decides its kind; a column without one gives a null pointer and so
    // false.
    return qobject_cast<TCheck_Box_Delegate*>(grid.itemDelegateForColumn(column)) != nullptr;
}

// ---- cells ----

QString Grid_Cell(const QTableWidget& grid, int row, int column) {
    // A cell that was never filled has no item and reads as empty text.
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

void Grid_Set_Cell(QTableWidget& grid, int row, int column, const QString& text) {
    // An existing item is reused, which keeps its other properties such as flags and colours; a
    // new one becomes the grid's property.
    if (QTableWidgetItem* item = grid.item(row, column))
        item->setText(text);
    else
        grid.setItem(row, column, new QTableWidgetItem(text));
}

namespace {

// Copies text only: colours, flags and other item data stay with their row.
void Copy_Row_Cells(QTableWidget& grid, int from, int to) {
    for (int c = 0; c < grid.columnCount(); ++c)
        Grid_Set_Cell(grid, to, c, Grid_Cell(grid, from, c));
}

void Empty_Row(QTableWidget& grid, int row) {
    for (int c = 0; c < grid.columnCount(); ++c)
        Grid_Set_Cell(grid, row, c, QString());
}

bool Row_In_Use(const QTableWidget& grid, int row) {
    // Check columns are passed over, since an N in one would make a blank row look used. Cells
    // with nothing but spaces do not count either.
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!Grid_Is_Check_Column(grid, c) && !Grid_Cell(grid, row, c).trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

// ---- row operations ----

void Grid_Enter_Next_Field(QTableWidget& grid, int& key) {
    if (!Kolvex.Enable_Jump_Field || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return;
    int row = grid.currentRow();
    int col = grid.currentColumn();
    // Moves right, then to the start of the next row, and from the last cell back to the first.
    // The key is zeroed even if there is no current cell, which tells the caller that it was
    // handled.
    if (row >= 0 && col >= 0) {
        if (col < grid.columnCount() - 1)
            grid.setCurrentCell(row, col + 1);
        else
            grid.setCurrentCell(row < grid.rowCount() - 1 ? row + 1 : 0, 0);
    }
    key = 0;
}

bool Grid_Key_Sets_Cell(QTableWidget& grid, int key) {
    const int row = grid.currentRow();
    const int col = grid.currentColumn();
    if (row < 0 || col < 0)
        return false;
    if (auto* list = qobject_cast<TList_Delegate*>(grid.itemDelegateForColumn(col))) {
        // A or 1 picks the first item, B or 2 the second. In a list of one item, B gives index 1,
        // which the range check below refuses.
        int item = key == Qt::Key_A || key == Qt::Key_1   ? 0
                   : key == Qt::Key_B || key == Qt::Key_2 ? 1
                                                          : -1;
        if (item < 0 || item >= list->Items().size())
            return false;
        Grid_Set_Cell(grid, row, col, list->Items()[item]);
        return true;
    }
    if (Grid_Is_Check_Column(grid, col) && (key == Qt::Key_Y || key == Qt::Key_N)) {
        Grid_Set_Cell(grid, row, col, key == Qt::Key_Y ? QStringLiteral("Y") : QStringLiteral("N"));
        return true;
    }
    return false;
}

void Grid_Tab_Next_Field(QTableWidget& grid, bool backward) {
    // Without a current cell both indices are -1, so a forward move lands on row 0, column 0. In a
    // grid of 3 rows and 4 columns, going back from the first cell wraps to row 2, column 3.
    int row = std::max(grid.currentRow(), 0);
    int col = grid.currentColumn() + (backward ? -1 : 1);
    if (col >= grid.columnCount()) {
        col = 0;
        row = row < grid.rowCount() - 1 ? row + 1 : 0;
    } else if (col < 0) {
        col = grid.columnCount() - 1;
        row = row > 0 ? row - 1 : grid.rowCount() - 1;
    }
    grid.setCurrentCell(row, col);
    grid.setFocus();
}

void Grid_Auto_Size_Column(QTableWidget& grid, int row, int column) {
    if (Kolvex.Enable_Auto_Size && row == Grid_Title_Row && column >= 0)
        grid.resizeColumnToContents(column);
}

void Grid_Delete_Row(int row, QTableWidget& grid) {
    if (row < 0 || row >= grid.rowCount())
        return;
    // Runs downwards so that each row is read before it is overwritten. Deleting row 1 of 4 copies
    // row 2 to 1 and row 3 to 2, then empties row 3.
    for (int r = row; r < grid.rowCount() - 1; ++r)
        Copy_Row_Cells(grid, r + 1, r);
    Empty_Row(grid, grid.rowCount() - 1);
}

void Grid_Insert_Row(int row, QTableWidget& grid) {
    if (row < 0 || row >= grid.rowCount())
        return;
    // Runs upwards from the bottom for the same reason. Inserting at row 1 of 4 copies row 2 to 3
    // and row 1 to 2, then empties row 1; the text that was in the last row is overwritten.
    for (int r = grid.rowCount() - 2; r >= row; --r)
        Copy_Row_Cells(grid, r, r + 1);
    Empty_Row(grid, row);
}

void Grid_Copy_Row(QTableWidget& grid, int row) {
    // Cleared before the range check, so a copy from an invalid row leaves nothing behind rather
    // than an older row.
    Kolvex.Row_Clipboard.clear();
    if (row < 0 || row >= grid.rowCount())
        return;
    for (int c = 0; c < grid.columnCount(); ++c)
        Kolvex.Row_Clipboard.push_back(Grid_Cell(grid, row, c).toStdString());
}

void Grid_Paste_Row(QTableWidget& grid, int row, bool copied) {
    if (!copied) {
        Show_Error(&grid, Txt(902));
        return;
    }
    // The clipboard may come from a grid with another number of columns. Equal sizes also keep the
    // index in the copying loop within range.
    if (Kolvex.Row_Clipboard.size() != std::size_t(grid.columnCount())) {
        Show_Error(&grid, Txt(901));
        return;
    }
    if (row < 0 || row >= grid.rowCount())
        return;
    // The user is asked only when text would be lost; ticks alone do not prompt.
    if (Row_In_Use(grid, row) && !Ask_Yes(&grid, Txt(900)))
        return;
    for (int c = 0; c < grid.columnCount(); ++c)
        Grid_Set_Cell(grid, row, c, QString::fromStdString(Kolvex.Row_Clipboard[std::size_t(c)]));
}

// ---- serial ports ----

QStringList List_COM_Ports() {
    // The probe runs off this thread: the windows repaint meanwhile, and
    // clicks made during it are dropped.
    TWait_State wait;
    QStringList ports;
    // The callback lets the probe have events processed while it runs. Ports keep the order in
    // which the platform reports them.
    for (const std::string& port : platform::List_Serial_Ports(&TWait_State::Process_Events))
        ports << QString::fromStdString(port);
    return ports;
}
