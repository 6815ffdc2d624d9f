// The receive and transmit CAN frame tables, driven as a user would.
#include "Editor_Fixture.h"

#include "UComon.h"
#include "UReceiveCANFrames_A.h"
#include "UTransmitCANFrames_A.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>

namespace {

// Receive columns: CobID, Dimension, Type, TimeOut, Mnemonic.
enum { Col_CobID, Col_Dim, Col_Rec_Type, Col_Cancel, Col_Mnemonic };
// Transmit columns: CobID, Dimension, RTR, Type, Mnemonic.
enum { Col_RTR = 2, Col_Tra_Type = 3 };

// No rows give the short form <COBID/>, as OK writes for an empty list. The version comment
// follows the root element, so expected files can be compared byte for byte.
std::string Rec_File(const std::string& rows) {
    return (rows.empty() ? "<COBID/>" : "<COBID>" + rows + "</COBID>") +
           "<!--SW_VERSION = 2.004-->";
}

// Frame i has CobID i and Mnemonic f followed by i, so table row r shows frame r + 1 and a moved
// row can be recognised. Cancel is empty, as OK writes it for a box never touched, so a loaded and
// saved file stays equal.
std::string Rows_File(int count) {
    std::string rows;
    for (int i = 1; i <= count; ++i)
        rows += "<row CobID=\"" + std::to_string(i) +
                "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"\" Mnemonic=\"f" +
                std::to_string(i) + "\"/>";
    return Rec_File(rows);
}

} // namespace

class Frames_Test : public Editor_Test {
  protected:
    // Showing loads the file again, so a test can open the same window several times; queued
    // events are handled before it reads cells or messages.
    void Open(TCAN_Frames_Table& w) {
        w.show();
        QCoreApplication::processEvents();
    }
    QString Cell(TCAN_Frames_Table& w, int r, int c) { return Grid_Cell(*w.ASG, r, c); }
    TFReceiveCANFrames_A Rec;
    TFTransmitCANFrames_A Tra;
};

// Texts are saved exactly as typed: the notation of each CobID and the blank in " 2" stay, and
// only characters special to XML are escaped.
TEST_F(Frames_Test, Typed_Rows_Are_Saved_As_Typed) {
    Open(Rec);
    Type_Cell(Rec.ASG, 0, Col_CobID, "0x181");
    Type_Cell(Rec.ASG, 0, Col_Dim, "8");
    Choose_Cell(Rec.ASG, 0, Col_Rec_Type, 0);
    Click_Cell_Box(Rec.ASG, 0, Col_Cancel);
    Type_Cell(Rec.ASG, 0, Col_Mnemonic, "Motor & \"speed\"");
    Type_Cell(Rec.ASG, 1, Col_CobID, "$7FF");
    Type_Cell(Rec.ASG, 1, Col_Dim, " 2");
    Choose_Cell(Rec.ASG, 1, Col_Rec_Type, 0);
    Click_Cell_Box(Rec.ASG, 1, Col_Cancel);
    Click_Cell_Box(Rec.ASG, 1, Col_Cancel); // ticked and unticked: "N"
    Type_Cell(Rec.ASG, 2, Col_CobID, "0x1FFFFFFF");
    Type_Cell(Rec.ASG, 2, Col_Dim, "1");
    Choose_Cell(Rec.ASG, 2, Col_Rec_Type, 1); // box never touched: empty
    // Row 4 has no CobID, so the frame in row 5 lies beyond the end of the list. Answers is empty
    // and the fixture says No, which must leave both window and disk as they were.
    Type_Cell(Rec.ASG, 4, Col_CobID, "5");    // below an empty CobID: OK asks first
    Rec.Btn_OK->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("rows 5."), std::string::npos) << Messages[0];
    EXPECT_TRUE(Rec.isVisible()); // No goes back, nothing saved
    EXPECT_FALSE(Exists(Kolvex.File_RCobDef));
    Messages.clear();
    // With the stray CobID removed nothing lies below the gap, and the same OK saves the three
    // rows without asking.
    Grid_Set_Cell(*Rec.ASG, 4, Col_CobID, "");
    Rec.Btn_OK->click();
    ASSERT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Rec.result(), QDialog::Accepted);
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef),
              Rec_File("<row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"Y\" "
                       "Mnemonic=\"Motor &amp; &quot;speed&quot;\"/>"
                       "<row CobID=\"$7FF\" Dimensin=\" 2\" Type=\"CAN 2.0A 11bits\" Cancel=\"N\" "
                       "Mnemonic=\"\"/>"
                       "<row CobID=\"0x1FFFFFFF\" Dimensin=\"1\" Type=\"CAN 2.0B 29bits\" "
                       "Cancel=\"\" Mnemonic=\"\"/>"));
}

