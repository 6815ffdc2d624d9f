/*
 * Gives the commands a shared help scan, a collector of positional arguments that refuses options,
 * and two error printers whose result is the exit code, so a command can end with "return
 * Failed(...)".
 */
#include "Cmd_Args.h"

bool Wants_Help(const TArgs& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

kolvex::Status Positionals(const TArgs& args, std::size_t min, std::size_t max, TArgs& pos) {
    using kolvex::Status;
    for (const std::string& a : args) {
        // A lone "-" has size 1 and therefore passes as a positional argument.
        if (a.size() > 1 && a[0] == '-')
            return Status::Fail("unknown option \"" + a + "\"");
        pos.push_back(a);
    }
    if (pos.size() < min)
        return Status::Fail("missing argument");
    if (pos.size() > max)
        return Status::Fail("too many arguments");
    return Status::Ok();
}

int Usage_Error(const std::string& cmd, const std::string& why, std::ostream& err) {
    err << "kolvex " << cmd << ": " << why << "\nTry \"kolvex " << cmd << " --help\".\n";
    return Exit_Usage;
}

int Failed(const std::string& cmd, const std::string& why, std::ostream& err) {
    err << "kolvex " << cmd << ": " << why << "\n";
    return Exit_Failed;
}
