#pragma once
// The workspace beside the executable and the start-up steps that need no
// window: folders, restoring the remembered project, arming the version check.
#include "UState.h"
#include "Utf8Path.h"

#include <filesystem>
#include <string>

bool Folder_Exists(const std::string& path);

// Sets Dir_Program and the three workspace folders, creating each missing one
// (one level; a failure is not reported), and clears Project_Name.
void Prepare_Workspace(TKolvex_State& s, const std::string& dir_program);

// Dir_Program + "Kolvex.xml".
std::string Settings_File(const TKolvex_State& s);

// Keeps the remembered project when its folder still exists, else forgets it.
void Restore_Project(TKolvex_State& s);

// The periodic version check runs only when both flags allow it.
bool Version_Check_Wanted(const TKolvex_State& s);