// Columns 2 and 3 are the box and the type here, the reverse of the receive table. The attribute
// order in the file follows: RTR before Type.
TEST_F(Frames_Test, Transmit_Table_Keeps_Its_Own_Column_Order) {
    Open(Tra);
    Type_Cell(Tra.ASG, 0, Col_CobID, "0x201");
    Type_Cell(Tra.ASG, 0, Col_Dim, "4");
    // Two clicks store "N"; one untouched box would be saved as an empty text instead.
    Click_Cell_Box(Tra.ASG, 0, Col_RTR);
    Click_Cell_Box(Tra.ASG, 0, Col_RTR);
    Choose_Cell(Tra.ASG, 0, Col_Tra_Type, 1);
    Tra.Btn_OK->click();
    ASSERT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_TCobDef),
              "<COBID><row CobID=\"0x201\" Dimensin=\"4\" RTR=\"N\" Type=\"CAN 2.0B 29bits\" "
              "Mnemonic=\"\"/></COBID><!--SW_VERSION = 2.004-->");
    EXPECT_EQ(Tra.ASG->horizontalHeaderItem(Col_RTR)->text(), "RTR Bit");
}

// Rows 1 and 2 are valid, so the values under test sit in table row 2 and the message must count
// it as row 3.
TEST_F(Frames_Test, Check_Messages_Name_The_Row) {
    struct Case {
        const char *cobid, *dim, *type;
        std::string message;
    };
    const std::string row = "Error row 3!!";
    // The limits are tested from both sides: 2047 passes and 2048 is refused for 11 bits,
    // 0x1FFFFFFF passes and 0x20000000 is refused for 29. CobID "A" with no type gives the type
    // message, so the type is checked before the CobID. Upper and lower case do not matter in the
    // type, but a blank after the dimension does.
    const Case cases[] = {
        {"2047", "8", "CAN 2.0A 11bits", ""},
        {"0x7FF", "8", "can 2.0a 11BITS", ""},
        {"1", "8", "", row + " Type must be CAN 2.0A 11bits or CAN 2.0B 29bits"},
        {"A", "8", "", row + " Type must be CAN 2.0A 11bits or CAN 2.0B 29bits"},
        {"2048", "8", "CAN 2.0A 11bits", row + " CobID must be between 0 and 2048"},
        {"A", "8", "CAN 2.0A 11bits", row + " CobID must be between 0 and 2048"},
        {"0x1FFFFFFF", "8", "CAN 2.0B 29bits", ""},
        {"0x20000000", "8", "CAN 2.0B 29bits",
         row + " CobID must be between 0x00000000 and 0x1FFFFFFF"},
        {"1", "0", "CAN 2.0A 11bits", row + " Dimension must be between 1 and 8"},
        {"1", "9", "CAN 2.0A 11bits", row + " Dimension must be between 1 and 8"},
        {"1", "8 ", "CAN 2.0A 11bits", row + " Dimension must be between 1 and 8"},
    };
    for (const Case& c : cases) {
        Messages.clear();
        // Written again for each case because an accepted case saves a third row into the same
        // file.
        Write_Bytes(Kolvex.File_RCobDef, Rows_File(2));
        Open(Rec);
        Grid_Set_Cell(*Rec.ASG, 2, Col_CobID, c.cobid);
        Grid_Set_Cell(*Rec.ASG, 2, Col_Dim, c.dim);
        Grid_Set_Cell(*Rec.ASG, 2, Col_Rec_Type, c.type);
        Rec.Btn_OK->click();
        if (c.message.empty()) {
            EXPECT_TRUE(Messages.empty()) << c.cobid << " " << Last_Message();
            EXPECT_FALSE(Rec.isVisible());
        } else {
            EXPECT_EQ(Last_Message(), c.message) << c.cobid;
            EXPECT_TRUE(Rec.isVisible());
            // A refused value must stop the whole save, including the valid rows above it.
            EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(2)); // nothing written
            Answers = {QMessageBox::Yes};                             // leave without saving
            // The window has unsaved changes and asks before it closes. Without the queued Yes it
            // would stay open into the next case.
            Rec.Btn_Cancel->click();
        }
    }
}

TEST_F(Frames_Test, Ok_Never_Drops_The_Rows_Below_An_Empty_CobID_Silently) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(5));
    Open(Rec);
    // Three blanks count as an empty CobID, so frame 3 ends the list and frames 4 and 5 lie below
    // it.
    Grid_Set_Cell(*Rec.ASG, 2, Col_CobID, "   ");
    Rec.Btn_OK->click(); // the question is answered No: back to the table
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Question);
    EXPECT_NE(Messages[0].find("rows 4, 5."), std::string::npos) << Messages[0];
    EXPECT_TRUE(Rec.isVisible());
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(5));

    // Yes drops the row without a CobID and moves the rows below up, so f4 and f5 follow f2 and
    // nothing else is lost.
    Answers = {QMessageBox::Yes}; // close the gap
    Rec.Btn_OK->click();
    EXPECT_FALSE(Rec.isVisible());
    std::string rows;
    for (int i : {1, 2, 4, 5})
        rows += "<row CobID=\"" + std::to_string(i) +
                "\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"\" Mnemonic=\"f" +
                std::to_string(i) + "\"/>";
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rec_File(rows));

    // Nothing below the empty row: nothing to ask, the list simply ends.
    Messages.clear();
    Open(Rec);
    // Only the CobIDs are cleared. The other cells of the four rows are still filled, yet they do
    // not make a frame, and the saved list is empty.
    for (int r = 0; r < 4; ++r)
        Grid_Set_Cell(*Rec.ASG, r, Col_CobID, "");
    Rec.Btn_OK->click();
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rec_File(""));
}

