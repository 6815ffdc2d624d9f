/*
 * Prints the update log of one project folder as a table. The --full switch is separated from the
 * other arguments, which must then be a single folder; the log in it is looked for, read and
 * formatted in that order, and each step that fails ends the run with its own message.
 */
#include "Cmd_History.h"

#include "Cmd_Args.h"
#include "UpdateLog.h"
#include "Utf8Path.h"

#include <filesystem>

namespace {

constexpr const char* History_Usage = R"(Usage: kolvex history PROJECT_DIR [--full]

Prints the project's update log (PROJECT_DIR/updates.log) as a table: one
row per update run of USB_93817_Update or CAN_93817_Update, failed runs
included, with its time, program and version, port and bit rate, the steps
asked, the SHA-256 of the firmware image and of each bank file, each status
line's last text, the protection word read, the exit code, the duration and
the backup made. The digests are cut to 12 digits unless --full is given.
)";

} // namespace

int Cmd_History(const TArgs& args, std::ostream& out, std::ostream& err) {
    if (Wants_Help(args)) {
        out << History_Usage;
        return Exit_Ok;
    }
    bool full = false;
    TArgs rest;
    // --full is picked out before Positionals runs, which would refuse it as an unknown option; it
    // may stand on either side of the folder.
    for (const std::string& a : args)
        if (a == "--full")
            full = true;
        else
            rest.push_back(a);
    TArgs pos;
    if (const kolvex::Status s = Positionals(rest, 1, 1, pos); !s)
        return Usage_Error("history", s.reason, err);
    const std::filesystem::path file =
        kolvex::Path_From_Utf8(pos[0]) / std::string(kolvex::Update_Log_Name);
    std::error_code ec;
    // Tested apart from reading, so that a folder without a log gets a clearer message than a read
    // error.
    if (!std::filesystem::exists(file, ec))
        return Failed("history", "no update log in " + pos[0] + " (no update has run there)", err);
    kolvex::TUpdate_Log log;
    if (const kolvex::Status s = kolvex::Read_Update_Log(kolvex::Utf8_From_Path(file), log); !s)
        return Failed("history", s.reason, err);
    out << kolvex::Update_Log_Table(log, full);
    return Exit_Ok;
}
