#pragma once
// Configuration projects: one folder each below Dir_Projects.
#include "UState.h"

#include <string>
#include <string_view>
#include <vector>

// A single folder name that Windows also accepts: no \ / : * ? " < > | or
// control characters, not "." or "..", no trailing blank or point, not a
// reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension). Anything else could leave PROJECTS or break a quoted command line.
bool Valid_Project_Name(std::string_view name);

// The refusal of Create_Project when Dir_Projects takes no new folder at all.
inline constexpr int Text_Projects_Not_Writable = 616;

// Creates Dir_Projects/<name> and its "bin" folder and makes it the active
// project. Returns 0 on success, else the index of the text that explains the
// refusal: 107 empty name, 105 not a valid folder name or refused by the file
// system, 106 the folder exists already, Text_Projects_Not_Writable when
// Dir_Projects cannot be written to (whatever the name). Nothing changes on a
// refusal.
int Create_Project(TKolvex_State& s, const std::string& name);

// The names of the folders in `dir_projects`, sorted without regard to case;
// files and hidden folders are skipped; a missing folder gives an empty list.
std::vector<std::string> Load_Existing_Configuration(const std::string& dir_projects);

// Index of `snc` in `sl`, comparing with a-z taken as upper case; -1 if absent.
int Search_Open_Conf(const std::vector<std::string>& sl, std::string_view snc);

// The active project's name as the part of Dir_Project after Dir_Projects.
std::string Active_Project_Name(const TKolvex_State& s);

// Makes `name` the active project (empty: none) and derives the file paths.
void Open_Project_Name(TKolvex_State& s, const std::string& name);
