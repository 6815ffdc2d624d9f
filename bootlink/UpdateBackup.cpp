/*
 * Saves the converter's banks in a time-stamped folder before an update overwrites them, and finds
 * such folders again for a restore. Record_Folder decides where they belong, Backup_Banks reads
 * the banks through the session and writes them with a note, and Restorable_Backups lists the
 * folders that hold the whole set. The outcome is left in the session's `out` fields.
 */
#include "UpdateBackup.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "BankRead.h"
#include "Readback.h"
#include "Utf8Path.h"
#include "build_config.h"

#include <algorithm>
#include <filesystem>

namespace bootlink {

namespace fs = std::filesystem;

namespace {

bool Is_Separator(char c) {
    return c == '/' || c == '\\';
}

std::string Without_Trailing_Separators(std::string folder) {
    // Stops at one character, so that the root "/" stays a path instead of becoming empty.
    while (folder.size() > 1 && Is_Separator(folder.back()))
        folder.pop_back();
    return folder;
}

std::string Last_Name(const std::string& folder) {
    const std::string f = Without_Trailing_Separators(folder);
    // For "a/b/" the trimmed text is "a/b"; the scan stops behind the separator at index 1 and "b"
    // is returned.
    std::size_t at = f.size();
    while (at > 0 && !Is_Separator(f[at - 1]))
        --at;
    return f.substr(at);
}

} // namespace

std::string Record_Folder(const std::string& bin_folder) {
    const std::string bank_folder = Without_Trailing_Separators(bin_folder);
    const std::string parent = Folder_Of(bank_folder);
    std::error_code ec;
    // Both the name and the note are needed: a bank folder that merely sits in a folder called
    // backup has no note, and its parent stays the record folder. With both, p/backup/T/ leads to
    // p.
    if (Last_Name(parent) == Backup_Folder_Name &&
        fs::is_regular_file(kolvex::Path_From_Utf8(bank_folder) / Backup_Note_Name, ec))
        return Folder_Of(Without_Trailing_Separators(parent));
    return parent;
}

std::vector<std::string> Restorable_Backups(const std::string& record_folder) {
    std::vector<std::string> found;
    const fs::path base = kolvex::Path_From_Utf8(record_folder.empty() ? "." : record_folder) /
                          std::string(Backup_Folder_Name);
    std::error_code ec;
    // A missing backup folder sets `ec` at once and gives an empty list. In the body a failed look
    // at a file may set `ec` too, but increment overwrites it before the condition is tested, so
    // one odd folder does not end the walk.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        bool whole = it->is_directory(ec);
        for (TRegion_Kind kind : Bank_Order)
            whole = whole && fs::is_regular_file(it->path() / Bank_File_Name(kind), ec);
        if (whole)
            found.push_back(kolvex::Utf8_From_Path(it->path()));
    }
    // The folders are named by their time, so the newest sorts last.
    std::sort(found.rbegin(), found.rend());
    return found;
}

bool Backup_Banks(TBoot_Session& s, const TUpdate_Request& req) {
    const std::string root = Record_Folder(req.bin_folder);
    const fs::path base =
        kolvex::Path_From_Utf8(root.empty() ? "." : root) / std::string(Backup_Folder_Name);
    const std::string stamp = Local_Time_Text(true);
    fs::path dir = base / stamp;
    std::error_code ec;
    // A stamp already taken gets a suffix: the second folder ends in _2, the third in _3.
    for (int n = 2; fs::exists(dir, ec); ++n)
        dir = base / (stamp + "_" + std::to_string(n));
    // Kept so that a failure can hand this list to Remove_Made_Folders.
    const std::vector<fs::path> made = Make_Folders(dir);
    const std::string folder = kolvex::Utf8_From_Path(dir);
    s.out.backup = folder;
    auto fail = [&](const std::string& why) {
        Remove_Made_Folders(made);
        // A noted stop is not reported as a failed backup: the caller gets false, with neither
        // backup_failed nor a message set here.
        if (s.Note_Stop()) {
            s.out.backup.clear(); // the record names no folder that is not there
            return false;
        }
        s.out.backup_failed = true;
        s.out.backup = "failed: " + why;
        s.Show(status::Ok_Or_Waiting, s.out.fw_requested ? status::Not_Done : status::Waiting,
               status::Backup_Failed);
        s.Message(why + " " + std::string(message::Backup_Failed));
        return false;
    };
    if (!fs::is_directory(dir, ec))
        return fail("The backup folder " + folder + " could not be made.");

    s.Message("Keeping the converter's configuration in " + folder + " before it is written.");
    std::string note = "time: " + Local_Time_Text(false) + "\n";
    note += "program: " + s.params.program + " " + KOLVEX_VERSION + "\n";
    note += "port: " + s.params.port + "\n";
    if (const std::string rate = s.link.Bit_Rate_Text(); !rate.empty())
        note += "bit rate: " + rate + "\n";
    note += "protection word: " + s.out.protection_word + "\n";

    std::string pargen, can, reg;
    // ParGen comes first because its counts give the lengths to read for the other two banks.
    if (!Read_Region(s, TRegion_Kind::ParGen, ParGen_Image_Size, With_Separator(folder), pargen))
        return fail("The converter's general-parameter bank could not be read for the backup.");
    const TParGen_Verdict verdict = Judge_ParGen(pargen, std::string(Read_ParGen_Name));
    const TBank_Lengths& lengths = verdict.lengths;
    // Judge_ParGen fills `why` for every state but Valid, so an empty text here stands for a valid
    // bank. Blank and Invalid go the same way below: only the note is written, and
    // Restorable_Backups passes over the folder.
    const std::string invalid = verdict.state == TParGen_State::Valid ? "" : verdict.why;
    std::vector<kolvex::TFile_Content> files;
    if (!invalid.empty()) {
        // A new converter: there is nothing to keep, and the update goes on.
        note += "configuration: none, the converter's banks hold no valid configuration (" +
                invalid + ")\n";
        s.out.backup = folder + " (no valid configuration)";
    } else {
        if (!Read_Region(s, TRegion_Kind::CAN, lengths.can, With_Separator(folder), can) ||
            !Read_Region(s, TRegion_Kind::REG, lengths.reg, With_Separator(folder), reg))
            return fail("The converter's banks could not be read for the backup.");
        note += "configuration: " + Bank_Names_Listed() + " as read from the converter\n";
        files = {{dir / Bank_File_Name(TRegion_Kind::ParGen), pargen},
                 {dir / Bank_File_Name(TRegion_Kind::CAN), can},
                 {dir / Bank_File_Name(TRegion_Kind::REG), reg}};
    }
    // The note goes into the same call as the banks, so one status covers them all.
    files.push_back({dir / std::string(Backup_Note_Name), note});
    const kolvex::Status written = kolvex::Write_Files_Together(files);
    if (!written)
        return fail("The backup could not be written: " + written.reason);
    s.Show(status::Ok_Or_Waiting, s.out.firmware, status::Ok_Or_Waiting);
    return true;
}

} // namespace bootlink
