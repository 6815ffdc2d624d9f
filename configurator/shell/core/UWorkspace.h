#pragma once
// The workspace beside the executable and the start-up steps that need no
// window: folders, restoring the remembered project, arming the version check.
#include "UState.h"
#include "Utf8Path.h"

#include <filesystem>
#include <string>

// Sets Dir_Program, Dir_Master and Dir_Language beside the program, and the
// workspace (Dir_Workspace, Dir_Projects, the settings file): beside the
// program, unless `dir_user` already holds a workspace or the program's folder
// cannot be written to (the usual program folder of Windows), in which case it
// is `dir_user`. Creates each missing folder (one level; a failure is not
// reported) and clears Project_Name. An empty `dir_user` keeps everything
// beside the program. True when this start moved the workspace into `dir_user`
// for the first time, so the user can be told once where it is.
bool Prepare_Workspace(TKolvex_State& s, const std::string& dir_program,
                       const std::string& dir_user = {});

// Dir_Workspace + "Kolvex.xml".
std::string Settings_File(const TKolvex_State& s);

// Keeps the remembered project when it is a valid project name whose folder
// still exists below Dir_Projects, else forgets it.
void Restore_Project(TKolvex_State& s);

// The periodic version check runs only when both flags allow it.
bool Version_Check_Wanted(const TKolvex_State& s);
