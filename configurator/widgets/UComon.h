#pragma once
// Editing aids shared by the editable frame tables (Enter navigation, column
// auto-size, whole-row delete, insert, copy and paste), the cell editors those
// tables use, and the serial-port list.
//
// A table is a QTableWidget whose header carries the column titles and whose
// vertical header carries the row numbers: every cell of the widget is a data
// cell. Rows and columns below are the widget's own 0-based numbers.
#include <QStringList>
#include <QStyledItemDelegate>

class QTableWidget;

// Row number that stands for the title row in Grid_Auto_Size_Column.
inline constexpr int Grid_Title_Row = -1;

// Base of the tables' cell editors: with Enable_Jump_Field on, Enter inside an
// open editor commits the cell and moves on as Grid_Enter_Next_Field does.
class TGrid_Delegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TGrid_Delegate(QTableWidget* grid);

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
    QTableWidget* Grid;
};

// Free text cells.
class TText_Delegate : public TGrid_Delegate {
    Q_OBJECT
  public:
    using TGrid_Delegate::TGrid_Delegate;
};

// A drop-down list of fixed items; the cell holds the chosen item's text.
class TList_Delegate : public TGrid_Delegate {
    Q_OBJECT
  public:
    TList_Delegate(QTableWidget* grid, QStringList items);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    const QStringList& Items() const { return List_Items; }

  private:
    QStringList List_Items;
};

// A check box drawn centred; the cell holds "Y" (ticked), "N" (unticked) or
// nothing (never touched, shown unticked). Clicking the box or pressing the
// space bar toggles it.
class TCheck_Box_Delegate : public TGrid_Delegate {
    Q_OBJECT
  public:
    using TGrid_Delegate::TGrid_Delegate;
    static bool Is_Ticked(const QString& cell);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where the box is drawn inside a cell.
    static QRect Box_Rect(const QStyleOptionViewItem& option);
};

bool Grid_Is_Check_Column(const QTableWidget& grid, int column);

// Text of a cell; an absent item reads as empty.
QString Grid_Cell(const QTableWidget& grid, int row, int column);
void Grid_Set_Cell(QTableWidget& grid, int row, int column, const QString& text);

// A key that sets the current cell of a drop-down or check-box column without
// opening it: A or 1 picks the first item, B or 2 the second; Y and N tick
// and untick. True when the key was used.
bool Grid_Key_Sets_Cell(QTableWidget& grid, int key);
// Tab (or, `backward`, Shift+Tab) from the current cell to the next one,
// through every column, on to the next row.
void Grid_Tab_Next_Field(QTableWidget& grid, bool backward);

// Enter (Qt::Key_Return or Qt::Key_Enter) moves to the next cell while
// Enable_Jump_Field is on; `key` is set to 0 when consumed.
void Grid_Enter_Next_Field(QTableWidget& grid, int& key);
// A double click on the title of `column` (row Grid_Title_Row) fits the column
// to its contents while Enable_Auto_Size is on.
void Grid_Auto_Size_Column(QTableWidget& grid, int row, int column);
// Rows below `row` move up by one; the last row is emptied.
void Grid_Delete_Row(int row, QTableWidget& grid);
// `row` and the rows below it move down by one, the last row's contents are
// dropped, `row` is emptied.
void Grid_Insert_Row(int row, QTableWidget& grid);
// Row_Clipboard := the texts of the row's cells, left to right.
void Grid_Copy_Row(QTableWidget& grid, int row);
// Writes Row_Clipboard into `row`; `copied` tells whether the calling window
// has copied a row since it was opened. Reports an unfit copy and asks before
// overwriting a row in use.
void Grid_Paste_Row(QTableWidget& grid, int row, bool copied);

// The serial ports present, as the user picks them.
QStringList List_COM_Ports();
