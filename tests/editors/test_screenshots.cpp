// Pictures of each editor with data in it, for a person to look at. Written
// only when KOLVEX_SCREENSHOT_DIR names a folder.
#include "Editor_Fixture.h"

#include "UComon.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UParGen.h"
#include "UReceiveCANFrames_A.h"
#include "UTransmitCANFrames_A.h"

#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

// Fills a project with sample settings, frames and register maps, opens the editors on it and
// saves a PNG of each window. SetUp writes the files first, so a test body only has to build an
// editor, select rows if needed and call Shoot. Folder and Suffix, shared by SetUp, the tests and
// Shoot, make up the picture's path.
class Screenshot_Test : public Editor_Test {
  protected:
    void SetUp() override {
        Editor_Test::SetUp();
        // An unset variable and an empty one both give an empty string, so both skip the test
        // before anything is written.
        Folder = qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR");
        if (Folder.isEmpty())
            GTEST_SKIP() << "KOLVEX_SCREENSHOT_DIR not set";
        Write_Bytes(Kolvex.File_ParGen,
                    "<GeneralParameter><BaudRateCAN>6</BaudRateCAN><TimeOut_Data>2</TimeOut_Data>"
                    "<TO_ModReg>100</TO_ModReg><Write_CAN_on_Req>1</Write_CAN_on_Req>"
                    "<Baud_Ser>7</Baud_Ser><Par_Ser>2</Par_Ser><IDDev_Ser>5</IDDev_Ser>"
                    "<Cancel_Data>1</Cancel_Data></GeneralParameter>");
        std::string rows;
        // The decimal digits are put behind 0x, so the identifiers run 0x181 to 0x189, then 0x190
        // to 0x192. Every third row from the first is a 29-bit frame.
        for (int i = 0; i < 12; ++i)
            // The first frame is short: some of its registers show as beyond it.
            rows += "<row CobID=\"0x" + std::to_string(181 + i) + "\" Dimensin=\"" +
                    (i == 0 ? "4" : "8") + "\" Type=\"" +
                    (i % 3 ? "CAN 2.0A 11bits" : "CAN 2.0B 29bits") + "\" Cancel=\"" +
                    (i % 2 ? "Y" : "N") + "\" RTR=\"" + (i % 2 ? "N" : "Y") +
                    "\" Mnemonic=\"Motor " + std::to_string(i + 1) + " speed and state\"/>";
        Write_Bytes(Kolvex.File_RCobDef, "<COBID>" + rows + "</COBID>");
        Write_Bytes(Kolvex.File_TCobDef, "<COBID>" + rows + "</COBID>");
        std::string map;
        // PosComp holds 16 * high byte + low byte: i = 0 gives 18 (bytes 1/2), i = 5 gives 103
        // (bytes 6/7). All rows name frame 1, which has 4 bytes, so the later ones reach past its
        // end.
        for (int i = 0; i < 6; ++i)
            map += "<row Index=\"" + std::to_string(100 + i) + "\" NrPdo=\"1\" PosComp=\"" +
                   std::to_string(16 * (i + 1) + i + 2) + "\" Write_CAN_Frame=\"1\"/>";
        Write_Bytes(Kolvex.File_RInfoCob, "<RInfoCob>" + map + "</RInfoCob>");
        Write_Bytes(Kolvex.File_TInfoCob, "<TInfoCob>" + map + "</TInfoCob>");
    }
    // Events are processed between showing and grabbing, so that pending layout and paint work is
    // done. A failed save is reported, but the remaining pictures are still taken.
    void Shoot(QWidget& w, const char* name) {
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(Folder + "/" + name + Suffix + ".png"));
    }
    // Puts back the texts that the Italian test replaced, so the next test does not inherit them.
    void TearDown() override {
        Load_Default_Texts();
        Editor_Test::TearDown();
    }
    QString Folder;
    QString Suffix;
};

TEST_F(Screenshot_Test, Editors_In_Italian) {
    ASSERT_TRUE(Load_Language_File(KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"));
    Suffix = "_it";
    TFParGen par;
    Shoot(par, "pargen");
    TFReceiveCANFrames_A rec;
    Shoot(rec, "receive_frames");
    TFTransmitCANFrames_A tra;
    tra.show();
    Grid_Set_Cell(*tra.ASG, 12, 0, "0x182"); // also in row 2: marked
    Shoot(tra, "transmit_frames_twin");
    TFDefineTraCAN dtra;
    dtra.show();
    dtra.LB_CAN_Frames->setCurrentRow(0);
    dtra.LB_Modbus_Regs->setCurrentRow(2);
    Shoot(dtra, "define_transmit");
}

TEST_F(Screenshot_Test, Editors) {
    TFParGen par;
    Shoot(par, "pargen");
    par.Btn_Cancel->click();
    TFReceiveCANFrames_A rec;
    Shoot(rec, "receive_frames");
    rec.resize(1000, 460);
    Shoot(rec, "receive_frames_large");
    TFTransmitCANFrames_A tra;
    tra.show();
    Grid_Set_Cell(*tra.ASG, 12, 0, "0x182"); // also in row 2: marked
    Shoot(tra, "transmit_frames");
    TFDefineRecCAN drec;
    drec.show();
    drec.LB_CAN_Frames->setCurrentRow(0);
    drec.LB_Modbus_Regs->setCurrentRow(1);
    Shoot(drec, "define_receive");
    TFDefineTraCAN dtra;
    dtra.show();
    dtra.LB_CAN_Frames->setCurrentRow(0);
    dtra.LB_Modbus_Regs->setCurrentRow(2);
    Shoot(dtra, "define_transmit");
}
