#pragma once
// Argument handling shared by the kolvex commands.
#include <optional>
#include <ostream>
#include <string>

#include "Cmd_Project.h"
#include "Status.h"

bool Wants_Help(const TArgs& args);

// Splits off positional arguments; an unknown option is a usage error (the reason).
kolvex::Status Positionals(const TArgs& args, std::size_t min, std::size_t max, TArgs& pos);

// Print the reason and return the matching exit code.
int Usage_Error(const std::string& cmd, const std::string& why, std::ostream& err);
int Failed(const std::string& cmd, const std::string& why, std::ostream& err);