// The table holds 250 rows, so frame 251 cannot be shown and saving would lose it. This is told
// once at opening and asked again before the loss.
TEST_F(Frames_Test, A_File_With_More_Than_250_Rows_Is_Said_At_Opening_And_Asked_At_Ok) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(251));
    Open(Rec);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("251 frames"), std::string::npos) << Messages[0];
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f250");
    EXPECT_EQ(Rec.ASG->rowCount(), 250);
    Rec.Btn_OK->click(); // No: nothing dropped
    EXPECT_NE(Last_Message().find("251"), std::string::npos);
    EXPECT_TRUE(Rec.isVisible());
    // Compares with all 251 rows: after No even the frame the table could not show is still on
    // file.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(251));
    Answers = {QMessageBox::Yes};
    Rec.Btn_OK->click();
    EXPECT_FALSE(Rec.isVisible());
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(250));
}

TEST_F(Frames_Test, Cancel_Keeps_The_File) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(3));
    Open(Rec);
    // The edit makes the window ask; a window without changes would close at once. The Yes answers
    // that question.
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "99");
    Answers = {QMessageBox::Yes};
    Rec.Btn_Cancel->click();
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_FALSE(Rec.isVisible());
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(3));
    Open(Rec); // reopening reloads the file
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "1");
}

// Covers the lower edge of the table, where a row has no neighbour to move into or out of.
TEST_F(Frames_Test, Row_Buttons_At_Row_250) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(250));
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 0);
    // After the insert row r holds frame r, so row 249 shows f249 and f250 has no place left.
    Rec.Btn_InsRow->click(); // no question; frame 250 is dropped
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "");
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f249");

    Rec.ASG->setCurrentCell(249, 1);
    // The question names the row by its number, CobID and Mnemonic. No must leave the row as it is
    // before Yes is tried.
    Answers = {QMessageBox::No};
    Rec.Btn_DelRow->click();
    EXPECT_EQ(Last_Message(), "Are you sure to delete the Row number 250 (CobID 249, f249)");
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f249");
    Answers = {QMessageBox::Yes};
    Rec.Btn_DelRow->click();
    // The last row is emptied, not refilled, and row 248 stays f248.
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "");
    EXPECT_EQ(Cell(Rec, 248, Col_Mnemonic), "f248");

    Rec.ASG->setCurrentCell(248, 0);
    Rec.Btn_CopyRow->click();
    Rec.ASG->setCurrentCell(249, 0);
    Rec.Btn_PasteRow->click(); // empty row: no question
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f248");
    // Row 0 is the one inserted above and still empty, so the question gives the row number
    // without the part in brackets.
    Rec.ASG->setCurrentCell(0, 0);
    Answers = {QMessageBox::No};
    Rec.Btn_DelRow->click();
    EXPECT_EQ(Last_Message(), "Are you sure to delete the Row number 1");
}

TEST_F(Frames_Test, Paste_Needs_A_Copy_In_The_Same_Window_And_Opening) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(1));
    Open(Rec);
    Open(Tra);
    Rec.ASG->setCurrentCell(0, 0);
    Rec.Btn_CopyRow->click();
    Tra.ASG->setCurrentCell(3, 0);
    // The copy was made in the other window. Row_Clipboard is filled, but this window has no copy
    // of its own and refuses.
    Tra.Btn_PasteRow->click();
    EXPECT_EQ(Last_Message(), "Error!!! Copy a valid row before Paste it");

    Rec.Btn_Cancel->click();
    // The clipboard still holds the row at this point; it is the window's own note of a copy that
    // opening clears.
    Open(Rec); // a new opening forgets the copy
    Messages.clear();
    Rec.ASG->setCurrentCell(5, 0);
    Rec.Btn_PasteRow->click();
    EXPECT_EQ(Last_Message(), "Error!!! Copy a valid row before Paste it");

    // Row_Clipboard itself is shared: a copy in the transmit table pastes here.
    Tra.ASG->setCurrentCell(0, 0);
    Grid_Set_Cell(*Tra.ASG, 0, Col_CobID, "0x201");
    Tra.Btn_CopyRow->click();
    Rec.Btn_CopyRow->click(); // sets this window's flag; copies row 6 (empty)
    Tra.Btn_CopyRow->click();
    Messages.clear();
    // Both tables have five columns, so the row copied in the transmit table passes the count
    // check and the paste goes through by position.
    Rec.Btn_PasteRow->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Cell(Rec, 5, Col_CobID), "0x201");
}

