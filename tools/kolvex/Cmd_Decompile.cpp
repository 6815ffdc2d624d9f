// kolvex decompile and kolvex diff: from a converter's bank files back to a
// project, and what differs between a project and a bank set.
#include <filesystem>

#include "Cmd_Args.h"
#include "Cmd_Project.h"
#include "UBank_Differences.h"
#include "UDecompile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Decompile_Usage = R"(Usage: kolvex decompile BIN_DIR PROJECT_DIR

Turns the three bank files in BIN_DIR (bank_ParGen.bin, bank_CAN.bin,
bank_REG.bin, for example read back from a converter) into the five project
files in PROJECT_DIR, so that "kolvex compile PROJECT_DIR" gives the very same
three bank files. Mnemonics are not held by the banks and are left empty.
PROJECT_DIR is created when missing; a folder that already holds project files
is refused, so no project is overwritten. A bank set that the configurator
could not have made (wrong sizes, counts or checksum, copies that differ,
unknown flags) is refused with the reason, and nothing is written.
)";

constexpr const char* Diff_Usage = R"(Usage: kolvex diff PROJECT_DIR BIN_DIR

Compiles the project in PROJECT_DIR in memory (nothing is written) and lists
what differs from the bank files in BIN_DIR, in the editors' terms: parameters
by name, frames by CobID, registers by address and bytes, for example
  register 200: frame 0x281 bytes 8/7 in the project, frame 0x282 bytes 3/4 in the banks
Bytes are numbered as in the editors (1 to 8, "-" for none).
Exit status: 0 the same, 1 they differ, 2 wrong arguments or no comparison
possible (a project that does not compile, unreadable or inconsistent banks).
)";

// Shared start of both commands. False means the command is over and code holds its exit status,
// which is Exit_Ok after help. True means pos holds exactly two paths, so callers read pos[0] and
// pos[1] without a further check.
bool Front(const char* name, const char* usage, const TArgs& args, TArgs& pos, std::ostream& out,
           std::ostream& err, int& code) {
    // Help has to be looked for first: Positionals would refuse "--help" as an unknown option, and
    // the two folders need not be given with it.
    if (Wants_Help(args)) {
        out << usage;
        code = Exit_Ok;
        return false;
    }
    if (kolvex::Status s = Positionals(args, 2, 2, pos); !s) {
        code = Usage_Error(name, s.reason, err);
        return false;
    }
    return true;
}

} // namespace

int Cmd_Decompile(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    int code = Exit_Ok;
    if (!Front("decompile", Decompile_Usage, args, pos, out, err, code))
        return code;
    TProject_Content project;
    kolvex::Status s = Decompile_Bank_Folder(pos[0], project);
    // Writing starts only after the whole bank set has been turned into a project. s then holds
    // the result of the last step that ran, so the single test below covers both.
    if (s)
        s = Write_Project_Content(pos[1], project);
    if (!s)
        return Failed("decompile", s.reason, err);
    out << "wrote the project files into " << pos[1] << ": " << project.Receive_Frames.size()
        << " receive and " << project.Transmit_Frames.size() << " transmit frame(s), "
        << project.Receive_Map.size() << " receive and " << project.Transmit_Map.size()
        << " transmit register(s)\n";
    return Exit_Ok;
}

int Cmd_Diff(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    int code = Exit_Ok;
    if (!Front("diff", Diff_Usage, args, pos, out, err, code))
        return code;
    std::error_code ec;
    // With the error_code argument a path that cannot be examined gives false instead of throwing
    // an exception.
    if (!fs::is_directory(kolvex::Path_From_Utf8(pos[0]), ec)) {
        // Failed is called only for its message. Its own code, Exit_Failed, means "they differ" in
        // this command, so a comparison that could not be made returns Exit_Usage, here and below.
        Failed("diff", "no project folder " + pos[0], err);
        return Exit_Usage;
    }
    std::vector<std::string> lines;
    const kolvex::Status s = Compare_Project_With_Banks(pos[0], pos[1], lines);
    if (!s) {
        Failed("diff", s.reason, err);
        return Exit_Usage;
    }
    for (const std::string& line : lines)
        out << line << "\n";
    if (lines.empty())
        out << "the project and the banks hold the same configuration\n";
    // Differences are a normal result and go to out, not err; only the exit status tells a script
    // about them.
    return lines.empty() ? Exit_Ok : Exit_Failed;
}
