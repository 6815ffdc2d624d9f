// The communication settings window, driven as a user would.
#include "Editor_Fixture.h"

#include "UParGen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace {

// The exact bytes expected when OK is pressed on untouched defaults. The three lists are stored as
// positions, not texts: 9 is the entry shown as 1000K, 3 is 9600 and 0 is NONE. Tests compare the
// whole string, so element order, the lack of whitespace and the version comment after the root
// element all count.
const std::string Default_File =
    "<GeneralParameter><BaudRateCAN>9</BaudRateCAN><TimeOut_Data>0</TimeOut_Data>"
    "<TO_ModReg>1</TO_ModReg><Write_CAN_on_Req>0</Write_CAN_on_Req>"
    "<Write_CAN_on_RTR>0</Write_CAN_on_RTR><Baud_Ser>3</Baud_Ser><Par_Ser>0</Par_Ser>"
    "<IDDev_Ser>1</IDDev_Ser><Cancel_Data>0</Cancel_Data>"
    "<Can_Data_Inp_Reg>0</Can_Data_Inp_Reg></GeneralParameter><!--SW_VERSION = 2.004-->";

} // namespace

class ParGen_Test : public Editor_Test {
  protected:
    // Shows the window without blocking, then lets pending events run so that a test reads settled
    // widgets. It can be called again after the window has closed, to reopen the same object.
    void Open() {
        W.show();
        QCoreApplication::processEvents();
    }
    // Built before the test body runs, so a file written in the body is only picked up because the
    // window loads its values when shown. Write the file before calling Open().
    TFParGen W;
};

TEST_F(ParGen_Test, Defaults_Without_A_File_And_Ok_Writes_Them) {
    Open();
    EXPECT_EQ(W.CB_CAN_Baud->currentText(), "1000K");
    EXPECT_EQ(W.CB_ModbusSlave_Baud->currentText(), "9600");
    EXPECT_EQ(W.CB_ModbusSlave_Parity->currentText(), "NONE");
    EXPECT_EQ(W.E_CAN_TO->text(), "0");
    EXPECT_EQ(W.E_ModRegTO->text(), "1");
    EXPECT_EQ(W.E_ModbusSlave_IdDev->text(), "1");
    // Filling the fields on opening must not count as an edit, or Cancel would ask its question
    // for nothing.
    EXPECT_FALSE(W.Is_Change);
    W.Btn_OK->click();
    EXPECT_EQ(W.result(), QDialog::Accepted);
    EXPECT_EQ(Read_Bytes(Kolvex.File_ParGen), Default_File);
}

// The number fields are checked as numbers but saved as the text typed: $FF passes as 255, the top
// of its range, and the leading space of " 12" reaches the file.
TEST_F(ParGen_Test, Typed_Values_Are_Stored_As_Typed) {
    Open();
    W.CB_CAN_Baud->setCurrentIndex(3);
    Type_Into(W.E_CAN_TO, "$FF");
    Type_Into(W.E_ModRegTO, " 12");
    QTest::mouseClick(W.CB_SendCANonRTR, Qt::LeftButton);
    W.CB_ModbusSlave_Baud->setCurrentIndex(7);
    W.CB_ModbusSlave_Parity->setCurrentIndex(2);
    Type_Into(W.E_ModbusSlave_IdDev, "0x10");
    // This box is saved as Can_Data_Inp_Reg; Cancel_Data belongs to another box and stays 0.
    QTest::mouseClick(W.CB_NotCancelIR, Qt::LeftButton);
    W.Btn_OK->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Read_Bytes(Kolvex.File_ParGen),
              "<GeneralParameter><BaudRateCAN>3</BaudRateCAN><TimeOut_Data>$FF</TimeOut_Data>"
              "<TO_ModReg> 12</TO_ModReg><Write_CAN_on_Req>0</Write_CAN_on_Req>"
              "<Write_CAN_on_RTR>1</Write_CAN_on_RTR><Baud_Ser>7</Baud_Ser><Par_Ser>2</Par_Ser>"
              "<IDDev_Ser>0x10</IDDev_Ser><Cancel_Data>0</Cancel_Data>"
              "<Can_Data_Inp_Reg>1</Can_Data_Inp_Reg></GeneralParameter>"
              "<!--SW_VERSION = 2.004-->");
}

