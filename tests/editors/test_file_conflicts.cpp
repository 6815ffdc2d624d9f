// Work that someone else changed on disk while a window held it, and a
// project folder that went away while it was open: every editor asks before
// it writes over the other's file, and says at opening when its folder is gone.
#include "Editor_Fixture.h"

#include "UDefineRecCAN.h"
#include "UFile_Conflict.h"
#include "UParGen.h"
#include "UReceiveCANFrames_A.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The Mnemonic is empty, so a later "mine" or "theirs" in the file can only come from one of the
// two sides.
const std::string One_Frame = "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                              "Cancel=\"N\" Mnemonic=\"\"/></COBID><!--SW_VERSION = 2.004-->";
// Starts with the very row of One_Frame and adds a second, so the two files differ although frame
// 1 is the same.
const std::string Two_Frames =
    "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"N\" "
    "Mnemonic=\"\"/><row CobID=\"0x182\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" Cancel=\"N\" "
    "Mnemonic=\"theirs\"/></COBID><!--SW_VERSION = 2.004-->";

// One editor as a test drives it: what it holds before, what the window's
// change is, which file the other one changes meanwhile and with what.
struct Editor_Road {
    // Shown in the trace of a failure, together with the name of the answer.
    const char* name;
    std::function<std::unique_ptr<TEditor_Dialog>()> make;
    // Files are named by pointer to member and looked up in Kolvex when used, because their paths
    // change with the project folder of each test.
    std::string TKolvex_State::*before_file; // written before the window opens (may be null)
    std::string before;
    std::function<void(TEditor_Dialog&)> change;
    // May differ from theirs_file: the map editor writes its map but also depends on the frames
    // file.
    std::string TKolvex_State::*written; // the file OK writes
    // Must not occur in before or theirs, since finding it in the file is the proof that OK wrote.
    std::string mine;                    // a piece of what OK writes from the window's change
    std::string TKolvex_State::*theirs_file;
    std::string theirs; // what the other writes meanwhile
    std::function<void(TEditor_Dialog&)> ok;
};

// The casts rely on each row being consistent: change and ok receive the window that make of the
// same row built. A new editor needs a row with all parts matching.
std::vector<Editor_Road> Roads() {
    return {
        {"communication settings", [] { return std::make_unique<TFParGen>(); }, nullptr, "",
         [](TEditor_Dialog& w) { Type_Into(static_cast<TFParGen&>(w).E_CAN_TO, "7"); },
         &TKolvex_State::File_ParGen, "<TimeOut_Data>7</TimeOut_Data>", &TKolvex_State::File_ParGen,
         "<GeneralParameter><IDDev_Ser>12</IDDev_Ser></GeneralParameter>",
         [](TEditor_Dialog& w) { static_cast<TFParGen&>(w).Btn_OK->click(); }},
        {"receive frames", [] { return std::make_unique<TFReceiveCANFrames_A>(); },
         &TKolvex_State::File_RCobDef, One_Frame,
         [](TEditor_Dialog& w) { Type_Cell(static_cast<TCAN_Frames_Table&>(w).ASG, 0, 4, "mine"); },
         &TKolvex_State::File_RCobDef, "Mnemonic=\"mine\"", &TKolvex_State::File_RCobDef,
         Two_Frames, [](TEditor_Dialog& w) { static_cast<TCAN_Frames_Table&>(w).Btn_OK->click(); }},
        {"receive map, its map changed", [] { return std::make_unique<TFDefineRecCAN>(); },
         &TKolvex_State::File_RCobDef, One_Frame,
         [](TEditor_Dialog& d) {
             // The register needs a chosen frame, an index and a byte position before Create can
             // add it; the change stays in the window until OK.
             auto& w = static_cast<TCAN_Map_Editor&>(d);
             w.LB_CAN_Frames->setCurrentRow(0);
             Type_Into(w.E_Index_Modbus, "100");
             w.CB_Byte_High_Part->setCurrentIndex(1);
             w.Btn_Create->click();
         },
         &TKolvex_State::File_RInfoCob, "Index=\"100\"", &TKolvex_State::File_RInfoCob,
         "<RInfoCob><row Index=\"200\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>",
         [](TEditor_Dialog& w) { static_cast<TCAN_Map_Editor&>(w).Btn_OK->click(); }},
        // Its frame numbers would name other frames than the window showed.
        {"receive map, its frames changed", [] { return std::make_unique<TFDefineRecCAN>(); },
         &TKolvex_State::File_RCobDef, One_Frame,
         [](TEditor_Dialog& d) {
             auto& w = static_cast<TCAN_Map_Editor&>(d);
             w.LB_CAN_Frames->setCurrentRow(0);
             Type_Into(w.E_Index_Modbus, "100");
             w.CB_Byte_High_Part->setCurrentIndex(1);
             w.Btn_Create->click();
         },
         &TKolvex_State::File_RInfoCob, "Index=\"100\"", &TKolvex_State::File_RCobDef, Two_Frames,
         [](TEditor_Dialog& w) { static_cast<TCAN_Map_Editor&>(w).Btn_OK->click(); }},
    };
}

