#pragma once
// What the two update dialogs share: the port list and the way they start an updater.
#include "PortLabel.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

// Starts `program` with the command-line text and waits for it (the main
// window's Start_Program); tests put a recorder here.
using TStart_Program =
    std::function<void(const std::string& program, const std::string& parameters, bool tipo)>;

// The main window's Start_Program, which every dialog uses unless a test replaces it.
void Main_Start_Program(const std::string& program, const std::string& parameters, bool tipo);

// Starts an updater through `start` while `dialog` shows that it waits (text
// 700 in `note`); clicks made during the wait are dropped, not replayed.
void Run_Updater(QWidget& dialog, QLabel* note, const TStart_Program& start,
                 const std::string& program, const std::string& parameters);

// What the system says about the listed ports (the platform's answer unless a test replaces it).
using TDescribe_Ports =
    std::function<std::vector<kolvex::TPort_Details>(const std::vector<std::string>& ports)>;
extern TDescribe_Ports Describe_Ports;

// Clears the list and adds the present ports in ascending order, each shown
// with what is behind it; selects the first, or with `keep_choice` the port
// chosen before when it is still there (the refresh button).
void Update_Port_List(QComboBox* box, bool keep_choice = false);

// Path of an update program installed beside the configurator.
std::string Updater_Path(const std::string& base_name);
