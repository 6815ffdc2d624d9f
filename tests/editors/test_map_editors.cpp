// The register-map editors of received and transmitted frames, driven as a
// user would.
#include "Editor_Fixture.h"

#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

namespace {

// Builds a frame file from pairs of identifier and length. Lengths are passed as text so that a
// test can also write an unreadable one such as "x". The order of the pairs matters: the first
// becomes row 0 of the frame list and is NrPdo 1 in the register map. Transmit rows carry RTR
// where receive rows carry Cancel.
std::string Frames(const std::vector<std::pair<std::string, std::string>>& id_dim,
                   TDirection dir = TDirection::Receive) {
    std::string rows;
    for (auto& [id, dim] : id_dim)
        rows += "<row CobID=\"" + id + "\" Dimensin=\"" + dim + "\" " +
                (dir == TDirection::Receive ? "Type=\"CAN 2.0A 11bits\" Cancel=\"N\""
                                            : "RTR=\"N\" Type=\"CAN 2.0A 11bits\"") +
                " Mnemonic=\"\"/>";
    return "<COBID>" + rows + "</COBID><!--SW_VERSION = 2.004-->";
}

// Serves both as input and as the exact text expected after OK. The saved file is compared byte
// for byte, so an empty map has to be the self-closing element and not an open and close pair.
std::string Rec_Map(const std::string& rows) {
    return (rows.empty() ? "<RInfoCob/>" : "<RInfoCob>" + rows + "</RInfoCob>") +
           "<!--SW_VERSION = 2.004-->";
}

// Copying the entries out lets one comparison check their texts, their order and that there are no
// extra ones.
QStringList Entries(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

QStringList Entries(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

// Holds one window of each kind, built anew for each test before SetUp runs. The tests therefore
// write their project files first and call Open afterwards, and they call Open again on the same
// object to see how a window behaves when reopened. Messages, Kinds, Answers, Chosen_File and
// Dialog_Folders come from the base fixture and stand in for the user's side of the dialogs.
class Map_Test : public Editor_Test {
  protected:
    void Open(TCAN_Map_Editor& w) {
        w.show();
        // Lets events queued by show() run, so that the test looks at a window that has finished
        // opening.
        QCoreApplication::processEvents();
    }
    // Selects a frame, types the address and picks the bytes, then presses Create.
    void Create(TCAN_Map_Editor& w, int frame, const QString& address, int hi, int lo) {
        // The frame has to come first: selecting it refills the byte lists and proposes free
        // bytes, which would undo choices made earlier. In these lists index 0 is None and index n
        // is Byte n, as long as the byte lies within the frame.
        w.LB_CAN_Frames->setCurrentRow(frame);
        Type_Into(w.E_Index_Modbus, address);
        w.CB_Byte_High_Part->setCurrentIndex(hi);
        w.CB_Byte_Low_Part->setCurrentIndex(lo);
        w.Btn_Create->click();
    }
    TFDefineRecCAN Rec;
    TFDefineTraCAN Tra;
};

TEST_F(Map_Test, Created_Registers_Are_Saved_Frame_By_Frame) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"0x181", "8"}, {"0x182", "2"}}));
    Open(Rec);
    EXPECT_EQ(Entries(Rec.LB_CAN_Frames),
              (QStringList{"0x181\tCAN 2.0A 11bits\n    0/8 bytes used  ",
                           "0x182\tCAN 2.0A 11bits\n    0/2 bytes used  "}));
    // The second frame gets its register first, so the order in the saved file shows that rows are
    // grouped by frame and not by time of creation.
    Create(Rec, 1, "0x20", 2, 0);
    Create(Rec, 0, "10", 1, 2);
    Create(Rec, 0, "11", 0, 8);
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs),
              (QStringList{"10; Byte 1; Byte 2;", "11; None; Byte 8;"}));
    // Ready for the next register: next address, next free byte on the same side.
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "12");
    // Bytes 1, 2 and 8 are taken, so the next free one is 3. The last register used the low side
    // alone, so the proposal is None and Byte 3 as well.
    EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Rec.CB_Byte_High_Part), 0);
    EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Rec.CB_Byte_Low_Part), 3);
    Rec.Btn_OK->click();
    // PosComp packs both bytes as high * 16 + low: 1 and 2 give 18, None and 8 give 8, 2 and None
    // give 32. NrPdo counts frames from 1, and the address keeps the notation it was typed in, so
    // 0x20 is not turned into 32.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob),
              Rec_Map("<row Index=\"10\" NrPdo=\"1\" PosComp=\"18\"/>"
                      "<row Index=\"11\" NrPdo=\"1\" PosComp=\"8\"/>"
                      "<row Index=\"0x20\" NrPdo=\"2\" PosComp=\"32\"/>"));
}

