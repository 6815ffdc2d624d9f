#include "UpdateRecord.h"

#include "BootSession.h"
#include "UpdateBackup.h"
#include "UpdateLog.h"
#include "Utf8Path.h"
#include "build_config.h"

#include <filesystem>
#include <utility>

namespace bootlink {

namespace fs = std::filesystem;

namespace {

// The fields every run fills.
kolvex::TUpdate_Log_Entry Log_Entry(const TBoot_Session& s,
                                    std::chrono::steady_clock::time_point start,
                                    const std::string& time) {
    kolvex::TUpdate_Log_Entry e;
    e.time = time;
    e.program = s.params.program;
    e.version = KOLVEX_VERSION;
    e.port = s.params.port;
    e.bit_rate = s.link.Bit_Rate_Text();
    e.init = std::string(Status_Text(TStatus_Line::Init, s.out.init));
    e.firmware = std::string(Status_Text(TStatus_Line::Firmware, s.out.firmware));
    e.project = std::string(Status_Text(TStatus_Line::Project, s.out.project));
    if (s.out.stopped) { // what of the request reached the converter
        e.firmware += s.Sent_Summary(true);
        e.project += s.Sent_Summary(false);
    }
    e.protection = s.out.protection_word;
    e.exit = Exit_Code(s.out);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return e;
}

void Append_Record(TBoot_Session& s, const std::string& record_folder,
                   const kolvex::TUpdate_Log_Entry& entry) {
    // The record never fails the run; a record that cannot be kept is said.
    const kolvex::Status logged = kolvex::Append_Update_Log(record_folder, entry);
    if (!logged)
        s.Message(s.out.message + " " + logged.reason);
}

} // namespace

void Record_Run(TBoot_Session& s, const TUpdate_Files& files, const TUpdate_Request& req,
                std::chrono::steady_clock::time_point start, const std::string& time) {
    if (s.params.program.empty())
        return;
    const bool fr = req.fr && req.fw, pr = req.pr && req.pw;
    kolvex::TUpdate_Log_Entry e = Log_Entry(s, start, time);
    for (auto [asked, word] : {std::pair{req.fw, "FW"}, std::pair{fr, "FR"},
                               std::pair{req.pw, "PW"}, std::pair{pr, "PR"}})
        if (asked)
            e.steps += (e.steps.empty() ? "" : " ") + std::string(word);
    // The digests of the copies that were read and accepted (empty for a
    // refused file): never a file read again after the run.
    e.firmware_sha256 = files.firmware.sha256;
    e.pargen_sha256 = files.Bank(TRegion_Kind::ParGen).sha256;
    e.can_sha256 = files.Bank(TRegion_Kind::CAN).sha256;
    e.reg_sha256 = files.Bank(TRegion_Kind::REG).sha256;
    e.backup = !req.pw                ? ""
               : !req.backup          ? "off"
               : s.out.backup.empty() ? "not made"
                                      : s.out.backup;
    Append_Record(s, Record_Folder(req.bin_folder), e);
}

void Record_Read(TBoot_Session& s, const std::string& folder,
                 std::chrono::steady_clock::time_point start, const std::string& time) {
    if (s.params.program.empty() || folder.empty())
        return;
    // A read that failed removed the folders it made: its record makes none again.
    const std::string root = Record_Folder(folder);
    std::error_code ec;
    if (!fs::is_directory(kolvex::Path_From_Utf8(root.empty() ? "." : root), ec))
        return;
    kolvex::TUpdate_Log_Entry e = Log_Entry(s, start, time);
    e.steps = std::string(Read_Steps_Word);
    Append_Record(s, root, e);
}

} // namespace bootlink
