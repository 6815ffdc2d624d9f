// kolvex: the converter configurator's command-line tool.
#include <iostream>
#include <string>
#include <vector>

#include "Cmd_History.h"
#include "Cmd_Project.h"
#include "Cmd_Texts.h"
#include "Platform.h"

namespace {

constexpr const char* Tool_Usage = R"(Usage: kolvex COMMAND [ARGUMENTS]

Commands:
  compile PROJECT_DIR                  compile the project to its three bank files
  dump FILE...                         print bank files in readable form
  check PROJECT_DIR                    list every problem the editors would refuse
  export-csv PROJECT_DIR receive|transmit [FILE]
                                       write a register map as CSV
  import-csv PROJECT_DIR receive|transmit FILE
                                       replace a register map from a CSV file
  decompile BIN_DIR PROJECT_DIR        turn three bank files back into a project
  diff PROJECT_DIR BIN_DIR             what differs between a project and bank files
  history PROJECT_DIR [--full]         print the project's update log as a table
  explain DIR --frame ID HEXDATA | --rtr ID | --write REG=VALUE...
                                       what a frame or a register write does under a mapping
  texts [--language FILE] [--report]   print the text table a language file gives
  report PROJECT_DIR [--html FILE] [--pdf FILE] [--language FILE]
                                       write the commissioning report

"kolvex COMMAND --help" describes one command.
Exit status: 0 done, 1 failed, 2 wrong arguments.

On Windows a backslash right before a closing quote keeps the quote in the
argument: "C:\Plant 1\" reaches kolvex as C:\Plant 1" and swallows what
follows. Leave that backslash out ("C:\Plant 1") or double it ("C:\Plant 1\\").
)";

using TCommand_Fn = int (*)(const TArgs&, std::ostream&, std::ostream&);

// One row of the dispatch table: the word typed after "kolvex" and the function it runs.
struct TCommand_Entry {
    const char* name;
    TCommand_Fn run;
};

// main compares whole names from the top down, so case matters and abbreviations are not accepted.
// The usage text above is not built from this table: a new command needs a row here and a line
// there.
const TCommand_Entry Commands[] = {
    {"compile", Cmd_Compile},
    {"dump", Cmd_Dump},
    {"check", Cmd_Check},
    {"export-csv", Cmd_Export_Csv},
    {"import-csv", Cmd_Import_Csv},
    {"decompile", Cmd_Decompile},
    {"diff", Cmd_Diff},
    {"history", Cmd_History},
    {"explain", Cmd_Explain},
    {"texts", Cmd_Texts},
    {"report", Cmd_Report},
};

} // namespace

int main(int argc, char** argv) {
    platform::Use_Utf8_Console();
    // The program's own name is not in the list: args[0] is already the command. The commands rely
    // on the strings being UTF-8 when they turn them into paths.
    std::vector<std::string> args = platform::Utf8_Arguments(argc, argv);
    // A call without a command is a usage error, so the text goes to stderr with code 2; a request
    // for help prints the same text to stdout with code 0.
    if (args.empty()) {
        std::cerr << Tool_Usage;
        return Exit_Usage;
    }
    // Only the first word is tested here; "kolvex report --help" goes on to Cmd_Report, which
    // answers with its own help.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << Tool_Usage;
        return Exit_Ok;
    }
    for (const TCommand_Entry& c : Commands) {
        if (args[0] == c.name) {
            // The command's name is dropped: "kolvex diff P B" calls Cmd_Diff with {P, B}.
            int code = c.run(TArgs(args.begin() + 1, args.end()), std::cout, std::cerr);
            std::cout.flush();
            return code;
        }
    }
    std::cerr << "kolvex: unknown command \"" << args[0] << "\"\nTry \"kolvex --help\".\n";
    return Exit_Usage;
}