TEST_F(Map_Test, Address_Checks) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}}));
    Open(Rec);
    const std::string range = "Error!! Index of Modbus Register must be between 0 and 65535";
    // The message says which frame holds the address, as the list shows it.
    const std::string used = "Error!! Index of Modbus Register is already used\n"
                             "It is used by the CAN frame 1.";
    struct Case {
        int frame;
        const char* address;
        std::string message;
    };
    // The cases build on each other, so their order counts. 65535 and 100 are created in the first
    // frame, and the later tries from the second frame must then collide with them. 0x64 and $64
    // are both 100, which shows that addresses are compared as numbers and not as text. A trailing
    // blank, as in "12 ", is refused.
    const Case cases[] = {
        {0, "65535", ""},   {0, "65536", range}, {0, "-1", range},  {0, "", range},
        {0, "12 ", range},  {0, "100", ""},      {1, "0x64", used}, {1, "$64", used},
        {1, "65535", used}, {1, "0", ""},
    };
    for (const Case& c : cases) {
        Messages.clear();
        // Each register asks for Byte 1, so two registers of the first frame share it without a
        // message: this test is about addresses, and an overlap of bytes does not stop a Create.
        Create(Rec, c.frame, c.address, 1, 0);
        if (c.message.empty())
            EXPECT_TRUE(Messages.empty()) << c.address;
        else
            EXPECT_EQ(Last_Message(), c.message) << c.address;
    }
    // Modify of the register at 100 keeping its address is accepted.
    Rec.LB_CAN_Frames->setCurrentRow(0);
    // The first frame holds 65535 and 100 in the order they were created, so row 1 is 100.
    Rec.LB_Modbus_Regs->setCurrentRow(1);
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "100");
    Rec.CB_Byte_Low_Part->setCurrentIndex(3);
    Messages.clear();
    Rec.Btn_Modify->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs)[1], "100; Byte 1; Byte 3;");
    // ...but not onto an address used elsewhere.
    Rec.LB_Modbus_Regs->setCurrentRow(1);
    // Address 0 was created in the second frame by the last case, so the check has to look beyond
    // the selected frame.
    Type_Into(Rec.E_Index_Modbus, "0");
    Rec.Btn_Modify->click();
    EXPECT_EQ(Last_Message(), "Error!! Index of Modbus Register is already used\n"
                              "It is used by the CAN frame 2.");
}

// The list offers None plus one entry per data byte. A length that is not a number, here "x",
// counts as 8 bytes and gives 9 entries.
TEST_F(Map_Test, Byte_Lists_Follow_The_Frame_Length) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "2"}, {"2", "x"}}));
    Open(Rec); // the first frame is selected at opening
    EXPECT_EQ(Entries(Rec.CB_Byte_High_Part), (QStringList{"None", "Byte 1", "Byte 2"}));
    Rec.LB_CAN_Frames->setCurrentRow(1);
    EXPECT_EQ(Rec.CB_Byte_Low_Part->count(), 9);
    EXPECT_EQ(Rec.CB_Byte_Low_Part->itemText(8), "Byte 8");
}

TEST_F(Map_Test, A_Byte_Beyond_The_Frame_Length_Is_Marked_Kept_And_Refused) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "2"}}));
    // 82 is 5 * 16 + 2: Byte 2 fits the 2-byte frame and Byte 5 does not, so the message names
    // Byte 5.
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"7\" NrPdo=\"1\" PosComp=\"82\"/>"));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"7; Byte 5; Byte 2; (beyond)"});
    EXPECT_EQ(Rec.LB_Modbus_Regs->item(0)->toolTip().toStdString(),
              "Error!! Byte 5 is beyond the 2 data bytes of the selected CAN frame");
    Rec.LB_Modbus_Regs->setCurrentRow(0);
    EXPECT_EQ(Rec.CB_Byte_High_Part->currentText(), "Byte 5");
    EXPECT_EQ(Rec.CB_Byte_Low_Part->currentText(), "Byte 2");
    const std::string beyond =
        "Error!! Byte 5 is beyond the 2 data bytes of the selected CAN frame";
    // The copy is taken before Modify is tried, so that Paste can bring the same bytes back for a
    // Create. Both ways of storing a byte beyond the frame must be refused, under the old address
    // as under the new one.
    Rec.Btn_Copy->click();
    Rec.Btn_Modify->click();
    EXPECT_EQ(Last_Message(), beyond);
    Rec.Btn_Paste->click();
    Type_Into(Rec.E_Index_Modbus, "8");
    Messages.clear();
    Rec.Btn_Create->click();
    EXPECT_EQ(Last_Message(), beyond);
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 1);
    // The loaded register keeps its value until the user changes it.
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob),
              Rec_Map("<row Index=\"7\" NrPdo=\"1\" PosComp=\"82\"/>"));
    // Choosing another register gives the list back its own entries.
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    Rec.LB_Modbus_Regs->setCurrentRow(0);
    // None, Byte 1 and Byte 2 belong to the frame; the fourth entry is Byte 5, added so that the
    // loaded register can be shown as it is.
    EXPECT_EQ(Rec.CB_Byte_High_Part->count(), 4);
    Rec.CB_Byte_High_Part->setCurrentIndex(1);
    Messages.clear();
    Rec.Btn_Modify->click();
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"7; Byte 1; Byte 2;"});
    // The accepted Modify is a pending change, so Cancel is given a Yes to leave the window
    // without it.
    Answers = {QMessageBox::Yes};
    Rec.Btn_Cancel->click();
    // With a second frame of the same length, the list must lose the extra Byte 5 on a change of
    // frame and not just on a change of length.
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "2"}, {"2", "2"}}));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    Rec.LB_Modbus_Regs->setCurrentRow(0);
    Rec.LB_CAN_Frames->setCurrentRow(1);
    EXPECT_EQ(Entries(Rec.CB_Byte_High_Part), (QStringList{"None", "Byte 1", "Byte 2"}));
}