TEST_F(ParGen_Test, Check_Reports_The_First_Wrong_Field) {
    struct Case {
        const char *timeout, *modreg, *iddev, *message;
    };
    // Each row breaks a limit just past its edge or with text that is no number. A trailing space
    // is refused although a leading one is accepted. The last row has all three fields wrong and
    // expects only the timeout message, which fixes the order of the checks.
    const Case cases[] = {
        {"256", "1", "1", "Error CAN!! TimeOut must be between 0 and 255 seconds"},
        {"12 ", "1", "1", "Error CAN!! TimeOut must be between 0 and 255 seconds"},
        {"0", "", "1", "Error CAN!! Modbus Rerister TimeOut must be between 1 and 65535"},
        {"0", "65536", "1", "Error CAN!! Modbus Rerister TimeOut must be between 1 and 65535"},
        {"0", "1", "0", "Error Modbus Slave!! ID Device must be between 1 and 247"},
        {"0", "1", "248", "Error Modbus Slave!! ID Device must be between 1 and 247"},
        {"-1", "0", "0", "Error CAN!! TimeOut must be between 0 and 255 seconds"},
    };
    Open();
    for (const Case& c : cases) {
        // Messages accumulates, so it is emptied to make the count below belong to this click
        // alone.
        Messages.clear();
        Type_Into(W.E_CAN_TO, c.timeout);
        Type_Into(W.E_ModRegTO, c.modreg);
        Type_Into(W.E_ModbusSlave_IdDev, c.iddev);
        W.Btn_OK->click();
        // ASSERT rather than EXPECT, because the next line reads element 0.
        ASSERT_EQ(Messages.size(), 1u) << c.timeout << "/" << c.modreg << "/" << c.iddev;
        EXPECT_EQ(Messages[0], c.message);
        EXPECT_TRUE(W.isVisible());
    }
    // Checked after all the rows: no refused OK may have written anything.
    EXPECT_FALSE(Exists(Kolvex.File_ParGen));
}

TEST_F(ParGen_Test, Cancel_Asks_Only_After_A_Change) {
    Open();
    W.Btn_Cancel->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(W.isVisible());

    Open();
    QTest::keyClicks(W.E_CAN_TO, "5");
    QTest::keyClick(W.E_CAN_TO, Qt::Key_Backspace); // back as it was: still a change
    Answers = {QMessageBox::No};
    W.Btn_Cancel->click();
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(W.isVisible());
    Answers = {QMessageBox::Yes};
    W.Btn_Cancel->click();
    EXPECT_FALSE(W.isVisible());
    EXPECT_EQ(W.result(), QDialog::Rejected);
    EXPECT_FALSE(Exists(Kolvex.File_ParGen));
}

// Escape and the close box are Cancel with its question; Enter in a field
// neither saves nor closes.
TEST_F(ParGen_Test, Escape_Close_Box_And_Enter_Never_Lose_Or_Save_By_Themselves) {
    Open();
    QTest::keyClicks(W.E_CAN_TO, "5");
    QTest::keyClick(W.E_CAN_TO, Qt::Key_Return);
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_TRUE(W.isVisible());
    EXPECT_FALSE(Exists(Kolvex.File_ParGen));
    // Answers is left unset here, and the question then counts as answered No, so the window
    // stays.
    QTest::keyClick(W.E_CAN_TO, Qt::Key_Escape); // No
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(W.isVisible());
    // Without this, the check after close() could pass on the message left by Escape.
    Messages.clear();
    W.close(); // the close box: No
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(W.isVisible());
    Answers = {QMessageBox::Yes};
    W.close();
    EXPECT_FALSE(W.isVisible());
    EXPECT_FALSE(Exists(Kolvex.File_ParGen));

    Messages.clear();
    // The 5 typed before was discarded with the Yes, so reopening must start again with no change
    // pending.
    Open(); // nothing changed: Escape leaves without a question
    QTest::keyClick(W.E_CAN_TO, Qt::Key_Escape);
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(W.isVisible());
}

// 15, abc and -1 match no list entry and fall back to the default position. For the check boxes
// only a plain 1 ticks: "true" and " 1" both leave them off.
TEST_F(ParGen_Test, Stored_Values_The_Lists_Cannot_Show_Give_The_Defaults) {
    Write_Bytes(Kolvex.File_ParGen,
                "<GeneralParameter><BaudRateCAN>15</BaudRateCAN><Write_CAN_on_Req>true"
                "</Write_CAN_on_Req><Write_CAN_on_RTR> 1</Write_CAN_on_RTR><Baud_Ser>abc"
                "</Baud_Ser><Par_Ser>-1</Par_Ser><Cancel_Data>1</Cancel_Data>"
                "</GeneralParameter>");
    Open();
    EXPECT_EQ(W.CB_CAN_Baud->currentText(), "1000K");
    EXPECT_EQ(W.CB_ModbusSlave_Baud->currentText(), "9600");
    EXPECT_EQ(W.CB_ModbusSlave_Parity->currentText(), "NONE");
    EXPECT_FALSE(W.CB_WriteCANonReq->isChecked());
    EXPECT_FALSE(W.CB_SendCANonRTR->isChecked());
    EXPECT_TRUE(W.CB_CancelAfterRead->isChecked());
    // Replacing unusable stored values with defaults is not an edit by the user; the file is
    // corrected only when OK is pressed.
    EXPECT_FALSE(W.Is_Change);
    W.Btn_OK->click();
    std::string saved = Read_Bytes(Kolvex.File_ParGen);
    EXPECT_NE(saved.find("<BaudRateCAN>9</BaudRateCAN>"), std::string::npos);
    EXPECT_NE(saved.find("<Par_Ser>0</Par_Ser>"), std::string::npos);
    EXPECT_EQ(saved.find("-1"), std::string::npos);
}

