// The update dialogs' backup tick box, the CAN dialog's adapter kind, and
// restoring a backup: what command lines they start the updater with.
#include "CmdLine.h"
#include "Temp_Dir.h"
#include "UBackup_Restore.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "UDecompile.h"
#include "UMessage.h"
#include "USavebincc.h"
#include "UState.h"
#include "UText.h"
#include "Window_Test_Support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kolvex::Split_Command_Line;

namespace {

// The cases click the real buttons of the update dialogs while the fixture stands in for what lies
// around them: message boxes, the program start and, where a case needs it, the choice from a
// list. A click therefore runs the dialog's own path, and its outcome is read from `started` (one
// command line per program start) and `messages`. Bank sets are compiled from small projects and
// filed as backups below the project folder. A case that lets the dialog read the converter
// through Record must set `converter` first, since the read is answered from that folder.
class BackupDialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ensure_Application();
        Load_Default_Texts();
    }
    void SetUp() override {
        // The path is the same for every case of one program run, so it is emptied before use; a
        // program running beside it has another token and so another path.
        tmp = Program_Temp_Path("kolvex_backup_dialogs");
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        Kolvex.Dir_Master = "/opt/k/MASTER";
        // Nothing creates this folder here: it comes into being with the first Backup(), so a case
        // without one has a project with no backups.
        Kolvex.Dir_Project = (tmp / "Plant").string();
        // `answer` is looked up when a question is shown, so a case can change it between two
        // clicks.
        Set_Message_Hook([this](const TMessage_Call& c) {
            messages.push_back(c.text.toStdString());
            return c.kind == TMsg_Kind::Question ? answer : QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The hook holds `this`, and a case's Choose_Item may hold references to its locals; both
        // must go before a later case could call them.
        Set_Message_Hook({});
        Choose_Item = saved_choose;
        fs::remove_all(tmp);
    }

    // Starts nothing; a --read-banks puts `converter`'s banks into its folder.
    template <class Dialog> void Record(Dialog& d) {
        // `converter` is read at the call, not at Record(), so a case may swap the banks
        // afterwards. The result 0 tells the dialog that the program ended well.
        d.Start_Program = [this](const std::string&, const std::string& a, bool) {
            started.push_back(a);
            const auto args = Split_Command_Line(a);
            if (!args.empty() && args[0] == "--read-banks")
                for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
                    fs::copy_file(converter / name, fs::path(args.back()) / name,
                                  fs::copy_options::overwrite_existing);
            return 0;
        };
    }

    // A bank set compiled from a project whose device address is `address`.
    fs::path Banks(const std::string& name, int address) {
        // Another address gives other bank contents, which is what makes two sets differ when a
        // restore compares them.
        const fs::path project = tmp / ("src-" + name);
        TProject_Content p;
        p.ParGen.IDDev_Ser = std::to_string(address);
        EXPECT_TRUE(Write_Project_Content(project.string(), p));
        TBank_Images images;
        EXPECT_TRUE(Compile_Banks(Project_Files(project.string()), images));
        EXPECT_TRUE(Write_Bank_Files(project.string(), images));
        return project / "bin";
    }
    fs::path Backup(const std::string& stamp, const fs::path& banks) {
        const fs::path dir = fs::path(Kolvex.Dir_Project) / "backup" / stamp;
        fs::create_directories(dir);
        // copy_file throws when the target exists, so a case uses each stamp once.
        for (const auto& e : fs::directory_iterator(banks))
            fs::copy_file(e.path(), dir / e.path().filename());
        return dir;
    }

    fs::path tmp, converter;
    std::vector<std::string> started, messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Taken when the fixture is built, before a test body can replace it.
    TChoose_Item saved_choose = Choose_Item;
};

TEST_F(BackupDialogs, BackupIsOnByDefaultAndOffPutsNoBackupBeforeThePort) {
    TFBoot usb;
    Record(usb);
    usb.show();
    // The list is replaced so that the expected port does not depend on the machine's own.
    usb.CB_COM_Port->clear();
    usb.CB_COM_Port->addItem("/dev/ttyACM0");
    EXPECT_TRUE(usb.Backup.Box->isChecked());
    usb.Btn_Update->click();
    usb.Backup.Box->setChecked(false);
    usb.Btn_Update->click();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(Split_Command_Line(started[0])[0], "/dev/ttyACM0"); // the described line
    EXPECT_EQ(Split_Command_Line(started[1])[0], "--no-backup");
    EXPECT_EQ(Split_Command_Line(started[1])[1], "/dev/ttyACM0");

    started.clear();
    TFBootCAN can;
    Record(can);
    can.show();
    can.CB_Com->clear();
    can.CB_Com->addItem("/dev/ttyUSB0");
    EXPECT_EQ(can.CB_Adapter->currentIndex(), 0);
    EXPECT_EQ(can.CB_Adapter->currentText().toStdString(), "USB-to-CAN adapter");
    can.Btn_Next->click();
    can.Btn_Update->click();
    can.CB_Adapter->setCurrentIndex(1); // slcan
    can.Backup->Box->setChecked(false);
    can.Btn_Update->click();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(Split_Command_Line(started[0])[0], "/dev/ttyUSB0");
    const auto slcan = Split_Command_Line(started[1]);
    // Nine with --no-backup in front; the restore below expects eight for the same adapter kind
    // without it.
    ASSERT_EQ(slcan.size(), 9u) << started[1];
    EXPECT_EQ(slcan[0], "--no-backup");
    EXPECT_EQ(slcan[1], "slcan:/dev/ttyUSB0");
}

TEST_F(BackupDialogs, RestoreComparesFirstThenWritesTheChosenBackup) {
    const fs::path old_banks = Banks("old", 5), older_banks = Banks("older", 3);
    converter = Banks("now", 9);
    Backup("2026-01-02_100000", older_banks);
    const fs::path newest = Backup("2026-03-04_120000", old_banks);
    // Its stamp is the latest, so it would head the list if empty folders were offered.
    fs::create_directories(fs::path(Kolvex.Dir_Project) / "backup" / "2026-05-05_000000"); // empty
    QStringList offered;
    Choose_Item = [&](QWidget&, const QString&, const QStringList& items) {
        offered = items;
        // Index 0 takes the first item offered, the newest backup.
        return 0;
    };
    TFBootCAN can;
    Record(can);
    can.show();
    can.CB_Com->clear();
    can.CB_Com->addItem("COM7");
    can.CB_Adapter->setCurrentIndex(1);
    can.Btn_Next->click();
    can.Backup->Restore->click();
    // Newest first, only backups with banks, shown as dates.
    EXPECT_EQ(offered, (QStringList{"2026-03-04 12:00:00", "2026-01-02 10:00:00"}));
    // One start reads the converter for the comparison, the second writes the backup.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(Split_Command_Line(started[0])[0], "--read-banks");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("2026-03-04 12:00:00"), std::string::npos) << messages[0];
    EXPECT_GT(std::count(messages[0].begin(), messages[0].end(), '\n'), 3) << messages[0];
    EXPECT_NE(messages[0].find(Txt(896).toStdString()), std::string::npos) << messages[0];
    const auto args = Split_Command_Line(started[1]);
    ASSERT_EQ(args.size(), 8u) << started[1];
    EXPECT_EQ(args[0], "slcan:COM7");
    EXPECT_EQ((std::vector<std::string>(args.begin() + 2, args.begin() + 6)),
              (std::vector<std::string>{"NO", "NO", "PW", "PR"}));
    // The appended "" gives the path a trailing separator; paths with and without one compare
    // unequal, so this checks the separator too.
    EXPECT_EQ(fs::path(args[7]), newest / "");

    // No at the question: nothing is written.
    started.clear();
    messages.clear();
    answer = QMessageBox::No;
    can.Backup->Restore->click();
    EXPECT_EQ(started.size(), 1u); // the read only

    // The converter already holds the backup: said, and nothing is written.
    started.clear();
    messages.clear();
    // The newest backup was copied from these very files, so the comparison finds no difference.
    converter = old_banks;
    TFBoot usb;
    Record(usb);
    usb.show();
    usb.Backup.Restore->click();
    EXPECT_EQ(started.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Txt(894).toStdString());
}

// A converter that holds no configuration yet (erased banks, as the updater
// says with its own exit code or as it wrote them) has nothing to lose: the
// restore says so and asks, and Yes writes the backup.
TEST_F(BackupDialogs, RestoreIntoAConverterThatHoldsNoConfigurationAsks) {
    const fs::path backup = Backup("2026-03-04_120000", Banks("old", 5));
    converter = tmp / "erased";
    fs::create_directories(converter);
    // Erased flash reads as 0xFF: one bank is 2048 such bytes, the other two files are empty.
    for (const char* name : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
        std::ofstream(converter / name, std::ios::binary)
            << std::string(name == std::string("bank_ParGen.bin") ? 2048 : 0, '\xFF');
    Choose_Item = [](QWidget&, const QString&, const QStringList&) { return 0; };
    // With 0 the read succeeds and delivers the erased banks; with 12 it delivers no files and
    // only the code tells. Both must lead to the same question.
    for (int exit_code : {0, 12}) {
        for (auto yes : {QMessageBox::Yes, QMessageBox::No}) {
            SCOPED_TRACE(std::to_string(exit_code) + (yes == QMessageBox::Yes ? " Yes" : " No"));
            TFBoot usb;
            // Record() always returns 0, so this case brings its own starter, which gives
            // `exit_code` to the read alone; the write still succeeds.
            usb.Start_Program = [&](const std::string&, const std::string& a, bool) {
                started.push_back(a);
                const auto args = Split_Command_Line(a);
                if (exit_code == 0 && !args.empty() && args[0] == "--read-banks")
                    for (const auto& e : fs::directory_iterator(converter))
                        fs::copy_file(e.path(), fs::path(args.back()) / e.path().filename());
                return args[0] == "--read-banks" ? exit_code : 0;
            };
            usb.show();
            usb.CB_COM_Port->clear();
            usb.CB_COM_Port->addItem("/dev/ttyACM0");
            // Both lists belong to the fixture and outlive the dialog of each round, so they are
            // emptied before the click.
            started.clear();
            messages.clear();
            answer = yes;
            usb.Backup.Restore->click();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0],
                      (Txt(970) + "\n\n" + Txt(974).arg("2026-03-04 12:00:00")).toStdString());
            // Yes gives the read and the write, No the read alone.
            ASSERT_EQ(started.size(), yes == QMessageBox::Yes ? 2u : 1u);
            if (yes == QMessageBox::Yes) {
                EXPECT_EQ(fs::path(Split_Command_Line(started[1]).back()), backup / "");
            }
        }
    }
}

// With no backup folder the dialog stops before it reads the converter, so not even a --read-banks
// is started.
TEST_F(BackupDialogs, NoBackupToRestoreIsSaid) {
    TFBoot usb;
    Record(usb);
    usb.show();
    usb.Backup.Restore->click();
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Txt(893).toStdString());
}

} // namespace
