// Row operations, Enter navigation, auto-size and the check-box cells of the
// frame tables, on plain tables built here.
#include "Editor_Fixture.h"

#include "Desktop.h"
#include "UComon.h"

#include <QHeaderView>
#include <memory>

namespace {

// A table like a frame table: `columns` columns, 250 rows, a check-box column at `check`.
std::unique_ptr<QTableWidget> Make_Grid(int columns = 5, int check = 3) {
    // The delegates are children of the grid and go with it. Each cell gets an item, so tests may
    // use item(r, c) without a null check.
    auto grid = std::make_unique<QTableWidget>(250, columns);
    for (int c = 0; c < columns; ++c)
        if (c == check)
            grid->setItemDelegateForColumn(c, new TCheck_Box_Delegate(grid.get()));
        else
            grid->setItemDelegateForColumn(c, new TText_Delegate(grid.get()));
    for (int r = 0; r < 250; ++r)
        for (int c = 0; c < columns; ++c)
            grid->setItem(r, c, new QTableWidgetItem);
    return grid;
}

// Each cell carries its column number: tag "a" gives a0, a1, a2, a3, a4, so a shifted or swapped
// column shows up in a comparison.
void Fill_Row(QTableWidget& grid, int row, const QString& tag) {
    for (int c = 0; c < grid.columnCount(); ++c)
        Grid_Set_Cell(grid, row, c, tag + QString::number(c));
}

// Reads through Grid_Cell, as the tests of single cells do, so whole rows can be compared as
// lists.
QStringList Row(const QTableWidget& grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c)
        cells << Grid_Cell(grid, row, c);
    return cells;
}

// Five entries, the default column count of Make_Grid; a grid with another count would not compare
// equal.
const QStringList Empty_Row{"", "", "", "", ""};

} // namespace

using Comon_Test = Editor_Test;

// Row 2 takes r3, and so on down to row 248, which takes r249; row 249 has nothing below it to
// take and ends up empty.
TEST_F(Comon_Test, Delete_Moves_Rows_Up_And_Empties_The_Last) {
    auto grid = Make_Grid();
    for (int r = 0; r < 250; ++r)
        Fill_Row(*grid, r, QString("r%1-").arg(r));
    Grid_Delete_Row(2, *grid);
    EXPECT_EQ(Row(*grid, 2), (QStringList{"r3-0", "r3-1", "r3-2", "r3-3", "r3-4"}));
    EXPECT_EQ(Row(*grid, 248).first(), "r249-0");
    EXPECT_EQ(Row(*grid, 249), Empty_Row);

    // Row 249 is filled again so that the second delete has something to empty. Row 248 must still
    // hold r249-0, which shows that no other row moved.
    Fill_Row(*grid, 249, "last");
    Grid_Delete_Row(249, *grid); // row 250 only empties
    EXPECT_EQ(Row(*grid, 249), Empty_Row);
    EXPECT_EQ(Row(*grid, 248).first(), "r249-0");
}

TEST_F(Comon_Test, Insert_Moves_Rows_Down_And_Drops_The_Last) {
    auto grid = Make_Grid();
    for (int r = 0; r < 250; ++r)
        Fill_Row(*grid, r, QString("r%1-").arg(r));
    Grid_Insert_Row(2, *grid);
    EXPECT_EQ(Row(*grid, 2), Empty_Row);
    EXPECT_EQ(Row(*grid, 3).first(), "r2-0");
    EXPECT_EQ(Row(*grid, 249).first(), "r248-0"); // former row 250 is gone

    // Row 249 holds r248-0 after the first insert. It is emptied, while row 248 keeps r247-0
    // because the shift covers rows below the insertion point alone.
    Grid_Insert_Row(249, *grid); // at the last row only empties it
    EXPECT_EQ(Row(*grid, 249), Empty_Row);
    EXPECT_EQ(Row(*grid, 248).first(), "r247-0");
}

TEST_F(Comon_Test, Paste_Reports_Missing_Or_Unfit_Copy) {
    auto grid = Make_Grid();
    Fill_Row(*grid, 0, "a");
    Grid_Copy_Row(*grid, 0);
    EXPECT_EQ(Kolvex.Row_Clipboard.size(), 5u);

    // The last argument says whether a copy was made. With false the paste is refused although
    // Row_Clipboard holds five cells.
    Grid_Paste_Row(*grid, 5, false);
    EXPECT_EQ(Last_Message(), "Error!!! Copy a valid row before Paste it");

    // Here the flag is true, so the count check is reached: five copied cells against four
    // columns. The target row must stay empty.
    auto narrow = Make_Grid(4, 2); // another column count
    Grid_Paste_Row(*narrow, 5, true);
    EXPECT_EQ(Last_Message(), "Error in the Copy values!!! Copy a valid row before Paste it");
    EXPECT_EQ(Grid_Cell(*narrow, 5, 0), "");
    EXPECT_EQ(Kinds.back(), TMsg_Kind::Error);
}

