#pragma once
// kolvex texts [--language FILE] [--report]: the effective text table after
// the built-in texts and a language file, for translators.
#include <ostream>
#include <string>
#include <vector>

// `args` are the arguments after "texts". Returns the process exit code:
// 0 done, 1 the language file could not be read, 2 wrong arguments.
int Cmd_Texts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
