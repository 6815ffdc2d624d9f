#pragma once
// What the workspace and the projects ask of a folder before they use it.
#include <string>

bool Folder_Exists(const std::string& path);

// True when a new file can be created in `dir` (tried with a file of its own,
// removed again).
bool Folder_Writable(const std::string& dir);
