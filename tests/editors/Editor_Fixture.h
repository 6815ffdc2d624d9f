/*
 * Builds the single QApplication ahead of the window members, then points the global Kolvex state
 * at a temporary folder before each test body runs. Message boxes and file dialogs go to two hooks
 * that record the call in the fixture's vectors and return an answer the test set beforehand.
 * Kolvex and the hooks outlive a test, so SetUp resets what tests change and TearDown takes the
 * hooks out.
 */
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
#include "Window_Test_Support.h"

// QApplication keeps references to argc and argv, so both are static. The application is made on
// the first call and shared by later tests.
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

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next read.
inline void Write_Bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

class Editor_Test : public ::testing::Test {
  protected:
    // Before the windows that derived fixtures hold as members.
    Editor_Test() { Test_App(); }
    void SetUp() override {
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
            // Errors and notices do not use up an answer; the queue in Answers serves questions
            // alone.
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
    // The hooks capture this, so they must go before the fixture is destroyed.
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
