/*
 * Runs a configurator over a temporary folder of its own for each window test. SetUp finds the
 * folder and installs a hook that records message boxes and supplies their answers. A test may
 * then write settings, languages or projects below the folder, and calls Start to build the main
 * window over it. Files that Start should see have to be written first, and Dialog may only be
 * called after Start, because it uses the window pointer unchecked.
 */
#pragma once
// A configurator started in a fresh temporary folder, with every message box
// answered by the test and recorded.
#include "UAbout.h"
#include "UKolvexeFirmWare.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UOpenConf.h"
#include "UPicture_Button.h"
#include "UProjects.h"
#include "USoftOptions.h"
#include "UState.h"
#include "UText.h"
#include "Window_Test_Support.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Counts how often it was shown; closes at once with `result`.
class TDummy_Window : public QDialog {
  public:
    explicit TDummy_Window(QWidget* parent, int result = QDialog::Accepted)
        : QDialog(parent), Result(result) {}
    int Shown = 0;
    int Result;

  protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        ++Shown;
        // The zero timer lets the show event finish before the dialog closes. With the dialog as
        // context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { done(Result); });
    }
};

inline void Write_All(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class Shell_Test : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    fs::path dir;
    std::vector<TMessage_Call> messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::unique_ptr<TFKolvexeFirmWare> main_window;
    std::string dir_user; // the user's own data folder; empty: none

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = fs::path(tmp.path().toStdString());
        Set_Message_Hook([this](const TMessage_Call& call) {
            messages.push_back(call);
            // Only questions get the test's answer; other kinds get Ok.
            return call.kind == TMsg_Kind::Question ? answer : QMessageBox::Ok;
        });
    }
    void TearDown() override {
        main_window.reset();
        // The hook captures this fixture, so it must be emptied before the fixture goes.
        Set_Message_Hook({});
    }

    fs::path Projects() const { return dir / "PROJECTS"; }
    fs::path Languages() const { return dir / "LANGUAGE"; }

    // Starts the configurator with the shell's own windows registered.
    TFKolvexeFirmWare& Start() {
        // Destroys the old window before the new one is built; the assignment below alone would
        // let both exist for a moment.
        main_window.reset();
        main_window = std::make_unique<TFKolvexeFirmWare>(dir.string(), dir_user);
        auto* m = main_window.get();
        m->Set_Window(TWindow_Id::New_Project, new TFNew_Project(m));
        m->Set_Window(TWindow_Id::Open_Conf, new TFOpenConf(m));
        m->Set_Window(TWindow_Id::About, new TFAbout(m));
        m->Set_Window(TWindow_Id::Soft_Options, new TFSoftOptions(m));
        return *m;
    }

    template <class T> T* Dialog(TWindow_Id id) {
        return dynamic_cast<T*>(main_window->Window(id));
    }

    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const auto& m : messages)
            t.push_back(m.text);
        return t;
    }
};