TEST_F(Map_Test, Rows_Whose_Frame_Is_Gone_Are_Dropped_At_Ok) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    // With one frame in the file, NrPdo 1 is the one usable value: 0 lies below the range, 2 lies
    // above it and "abc" is no number. The four rows share the same bytes, so the frame reference
    // alone decides which one is kept.
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"1\" NrPdo=\"0\" PosComp=\"18\"/>"
                                              "<row Index=\"2\" NrPdo=\"1\" PosComp=\"18\"/>"
                                              "<row Index=\"3\" NrPdo=\"2\" PosComp=\"18\"/>"
                                              "<row Index=\"4\" NrPdo=\"abc\" PosComp=\"18\"/>"));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"2; Byte 1; Byte 2;"});
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob),
              Rec_Map("<row Index=\"2\" NrPdo=\"1\" PosComp=\"18\"/>"));

    std::filesystem::remove(Kolvex.File_RCobDef); // no frames: OK writes an empty map
    Open(Rec);
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Rec_Map(""));
}

TEST_F(Map_Test, Delete_Copy_And_Paste) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}}));
    Open(Rec);
    Create(Rec, 0, "1", 1, 2);
    Create(Rec, 0, "2", 3, 4);
    Rec.LB_Modbus_Regs->setCurrentRow(1);
    // The copied register is deleted straight away, so the paste below shows that the copy does
    // not depend on the original still being in the list. It also frees address 2, which lets
    // Create accept it in the other frame.
    Rec.Btn_Copy->click();
    Rec.Btn_Delete->click(); // no question
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"1; Byte 1; Byte 2;"});
    Rec.LB_CAN_Frames->setCurrentRow(1);
    Rec.Btn_Paste->click(); // fills the fields only
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 0);
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "2");
    EXPECT_EQ(Rec.CB_Byte_High_Part->currentText(), "Byte 3");
    Rec.Btn_Create->click();
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"2; Byte 3; Byte 4;"});
    Rec.Btn_Cancel->click(); // nothing written
    EXPECT_FALSE(Exists(Kolvex.File_RInfoCob));
    Open(Rec); // the copy survives the reopening
    Rec.Btn_Paste->click();
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "2");
}

// Goes through three states of the general parameters: no file, the value 1 and the word true. The
// first and the last leave the list disabled, and 1 enables it.
TEST_F(Map_Test, Send_List_Follows_Write_CAN_On_Req) {
    Write_Bytes(Kolvex.File_TCobDef, Frames({{"0x201", "4"}}, TDirection::Transmit));
    Open(Tra);
    EXPECT_FALSE(Tra.CB_SendCAN_OnModWrite->isEnabled()); // no ParGen.xml
    // The switch is off: every write sends, and the list says so.
    EXPECT_EQ(Tra.CB_SendCAN_OnModWrite->currentText(), "True");
    Tra.Btn_Cancel->click();

    // The window was left before the file is written, because the new setting is expected to be
    // seen at the next opening.
    Write_Bytes(Kolvex.File_ParGen, "<GeneralParameter><Write_CAN_on_Req>1</Write_CAN_on_Req>"
                                    "</GeneralParameter>");
    Open(Tra);
    EXPECT_TRUE(Tra.CB_SendCAN_OnModWrite->isEnabled());
    Tra.LB_CAN_Frames->setCurrentRow(0);
    Type_Into(Tra.E_Index_Modbus, "20");
    Tra.CB_Byte_High_Part->setCurrentIndex(0);
    Tra.CB_Byte_Low_Part->setCurrentIndex(3);
    // Index 1 is "True", which is stored as Write_CAN_Frame 1 and shown as "send" at the end of
    // the entry.
    Tra.CB_SendCAN_OnModWrite->setCurrentIndex(1);
    Tra.Btn_Create->click();
    EXPECT_EQ(Entries(Tra.LB_Modbus_Regs), QStringList{"20; None; Byte 3; send"});
    Tra.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_TInfoCob),
              "<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"3\" Write_CAN_Frame=\"1\"/>"
              "</TInfoCob>");

    // The word true does not count as on, so the list is disabled again, as it is without a file.
    Write_Bytes(Kolvex.File_ParGen, "<GeneralParameter><Write_CAN_on_Req>true</Write_CAN_on_Req>"
                                    "</GeneralParameter>");
    Open(Tra);
    EXPECT_FALSE(Tra.CB_SendCAN_OnModWrite->isEnabled());
    Tra.LB_CAN_Frames->setCurrentRow(0);
    Tra.LB_Modbus_Regs->setCurrentRow(0);
    EXPECT_EQ(Tra.CB_SendCAN_OnModWrite->currentText(), "True"); // the register keeps its value
    // Modify stores the register again while the list is disabled. The stored 1 must come through
    // this, or a change of bytes would lose the user's choice.
    Tra.Btn_Modify->click();
    Tra.Btn_OK->click();
    EXPECT_NE(Read_Bytes(Kolvex.File_TInfoCob).find("Write_CAN_Frame=\"1\""), std::string::npos);
}