TEST_F(ParGen_Test, Collapsing_Moves_The_Groups_And_Survives_Reopening) {
    Open();
    EXPECT_EQ(W.width(), 312);
    EXPECT_EQ(W.height(), 514);
    EXPECT_EQ(W.GB_ModbusSlave->y(), 268);
    W.Btn_GB_CAN_Collapse->click();
    EXPECT_EQ(W.GB_CAN->height(), 26);
    // Folding moves everything below up by 268 - 102 = 166. The lower group keeps its height of
    // 192, so the window shrinks from 514 to 102 + 192 + 54 = 348.
    EXPECT_EQ(W.GB_ModbusSlave->y(), 102);
    EXPECT_EQ(W.Btn_OK->y(), 102 + 192 + 13);
    EXPECT_EQ(W.height(), 102 + 192 + 54);
    EXPECT_FALSE(W.CB_CAN_Baud->isVisible());
    EXPECT_TRUE(W.Btn_GB_CAN_Expande->isVisible());
    W.Btn_Cancel->click();
    Open();
    // The fold state lives in the window object, so this covers reopening the same W, not a newly
    // built one.
    EXPECT_FALSE(W.GB_CAN_Visible);
    EXPECT_EQ(W.GB_ModbusSlave->y(), 102);
    W.Btn_GB_CAN_Expande->click();
    EXPECT_EQ(W.height(), 514);
    EXPECT_TRUE(W.CB_CAN_Baud->isVisible());
}

TEST_F(ParGen_Test, A_Broken_File_Is_Reported_And_Kept_Aside_At_Ok) {
    const std::string broken = "<GeneralParameter><BaudRateCAN>6</Baud";
    Write_Bytes(Kolvex.File_ParGen, broken);
    Open();
    // The damage is reported once on opening, and the message already names the .bad file that OK
    // will create.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Error);
    EXPECT_NE(Messages[0].find(Kolvex.File_ParGen), std::string::npos);
    EXPECT_NE(Messages[0].find("not well-formed"), std::string::npos);
    EXPECT_NE(Messages[0].find("ParGen.xml.bad"), std::string::npos);
    EXPECT_EQ(W.CB_CAN_Baud->currentText(), "1000K"); // defaults shown
    W.Btn_OK->click();
    // The unreadable content must survive byte for byte under the new name, while the original
    // name receives a complete default file.
    EXPECT_EQ(Read_Bytes(Kolvex.File_ParGen + ".bad"), broken);
    EXPECT_EQ(Read_Bytes(Kolvex.File_ParGen), Default_File);
}

TEST_F(ParGen_Test, Set_Lang_Takes_The_Texts_From_The_Table) {
    Text_Table[432] = "Abilita scrittura CAN su richiesta";
    W.Set_Lang();
    EXPECT_EQ(W.CB_WriteCANonReq->text(), "Abilita scrittura CAN su richiesta");
    // Puts the standard texts back; Set_Lang() must run again for the widgets to take them.
    Load_Default_Texts();
    W.Set_Lang();
    EXPECT_EQ(W.CB_WriteCANonReq->text(), "Enable Write CAN on Request");
    EXPECT_EQ(W.windowTitle(), "Set Communication");
}

// Tab goes through the fields: the groups' fold buttons are the mouse's.
TEST_F(ParGen_Test, Tab_Passes_Over_The_Fold_Buttons) {
    Open();
    W.activateWindow();
    // Key focus needs an active window; without one, focusWidget() may return null and the loop
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
    W.CB_CAN_Baud->setFocus();
    std::vector<QWidget*> visited;
    for (int i = 0; i < 40; ++i) {
        // The key goes to whichever widget has focus now, so each press continues from where the
        // last one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    for (QToolButton* fold : {W.Btn_GB_CAN_Collapse, W.Btn_GB_CAN_Expande,
                              W.Btn_GB_ModbusSlave_Collapse, W.Btn_GB_ModbusSlave_Expande})
        EXPECT_EQ(std::count(visited.begin(), visited.end(), fold), 0);
    // Proves that Tab really travelled through both groups; otherwise the zero counts above could
    // come from focus that never moved.
    EXPECT_GT(std::count(visited.begin(), visited.end(), W.E_CAN_TO), 0);
    EXPECT_GT(std::count(visited.begin(), visited.end(), W.E_ModbusSlave_IdDev), 0);
}