TEST_F(Frames_Test, Broken_File_Is_Reported_And_Kept_Aside_At_Ok) {
    // The XML breaks off inside a tag, so the parser cannot read it and the table opens empty.
    const std::string broken = "<COBID><row CobID=\"1\"";
    Write_Bytes(Kolvex.File_TCobDef, broken);
    Open(Tra);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("TCobDef.xml"), std::string::npos);
    EXPECT_EQ(Cell(Tra, 0, Col_CobID), "");
    // No question is asked here. The unreadable bytes move to a file with .bad added to its name,
    // and the empty table is then saved under the old name.
    Tra.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_TCobDef + ".bad"), broken);
    EXPECT_EQ(Read_Bytes(Kolvex.File_TCobDef), Rec_File(""));
}

TEST_F(Frames_Test, Table_Follows_The_Window_Size) {
    Open(Rec);
    EXPECT_EQ(Rec.width(), 800);
    EXPECT_EQ(Rec.height(), 337);
    int w = Rec.ASG->width(), h = Rec.ASG->height();
    // The table takes the window height less 69 and 40 pixels: 337 - 69 - 40 = 228.
    EXPECT_EQ(h, 337 - 69 - 40);
    Rec.resize(1000, 500);
    QCoreApplication::processEvents();
    // Margins stay fixed, so the table grows by the same amount as the window: 1000 - 800 = 200
    // wide and 500 - 337 = 163 high.
    EXPECT_EQ(Rec.ASG->width(), w + 200);
    EXPECT_EQ(Rec.ASG->height(), h + 163);
}

// The hints sit on the column titles, one for each of the five columns. Data cells start without a
// tool tip, which leaves theirs free for the mark on equal CobIDs.
TEST_F(Frames_Test, Titles_Carry_The_Hints) {
    EXPECT_EQ(Rec.Hint_Tab.size(), 5);
    EXPECT_EQ(Rec.ASG->horizontalHeaderItem(Col_Cancel)->toolTip(), Rec.Hint_Tab[3]);
    EXPECT_TRUE(Rec.Hint_Tab[0].startsWith("Insert the CobID of CAN frame"));
    EXPECT_EQ(Rec.ASG->item(0, 0)->toolTip(), "");
}

TEST_F(Frames_Test, Table_Events_Follow_The_Options) {
    Open(Rec);
    // Column 4 is the last, so with the option on Enter has to go to the first column of the next
    // row.
    Rec.ASG->setCurrentCell(0, 4);
    QTest::keyClick(Rec.ASG, Qt::Key_Return);
    EXPECT_EQ(Rec.ASG->currentRow(), 0); // option off: Enter left to the table
    Kolvex.Enable_Jump_Field = true;
    QTest::keyClick(Rec.ASG, Qt::Key_Return);
    EXPECT_EQ(Rec.ASG->currentRow(), 1);
    EXPECT_EQ(Rec.ASG->currentColumn(), 0);

    Grid_Set_Cell(*Rec.ASG, 0, Col_Mnemonic, QString(120, 'W'));
    Rec.ASG->setColumnWidth(Col_CobID, 30);
    const int narrow = Rec.ASG->columnWidth(Col_CobID); // the style may hold a wider minimum
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "0x1FFFFFFF0000");
    QHeaderView* titles = Rec.ASG->horizontalHeader();
    // Ten pixels in from the left edge keeps the double click off the border between two titles,
    // where Qt sizes a column by itself.
    QPoint cobid_title(titles->sectionViewportPosition(Col_CobID) + 10, titles->height() / 2);
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, cobid_title);
    // With the option off the same double click must not change the width, so the growth below can
    // only come from the option.
    EXPECT_EQ(Rec.ASG->columnWidth(Col_CobID), narrow);
    Kolvex.Enable_Auto_Size = true;
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, cobid_title);
    EXPECT_GT(Rec.ASG->columnWidth(Col_CobID), std::max(narrow, 60));
}

TEST_F(Frames_Test, A_File_That_Cannot_Be_Written_Is_Reported_And_The_Window_Stays) {
    // The folder in this path does not exist, so the file cannot be created although the project
    // folder itself is there.
    Kolvex.File_RCobDef = Path_Join(Path("no such folder"), "RCobDef.xml");
    Open(Rec);
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "1");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Dim, "8");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Rec_Type, "CAN 2.0A 11bits");
    Rec.Btn_OK->click();
    // The only message is the one from OK: a frame file that is not there yet is no error at
    // opening. The row is complete, so the report cannot come from a value check.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("RCobDef.xml"), std::string::npos);
    EXPECT_TRUE(Rec.isVisible());
    EXPECT_NE(Rec.result(), QDialog::Accepted);
}