TEST_F(Map_Test, Import_Asks_Then_Reads_The_Chosen_File) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"9\" NrPdo=\"2\" PosComp=\"18\"/>"));
    const std::string csv = Path("in.csv");
    // The first line is passed over as a title. "5;1;2" has a single byte cell, which is read as
    // the low byte, so it becomes None and Byte 2. "$64" is 100, and frame 3 of the last line does
    // not exist, so that line adds nothing.
    Write_Bytes(csv, "anything\r\n5;1;2\r\n$64;2;1;2;\r\n7;3;1;1;\r\n");
    Chosen_File = QString::fromStdString(csv);
    Open(Rec);

    // After a No the file dialog must not open, which is why no folder has been recorded.
    Answers = {QMessageBox::No};
    Rec.Btn_Import->click();
    EXPECT_EQ(Last_Message(), "The import Function cancel all Modbus registers created. Are you "
                              "sure to import the file?");
    EXPECT_TRUE(Dialog_Folders.empty());

    Answers = {QMessageBox::Yes};
    // An empty file name is how the fixture reports a cancelled dialog. The folder is still
    // recorded, which shows that the dialog was opened and that it started in the project folder.
    Chosen_File.clear(); // the user cancels the file dialog
    Rec.Btn_Import->click();
    EXPECT_EQ(Dialog_Folders, std::vector<std::string>{Kolvex.Dir_Project});
    Rec.LB_CAN_Frames->setCurrentRow(1);
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 1); // untouched

    // The answer is set again before each import, since each one asks its own question.
    Answers = {QMessageBox::Yes};
    Chosen_File = QString::fromStdString(csv);
    Rec.Btn_Import->click();
    EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), -1); // no frame selected afterwards
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"5; None; Byte 2;"});
    Rec.LB_CAN_Frames->setCurrentRow(1);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"100; Byte 1; Byte 2;"});
    Rec.Btn_OK->click();
    // The register at 9 is gone, because an import replaces the whole map. The address read as $64
    // is saved as 100, unlike a typed address, which keeps its notation.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob),
              Rec_Map("<row Index=\"5\" NrPdo=\"1\" PosComp=\"2\"/>"
                      "<row Index=\"100\" NrPdo=\"2\" PosComp=\"18\"/>"));
}

TEST_F(Map_Test, Import_Of_An_Unreadable_File_Keeps_The_Map) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"9\" NrPdo=\"1\" PosComp=\"18\"/>"));
    Open(Rec);
    // The user agrees to lose the registers, yet a file that cannot be read must not cost them:
    // the old map is still there after the message.
    Answers = {QMessageBox::Yes};
    Chosen_File = QString::fromStdString(Path("missing.csv"));
    Rec.Btn_Import->click();
    EXPECT_NE(Last_Message().find("missing.csv"), std::string::npos);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 1);
}

TEST_F(Map_Test, Export_Writes_The_Map_Held_In_The_Window) {
    Write_Bytes(Kolvex.File_TCobDef, Frames({{"1", "8"}, {"2", "8"}}, TDirection::Transmit));
    Open(Tra);
    // The second frame is filled first, so the exported lines show the same grouping by frame as
    // the saved file.
    Create(Tra, 1, "100", 1, 2);
    Create(Tra, 0, "0x10", 0, 8);
    Tra.Btn_Export->click();
    EXPECT_EQ(Messages, std::vector<std::string>{"The Modbus registers were exported to " +
                                                 Path("TInfoCob.csv")});
    // None is written as 0 in the byte columns, and the address keeps the form it was typed in.
    // The last column is 0 because a new register does not ask for sending until the user says so.
    EXPECT_EQ(Read_Bytes(Path("TInfoCob.csv")),
              "Index MODBUS;Index CAN Frame;High Byte;Low Byte;Send CAN;\r\n"
              "0x10;1;0;8;0;\r\n100;2;1;2;0;\r\n");
    EXPECT_FALSE(Exists(Kolvex.File_TInfoCob)); // unsaved: only the export was written
}

TEST_F(Map_Test, Broken_Files_Are_Reported_And_The_Map_Kept_Aside) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    // The element is cut off in the middle, so the file cannot be parsed as XML. OK then saves an
    // empty map, and the ".bad" file keeps the exact bytes that could not be read.
    const std::string broken = "<RInfoCob><row";
    Write_Bytes(Kolvex.File_RInfoCob, broken);
    Open(Rec);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("RInfoCob.xml"), std::string::npos);
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob + ".bad"), broken);
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Rec_Map(""));

    // A broken frame file hides the map; OK keeps the map that could not be shown.
    const std::string map = Rec_Map("<row Index=\"9\" NrPdo=\"1\" PosComp=\"18\"/>");
    Write_Bytes(Kolvex.File_RInfoCob, map);
    Write_Bytes(Kolvex.File_RCobDef, "<COBID><row");
    Messages.clear();
    Open(Rec);
    // A single message has to name both files: the frame file that is broken and the place where
    // the map will be found.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("RCobDef.xml"), std::string::npos);
    EXPECT_NE(Messages[0].find("RInfoCob.xml.bad"), std::string::npos);
    Rec.Btn_OK->click();
    // The ".bad" file held the broken text from the first half of the test; now it holds the good
    // map, so the later copy replaces the earlier one.
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob + ".bad"), map);
}

