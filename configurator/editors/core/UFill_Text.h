#pragma once
// Filling the places of a text of the text table with values. Needs nothing of
// the project's files, so every unit that words a message can use it.
#include <string>
#include <vector>

// Fills "%1", "%2" ... of a text with `args`.
std::string Fill_Text(std::string text, const std::vector<std::string>& args);