// The buttons a hook presses for the three answers.
struct Answer_Case {
    // The three answers differ in two ways: whether the file is written, and whether the window
    // stays. Going back and keeping the other version both leave the file alone, but only the
    // second closes the window.
    const char* name;
    QMessageBox::StandardButton press;
    bool written;    // the window's work reached the file
    bool still_open; // the window stays for more work
    // Not checked while the window is still open.
    int result;      // when closed
};

const Answer_Case Answer_Cases[] = {
    {"go back", QMessageBox::Cancel, false, true, QDialog::Rejected},
    {"keep the other's", QMessageBox::Discard, false, false, QDialog::Rejected},
    {"overwrite", QMessageBox::Yes, true, false, QDialog::Accepted},
};

} // namespace

class File_Conflict_Test : public Editor_Test {
  protected:
    // Handles the events that showing the window has queued, so that messages raised at opening
    // are already in Messages when the test goes on.
    void Show(TEditor_Dialog& w) {
        w.show();
        QCoreApplication::processEvents();
    }
    // The index of the first message that holds `piece`; -1 when none does.
    int Said(const std::string& piece) const {
        // Searches all messages instead of the last, because a save may be followed by a further
        // message.
        for (std::size_t i = 0; i < Messages.size(); ++i)
            if (Messages[i].find(piece) != std::string::npos)
                return int(i);
        return -1;
    }
};

// Runs each editor with each answer, four by three, so twelve windows share one project folder.
TEST_F(File_Conflict_Test, Ok_Asks_Before_It_Writes_Over_A_File_Changed_Since_Opening) {
    for (const Editor_Road& road : Roads()) {
        for (const Answer_Case& c : Answer_Cases) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.name);
            // An overwrite in one round leaves its file behind. Without this the next window would
            // open on that file instead of on the one the round describes.
            for (auto f : {&TKolvex_State::File_ParGen, &TKolvex_State::File_RCobDef,
                           &TKolvex_State::File_RInfoCob})
                std::filesystem::remove(Kolvex.*f);
            // A null pointer to member means that the window opens with no file there, as the
            // settings window does.
            if (road.before_file)
                Write_Bytes(Kolvex.*road.before_file, road.before);
            Messages.clear();
            std::unique_ptr<TEditor_Dialog> w = road.make();
            Show(*w);
            road.change(*w);
            // Must come after the window has read its files and before OK; earlier it would simply
            // be the content the window opened with.
            Write_Bytes(Kolvex.*road.theirs_file, road.theirs); // the other one's OK
            // Taken after the other's write. When the other one changed the frames file, the map
            // does not exist yet and this is an empty string.
            const std::string theirs_before = Read_Bytes(Kolvex.*road.written);
            std::vector<QStringList> buttons;
            // Replaces the fixture's hook for this round: it also keeps the button labels and
            // gives the same answer to each question, where the queue would fall back to No.
            Set_Message_Hook([&](const TMessage_Call& call) {
                Messages.push_back(call.text.toStdString());
                buttons.push_back(call.buttons);
                return call.kind == TMsg_Kind::Question ? c.press : QMessageBox::Ok;
            });
            road.ok(*w);
            // One question and nothing else: neither a second warning nor a report after the
            // answer.
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find("Changed on disk since this window read it"),
                      std::string::npos)
                << Messages[0];
            // The message must name the file that changed, which in the last row of Roads is the
            // frames file and not the map that OK writes.
            EXPECT_NE(Messages[0].find(Kolvex.*road.theirs_file), std::string::npos) << Messages[0];
            EXPECT_EQ(buttons[0], (QStringList{"Overwrite", "Keep the other version", "Go back"}));
            const std::string now = Read_Bytes(Kolvex.*road.written);
            // Both directions are tested: the window's text is there after Overwrite and absent
            // after the other two answers.
            EXPECT_EQ(now.find(road.mine) != std::string::npos, c.written) << now;
            if (!c.written) {
                // Compares the whole file, so a partial write or a lost byte would show as well.
                EXPECT_EQ(now, theirs_before);
            }
            EXPECT_EQ(w->isVisible(), c.still_open);
            if (!c.still_open) {
                EXPECT_EQ(w->result(), c.result);
            }
            // The other's frames file is never written by the map editor.
            if (road.theirs_file != road.written) {
                EXPECT_EQ(Read_Bytes(Kolvex.*road.theirs_file), road.theirs);
            }
            w->hide();
        }
    }
}

