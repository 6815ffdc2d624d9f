#pragma once
// Configuration projects: one folder each below Dir_Projects.
#include "Status.h"
#include "UState.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A single folder name that Windows also accepts: no \ / : * ? " < > | or
// control characters, not "." or "..", no trailing blank or point, not a
// reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension). Anything else could leave PROJECTS or break a quoted command line.
bool Valid_Project_Name(std::string_view name);

// Which of those rules `name` breaks, as the text that says so (0 when none):
// the user is told why a name is refused, not only that it is.
inline constexpr int Text_Name_Reserved = 111;  // %1: the name
inline constexpr int Text_Name_Character = 112; // %1: the character
inline constexpr int Text_Name_Trailing = 113;
inline constexpr int Text_Name_Dots = 114;
inline constexpr int Text_Name_File_System = 115; // valid, yet the folder could not be made
int Project_Name_Rule(std::string_view name, std::string* detail = nullptr);

// The refusal of Create_Project when Dir_Projects takes no new folder at all.
inline constexpr int Text_Projects_Not_Writable = 116;

// Creates Dir_Projects/<name> and its "bin" folder and makes it the active
// project. Returns 0 on success, else the index of the text that explains the
// refusal: 107 empty name, 105 not a valid folder name or refused by the file
// system, 106 the folder exists already, Text_Projects_Not_Writable when
// Dir_Projects cannot be written to (whatever the name). Nothing changes on a
// refusal.
int Create_Project(TKolvex_State& s, const std::string& name);

// The refusals of Create_Project that the name alone gives (107, 105, 106),
// found without creating anything; 0 when the name may be tried.
int New_Project_Refusal(const TKolvex_State& s, const std::string& name);

// The refusal of Create_Project when the new project's files could not be written.
inline constexpr int Text_Project_Not_Filled = 122;

// Create_Project, with `fill` writing the new project's files into its folder
// before it becomes the active project. When `fill` fails, the folder made
// here is removed again with all it holds, the active project stays as it
// was, `why` gets fill's reason and the result is Text_Project_Not_Filled.
int Create_Project(TKolvex_State& s, const std::string& name,
                   const std::function<kolvex::Status(const std::string& dir)>& fill,
                   std::string& why);

// The names of the folders in `dir_projects`, sorted without regard to case;
// files and hidden folders are skipped; a missing folder gives an empty list.
std::vector<std::string> Load_Existing_Configuration(const std::string& dir_projects);

// Index of `snc` in `sl`, comparing with a-z taken as upper case; -1 if absent.
int Search_Open_Conf(const std::vector<std::string>& sl, std::string_view snc);

// The active project's name as the part of Dir_Project after Dir_Projects.
std::string Active_Project_Name(const TKolvex_State& s);

// Makes `name` the active project (empty: none) and derives the file paths.
void Open_Project_Name(TKolvex_State& s, const std::string& name);