TEST_F(Comon_Test, Paste_Asks_Only_Before_Overwriting_A_Row_In_Use) {
    auto grid = Make_Grid();
    Fill_Row(*grid, 0, "a");
    Grid_Copy_Row(*grid, 0);

    Grid_Paste_Row(*grid, 1, true); // empty row: no question
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Row(*grid, 1), Row(*grid, 0));

    // Column 3 is the check-box column of Make_Grid, and a tick there does not count as use.
    Grid_Set_Cell(*grid, 2, 3, "Y"); // only the check box is set: not in use
    Grid_Paste_Row(*grid, 2, true);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Row(*grid, 2), Row(*grid, 0));

    Fill_Row(*grid, 3, "b");
    // The same paste is tried twice: No must leave b0 in place, Yes must replace the whole row.
    Answers = {QMessageBox::No};
    Grid_Paste_Row(*grid, 3, true);
    EXPECT_EQ(Last_Message(), "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(Grid_Cell(*grid, 3, 0), "b0");
    Answers = {QMessageBox::Yes};
    Grid_Paste_Row(*grid, 3, true);
    EXPECT_EQ(Row(*grid, 3), Row(*grid, 0));

    Grid_Set_Cell(*grid, 4, 4, "   "); // blanks only: not in use
    Messages.clear();
    Grid_Paste_Row(*grid, 4, true);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(Comon_Test, Enter_Moves_To_The_Next_Field_Only_When_Enabled) {
    auto grid = Make_Grid();
    grid->setCurrentCell(3, 1);
    // The key is passed by reference: it comes back as 0 when the grid has handled it and
    // unchanged when the table should still see it.
    int key = Qt::Key_Return;
    Grid_Enter_Next_Field(*grid, key);
    EXPECT_EQ(key, Qt::Key_Return); // passed on unchanged
    EXPECT_EQ(grid->currentColumn(), 1);

    Kolvex.Enable_Jump_Field = true;
    struct Case {
        int row, col, want_row, want_col;
    };
    // One step right, then from the last column to the next row, then from the last cell (249, 4)
    // round to (0, 0).
    for (Case c : {Case{3, 1, 3, 2}, Case{3, 4, 4, 0}, Case{249, 4, 0, 0}}) {
        grid->setCurrentCell(c.row, c.col);
        key = Qt::Key_Enter;
        Grid_Enter_Next_Field(*grid, key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(grid->currentRow(), c.want_row);
        EXPECT_EQ(grid->currentColumn(), c.want_col);
    }
    // With the option on, keys other than Enter still pass through.
    key = Qt::Key_A;
    Grid_Enter_Next_Field(*grid, key);
    EXPECT_EQ(key, Qt::Key_A);
}

TEST_F(Comon_Test, Enter_In_An_Open_Editor_Commits_And_Moves_On) {
    Kolvex.Enable_Jump_Field = true;
    auto grid = Make_Grid();
    grid->show();
    grid->setCurrentCell(0, 0);
    grid->editItem(grid->item(0, 0));
    // The open cell editor is a child of the viewport, not of the grid itself, and exists only
    // while the cell is being edited.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "0x181");
    // A single Return has to do both: store the typed text in the cell and move the current cell
    // on to column 1.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Grid_Cell(*grid, 0, 0), "0x181");
    EXPECT_EQ(grid->currentColumn(), 1);
}

TEST_F(Comon_Test, Title_Double_Click_Sizes_Only_When_Enabled) {
    auto grid = Make_Grid();
    grid->setColumnWidth(4, 40);
    const int narrow = grid->columnWidth(4); // the style may hold a wider minimum
    // Sixty wide letters need far more than the 40 pixels asked for, so a resize cannot be missed.
    Grid_Set_Cell(*grid, 0, 4, QString(60, 'W'));
    Grid_Auto_Size_Column(*grid, Grid_Title_Row, 4);
    EXPECT_EQ(grid->columnWidth(4), narrow);
    Kolvex.Enable_Auto_Size = true;
    Grid_Auto_Size_Column(*grid, 0, 4); // a data cell is left to the table
    EXPECT_EQ(grid->columnWidth(4), narrow);
    Grid_Auto_Size_Column(*grid, Grid_Title_Row, 4);
    EXPECT_GT(grid->columnWidth(4), 200);
}

TEST_F(Comon_Test, Check_Box_Cells_Store_Y_And_N) {
    auto grid = Make_Grid();
    grid->resize(700, 300);
    grid->show();
    EXPECT_EQ(Grid_Cell(*grid, 0, 3), "");
    // An untouched box is empty, which differs from "N": the first click gives "Y", the second
    // "N", and the cell does not return to empty.
    Click_Cell_Box(grid.get(), 0, 3);
    EXPECT_EQ(Grid_Cell(*grid, 0, 3), "Y");
    Click_Cell_Box(grid.get(), 0, 3);
    EXPECT_EQ(Grid_Cell(*grid, 0, 3), "N");
    EXPECT_TRUE(Grid_Is_Check_Column(*grid, 3));
    EXPECT_FALSE(Grid_Is_Check_Column(*grid, 2));
}

TEST_F(Comon_Test, Port_List_Is_The_Platform_List) {
    // The expected list is read from the machine at run time, so the test also holds where there
    // are no ports and both lists are empty.
    QStringList expected;
    for (const std::string& port : platform::List_Serial_Ports())
        expected << QString::fromStdString(port);
    EXPECT_EQ(List_COM_Ports(), expected);
}
