// The byte strip in the register-map editors: it shows the selected frame,
// names registers on hover, picks bytes on a click and follows every edit.
#include "../editors/Editor_Fixture.h"
#include "Pictures.h"

#include "UByte_Strip_View.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The fixture gives each test a fresh editor over two small frame files. Test code counts in two
// ways: Pick_Frame takes a list row from 0, while bytes and the NrPdo in the files start at 1, so
// Pick_Frame(0) shows the frame of NrPdo 1.
class Strip_View_Test : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        // PosComp packs both byte positions into one number, high part times 16 plus low part: 18
        // is 1 * 16 + 2, so bytes 1 and 2; 69 is 4 * 16 + 5, so bytes 4 and 5, which makes byte 4
        // clash with 52 (3 and 4).
        Write_Bytes(Kolvex.File_RCobDef,
                    "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                    "Cancel=\"N\" Mnemonic=\"Motor\"/><row CobID=\"0x182\" Dimensin=\"4\" "
                    "Type=\"CAN 2.0A 11bits\" Cancel=\"N\" Mnemonic=\"Pump\"/></COBID>");
        // Frame 1: 100 on 1/2, 101 on 3/4, 102 on 4/5 (byte 4 twice);
        // frame 2: 200 on 3 and 6 (beyond its four bytes).
        Write_Bytes(Kolvex.File_RInfoCob,
                    "<RInfoCob><row Index=\"100\" NrPdo=\"1\" PosComp=\"18\"/>"
                    "<row Index=\"101\" NrPdo=\"1\" PosComp=\"52\"/>"
                    "<row Index=\"102\" NrPdo=\"1\" PosComp=\"69\"/>"
                    "<row Index=\"200\" NrPdo=\"2\" PosComp=\"54\"/></RInfoCob>");
        // Ed is a member, so it was constructed before the files above were written. Showing it
        // must stay after the writes, or the editor has no frames to list.
        Ed.show();
        QCoreApplication::processEvents();
    }
    void Pick_Frame(int f) {
        Ed.LB_CAN_Frames->setCurrentRow(f);
        QCoreApplication::processEvents();
    }
    // In the tests Strip() is the widget and Strip().Strip() the data it draws.
    TByte_Strip_View& Strip() { return *Ed.Strip_View; }
    TFDefineRecCAN Ed;
};

TEST_F(Strip_View_Test, Shows_The_Selected_Frame_And_Names_Registers) {
    Pick_Frame(0);
    // Bytes 1 to 5 are taken; byte 4 counts once although two registers hold it.
    EXPECT_EQ(Strip_Used_Text(Strip().Strip()), "5/8");
    EXPECT_EQ(Strip().Byte_Hint(1).toStdString(), "Byte 1: register 100, high part");
    EXPECT_EQ(Strip().Byte_Hint(2).toStdString(), "Byte 2: register 100, low part");
    EXPECT_EQ(Strip().Byte_Hint(4).toStdString(),
              "Byte 4 is used by more than one register: 101, 102");
    EXPECT_EQ(Strip().Byte_Hint(6).toStdString(), "Byte 6: free");
    Pick_Frame(1);
    // The strip grows past the frame's four bytes to reach the furthest register, here byte 6.
    // That byte is drawn and named, yet left out of the count: only byte 3 makes the 1/4 below.
    ASSERT_EQ(Strip().Strip().Bytes.size(), 6u);
    EXPECT_EQ(Strip().Byte_Hint(6).toStdString(),
              "Byte 6: register 200, low part\nByte 6 lies beyond the 4 data bytes of the frame");
    // The frame list says how full each frame is.
    EXPECT_TRUE(Ed.LB_CAN_Frames->item(0)->text().contains(QStringLiteral("5/8 bytes used")));
    EXPECT_TRUE(Ed.LB_CAN_Frames->item(1)->text().contains(QStringLiteral("1/4 bytes used")));
}

TEST_F(Strip_View_Test, A_Click_Picks_The_Byte_For_The_Register_Being_Edited) {
    Pick_Frame(0);
    // The cases build on each other: a left click sets the high part, a right click the low part,
    // and the other one keeps its value. So the third click moves the high part to 2 while the low
    // part is still 8. A low of -1 means not checked, as no click has set it yet.
    const struct {
        int byte;
        Qt::MouseButton button;
        int high, low;
    } cases[] = {
        {7, Qt::LeftButton, 7, -1},
        {8, Qt::RightButton, 7, 8},
        {2, Qt::LeftButton, 2, 8},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(&Strip(), c.button, {}, Strip().Byte_Rect(c.byte).center());
        EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Ed.CB_Byte_High_Part), c.high) << c.byte;
        if (c.low >= 0) {
            EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Ed.CB_Byte_Low_Part), c.low) << c.byte;
        }
    }
    // A byte past the frame's length is never offered.
    Pick_Frame(1);
    QTest::mouseClick(&Strip(), Qt::LeftButton, {}, Strip().Byte_Rect(6).center());
    EXPECT_NE(TCAN_Map_Editor::Byte_Of(Ed.CB_Byte_High_Part), 6);
}

