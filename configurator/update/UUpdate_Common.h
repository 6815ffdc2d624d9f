#pragma once
// What the two update dialogs share: the port list and the way they start an updater.
#include <functional>
#include <string>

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

// Clears the list, adds the present ports in ascending order and selects the first.
void Update_Port_List(QComboBox* box);

// Path of an update program installed beside the configurator.
std::string Updater_Path(const std::string& base_name);
