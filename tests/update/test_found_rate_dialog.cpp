// The CAN update dialog after a search: the rate the updater found is
// selected, remembered and used by the next Compare, update and restore of the
// project on that port; when it no longer answers, the user is told and may
// search again. The updater is a stand-in that answers as CAN_93817_Update
// does for a converter on one port at one rate, and records its runs.
#include "BatchSink.h"
#include "CanArgs.h"
#include "CanFraming.h"
#include "CmdLine.h"
#include "Temp_Dir.h"
#include "UBackup_Restore.h"
#include "UBootCAN.h"
#include "UDecompile.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "USavebincc.h"
#include "UState.h"
#include "UText.h"
#include "UUpdate_Memory.h"
#include "UpdateLog.h"
#include "UpdateSequence.h"
#include "Window_Test_Support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
namespace can = kolvex::can;

namespace {

// The converter behind the stand-in updater: on `port`, at the rate of `index`.
struct TConverter {
    std::string port;
    int index = 7; // 125000 bit/s
};

struct TRun {
    std::string port;
    int rate = -1;
    bool read = false;
};

class FoundRateDialog : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ensure_Application();
        Load_Default_Texts();
    }
    void SetUp() override {
        tmp = Program_Temp_Path("kolvex_found_rate_dialog");
        fs::remove_all(tmp);
        // The port lists show the links published below TMPDIR: the converter's and another.
        fs::create_directories(tmp / "kolvex-ports");
        ::setenv("TMPDIR", tmp.c_str(), 1);
        for (const char* name : {"ttyCAN0", "ttyCAN1"})
            fs::create_symlink("/dev/null", tmp / "kolvex-ports" / name);
        converter.port = (tmp / "kolvex-ports" / "ttyCAN0").string();
        other_port = (tmp / "kolvex-ports" / "ttyCAN1").string();
        project = tmp / "Plant";
        ASSERT_TRUE(Write_Project_Content(project.string(), TProject_Content()));
        TBank_Images images;
        ASSERT_TRUE(Compile_Banks(Project_Files(project.string()), images));
        ASSERT_TRUE(Write_Bank_Files(project.string(), images));
        Kolvex.Dir_Program = "/opt/k";
        Kolvex.Dir_Master = "/opt/k/MASTER";
        Kolvex.Dir_Project = project.string();
        Set_Message_Hook([this](const TMessage_Call& c) {
            messages.push_back(c.text.toStdString());
            return c.kind == TMsg_Kind::Question ? answer : QMessageBox::Ok;
        });
    }
    void TearDown() override {
        Set_Message_Hook({});
        Choose_Item = saved_choose;
        ::unsetenv("TMPDIR");
        fs::remove_all(tmp);
    }

    // Answers as the CAN updater does and appends its record beside the bank folder.
    int Stand_In(const std::string& parameters) {
        std::vector<std::string> args = kolvex::Split_Command_Line(parameters);
        const bootlink::TRun_Mode mode = bootlink::Take_Mode_Flags(args);
        TRun run{args.at(0), std::stoi(args.at(1)), mode.read_banks};
        runs.push_back(run);
        const bool reached = run.port == converter.port &&
                             (run.rate == can::Search_Index ||
                              can::Rate_Of_Index(run.rate) == can::Rate_Of_Index(converter.index));
        const fs::path folder = args.back();
        if (reached && run.read)
            for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
                fs::copy_file(project / "bin" / name, folder / name,
                              fs::copy_options::overwrite_existing);
        kolvex::TUpdate_Log_Entry e;
        e.program = can::Can_Program_Name;
        e.port = run.port;
        e.bit_rate = can::Bit_Rate_Field(run.rate, reached ? converter.index : 0);
        e.exit = reached ? bootlink::exit_code::Ok : bootlink::exit_code::Device_Not_Found;
        EXPECT_TRUE(kolvex::Append_Update_Log(bootlink::Record_Folder(folder.string()), e));
        return e.exit;
    }

    // Opens the dialog; `port` and `rate` (when given) are then chosen as a user does.
    void Open(TFBootCAN& d, const std::string& port = {}, int rate = -1) {
        d.Start_Program = [this](const std::string&, const std::string& a, bool) {
            return Stand_In(a);
        };
        d.show();
        if (!port.empty())
            d.CB_Com->setCurrentIndex(d.CB_Com->findData(QString::fromStdString(port)));
        if (rate >= 0)
            d.CB_CAN_Search->setCurrentIndex(d.CB_CAN_Search->findData(rate));
    }

    bool Note_Shown(const TFBootCAN& d) const { return !d.L_Found->isHidden(); }

    // A backup whose banks differ from what the converter holds.
    void Put_Backup() {
        const fs::path source = tmp / "old";
        fs::remove_all(source);
        TProject_Content old;
        old.ParGen.IDDev_Ser = "5";
        ASSERT_TRUE(Write_Project_Content(source.string(), old));
        TBank_Images images;
        ASSERT_TRUE(Compile_Banks(Project_Files(source.string()), images));
        const fs::path backup = project / "backup" / "2026-01-02_100000";
        fs::create_directories(backup);
        ASSERT_TRUE(Write_Bank_Files(source.string(), images));
        for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
            fs::copy_file(source / "bin" / name, backup / name,
                          fs::copy_options::overwrite_existing);
    }

    fs::path tmp, project;
    TConverter converter;
    std::string other_port;
    std::vector<TRun> runs;
    std::vector<std::string> messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    TChoose_Item saved_choose = Choose_Item;
};

