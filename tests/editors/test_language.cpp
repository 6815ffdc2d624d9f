// The editors follow a language switch, and the shipped Italian file gives
// their texts, the blank-edged ones included.
#include "Editor_Fixture.h"

#include "UComon.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UParGen.h"
#include "UReceiveCANFrames_A.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

// Checks that the editor windows show Italian once Italiano.lng is loaded and the default texts
// once those are restored. SetUp fills the shared text table before a test body runs, so windows
// built in the body start out in Italian. A switch then takes two steps in this order:
// Load_Default_Texts changes the table, and Set_Lang brings an open window in line with it.
class Language_Test : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so an unreadable file is
        // reported here and not as a run of wrong texts.
        ASSERT_TRUE(Load_Language_File(KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"));
    }
    void TearDown() override {
        // The table outlives the test, so Italian left in it would reach whichever test runs next.
        Load_Default_Texts();
        Editor_Test::TearDown();
    }
};

TEST_F(Language_Test, Italian_Messages_Keep_Their_Blanks) {
    // The comparison is exact: a loader that trims its values would give "CAN" and fail.
    EXPECT_EQ(Text_Table[428], " CAN ");
    EXPECT_EQ(Text_Table[1324], "Byte ");
    TFReceiveCANFrames_A rec;
    rec.show();
    Grid_Set_Cell(*rec.ASG, 0, 0, "1");
    rec.Btn_OK->click();
    EXPECT_EQ(Last_Message(),
              "Errore riga 1!! Il tipo deve essere CAN 2.0A 11bits o CAN 2.0B 29bits");
    // Messages count rows from 1, so row index 4 is reported as number 5.
    rec.ASG->setCurrentCell(4, 0);
    rec.Btn_DelRow->click();
    EXPECT_EQ(Last_Message(), "Sei sicuro di voler eliminare la riga numero 5");
}

TEST_F(Language_Test, Set_Lang_Refreshes_Every_Text) {
    TFParGen par;
    TFReceiveCANFrames_A rec;
    TFDefineTraCAN tra;
    EXPECT_EQ(par.CB_CancelAfterRead->text(), "Cancella i dati dopo la lettura");
    EXPECT_EQ(rec.ASG->horizontalHeaderItem(1)->text(), "Dimensione");
    EXPECT_EQ(tra.CB_SendCAN_OnModWrite->itemText(1), "Vero");

    // Index 1 is chosen first so that the refill shows: the list must end on "False", its first
    // entry.
    tra.CB_SendCAN_OnModWrite->setCurrentIndex(1);
    Load_Default_Texts();
    for (TLocalized* w : std::initializer_list<TLocalized*>{&par, &rec, &tra})
        w->Set_Lang();
    EXPECT_EQ(par.CB_CancelAfterRead->text(), "Cancel Data after Read");
    EXPECT_EQ(rec.ASG->horizontalHeaderItem(1)->text(), "Dimension");
    EXPECT_EQ(rec.Hint_Tab[1], "Insert the number of data bytes of CAN frame (from 1 to 8)");
    EXPECT_EQ(rec.Btn_DelRow->toolTip(), "Delete the selected Row in the table");
    EXPECT_EQ(tra.windowTitle(), "Define Transmit CAN Frames");
    EXPECT_EQ(tra.CB_SendCAN_OnModWrite->currentText(), "False"); // refilled, first selected
    EXPECT_EQ(tra.CB_SendCAN_OnModWrite->toolTip(),
              "Send the CAN frame when the master writes this Modbus Register");
}

// The register list and the byte lists speak the new language too, and what
// was selected stays selected.
TEST_F(Language_Test, Register_List_Follows_A_Language_Switch) {
    // PosComp 2 is 0 * 16 + 2: no high byte and Byte 2 as the low one, hence "Nessuno; Byte 2".
    Write_Bytes(Kolvex.File_RCobDef, "<COBID><row CobID=\"1\" Dimensin=\"8\" Type=\"CAN 2.0A "
                                     "11bits\" Cancel=\"N\" Mnemonic=\"\"/></COBID>");
    Write_Bytes(Kolvex.File_RInfoCob, "<RInfoCob><row Index=\"5\" NrPdo=\"1\" PosComp=\"2\"/>"
                                      "<row Index=\"6\" NrPdo=\"1\" PosComp=\"3\"/></RInfoCob>");
    TFDefineRecCAN rec;
    rec.show();
    QCoreApplication::processEvents();
    rec.LB_Modbus_Regs->setCurrentRow(1);
    EXPECT_EQ(rec.LB_Modbus_Regs->item(0)->text(), "5; Nessuno; Byte 2;");
    Load_Default_Texts();
    rec.Set_Lang();
    EXPECT_EQ(rec.LB_Modbus_Regs->item(0)->text(), "5; None; Byte 2;");
    EXPECT_EQ(rec.LB_Modbus_Regs->currentRow(), 1);
    EXPECT_EQ(rec.CB_Byte_High_Part->currentText(), "None");
    EXPECT_EQ(rec.E_Index_Modbus->text(), "6");
}
