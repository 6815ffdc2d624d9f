// Clicks of a real display server while the configurator waits for an
// updater. The offscreen platform hands every event over at once, so it
// cannot show input that the display server delivers while the configurator
// is busy and that Qt reads only later: this test runs on an X server of its
// own (Xvfb), clicks with xdotool as an impatient user does, and counts the
// starts of a stand-in updater.
#include "Temp_Dir.h"
#include "UBoot.h"
#include "UBootCAN.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UPicture_Button.h"
#include "UState.h"
#include "UWait_State.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Bounds of the waits below; generous, for a loaded machine.
constexpr int Display_Start_Ms = 30000;
constexpr int Whole_Case_Ms = 90000;

// An X server on a free display, for this process only.
class TDisplay {
  public:
    bool Start(std::string& why) {
        int fds[2];
        if (::pipe(fds) != 0) {
            why = "no pipe";
            return false;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, fds[1], 3);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),
                        const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("800x600x24"),
                        const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),
                        nullptr};
        const int spawned = posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            why = "Xvfb cannot be started (scripts/setup installs it)";
            return false;
        }
        // Xvfb writes the number of the display it took once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, Display_Start_Ms) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            why = "Xvfb gave no display";
            return false;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~TDisplay() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

  private:
    pid_t pid_ = -1;
};

// Records each start in `starts` and keeps running until the impatient
// clicks are made, and a second longer, as an update does.
const char* const Stand_In_Updater = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/starts"
n=0
until [ -e "$dir/clicked" ]; do
  n=$((n + 1)); [ $n -le 1200 ] || exit 3
  sleep 0.05
done
sleep 1
)";

// $1 the folder, $2 $3 the start button, $4 $5 the marker. One click starts
// the run; two clicks and a key follow while it runs; once the test says
// that the window is ready again, the marker is clicked.
const char* const Clicker = R"(
dir=$1
wait_for() {
  n=0
  until [ -e "$dir/$1" ]; do
    n=$((n + 1)); [ $n -le 1200 ] || exit 1
    sleep 0.05
  done
}
xdotool mousemove --sync "$2" "$3" click 1
wait_for starts
sleep 0.4; xdotool click 1
sleep 0.3; xdotool click 1
xdotool key space
touch "$dir/clicked"
wait_for ready
xdotool mousemove --sync "$4" "$5" click 1
)";

class Real_Clicks : public ::testing::Test {
  protected:
    void SetUp() override {
        work = Program_Temp_Path("kolvex_clicks");
        fs::remove_all(work);
        fs::create_directories(work / "PROJECTS");
        for (const char* name : {"USB_93817_Update", "CAN_93817_Update"}) {
            std::ofstream(work / name) << Stand_In_Updater;
            fs::permissions(work / name, fs::perms::owner_all);
        }
        Kolvex.Dir_Program = work.string();
        Kolvex.Dir_Master = (work / "MASTER").string();
        Kolvex.Dir_Projects = (work / "PROJECTS").string();
        Kolvex.Dir_Project = (work / "PROJECTS" / "Plant").string();
        Set_Message_Hook([this](const TMessage_Call& c) {
            messages.push_back(c.text.toStdString());
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        Set_Message_Hook({});
        fs::remove_all(work);
    }

    int Starts() const {
        std::ifstream in(work / "starts");
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }

    // Clicks `start` as a user does, then twice more and a key while the
    // updater runs, and `marker` (a check box) once the window is ready
    // again: the marker's click is read after every earlier one, so once it
    // has toggled the box, every click has had its effect.
    void Impatient_Clicks(QWidget& window, QAbstractButton* start, QAbstractButton* marker) {
        window.move(40, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, Display_Start_Ms));
        const QPoint s = start->mapToGlobal(start->rect().center());
        const QPoint m = marker->mapToGlobal(QPoint(6, marker->height() / 2));
        const bool marker_was = marker->isChecked();
        QProcess clicker;
        clicker.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QString::fromLatin1(Clicker),
                       QStringLiteral("clicker"), QString::fromStdString(work.string()),
                       QString::number(s.x()), QString::number(s.y()), QString::number(m.x()),
                       QString::number(m.y())});
        ASSERT_TRUE(clicker.waitForStarted(Display_Start_Ms));
        bool ready_told = false;
        const bool marked = QTest::qWaitFor(
            [&] {
                if (!ready_told && Starts() > 0 && !TWait_State::Waiting() && start->isEnabled()) {
                    std::ofstream(work / "ready") << "";
                    ready_told = true;
                }
                return marker->isChecked() != marker_was;
            },
            Whole_Case_Ms);
        clicker.waitForFinished(Display_Start_Ms);
        EXPECT_TRUE(ready_told) << "the updater never started";
        EXPECT_TRUE(marked) << "the click made once the window was ready was lost";
        EXPECT_EQ(clicker.exitCode(), 0) << clicker.readAllStandardError().toStdString();
    }

    fs::path work;
    std::vector<std::string> messages;
};

void Offer_Port(QComboBox* box) {
    box->clear();
    box->addItem(QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyACM0"));
    box->setCurrentIndex(0);
}

} // namespace

TEST_F(Real_Clicks, UsbUpdateStartsOnce) {
    TFBoot boot;
    boot.show();
    Offer_Port(boot.CB_COM_Port);
    Impatient_Clicks(boot, boot.Btn_Update, boot.CB_Update_Option_Read_Back);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(Real_Clicks, CanUpdateStartsOnce) {
    TFBootCAN can;
    can.show();
    Offer_Port(can.CB_Com);
    QTest::mouseClick(can.Btn_Next, Qt::LeftButton);
    ASSERT_TRUE(can.On_Page_2());
    Impatient_Clicks(can, can.Btn_Update, can.CB_Conf);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(Real_Clicks, CompareReadsOnce) {
    TFBoot boot;
    boot.show();
    Offer_Port(boot.CB_COM_Port);
    Impatient_Clicks(boot, boot.Btn_Compare, boot.CB_Update_Option_Read_Back);
    EXPECT_EQ(Starts(), 1);
    EXPECT_EQ(messages.size(), 1u) << "one failed read told once (the stand-in reads nothing)";
}

TEST_F(Real_Clicks, NewProjectFromConverterReadsOnce) {
    TFNew_Project d;
    d.show();
    d.E_New_Proj->setText(QStringLiteral("Site"));
    d.CB_From_Converter->setChecked(true);
    Offer_Port(d.CB_COM_Port);
    d.CB_COM_Port->setEnabled(true);
    Impatient_Clicks(d, d.Btn_OK, d.CB_From_Converter);
    EXPECT_EQ(Starts(), 1);
    EXPECT_FALSE(fs::exists(work / "PROJECTS" / "Site"));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) // ctest lists the cases: no display, no application
        return RUN_ALL_TESTS();
    TDisplay display;
    std::string why;
    if (!display.Start(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    // The window tests run offscreen; these need the display server's own input.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    Load_Default_Texts();
    return RUN_ALL_TESTS();
}
