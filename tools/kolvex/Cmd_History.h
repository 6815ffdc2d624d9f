#pragma once
// kolvex history: the update log of a project folder as a table.
#include "Cmd_Project.h"

int Cmd_History(const TArgs& args, std::ostream& out, std::ostream& err);