std::vector<int> Rates(const std::vector<TRun>& runs) {
    std::vector<int> r;
    for (const TRun& run : runs)
        r.push_back(run.rate);
    return r;
}

TEST_F(FoundRateDialog, TheRateASearchFoundIsUsedByTheNextRunsAndShown) {
    {
        TFBootCAN can;
        Open(can, converter.port, can::Search_Index);
        EXPECT_FALSE(Note_Shown(can));
        can.Btn_Next->click();
        can.Btn_Compare->click(); // searches, and finds 125000
        can.Btn_Compare->click(); // no second search
        can.Btn_Update->click();
        EXPECT_EQ(Rates(runs), (std::vector<int>{0, 7, 7}));
        EXPECT_TRUE(runs[0].read && runs[1].read && !runs[2].read);
        EXPECT_EQ(can.CB_CAN_Search->currentData().toInt(), 7);
        ASSERT_EQ(messages.size(), 2u); // the two comparisons' results, nothing else
    }
    const TUpdate_Memory memory = Read_Update_Memory(project.string());
    EXPECT_EQ(memory, (TUpdate_Memory{converter.port, 7, converter.port}));

    // The next opening shows it selected, with the note, and the user may change it.
    TFBootCAN can;
    Open(can); // selects what the project remembers
    EXPECT_EQ(can.CB_CAN_Search->currentText().toStdString(), "125000");
    EXPECT_TRUE(Note_Shown(can));
    // The note is read whole, in each language.
    for (const char* language : {"English", "Italiano"}) {
        std::string name = language;
        Load_Language(name, std::string(KOLVEX_SOURCE_DIR) + "/configurator/LANGUAGE");
        ASSERT_EQ(name, language);
        can.hide();
        can.show();
        EXPECT_TRUE(Note_Shown(can));
        EXPECT_EQ(can.L_Found->text(), Txt(1083));
        EXPECT_LE(can.L_Found->heightForWidth(can.L_Found->width()), can.L_Found->height())
            << language;
        if (const char* dir = std::getenv("KOLVEX_SCREENSHOT_DIR"))
            can.grab().save(QString::fromUtf8(dir) + "/" + language + "_can_found_rate.png");
    }
    Load_Default_Texts();
    can.CB_CAN_Search->setCurrentIndex(can.CB_CAN_Search->findData(8));
    EXPECT_FALSE(Note_Shown(can)); // a rate of the user's
    can.CB_CAN_Search->setCurrentIndex(can.CB_CAN_Search->findData(7));
    EXPECT_TRUE(Note_Shown(can));
    can.CB_Com->setCurrentIndex(can.CB_Com->findData(QString::fromStdString(other_port)));
    EXPECT_FALSE(Note_Shown(can)); // found on the other port
}

