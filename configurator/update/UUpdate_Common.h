#pragma once
// What the two update dialogs share: the port list and the way they start an updater.
#include <functional>
#include <string>

class QComboBox;

// Starts `program` with the command-line text and waits for it (the main
// window's Start_Program); tests put a recorder here.
using TStart_Program =
    std::function<void(const std::string& program, const std::string& parameters, bool tipo)>;

// The main window's Start_Program, which every dialog uses unless a test replaces it.
void Main_Start_Program(const std::string& program, const std::string& parameters, bool tipo);

// Clears the list, adds the present ports in ascending order and selects the first.
void Update_Port_List(QComboBox* box);

// Path of an update program installed beside the configurator.
std::string Updater_Path(const std::string& base_name);