TEST_F(File_Conflict_Test, A_File_Rewritten_With_The_Same_Content_Is_No_Conflict) {
    Write_Bytes(Kolvex.File_RCobDef, One_Frame);
    TFReceiveCANFrames_A w;
    Show(w);
    Type_Cell(w.ASG, 0, 4, "mine");
    // Removed and written anew, the file is a different one on disk with equal bytes. The
    // comparison must therefore rest on content, or OK would ask here.
    fs::remove(Kolvex.File_RCobDef);
    Write_Bytes(Kolvex.File_RCobDef, One_Frame); // another's save of the same frames
    w.Btn_OK->click();
    EXPECT_TRUE(Messages.empty()) << Last_Message();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_NE(Read_Bytes(Kolvex.File_RCobDef).find("Mnemonic=\"mine\""), std::string::npos);
}

// Having found no file counts as a known state too: a file that appears later is a change, just
// like different content.
TEST_F(File_Conflict_Test, A_File_Made_Since_The_Window_Found_None_Is_Asked_About) {
    TFParGen w;
    Show(w);
    Write_Bytes(Kolvex.File_ParGen, "<GeneralParameter/>");
    Answers = {QMessageBox::No}; // a hook's No is no answer of the three: it goes back
    w.Btn_OK->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Read_Bytes(Kolvex.File_ParGen), "<GeneralParameter/>");
}

// A project folder deleted, moved or on a drive that went away.
class Gone_Folder_Test : public File_Conflict_Test {
  protected:
    // The base SetUp runs first because it resets Kolvex and sets the message hook. The project
    // then moves into a subfolder, which can be removed while the temporary folder stays, and
    // Set_Files is called again after the project folder has changed.
    void SetUp() override {
        File_Conflict_Test::SetUp();
        Gone = Path_Join(Dir.path().toStdString(), "Plant_A");
        Elsewhere = Path_Join(Dir.path().toStdString(), "Saved");
        fs::create_directory(Gone);
        fs::create_directory(Elsewhere);
        Kolvex.Dir_Project = Gone;
        Kolvex.Dir_Projects = Dir.path().toStdString();
        Set_Files(Kolvex);
        Set_Choose_Folder_Hook([this](const TChoose_Folder_Call& call) {
            Folder_Asked_In.push_back(call.folder.toStdString());
            // An empty string stands for a cancelled folder dialog.
            return QString::fromStdString(Chosen_Folder);
        });
    }
    void TearDown() override {
        Set_Choose_Folder_Hook({});
        File_Conflict_Test::TearDown();
    }
    std::string Gone, Elsewhere, Chosen_Folder;
    std::vector<std::string> Folder_Asked_In;
};

// The windows are built and shown after the folder has gone. Each must report it by itself, so the
// lists are cleared before each one is shown.
TEST_F(Gone_Folder_Test, The_Editors_Say_So_At_Opening) {
    fs::remove_all(Gone);
    TFParGen pargen;
    TFReceiveCANFrames_A frames;
    TFDefineRecCAN map;
    for (TEditor_Dialog* w : std::initializer_list<TEditor_Dialog*>{&pargen, &frames, &map}) {
        Messages.clear();
        Kinds.clear();
        Show(*w);
        ASSERT_EQ(Messages.size(), 1u) << w->windowTitle().toStdString();
        EXPECT_EQ(Kinds[0], TMsg_Kind::Error);
        EXPECT_NE(Messages[0].find("The folder of this configuration cannot be found"),
                  std::string::npos);
        EXPECT_NE(Messages[0].find(Gone), std::string::npos);
        w->hide();
    }
}