TEST_F(Map_Test, Import_Reports_What_It_Did_And_Never_Empties_The_Map_For_Nothing) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"9\" NrPdo=\"1\" PosComp=\"18\"/>"));
    Open(Rec);
    Write_Bytes(Path("in.csv"), "h\r\n5;1;1;2;\r\n6;3;1;2;\r\n");
    Chosen_File = QString::fromStdString(Path("in.csv"));
    Answers = {QMessageBox::Yes};
    Rec.Btn_Import->click();
    EXPECT_EQ(Kinds.back(), TMsg_Kind::Information);
    EXPECT_EQ(Last_Message(), "Imported 1 Modbus register from " + Path("in.csv") +
                                  ".\nLine 3 skipped: there is no CAN frame 3");
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"5; Byte 1; Byte 2;"});

    // The cells are separated by commas, so no line yields a register. The import then counts as
    // an error, names the "," it found and leaves the register from the previous import in place.
    Write_Bytes(Path("bad.csv"), "h\r\nIndex,Frame\r\n1,9,1,2\r\n");
    Chosen_File = QString::fromStdString(Path("bad.csv"));
    Answers = {QMessageBox::Yes};
    Rec.Btn_Import->click();
    EXPECT_EQ(Kinds.back(), TMsg_Kind::Error);
    EXPECT_NE(Last_Message().find("left as they were"), std::string::npos) << Last_Message();
    EXPECT_NE(Last_Message().find("\",\""), std::string::npos) << Last_Message();
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"5; Byte 1; Byte 2;"});
}

TEST_F(Map_Test, Escape_And_Close_Box_Ask_Before_Dropping_Registers_And_Enter_Does_Not_Close) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    Open(Rec);
    Create(Rec, 0, "10", 1, 2);
    // Return in the address field works on registers, so it must neither hide the window nor write
    // the map.
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    EXPECT_TRUE(Rec.isVisible());
    EXPECT_FALSE(Exists(Kolvex.File_RInfoCob));
    // No answer is prepared, so the question is taken as declined and the window stays. The close
    // box below asks the same question and gets a Yes.
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Escape); // No
    EXPECT_EQ(Last_Message(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(Rec.isVisible());
    Answers = {QMessageBox::Yes};
    Rec.close();
    EXPECT_FALSE(Rec.isVisible());
    EXPECT_FALSE(Exists(Kolvex.File_RInfoCob));
}

// A run of 20 registers over five frames, typed with digits and Enter only;
// a frame once full hands the run on to the next.
TEST_F(Map_Test, A_Run_Of_Registers_Is_Typed_By_Keyboard_Alone) {
    // Two bytes per register fill an 8-byte frame after four registers, so five frames take the 20
    // registers.
    Write_Bytes(Kolvex.File_RCobDef,
                Frames({{"1", "8"}, {"2", "8"}, {"3", "8"}, {"4", "8"}, {"5", "8"}}));
    Open(Rec);
    QTest::keyClicks(Rec.E_Index_Modbus, "100");
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), frame);
        // A digit key picks the byte of that number. The pair is chosen for the first register of
        // a frame; the next three take the following free pairs by themselves.
        QTest::keyClick(Rec.CB_Byte_High_Part, Qt::Key_1);
        QTest::keyClick(Rec.CB_Byte_Low_Part, Qt::Key_2);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
        // Filling the frame may have moved the selection on, so the test goes back to it before
        // counting its registers.
        Rec.LB_CAN_Frames->setCurrentRow(frame);
        EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 4) << frame;
        EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Rec.CB_Byte_High_Part), 0); // the frame is full
        // The row is held at 4, the last one, because there is no sixth frame to go to.
        Rec.LB_CAN_Frames->setCurrentRow(std::min(frame + 1, 4));
    }
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "120");
    QTest::keyClick(Rec.Btn_OK, Qt::Key_Space);
    EXPECT_FALSE(Rec.isVisible());
    std::string rows;
    // Each frame takes the pairs 1-2, 3-4, 5-6 and 7-8, so PosComp runs through 18, 52, 86 and
    // 120. For i = 5 the row is address 105, frame 5 / 4 + 1 = 2 and 16 * 3 + 4 = 52.
    for (int i = 0; i < 20; ++i)
        rows += "<row Index=\"" + std::to_string(100 + i) + "\" NrPdo=\"" +
                std::to_string(i / 4 + 1) + "\" PosComp=\"" +
                std::to_string(16 * (2 * (i % 4) + 1) + 2 * (i % 4) + 2) + "\"/>";
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Rec_Map(rows));
}

TEST_F(Map_Test, Enter_Modifies_The_Selected_Register_And_Digits_Pick_Bytes) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "4"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"7\" NrPdo=\"1\" PosComp=\"18\"/>"));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    // With a register selected, Enter changes that register and does not create one. The list
    // still has a single entry at the end, moved from address 7 to 8.
    Rec.LB_Modbus_Regs->setCurrentRow(0);
    QTest::keyClick(Rec.CB_Byte_High_Part, Qt::Key_4);
    QTest::keyClick(Rec.CB_Byte_Low_Part, Qt::Key_9); // no byte 9: nothing changes
    QTest::keyClick(Rec.CB_Byte_Low_Part, Qt::Key_0); // None
    Type_Into(Rec.E_Index_Modbus, "8");
    // Key_Enter is the key of the numeric pad, while the other tests press Key_Return; both have
    // to work.
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Enter);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"8; Byte 4; None;"});
    EXPECT_TRUE(Rec.isVisible()); // Enter never closes the window
}