// The register maps name frames by position: when rows move, the map moves
// with them, in the same replacement as the frame file.
class Frames_Map_Test : public Frames_Test {
  protected:
    // Builds a map file from pairs of register index and frame number, frames counted from 1:
    // {200, 2} puts register 200 on the frame in table row 1. The transmit form has one more
    // attribute for each row and no version comment, and must match what the save writes byte for
    // byte.
    static std::string Map(TDirection dir, const std::vector<std::pair<int, int>>& index_frame) {
        std::string rows;
        for (auto [index, frame] : index_frame)
            rows += "<row Index=\"" + std::to_string(index) + "\" NrPdo=\"" +
                    std::to_string(frame) + "\" PosComp=\"18\"" +
                    (dir == TDirection::Transmit ? " Write_CAN_Frame=\"0\"" : "") + "/>";
        return dir == TDirection::Receive
                   ? "<RInfoCob>" + rows + "</RInfoCob><!--SW_VERSION = 2.004-->"
                   : "<TInfoCob>" + rows + "</TInfoCob>";
    }
};

// Registers 100 and 101 belong to frame 1, the one deleted. Dropping them needs a Yes; frames 2
// and 3 become 1 and 2 and their registers follow without a question.
TEST_F(Frames_Map_Test, Deleting_A_Frame_Asks_For_Its_Registers_And_Moves_The_Others) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(3));
    const std::string map = Map(TDirection::Receive, {{100, 1}, {101, 1}, {200, 2}, {300, 3}});
    Write_Bytes(Kolvex.File_RInfoCob, map);
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 0);
    // The first answer goes to the delete button, the second to the question that OK asks.
    Answers = {QMessageBox::Yes, QMessageBox::No}; // delete row 1; keep its registers
    Rec.Btn_DelRow->click();
    Rec.Btn_OK->click();
    EXPECT_NE(Last_Message().find("2 Modbus registers"), std::string::npos) << Last_Message();
    EXPECT_TRUE(Rec.isVisible());
    // The frame file must wait for the answer as well. Saved alone, it would leave register 200
    // pointing at what is now frame 3.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(3)); // neither file changed
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), map);

    Answers = {QMessageBox::Yes};
    Rec.Btn_OK->click();
    EXPECT_FALSE(Rec.isVisible());
    // 200 moves from frame 2 to 1 and 300 from 3 to 2; the registers of the deleted frame are
    // gone.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Map(TDirection::Receive, {{200, 1}, {300, 2}}));
    EXPECT_NE(Read_Bytes(Kolvex.File_RCobDef).find("<row CobID=\"2\""), std::string::npos);
}

TEST_F(Frames_Map_Test, Inserted_And_Pasted_Rows_Keep_Every_Register_On_Its_Frame) {
    Write_Bytes(Kolvex.File_TCobDef, Rows_File(3));
    Write_Bytes(Kolvex.File_TInfoCob, Map(TDirection::Transmit, {{10, 1}, {20, 2}, {30, 3}}));
    Open(Tra);
    Tra.ASG->setCurrentCell(1, 0);
    Tra.Btn_InsRow->click(); // frames 2 and 3 become 3 and 4
    // The new row has to be complete, otherwise OK would stop at a value check or ask about the
    // gap above frames 3 and 4.
    Grid_Set_Cell(*Tra.ASG, 1, Col_CobID, "0x300");
    Grid_Set_Cell(*Tra.ASG, 1, Col_Dim, "8");
    Grid_Set_Cell(*Tra.ASG, 1, Col_Tra_Type, "CAN 2.0A 11bits");
    Tra.Btn_OK->click();
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_TInfoCob),
              Map(TDirection::Transmit, {{10, 1}, {20, 3}, {30, 4}}));

    // Pasting over a frame puts another frame there: its registers are asked for.
    Open(Tra);
    // Row 3 holds frame 4 at this point, the one with register 30. The paste puts a copy of frame
    // 1 there, so 30 no longer has its frame.
    Tra.ASG->setCurrentCell(0, 0);
    Tra.Btn_CopyRow->click();
    Tra.ASG->setCurrentCell(3, 0);
    Answers = {QMessageBox::Yes, QMessageBox::Yes}; // overwrite the row; drop its register
    Tra.Btn_PasteRow->click();
    Tra.Btn_OK->click();
    EXPECT_NE(Last_Message().find("1 Modbus registers"), std::string::npos) << Last_Message();
    // The copied frame brings no registers along: 10 stays with the original in row 1, and 30 is
    // removed.
    EXPECT_EQ(Read_Bytes(Kolvex.File_TInfoCob), Map(TDirection::Transmit, {{10, 1}, {20, 3}}));
}

