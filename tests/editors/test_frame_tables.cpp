// The receive and transmit CAN frame tables, driven as a user would.
#include "Editor_Fixture.h"

#include "UComon.h"
#include "UReceiveCANFrames_A.h"
#include "UTransmitCANFrames_A.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

// Receive columns: CobID, Dimension, Type, TimeOut, Mnemonic.
enum { Col_CobID, Col_Dim, Col_Rec_Type, Col_Cancel, Col_Mnemonic };
// Transmit columns: CobID, Dimension, RTR, Type, Mnemonic.
enum { Col_RTR = 2, Col_Tra_Type = 3 };

std::string Rec_File(const std::string& rows) {
    return (rows.empty() ? "<COBID/>" : "<COBID>" + rows + "</COBID>") +
           "<!--SW_VERSION = 2.004-->";
}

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
    void Open(TCAN_Frames_Table& w) {
        w.show();
        QCoreApplication::processEvents();
    }
    QString Cell(TCAN_Frames_Table& w, int r, int c) { return Grid_Cell(*w.ASG, r, c); }
    TFReceiveCANFrames_A Rec;
    TFTransmitCANFrames_A Tra;
};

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
    Type_Cell(Rec.ASG, 4, Col_CobID, "5");    // below an empty CobID: not saved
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

TEST_F(Frames_Test, Transmit_Table_Keeps_Its_Own_Column_Order) {
    Open(Tra);
    Type_Cell(Tra.ASG, 0, Col_CobID, "0x201");
    Type_Cell(Tra.ASG, 0, Col_Dim, "4");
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

TEST_F(Frames_Test, Check_Messages_Name_The_Row) {
    struct Case {
        const char *cobid, *dim, *type;
        std::string message;
    };
    const std::string row = "Error row 3!!";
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
            EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(2)); // nothing written
            Rec.Btn_Cancel->click();
        }
    }
}

TEST_F(Frames_Test, Blank_CobID_Ends_The_List) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(5));
    Open(Rec);
    Grid_Set_Cell(*Rec.ASG, 2, Col_CobID, "   ");
    Grid_Set_Cell(*Rec.ASG, 3, Col_Rec_Type, "wrong, but never looked at");
    Rec.Btn_OK->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef),
              Rows_File(2)); // rows 3..5 dropped

    Open(Rec);
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "");
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rec_File(""));
}

TEST_F(Frames_Test, Loading_Shows_At_Most_250_Rows_And_Cancel_Keeps_The_File) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(251));
    Open(Rec);
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f250");
    EXPECT_EQ(Rec.ASG->rowCount(), 250);
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "99");
    Rec.Btn_Cancel->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Read_Bytes(Kolvex.File_RCobDef), Rows_File(251));
    Open(Rec); // reopening reloads the file
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "1");
}

TEST_F(Frames_Test, Row_Buttons_At_Row_250) {
    Write_Bytes(Kolvex.File_RCobDef, Rows_File(250));
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 0);
    Rec.Btn_InsRow->click(); // no question; frame 250 is dropped
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Cell(Rec, 0, Col_CobID), "");
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f249");

    Rec.ASG->setCurrentCell(249, 1);
    Answers = {QMessageBox::No};
    Rec.Btn_DelRow->click();
    EXPECT_EQ(Last_Message(), "Are you sure to delete the Row number 250");
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f249");
    Answers = {QMessageBox::Yes};
    Rec.Btn_DelRow->click();
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "");
    EXPECT_EQ(Cell(Rec, 248, Col_Mnemonic), "f248");

    Rec.ASG->setCurrentCell(248, 0);
    Rec.Btn_CopyRow->click();
    Rec.ASG->setCurrentCell(249, 0);
    Rec.Btn_PasteRow->click(); // empty row: no question
    EXPECT_EQ(Cell(Rec, 249, Col_Mnemonic), "f248");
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
    Tra.Btn_PasteRow->click();
    EXPECT_EQ(Last_Message(), "Error!!! Copy a valid row before Paste it");

    Rec.Btn_Cancel->click();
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
    Rec.Btn_PasteRow->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Cell(Rec, 5, Col_CobID), "0x201");
}

TEST_F(Frames_Test, Broken_File_Is_Reported_And_Kept_Aside_At_Ok) {
    const std::string broken = "<COBID><row CobID=\"1\"";
    Write_Bytes(Kolvex.File_TCobDef, broken);
    Open(Tra);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("TCobDef.xml"), std::string::npos);
    EXPECT_EQ(Cell(Tra, 0, Col_CobID), "");
    Tra.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_TCobDef + ".bad"), broken);
    EXPECT_EQ(Read_Bytes(Kolvex.File_TCobDef), Rec_File(""));
}

TEST_F(Frames_Test, Table_Follows_The_Window_Size) {
    Open(Rec);
    EXPECT_EQ(Rec.width(), 800);
    EXPECT_EQ(Rec.height(), 337);
    int w = Rec.ASG->width(), h = Rec.ASG->height();
    EXPECT_EQ(h, 337 - 69 - 40);
    Rec.resize(1000, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rec.ASG->width(), w + 200);
    EXPECT_EQ(Rec.ASG->height(), h + 163);
}

TEST_F(Frames_Test, Titles_Carry_The_Hints) {
    EXPECT_EQ(Rec.Hint_Tab.size(), 5);
    EXPECT_EQ(Rec.ASG->horizontalHeaderItem(Col_Cancel)->toolTip(), Rec.Hint_Tab[3]);
    EXPECT_TRUE(Rec.Hint_Tab[0].startsWith("Insert the CobID of CAN frame"));
    EXPECT_EQ(Rec.ASG->item(0, 0)->toolTip(), "");
}

TEST_F(Frames_Test, Table_Events_Follow_The_Options) {
    Open(Rec);
    Rec.ASG->setCurrentCell(0, 4);
    QTest::keyClick(Rec.ASG, Qt::Key_Return);
    EXPECT_EQ(Rec.ASG->currentRow(), 0); // option off: Enter left to the table
    Kolvex.Enable_Jump_Field = true;
    QTest::keyClick(Rec.ASG, Qt::Key_Return);
    EXPECT_EQ(Rec.ASG->currentRow(), 1);
    EXPECT_EQ(Rec.ASG->currentColumn(), 0);

    Grid_Set_Cell(*Rec.ASG, 0, Col_Mnemonic, QString(120, 'W'));
    Rec.ASG->setColumnWidth(Col_CobID, 30);
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "0x1FFFFFFF0000");
    QHeaderView* titles = Rec.ASG->horizontalHeader();
    QPoint cobid_title(titles->sectionViewportPosition(Col_CobID) + 10, titles->height() / 2);
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, cobid_title);
    EXPECT_EQ(Rec.ASG->columnWidth(Col_CobID), 30);
    Kolvex.Enable_Auto_Size = true;
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, cobid_title);
    EXPECT_GT(Rec.ASG->columnWidth(Col_CobID), 60);
}

TEST_F(Frames_Test, A_File_That_Cannot_Be_Written_Is_Reported_And_The_Window_Stays) {
    Kolvex.File_RCobDef = Path_Join(Path("no such folder"), "RCobDef.xml");
    Open(Rec);
    Grid_Set_Cell(*Rec.ASG, 0, Col_CobID, "1");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Dim, "8");
    Grid_Set_Cell(*Rec.ASG, 0, Col_Rec_Type, "CAN 2.0A 11bits");
    Rec.Btn_OK->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("RCobDef.xml"), std::string::npos);
    EXPECT_TRUE(Rec.isVisible());
    EXPECT_NE(Rec.result(), QDialog::Accepted);
}
