// A whole project made through the editor windows alone, compiled to the bank
// files of the worked example.
#include "Editor_Fixture.h"

#include "UComon.h"
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UParGen.h"
#include "UReceiveCANFrames_A.h"
#include "USavebincc.h"
#include "UTransmitCANFrames_A.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>

namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error; zero bytes are
// kept because the string is built byte by byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Lowest byte first, whatever the host's byte order: 250000 is 0x0003D090 and becomes 90 D0 03 00.
std::string Le32(std::initializer_list<std::uint32_t> values) {
    std::string s;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    return s;
}

} // namespace

using End_To_End_Test = Editor_Test;

// The order matters: the frame windows must save before the map windows open, because those list
// the saved frames, and the settings come first because they decide whether the send choice is
// enabled.
TEST_F(End_To_End_Test, Windows_Build_The_Worked_Example) {
    TFParGen par;
    par.show();
    par.CB_CAN_Baud->setCurrentIndex(6); // 250K
    Type_Into(par.E_CAN_TO, "2");
    Type_Into(par.E_ModRegTO, "100");
    QTest::mouseClick(par.CB_WriteCANonReq, Qt::LeftButton); // on while the send flag is chosen
    QTest::mouseClick(par.CB_SendCANonRTR, Qt::LeftButton);
    par.CB_ModbusSlave_Baud->setCurrentIndex(7); // 115200
    par.CB_ModbusSlave_Parity->setCurrentIndex(2);
    Type_Into(par.E_ModbusSlave_IdDev, "5");
    QTest::mouseClick(par.CB_CancelAfterRead, Qt::LeftButton);
    par.Btn_OK->click();

    TFReceiveCANFrames_A rec;
    rec.show();
    Type_Cell(rec.ASG, 0, 0, "0x181");
    Type_Cell(rec.ASG, 0, 1, "8");
    Choose_Cell(rec.ASG, 0, 2, 0);
    Click_Cell_Box(rec.ASG, 0, 3);
    Type_Cell(rec.ASG, 0, 4, "Motor state");
    rec.Btn_OK->click();

    TFTransmitCANFrames_A tra;
    tra.show();
    Type_Cell(tra.ASG, 0, 0, "0x201");
    Type_Cell(tra.ASG, 0, 1, "4");
    Click_Cell_Box(tra.ASG, 0, 2);
    Click_Cell_Box(tra.ASG, 0, 2); // "N"
    Choose_Cell(tra.ASG, 0, 3, 1);
    tra.Btn_OK->click();

    TFDefineRecCAN drec;
    drec.show();
    drec.LB_CAN_Frames->setCurrentRow(0);
    Type_Into(drec.E_Index_Modbus, "10");
    drec.CB_Byte_High_Part->setCurrentIndex(1);
    drec.CB_Byte_Low_Part->setCurrentIndex(2);
    drec.Btn_Create->click();
    drec.Btn_OK->click();

    TFDefineTraCAN dtra;
    dtra.show();
    ASSERT_TRUE(dtra.CB_SendCAN_OnModWrite->isEnabled());
    dtra.LB_CAN_Frames->setCurrentRow(0);
    Type_Into(dtra.E_Index_Modbus, "20");
    dtra.CB_Byte_High_Part->setCurrentIndex(0); // the first free pair is offered: no high byte
    dtra.CB_Byte_Low_Part->setCurrentIndex(3);
    dtra.CB_SendCAN_OnModWrite->setCurrentIndex(1);
    dtra.Btn_Create->click();
    dtra.Btn_OK->click();

    par.show(); // the example sends on every write: switch the request mode off again
    QTest::mouseClick(par.CB_WriteCANonReq, Qt::LeftButton);
    par.Btn_OK->click();

    ASSERT_TRUE(Messages.empty()) << Last_Message();
    for (QDialog* w : std::initializer_list<QDialog*>{&par, &rec, &tra, &drec, &dtra})
        EXPECT_EQ(w->result(), QDialog::Accepted);

    // The compiler reads the project folder, not the windows, so only what each OK really saved
    // can reach the banks.
    TBank_Images images;
    kolvex::Status s = Compile_Banks(Project_Files(Kolvex.Dir_Project), images);
    ASSERT_TRUE(s) << s.reason;
    s = Write_Bank_Files(Kolvex.Dir_Project, images);
    ASSERT_TRUE(s) << s.reason;
    const std::string bin = Bank_Dir(Kolvex.Dir_Project);

    // The receive frame comes first, 0x181 as 81 01, then the transmit frame, 0x201 as 01 02. Each
    // record takes eight bytes.
    EXPECT_EQ(Read_Bytes(Path_Join(bin, Bank_CAN_Name)),
              Bytes({0x81, 0x01, 0x00, 0x00, 0x08, 0x11, 0x00, 0x00, //
                     0x01, 0x02, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00}));
    // Register 10 opens the first record as 0A 00 and register 20 the second as 14 00.
    EXPECT_EQ(Read_Bytes(Path_Join(bin, Bank_REG_Name)),
              Bytes({0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, //
                     0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF2, 0x08}));
    // The listed values take 56 + 8 + 20 = 84 bytes. Zeros fill up to 2044 and the last word makes
    // 2048.
    std::string par_gen = Le32({250000, 250000, 115200, 2, 0, 5, 0, 0, 0, 0, 2, 2, 2000, 0}) +
                          std::string(8, '\0') + Le32({0, 0, 2000, 100, 1});
    par_gen.resize(2044, '\0');
    // The word equals the sum of the bytes before it: 355 for each 250000, 195 for 115200, 215 for
    // each 2000 and 112 for the small values, so 710 + 195 + 430 + 112 = 1447. A changed setting
    // above changes it too.
    par_gen += Le32({1447});
    EXPECT_EQ(Read_Bytes(Path_Join(bin, Bank_ParGen_Name)), par_gen);
}