TEST_F(Strip_View_Test, Follows_Every_Edit_At_Once) {
    Pick_Frame(0);
    // Delete 102: byte 4 is no longer taken twice, byte 5 is free.
    Ed.LB_Modbus_Regs->setCurrentRow(2);
    // Row 2 is register 102, the third in the file. Without it bytes 1 to 4 remain, one register
    // each.
    Ed.Btn_Delete->click();
    EXPECT_FALSE(Strip().Strip().Clash);
    EXPECT_EQ(Strip_Used_Text(Strip().Strip()), "4/8");
    EXPECT_TRUE(Ed.LB_CAN_Frames->item(0)->text().contains(QStringLiteral("4/8 bytes used")));
    // Create 103 on 7/8.
    Ed.LB_Modbus_Regs->clearSelection();
    Ed.E_Index_Modbus->setText(QStringLiteral("103"));
    // The clicks fill the same two boxes that Create reads, so they have to come before it. Two
    // new bytes on top of four give 6/8.
    QTest::mouseClick(&Strip(), Qt::LeftButton, {}, Strip().Byte_Rect(7).center());
    QTest::mouseClick(&Strip(), Qt::RightButton, {}, Strip().Byte_Rect(8).center());
    Ed.Btn_Create->click();
    EXPECT_EQ(Strip_Used_Text(Strip().Strip()), "6/8");
    EXPECT_EQ(Strip().Byte_Hint(8).toStdString(), "Byte 8: register 103, low part");
    EXPECT_TRUE(Ed.LB_CAN_Frames->item(0)->text().contains(QStringLiteral("6/8 bytes used")));
    // No frame selected: nothing drawn.
    Ed.LB_CAN_Frames->clearSelection();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Strip().Byte_Rect(1).isEmpty());
}

// The view alone, with no editor: it draws the frame it is shown and only
// reports the byte clicked.
TEST_F(Strip_View_Test, On_Its_Own_It_Reports_The_Byte_Clicked) {
    QWidget window;
    window.resize(400, 60);
    TByte_Strip_View view(&window);
    view.setGeometry(0, 0, 385, 40);
    TCAN_Frame frame;
    frame.Cob_ID = "0x181";
    frame.Num_Byte = 4;
    // Register 301 has no high part (0) and its low part on byte 6, beyond Num_Byte. This gives
    // the last click below a byte to hit and leaves the count at 2/4.
    frame.Lista_Mod_Reg = {{"300", 1, 2, 0}, {"301", 0, 6, 0}};
    view.Show_Frame(&frame, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Strip_Used_Text(view.Strip()), "2/4");
    EXPECT_EQ(view.Byte_Hint(1).toStdString(), "Byte 1: register 300, high part");
    // A spy records only what is emitted after it is made, so it has to precede the clicks.
    QSignalSpy chosen(&view, &TByte_Strip_View::Byte_Chosen);
    const struct {
        int byte;
        Qt::MouseButton button;
    } clicks[] = {{3, Qt::LeftButton}, {4, Qt::RightButton}, {6, Qt::LeftButton}};
    for (const auto& c : clicks)
        QTest::mouseClick(&view, c.button, {}, view.Byte_Rect(c.byte).center());
    // Byte 6 lies past the frame's four bytes: never reported.
    ASSERT_EQ(chosen.count(), 2);
    // Each record holds the byte number, then a flag that is false for the left button and true
    // for the right.
    EXPECT_EQ(chosen[0][0].toInt(), 3);
    EXPECT_FALSE(chosen[0][1].toBool());
    EXPECT_EQ(chosen[1][0].toInt(), 4);
    EXPECT_TRUE(chosen[1][1].toBool());
    // A null frame clears the view, and its bytes then have empty rectangles.
    view.Show_Frame(nullptr, -1, 0, 0);
    EXPECT_TRUE(view.Byte_Rect(1).isEmpty());
}

TEST_F(Strip_View_Test, Picture_For_The_Readme) {
    Pick_Frame(0);
    // A selected register puts the editor in a typical state for the picture. Only the saving is
    // checked, not what the pictures look like.
    Ed.LB_Modbus_Regs->setCurrentRow(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ed.grab().save(Picture_Path(QStringLiteral("map_editor_strip.png"))));
    EXPECT_TRUE(Strip().grab().save(Picture_Path(QStringLiteral("byte_strip.png"))));
}

} // namespace
