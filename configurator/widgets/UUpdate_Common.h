#pragma once
// What the windows that start an updater share: the port list, the way they
// start an updater, and reading a converter's banks back through one.
#include "PortLabel.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

// Starts `program` with the command-line text and waits for it; returns what
// Run_And_Wait returns. Tests put a recorder here.
using TStart_Program =
    std::function<int(const std::string& program, const std::string& parameters, bool tipo)>;

// Starts a program while the configurator shows that it waits: the main
// window's Start_Program and every dialog use it unless a test replaces it.
int Main_Start_Program(const std::string& program, const std::string& parameters, bool tipo);

// What the dialogs say while an updater runs: what it is doing for them.
inline constexpr int Text_Waiting_Update = 838; // updating the converter
inline constexpr int Text_Waiting_Read = 839;   // reading the converter back
inline constexpr int Text_Stop_Read = 980;      // the button that stops a read

// Starts an updater through `start` while `dialog` shows that it waits (the
// text `waiting` in `note`, its other controls disabled); clicks made during
// the wait are dropped, not replayed. Returns what `start` returns, or
// Program_Not_Started without `start` or while the configurator waits already.
int Run_Updater(QWidget& dialog, QLabel* note, const TStart_Program& start,
                const std::string& program, const std::string& parameters,
                int waiting = Text_Waiting_Update);

// What the system says about the listed ports (the platform's answer unless a test replaces it).
using TDescribe_Ports =
    std::function<std::vector<kolvex::TPort_Details>(const std::vector<std::string>& ports)>;
extern TDescribe_Ports Describe_Ports;

// Clears the list and adds the present ports in ascending order, each shown
// with what is behind it; selects the first, or with `keep_choice` the port
// chosen before when it is still there (the refresh button).
void Update_Port_List(QComboBox* box, bool keep_choice = false);

// The port (and, with `rates`, the CAN bit rate: an item whose data is the
// rate's index) the update dialogs last started with for the open project:
// selected when still listed, else the lists stay as they are.
void Select_Remembered_Choice(QComboBox* ports, QComboBox* rates = nullptr);
// Keeps the chosen port (and rate) for the project's next opening; a project
// folder that cannot be written to only loses the memory.
void Remember_Choice(const QComboBox* ports, const QComboBox* rates = nullptr);

// The bank files as the configurator wrote them just before it opened an
// update dialog: an update that sends the configuration first checks that
// they still hold that (another program may have written the project's bin
// folder meanwhile). Each entry: the file and its bytes.
using TWritten_Banks = std::vector<std::pair<std::string, std::string>>;
void Remember_Written_Banks(TWritten_Banks banks);
// What the update buttons and dialogs say of a project folder that is gone
// (then the folder): nothing can be compiled or sent from it.
inline constexpr int Text_Project_Folder_Gone = 55;
// True when the update may go on: the bank files are as written, or the user
// chose to write them again (done here) or to send them as they are now.
// False when the user goes back, writing them again failed or the project's
// folder is gone (said here).
bool Confirm_Written_Banks(QWidget& dialog);

// Path of an update program installed beside the configurator.
std::string Updater_Path(const std::string& base_name);

// A converter's three bank files, read by an updater's --read-banks into a
// temporary folder of their own (never a project's bin folder), which goes
// when this does. The folder is a subfolder of a temporary one, so that the
// read's record (the update log beside the bank folder) stays apart too.
class TConverter_Banks {
  public:
    // The updater's command line for reading into `folder`.
    using TRead_Command = std::function<std::string(const std::string& folder)>;

    // Runs `program` as Run_Updater does. True when it ended with exit code 0
    // and left the bank files; else Failure() says why, in the user's words.
    // A converter that holds no configuration yet is no failure of the read:
    // No_Configuration() says so, and Failure() holds the words for it.
    bool Read(QWidget& dialog, QLabel* note, const TStart_Program& start,
              const std::string& program, const TRead_Command& command);
    bool No_Configuration() const { return no_configuration_; }
    // The folder with the bank files, in the system's own spelling.
    std::string Folder() const;
    const QString& Failure() const { return failure_; }

  private:
    QTemporaryDir dir_;
    QString failure_;
    bool no_configuration_ = false;
};