TEST_F(Frames_Map_Test, Closing_A_Gap_Moves_The_Registers_Too) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(3));
    Write_Bytes(Kolvex.File_RInfoCob, Map(TDirection::Receive, {{1, 1}, {3, 3}}));
    Open(Rec);
    Grid_Set_Cell(*Rec.ASG, 1, Col_CobID, "");
    // Frame 3 becomes frame 2 and register 3 follows it. Just one question comes up, because the
    // dropped frame has no register to lose.
    Answers = {QMessageBox::Yes}; // close the gap; frame 2 had no register
    Rec.Btn_OK->click();
    EXPECT_EQ(Messages.size(), 1u) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Map(TDirection::Receive, {{1, 1}, {3, 2}}));
}

// With a frame deleted the map would have to be rewritten, but its file breaks off inside a tag.
// Saving the frames alone would leave the registers on wrong frames, so neither file is written.
TEST_F(Frames_Map_Test, A_Map_That_Cannot_Be_Read_Stops_A_Save_That_Moves_Frames) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(2));
    Write_Bytes(Kolvex.File_RInfoCob, "<RInfoCob><row");
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 0);
    // Answers the question of the delete button; OK then reports an error and has nothing to ask.
    Answers = {QMessageBox::Yes};
    Rec.Btn_DelRow->click();
    Rec.Btn_OK->click();
    EXPECT_NE(Last_Message().find("nothing was saved"), std::string::npos) << Last_Message();
    EXPECT_NE(Last_Message().find("RInfoCob.xml"), std::string::npos);
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(2));

    // Without moving frames the map is not touched at all.
    Answers = {QMessageBox::Yes};
    Rec.Btn_Cancel->click();
    Messages.clear();
    Open(Rec);
    // A new text in a row leaves each frame at its number, so OK succeeds and the broken map keeps
    // its bytes.
    Grid_Set_Cell(*Rec.ASG, 0, Col_Mnemonic, "renamed");
    Rec.Btn_OK->click();
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), "<RInfoCob><row");
}

TEST_F(Frames_Map_Test, Escape_And_Enter_In_The_Table) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(1));
    Open(Rec);
    Rec.ASG->setCurrentCell(0, Col_Mnemonic);
    QTest::keyClick(Rec.ASG, Qt::Key_Return); // jump option off: nothing happens
    EXPECT_TRUE(Rec.isVisible());
    QTest::keyClick(Rec.ASG, Qt::Key_Escape); // nothing changed: leaves at once
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(Rec.isVisible());
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 0);
    Rec.Btn_InsRow->click(); // a moved row is a change, even with the same texts
    Rec.Btn_DelRow->click(); // asked, No
    Messages.clear();
    // Closing the window asks like the Cancel button does, and the No from the empty queue keeps
    // it open.
    Rec.close();
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(Rec.isVisible());
}

// A frame file that exists but cannot be read is said at opening and never
// replaced unseen by OK.
TEST_F(Frames_Test, A_File_That_Cannot_Be_Read_Is_Not_Replaced) {
    // A folder under the file's name exists but cannot be read as a file, which needs no change of
    // access rights to arrange.
    std::filesystem::create_directories(Kolvex.File_RCobDef);
    Open(Rec);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("RCobDef.xml"), std::string::npos) << Messages[0];
    // A valid row makes sure that OK gets past the value checks and stops because of the file.
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "1");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Dim, "8");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Rec_Type, "CAN 2.0A 11bits");
    Rec.Btn_OK->click();
    // One message from opening and one from OK. The folder must still be there: it is neither
    // removed nor moved aside.
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_NE(Last_Message().find("RCobDef.xml"), std::string::npos) << Last_Message();
    EXPECT_TRUE(Rec.isVisible());
    EXPECT_TRUE(std::filesystem::is_directory(Kolvex.File_RCobDef));
}