TEST_F(Map_Test, Search_Selects_The_Frame_And_Row_Of_An_Address) {
    Write_Bytes(Kolvex.File_TCobDef, Frames({{"1", "8"}, {"2", "8"}}, TDirection::Transmit));
    // Two registers precede the wanted one, one of them in the same frame, so a hit needs both the
    // right frame and the right row. The rows leave out Write_CAN_Frame, and they are loaded all
    // the same.
    Write_Bytes(Kolvex.File_TInfoCob,
                "<TInfoCob><row Index=\"5\" NrPdo=\"1\" PosComp=\"18\"/>"
                "<row Index=\"6\" NrPdo=\"2\" PosComp=\"18\"/>"
                "<row Index=\"0x64\" NrPdo=\"2\" PosComp=\"52\"/></TInfoCob>");
    Open(Tra);
    // The search compares numbers: 100 finds the register stored as 0x64, and the address field
    // then shows it as stored.
    Type_Into(Tra.E_Find, "100");
    QTest::keyClick(Tra.E_Find, Qt::Key_Return);
    EXPECT_EQ(Tra.LB_CAN_Frames->currentRow(), 1);
    EXPECT_EQ(Tra.LB_Modbus_Regs->currentRow(), 1);
    EXPECT_EQ(Tra.E_Index_Modbus->text(), "0x64");
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    Type_Into(Tra.E_Find, "7");
    QTest::keyClick(Tra.E_Find, Qt::Key_Return);
    EXPECT_EQ(Last_Message(), "Modbus register 7 is not mapped on any CAN frame of this window.");
    // Text that is no address gives the range error, not the "not mapped" message.
    Type_Into(Tra.E_Find, "x");
    QTest::keyClick(Tra.E_Find, Qt::Key_Return);
    EXPECT_EQ(Last_Message(), "Error!! Index of Modbus Register must be between 0 and 65535");
}

TEST_F(Map_Test, Pasted_Cells_Add_Registers_And_Report_Like_The_Import) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"5\" NrPdo=\"1\" PosComp=\"18\"/>"));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    Rec.Paste_Registers("6\t1\t3\t4\n5\t2\t1\t2\n7\t2\t1\t2\n");
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs),
              (QStringList{"5; Byte 1; Byte 2;", "6; Byte 3; Byte 4;"}));
    // One report covers the whole paste, with the skipped line inside it, and not one message per
    // line.
    ASSERT_EQ(Kinds.size(), 1u);
    EXPECT_EQ(Kinds[0], TMsg_Kind::Information);
    EXPECT_EQ(Last_Message(), "Imported 2 Modbus registers from the pasted cells.\n"
                              "Line 2 skipped: address 5 is already used by CAN frame 1");
    Rec.Paste_Registers("a\tb\nx\t1\t1\t1\n"); // nothing readable: said as an error
    EXPECT_EQ(Kinds.back(), TMsg_Kind::Error);
    Rec.Btn_OK->click();
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob),
              Rec_Map("<row Index=\"5\" NrPdo=\"1\" PosComp=\"18\"/>"
                      "<row Index=\"6\" NrPdo=\"1\" PosComp=\"52\"/>"
                      "<row Index=\"7\" NrPdo=\"2\" PosComp=\"18\"/>"));
}

// Pasted lines go to any frame: every frame's "bytes used" follows, not only
// the selected one's.
TEST_F(Map_Test, Pasted_Cells_Refresh_Every_Frames_Bytes_Used) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}, {"3", "4"}}));
    Open(Rec);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    // Frame 2 gets two registers and reaches 4 of 8. The register at 13 has Byte 2 and None, and
    // None takes no room, so frame 3 shows 1 of 4.
    Rec.Paste_Registers("Address\tFrame\tHigh\tLow\n10\t1\t1\t2\n11\t2\t1\t2\n12\t2\t3\t4\n"
                        "13\t3\t2\t0\n");
    EXPECT_EQ(Entries(Rec.LB_CAN_Frames),
              (QStringList{"1\tCAN 2.0A 11bits\n    2/8 bytes used  ",
                           "2\tCAN 2.0A 11bits\n    4/8 bytes used  ",
                           "3\tCAN 2.0A 11bits\n    1/4 bytes used  "}));
    // The tooltip repeats the entry, so it has to be refreshed together with the text.
    EXPECT_EQ(Rec.LB_CAN_Frames->item(1)->toolTip(), Rec.LB_CAN_Frames->item(1)->text());
    EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), 0); // the selection stays
    // The title line is named in the report.
    EXPECT_NE(Last_Message().find("Line 1 was taken as the column titles and not added: "
                                  "Address | Frame | High | Low"),
              std::string::npos)
        << Last_Message();
}