TEST_F(Gone_Folder_Test, Ok_Offers_Another_Folder_For_The_Work) {
    struct Case {
        const char* name;
        bool gone_before_opening;
        QMessageBox::StandardButton answer; // to "save into another folder?"
        bool folder_chosen;
        bool saved;
    };
    // Saving needs both a Yes and a chosen folder. The third case has a folder ready that must not
    // be asked for; in the fourth the dialog is opened and cancelled.
    const Case cases[] = {
        {"gone while open, saved elsewhere", false, QMessageBox::Yes, true, true},
        {"gone before opening, saved elsewhere", true, QMessageBox::Yes, true, true},
        {"no other folder wanted", false, QMessageBox::No, true, false},
        {"the folder dialog cancelled", false, QMessageBox::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has removed the folder, so it is made again for a window to open on.
        fs::create_directory(Gone);
        // A file saved by an earlier case would make the Exists check below pass or fail for the
        // wrong reason.
        fs::remove(Path_Join(Elsewhere, "ParGen.xml"));
        if (c.gone_before_opening)
            fs::remove_all(Gone);
        Messages.clear();
        Folder_Asked_In.clear();
        TFParGen w;
        Show(w);
        Type_Into(w.E_CAN_TO, "9");
        // Does nothing when the folder went before opening; otherwise this is the moment it
        // disappears under the open window.
        fs::remove_all(Gone);
        Answers = {c.answer};
        Chosen_Folder = c.folder_chosen ? Elsewhere : std::string();
        w.Btn_OK->click();
        // Looked up by text because the case with the folder gone before opening already has a
        // message from then.
        const int asked = Said("Save this window's work into another folder?");
        ASSERT_GE(asked, 0);
        EXPECT_NE(Messages[std::size_t(asked)].find(Gone), std::string::npos);
        // The folder dialog may open only after Yes: one call in three of the cases, none in the
        // case answered No.
        EXPECT_EQ(Folder_Asked_In.size(), c.answer == QMessageBox::Yes ? 1u : 0u);
        const std::string saved = Path_Join(Elsewhere, "ParGen.xml");
        EXPECT_EQ(Exists(saved), c.saved);
        EXPECT_FALSE(Exists(Gone)); // never made again by a save
        // Unsaved work must stay reachable, so the window closes only when the file has been
        // written.
        EXPECT_EQ(w.isVisible(), !c.saved);
        if (c.saved) {
            EXPECT_NE(Read_Bytes(saved).find("<TimeOut_Data>9</TimeOut_Data>"), std::string::npos);
            // The message shows native separators, which differ from the stored path on Windows.
            const std::string shown = QDir::toNativeSeparators(QString::fromStdString(Elsewhere))
                                          .toStdString(); // as the folder dialog gives it
            EXPECT_GE(Said("This window's work was saved into:\n" + shown), 0);
        }
        w.hide();
    }
}

TEST_F(Gone_Folder_Test, A_File_In_The_Other_Folder_Is_Not_Overwritten_Unasked) {
    fs::remove_all(Gone);
    // Both a frames file and a map wait in the other folder, to show that the first is asked about
    // and the second left alone.
    Write_Bytes(Path_Join(Elsewhere, "RCobDef.xml"), Two_Frames);
    Write_Bytes(Path_Join(Elsewhere, "RInfoCob.xml"), "<RInfoCob/>");
    TFReceiveCANFrames_A w;
    Show(w);
    Type_Cell(w.ASG, 0, 0, "0x100");
    Type_Cell(w.ASG, 0, 1, "8");
    Choose_Cell(w.ASG, 0, 2, 0);
    Chosen_Folder = Elsewhere;
    // The first answer accepts the other folder, the second answers the conflict there. Cancel
    // goes back with the other's file intact and the typed row still in the window.
    Answers = {QMessageBox::Yes, QMessageBox::Cancel};
    w.Btn_OK->click();
    EXPECT_GE(Said("Changed on disk since this window read it"), 0) << Last_Message();
    EXPECT_EQ(Read_Bytes(Path_Join(Elsewhere, "RCobDef.xml")), Two_Frames);
    EXPECT_TRUE(w.isVisible());
    // OK asks both questions again on the second try, so the queue needs two answers once more.
    Answers = {QMessageBox::Yes, QMessageBox::Yes};
    w.Btn_OK->click();
    EXPECT_NE(Read_Bytes(Path_Join(Elsewhere, "RCobDef.xml")).find("CobID=\"0x100\""),
              std::string::npos);
    // Another folder's map belongs to its own frames: it does not follow these.
    EXPECT_EQ(Read_Bytes(Path_Join(Elsewhere, "RInfoCob.xml")), "<RInfoCob/>");
    EXPECT_EQ(w.result(), QDialog::Accepted);
}