// Cells to and from a spreadsheet: a block of tab-separated lines.
TEST_F(Frames_Map_Test, Cells_Are_Copied_And_Pasted_As_A_Block) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(2));
    Open(Rec);
    // Two rows by two columns: each row gives a line with a tab between the cells and a line end
    // after the last.
    Rec.ASG->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    Rec.Copy_Cells();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\t8\r\n2\t8\r\n");

    Rec.ASG->setCurrentCell(2, 0);
    // The block starts at table row 2 and covers rows 3 to 5 as the user counts them. Known values
    // are stored in their standard form, so "can 2.0a 11bits" and "y" become "CAN 2.0A 11bits" and
    // "Y". The dimension 9 and the type "CAN 2.0B" are refused, and "extra" is a sixth cell for
    // five columns.
    Rec.Paste_Cells("0x181\t8\tcan 2.0a 11bits\ty\tMotor\n"
                    "0x182\t9\tCAN 2.0A 11bits\tN\tDrive\n"
                    "0x183\t2\tCAN 2.0B\tN\tPump\textra\n");
    ASSERT_EQ(Kinds.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Error);
    EXPECT_EQ(Last_Message(),
              "2 pasted cells were refused:\n"
              "Row 4, column Dimension: \"9\" does not fit this column; the cell was left as it "
              "was.\n"
              "Row 5, column Type: \"CAN 2.0B\" does not fit this column; the cell was left as it "
              "was.\n"
              "1 pasted cells lie below row 250 or right of the last column and were not pasted.");
    EXPECT_EQ(Cell(Rec, 2, Col_Rec_Type), "CAN 2.0A 11bits");
    EXPECT_EQ(Cell(Rec, 2, Col_Cancel), "Y");
    // A refused cell does not stop the rest of its line: row 5 lost its type but still received
    // Pump.
    EXPECT_EQ(Cell(Rec, 3, Col_Dim), "");
    EXPECT_EQ(Cell(Rec, 4, Col_Mnemonic), "Pump");

    // Delete empties the selected cells; Undo takes back the delete, then the paste.
    Rec.ASG->clearSelection();
    Rec.ASG->setRangeSelected(QTableWidgetSelectionRange(2, 4, 4, 4), true);
    Rec.Delete_Cells();
    EXPECT_EQ(Cell(Rec, 3, Col_Mnemonic), "");
    // Each block is one undo step: the first undo brings back the three deleted names together,
    // the second removes the whole paste.
    Rec.Undo();
    EXPECT_EQ(Cell(Rec, 3, Col_Mnemonic), "Drive");
    Rec.Undo();
    EXPECT_EQ(Cell(Rec, 2, Col_CobID), "");
    EXPECT_EQ(Kinds.size(), 1u); // nothing typed in between: no question
}

TEST_F(Frames_Map_Test, Several_Rows_Go_With_One_Question_And_Come_Back_With_Undo) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(4));
    const std::string map = Map(TDirection::Receive, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    Write_Bytes(Kolvex.File_RInfoCob, map);
    Open(Rec);
    // One selected cell is enough to choose its row: row 1 is marked in a single column, row 3
    // across its full width.
    Rec.ASG->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 1), true);
    Rec.ASG->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 4), true);
    Answers = {QMessageBox::Yes};
    Rec.Btn_DelRow->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Are you sure to delete the rows 1, 3?");
    // Frames 2 and 4 close up into the first two rows.
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "2");
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "4");

    Grid_Set_Cell(*Rec.ASG, 0, Col_Mnemonic, "typed after"); // a step of its own
    // Steps are undone last first: this one takes back the text alone, and the rows stay deleted
    // until the next.
    Rec.Undo();
    EXPECT_EQ(Cell(Rec, 0, Col_Mnemonic), "f2");
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "2");
    // Both rows return in one step, each to its old place, since one question removed them
    // together.
    Rec.Undo();
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "1");
    EXPECT_EQ(Cell(Rec, 2, Col_CobID), "3");
    Messages.clear();
    // The moves cancel out, so no register has lost its frame: OK asks nothing and the map stays
    // the same byte for byte.
    Rec.Btn_OK->click(); // the frames are back where they were: the map stays
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), map);
}

