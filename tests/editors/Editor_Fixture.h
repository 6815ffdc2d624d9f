#pragma once
// Shared set-up of the editor window tests: an application on the offscreen
// platform, the built-in texts, a fresh project folder per test, and message
// boxes and file dialogs answered by the test.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "UFile_Dialog.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UState.h"

inline QApplication& Test_App() {
    static int argc = 1;
    static char name[] = "test_editors";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        Load_Default_Texts();
        return a;
    }();
    return *app;
}

inline std::string Read_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write_Bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

class Editor_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        Test_App();
        ASSERT_TRUE(Dir.isValid());
        Kolvex.Dir_Project = Dir.path().toStdString();
        Kolvex.Project_Name = "Test";
        Set_Files(Kolvex);
        Kolvex.Enable_Jump_Field = false;
        Kolvex.Enable_Auto_Size = false;
        Kolvex.Row_Clipboard.clear();
        Set_Message_Hook([this](const TMessage_Call& call) {
            Messages.push_back(call.text.toStdString());
            Kinds.push_back(call.kind);
            if (call.kind != TMsg_Kind::Question)
                return QMessageBox::Ok;
            QMessageBox::StandardButton answer = QMessageBox::No;
            if (!Answers.empty()) {
                answer = Answers.front();
                Answers.pop_front();
            }
            return answer;
        });
        Set_Open_File_Hook([this](const TOpen_File_Call& call) {
            Dialog_Folders.push_back(call.folder.toStdString());
            return Chosen_File;
        });
    }
    void TearDown() override {
        Set_Message_Hook({});
        Set_Open_File_Hook({});
    }

    std::string Path(const std::string& name) const { return Path_Join(Kolvex.Dir_Project, name); }
    std::string Last_Message() const { return Messages.empty() ? std::string() : Messages.back(); }

    QTemporaryDir Dir;
    std::vector<std::string> Messages;
    std::vector<TMsg_Kind> Kinds;
    std::deque<QMessageBox::StandardButton> Answers; // for questions, in order; No when empty
    QString Chosen_File;                             // the file dialog's answer
    std::vector<std::string> Dialog_Folders;
};

// Types `text` into a line edit as a user would (select all, then keys).
inline void Type_Into(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Opens the cell's editor, types `text` and leaves the cell.
inline void Type_Cell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    grid->setCurrentCell(row == 0 ? 1 : 0, column); // leaving the cell commits it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Chooses an item of a drop-down cell.
inline void Choose_Cell(QTableWidget* grid, int row, int column, int item) {
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* box = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(item);
    grid->setCurrentCell(row == 0 ? 1 : 0, column);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the check box drawn in a cell.
inline void Click_Cell_Box(QTableWidget* grid, int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    QRect r = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}