// While "Write_CAN_on_Req" is off every write sends its frame (the compiler's
// reading): the list and the register entries say so, and each register keeps
// its own choice for when the switch is turned on.
TEST_F(Map_Test, Switch_Off_Shows_That_Every_Write_Sends) {
    Write_Bytes(Kolvex.File_TCobDef, Frames({{"0x201", "8"}}, TDirection::Transmit));
    // The two registers differ in their stored choice. With the switch off both read "send"; with
    // it on, the register at 20 does not.
    const std::string map = "<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"18\" "
                            "Write_CAN_Frame=\"0\"/><row Index=\"21\" NrPdo=\"1\" "
                            "PosComp=\"52\" Write_CAN_Frame=\"1\"/></TInfoCob>";
    Write_Bytes(Kolvex.File_TInfoCob, map);
    for (const char* on : {"0", "1"}) {
        Write_Bytes(Kolvex.File_ParGen, std::string("<GeneralParameter><Write_CAN_on_Req>") + on +
                                            "</Write_CAN_on_Req></GeneralParameter>");
        Open(Tra);
        Tra.LB_CAN_Frames->setCurrentRow(0);
        const bool off = std::string(on) == "0";
        EXPECT_EQ(Entries(Tra.LB_Modbus_Regs),
                  (QStringList{off ? "20; Byte 1; Byte 2; send" : "20; Byte 1; Byte 2;",
                               "21; Byte 3; Byte 4; send"}))
            << on;
        Tra.LB_Modbus_Regs->setCurrentRow(0);
        EXPECT_EQ(Tra.CB_SendCAN_OnModWrite->currentText(), off ? "True" : "False") << on;
        EXPECT_EQ(Tra.CB_SendCAN_OnModWrite->toolTip().contains("every Modbus write"), off) << on;
        Tra.Btn_Modify->click(); // keeps the register's own choice
        // Without a selected register the fields describe a new one, so its sending choice must
        // not be taken over from the register at 20.
        Tra.LB_Modbus_Regs->clearSelection();
        Type_Into(Tra.E_Index_Modbus, "22");
        Tra.CB_Byte_High_Part->setCurrentIndex(5);
        Tra.CB_Byte_Low_Part->setCurrentIndex(6);
        Tra.Btn_Create->click(); // a new register: "False" until the user chooses
        Tra.Btn_OK->click();
        // The file is the same in both rounds: the switch changes what the window shows, not what
        // it saves. Bytes 5 and 6 of the new register give 5 * 16 + 6 = 86.
        EXPECT_EQ(Read_Bytes(Kolvex.File_TInfoCob),
                  "<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"0\"/>"
                  "<row Index=\"21\" NrPdo=\"1\" PosComp=\"52\" Write_CAN_Frame=\"1\"/>"
                  "<row Index=\"22\" NrPdo=\"1\" PosComp=\"86\" Write_CAN_Frame=\"0\"/>"
                  "</TInfoCob>")
            << on;
        // Puts the two-register map back; otherwise address 22 would already be used in the second
        // round.
        Write_Bytes(Kolvex.File_TInfoCob, map);
    }
}

TEST_F(Map_Test, Ctrl_V_Outside_The_Fields_Pastes_Registers) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}}));
    Open(Rec);
    Rec.activateWindow();
    // Keyboard focus depends on the window being active, and activation is asynchronous, so the
    // test waits for it before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Rec));
    QGuiApplication::clipboard()->setText("40\t1\t1\t2\n");
    Rec.LB_CAN_Frames->setFocus();
    QTest::keyClick(Rec.LB_CAN_Frames, Qt::Key_V, Qt::ControlModifier);
    Rec.LB_CAN_Frames->setCurrentRow(0);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"40; Byte 1; Byte 2;"});
    Rec.E_Index_Modbus->setFocus(); // in the address field Ctrl+V pastes text
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_V, Qt::ControlModifier);
    // The clipboard still holds a complete register line, so the unchanged count shows that the
    // field took the keys as plain text.
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 1);
    EXPECT_TRUE(Rec.E_Index_Modbus->text().startsWith("40"));
}

// The window opens on the first frame, or on the frame last worked on, and a
// Create without a frame says so.
TEST_F(Map_Test, A_Frame_Is_Selected_At_Opening_And_Create_Without_One_Says_So) {
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "8"}, {"2", "8"}, {"3", "8"}}));
    Open(Rec);
    EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), 0);
    EXPECT_TRUE(Rec.LB_CAN_Frames->item(0)->isSelected());
    EXPECT_EQ(Rec.focusWidget(), Rec.E_Index_Modbus);
    EXPECT_EQ(Rec.CB_Byte_High_Part->currentText(), "Byte 1"); // the first free pair
    EXPECT_EQ(Rec.CB_Byte_Low_Part->currentText(), "Byte 2");
    // The register goes to the third frame, so that reopening there cannot be confused with the
    // default first frame.
    Create(Rec, 2, "7", 1, 2);
    Rec.Btn_OK->click();
    Open(Rec); // reopened on the frame of the last register
    EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), 2);
    EXPECT_EQ(Rec.CB_Byte_High_Part->currentText(), "Byte 3");

    // In Qt, clearSelection leaves the current row where it was. The editor has to go by the
    // selection, or it would create the register in a frame that no longer looks chosen.
    Rec.LB_CAN_Frames->clearSelection();
    Type_Into(Rec.E_Index_Modbus, "8");
    Messages.clear();
    Rec.Btn_Create->click();
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    const std::string no_frame =
        "No CAN frame is selected: choose the frame of the register in the list on the left.";
    // The Create button and Enter must both refuse, hence the same message twice.
    EXPECT_EQ(Messages, (std::vector<std::string>{no_frame, no_frame}));
    EXPECT_EQ(Kinds.back(), TMsg_Kind::Error);
}