// A search on another port, or one that finds nothing, teaches nothing; the
// log's older lines are not taken.
TEST_F(FoundRateDialog, ASearchThatFoundNothingOrAnotherPortsRecordTeachesNothing) {
    TFBootCAN can;
    Open(can, other_port, can::Search_Index); // nothing answers there
    can.Btn_Next->click();
    can.Btn_Compare->click();
    can.Btn_Update->click();
    EXPECT_EQ(Rates(runs), (std::vector<int>{0, 0}));
    EXPECT_EQ(can.CB_CAN_Search->currentData().toInt(), can::Search_Index);
    EXPECT_EQ(Read_Update_Memory(project.string()), (TUpdate_Memory{other_port, 0, ""}));
    // The project's log holds a find on the converter's port, from a run of someone else.
    kolvex::TUpdate_Log_Entry e;
    e.program = can::Can_Program_Name;
    e.port = converter.port;
    e.bit_rate = "125000 (searched)";
    ASSERT_TRUE(kolvex::Append_Update_Log(project.string(), e));
    can.Btn_Update->click();
    EXPECT_EQ(can.CB_CAN_Search->currentData().toInt(), can::Search_Index);
    EXPECT_EQ(Read_Update_Memory(project.string()).Rate_Found_On, "");
}

// The converter moved to a bus at another rate: the found rate is silent, the
// user is told so and, with Yes, the same action runs again searching; with
// No nothing more is started.
TEST_F(FoundRateDialog, AFoundRateThatNoLongerAnswersIsSaidAndSearchedAgainOnYes) {
    for (const char* action : {"compare", "update", "restore"}) {
        SCOPED_TRACE(action);
        fs::remove_all(project / Update_Memory_File_Name);
        fs::remove(project / "updates.log");
        Put_Backup();
        Choose_Item = [](QWidget&, const QString&, const QStringList&) { return 0; };
        for (QMessageBox::StandardButton a : {QMessageBox::Yes, QMessageBox::No}) {
            converter.index = 7;
            TFBootCAN can;
            Open(can, converter.port, can::Search_Index);
            can.Btn_Next->click();
            can.Btn_Compare->click(); // finds 125000
            ASSERT_EQ(can.CB_CAN_Search->currentData().toInt(), 7);
            converter.index = 9; // now on a bus at 500000
            runs.clear();
            messages.clear();
            answer = a;
            QPushButton* button = std::string(action) == "compare"  ? can.Btn_Compare
                                  : std::string(action) == "update" ? can.Btn_Update
                                                                    : can.Backup->Restore;
            button->click();
            const std::string told =
                Txt(1084).arg(QString::fromStdString(converter.port), "125000").toStdString();
            int asked = 0;
            for (const std::string& m : messages)
                asked += m.find(told) != std::string::npos &&
                         m.find(Txt(1085).toStdString()) != std::string::npos;
            EXPECT_EQ(asked, 1);
            if (a == QMessageBox::Yes) {
                // The restore's write uses the rate its read found.
                const std::vector<int> expected =
                    std::string(action) == "compare"  ? std::vector<int>{7, 0}
                    : std::string(action) == "update" ? std::vector<int>{7, 0}
                                                      : std::vector<int>{7, 0, 9};
                EXPECT_EQ(Rates(runs), expected);
                EXPECT_EQ(can.CB_CAN_Search->currentData().toInt(), 9);
                EXPECT_EQ(Read_Update_Memory(project.string()),
                          (TUpdate_Memory{converter.port, 9, converter.port}));
            } else {
                EXPECT_EQ(Rates(runs), std::vector<int>{7});
                EXPECT_EQ(can.CB_CAN_Search->currentData().toInt(), 7);
            }
        }
    }
}

} // namespace