// Tab goes through every column, the tick-box and drop-down ones included,
// and letters set those without opening them.
TEST_F(Frames_Test, Keyboard_Goes_Through_Every_Column_In_Both_Directions) {
    for (TCAN_Frames_Table* w : std::initializer_list<TCAN_Frames_Table*>{&Rec, &Tra}) {
        Messages.clear();
        Open(*w);
        w->ASG->setFocus();
        w->ASG->setCurrentCell(0, 0);
        // The third and fourth columns are swapped between the two tables, so the keys for box and
        // type swap as well.
        const bool tra = w == &Tra;
        // Each key goes where the focus is, as a user's does (the first opens the editor).
        auto type = [w](const QString& text) {
            for (QChar c : text)
                QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : w->ASG,
                                 QString(c));
        };
        type("0x181");
        // Tab stores the text of the open editor and moves one column to the right.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        type("8");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Y ticks a box, and B chooses "CAN 2.0B 29bits", the type with that letter.
        QTest::keyClick(QApplication::focusWidget(), tra ? Qt::Key_Y : Qt::Key_B);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), tra ? Qt::Key_B : Qt::Key_Y);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        type("Motor");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(w->ASG->currentRow(), 1); // on to the next row
        EXPECT_EQ(w->ASG->currentColumn(), 0);
        const int type_col = tra ? int(Col_Tra_Type) : int(Col_Rec_Type);
        const int box_col = tra ? int(Col_RTR) : int(Col_Cancel);
        EXPECT_EQ(Cell(*w, 0, Col_CobID), "0x181");
        EXPECT_EQ(Cell(*w, 0, Col_Dim), "8");
        EXPECT_EQ(Cell(*w, 0, type_col), "CAN 2.0B 29bits");
        EXPECT_EQ(Cell(*w, 0, box_col), "Y");
        EXPECT_EQ(Cell(*w, 0, Col_Mnemonic), "Motor");
        // The saved row must also pass the checks of OK, so the keyboard alone can make a valid
        // frame.
        w->Btn_OK->click();
        EXPECT_TRUE(Messages.empty()) << Last_Message();
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(Frames_Test, Twin_CobIDs_Are_Marked_As_They_Are_Typed) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(2));
    Open(Rec);
    EXPECT_EQ(Rec.ASG->item(1, Col_CobID)->toolTip(), "");
    // Equal by value, not by text: "0x2" is the same number as the "2" in row 2. The new row has
    // no type yet and is marked all the same.
    Type_Cell(Rec.ASG, 2, Col_CobID, "0x2");
    // Each of the two cells names the other's row, counted from 1, so the row typed earlier has to
    // be marked again as well.
    EXPECT_EQ(Rec.ASG->item(2, Col_CobID)->toolTip(), "This CobID is also in row 2");
    EXPECT_EQ(Rec.ASG->item(1, Col_CobID)->toolTip(), "This CobID is also in row 3");
    EXPECT_EQ(Rec.ASG->item(2, Col_CobID)->background().color(), Twin_CobID_Colour);
    // Both marks go, although only one of the rows was edited, and the first row gets its usual
    // colour back.
    Choose_Cell(Rec.ASG, 2, Col_Rec_Type, 1); // a 29-bit frame is another identifier
    EXPECT_EQ(Rec.ASG->item(2, Col_CobID)->toolTip(), "");
    EXPECT_EQ(Rec.ASG->item(1, Col_CobID)->background().color(), Light_Blue_Colour);
}

// The keys themselves reach the table's copy, paste, delete and undo.
TEST_F(Frames_Test, Clipboard_Keys_Work_In_The_Table) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(1));
    Open(Rec);
    Rec.activateWindow();
    // Keyboard shortcuts reach only an active window, so the test waits until the activation has
    // taken effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Rec));
    Rec.ASG->setFocus();
    Rec.ASG->setCurrentCell(0, Col_Mnemonic);
    QTest::keyClick(Rec.ASG, Qt::Key_C, Qt::ControlModifier);
    // Without a larger selection the current cell is copied, in the same form as a block: its text
    // and a line end.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "f1\r\n");
    // Two cells in one line fill CobID and Dimension of the row where the paste starts.
    QGuiApplication::clipboard()->setText("0x300\t4\n");
    Rec.ASG->setCurrentCell(1, Col_CobID);
    QTest::keyClick(Rec.ASG, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(Rec, 1, Col_Dim), "4");
    QTest::keyClick(Rec.ASG, Qt::Key_Delete);
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "");
    // The first Ctrl+Z takes back the delete, the second the paste, so the row is empty as it was
    // in the file.
    QTest::keyClick(Rec.ASG, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Rec.ASG, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "");
    EXPECT_EQ(Cell(Rec, 1, Col_Dim), "");
    EXPECT_TRUE(Messages.empty()) << Last_Message();
}

// The keys start in the table's first cell, and Ctrl+Z takes back one typed
// cell at a time wherever the focus is in the window.
TEST_F(Frames_Test, Keys_Start_In_The_First_Cell_And_Ctrl_Z_Works_Window_Wide) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(2));
    for (TCAN_Frames_Table* w : std::initializer_list<TCAN_Frames_Table*>{&Rec, &Tra}) {
        Open(*w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(QApplication::focusWidget(), w->ASG);
        EXPECT_EQ(w->ASG->currentRow(), 0);
        EXPECT_EQ(w->ASG->currentColumn(), 0);
        QTest::keyClick(w->ASG, Qt::Key_Down); // the arrows move in the table
        EXPECT_EQ(w->ASG->currentRow(), 1);
        // The arrow key changed no cell, so the window closes without asking and is free for the
        // next part.
        w->reject();
    }
    Open(Rec);
    Rec.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Rec));
    // Two cells typed one after the other make two steps, undone in reverse: the Mnemonic returns
    // to f2 first, while the CobID keeps 0x7 until the second key.
    Type_Cell(Rec.ASG, 1, Col_CobID, "0x7");
    Type_Cell(Rec.ASG, 1, Col_Mnemonic, "Pump");
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "0x7");
    Rec.Btn_Cancel->setFocus(); // a button has the focus, not the table
    QTest::keyClick(Rec.Btn_Cancel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(Rec, 1, Col_Mnemonic), "f2");
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "0x7");
    QTest::keyClick(Rec.Btn_Cancel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(Rec, 1, Col_CobID), "2");
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_TRUE(Rec.isVisible());
}