// "None; None" is made only when the user chose it: a full frame hands the
// register on to the next frame with free bytes, and says so.
TEST_F(Map_Test, A_Full_Frame_Offers_The_Next_Frame_With_Free_Bytes) {
    // Frame 1 is filled by 18, that is Bytes 1 and 2. Frame 2 has a single byte, taken by PosComp
    // 1. The next frame with room is therefore 3, which shows that a full frame on the way is
    // passed over.
    Write_Bytes(Kolvex.File_RCobDef, Frames({{"1", "2"}, {"2", "1"}, {"3", "2"}}));
    Write_Bytes(Kolvex.File_RInfoCob, Rec_Map("<row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/>"
                                              "<row Index=\"2\" NrPdo=\"2\" PosComp=\"1\"/>"));
    Open(Rec);
    EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Rec.CB_Byte_High_Part), 0);
    EXPECT_EQ(TCAN_Map_Editor::Byte_Of(Rec.CB_Byte_Low_Part), 0);
    Type_Into(Rec.E_Index_Modbus, "3");
    // The first Enter only moves to the other frame and tells the user; the register is created by
    // the second, so it does not land in a frame the user has not seen.
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    EXPECT_EQ(Last_Message(),
              "The CAN frame 1 has no free byte left. The next frame with free bytes, 3, is now "
              "selected with its first free bytes: press Enter again to create the register "
              "there, or choose None for both bytes to create it without bytes.");
    EXPECT_EQ(Rec.LB_CAN_Frames->currentRow(), 2);
    EXPECT_EQ(Rec.E_Index_Modbus->text(), "3"); // the address stays
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), QStringList{"3; Byte 1; Byte 2;"});
    // Now every frame is full: Enter says so and makes nothing...
    Messages.clear();
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    EXPECT_EQ(Messages, std::vector<std::string>{
                            "No CAN frame of this window has a free byte left. To create the "
                            "register without bytes, choose None for both bytes."});
    EXPECT_EQ(Rec.LB_Modbus_Regs->count(), 1);
    // ...until the user chooses None for both.
    QTest::keyClick(Rec.CB_Byte_High_Part, Qt::Key_0);
    QTest::keyClick(Rec.CB_Byte_Low_Part, Qt::Key_0);
    QTest::keyClick(Rec.E_Index_Modbus, Qt::Key_Return);
    EXPECT_EQ(Entries(Rec.LB_Modbus_Regs), (QStringList{"3; Byte 1; Byte 2;", "4; None; None;"}));
}

// The figure of the README's "Keys of the editors": 200 registers on
// consecutive addresses over 50 eight-byte frames, every key sent as a key.
TEST_F(Map_Test, Two_Hundred_Registers_Take_One_Enter_Each) {
    std::vector<std::pair<std::string, std::string>> frames;
    // 0x181 is 385, so the identifiers run from "385" to "434". They differ from the frame
    // positions 1 to 50, so a mix-up of the two would show in NrPdo.
    for (int i = 0; i < 50; ++i)
        frames.push_back({std::to_string(0x181 + i), "8"});
    Write_Bytes(Kolvex.File_RCobDef, Frames(frames));
    Open(Rec);
    int keys = 0;
    // All key presses of the run go through this helper, so that the count includes each of them.
    auto key = [&](QWidget* w, Qt::Key k) {
        QTest::keyClick(w, k);
        ++keys;
    };
    for (char c : std::string("1000"))
        key(Rec.E_Index_Modbus, Qt::Key(Qt::Key_0 + (c - '0')));
    // No byte is picked by hand: the proposed pairs and the move to the next frame after each
    // fourth register have to carry the run without a message.
    for (int i = 0; i < 200; ++i)
        key(Rec.E_Index_Modbus, Qt::Key_Return);
    // Taken before the Space on OK, so that the figure covers the creation alone.
    const int create_keys = keys;
    // Then OK, reached by the mouse or by Tab: Space on it.
    Rec.Btn_OK->setFocus();
    key(Rec.Btn_OK, Qt::Key_Space);
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_FALSE(Rec.isVisible());
    std::string rows;
    // The last row, i = 199, is address 1199 in frame 199 / 4 + 1 = 50 with 16 * 7 + 8 = 120, so
    // the 50 frames are filled exactly.
    for (int i = 0; i < 200; ++i)
        rows += "<row Index=\"" + std::to_string(1000 + i) + "\" NrPdo=\"" +
                std::to_string(i / 4 + 1) + "\" PosComp=\"" +
                std::to_string(16 * (2 * (i % 4) + 1) + 2 * (i % 4) + 2) + "\"/>";
    EXPECT_EQ(Read_Bytes(Kolvex.File_RInfoCob), Rec_Map(rows));
    EXPECT_EQ(create_keys, 204); // four digits, then one Enter per register
    std::printf("[ figure ] 200 registers over 50 frames: %d keys (%.2f a register)\n", create_keys,
                create_keys / 200.0);
}

// Long transmit entries wrap inside the list instead of being cut.
TEST_F(Map_Test, Long_Register_Entries_Are_Not_Cut) {
    Write_Bytes(Kolvex.File_TCobDef, Frames({{"1", "2"}}, TDirection::Transmit));
    // PosComp 86 is Bytes 5 and 6, both outside the 2-byte frame. Together with a hexadecimal
    // address and the sending mark this makes a long entry.
    Write_Bytes(Kolvex.File_TInfoCob, "<TInfoCob><row Index=\"0x1234\" NrPdo=\"1\" PosComp=\"86\" "
                                      "Write_CAN_Frame=\"1\"/></TInfoCob>");
    Open(Tra);
    // The entry's rectangle is measured below, so pending layout events are run first.
    QCoreApplication::processEvents();
    ASSERT_EQ(Entries(Tra.LB_Modbus_Regs), QStringList{"0x1234; Byte 5; Byte 6; send (beyond)"});
    // The rectangle is in viewport coordinates, so its right edge can be compared with the
    // viewport width directly. Fitting in width while being taller than one line of the font means
    // that the text was wrapped.
    const QRect shown = Tra.LB_Modbus_Regs->visualItemRect(Tra.LB_Modbus_Regs->item(0));
    EXPECT_LE(shown.right(), Tra.LB_Modbus_Regs->viewport()->width());
    const int one_line = Tra.LB_Modbus_Regs->fontMetrics().height();
    EXPECT_GT(shown.height(), one_line); // on two lines
}
