/*
 * Fetches the converter's three configuration banks through its boot loader and stores them as a
 * set of bank files. Read_Banks drives the run: folder first, then the boot loader, then
 * Read_Banks_Step, then the way back to the application. The step reads the general-parameter bank
 * first, because its verdict supplies the lengths of the other two, and it writes bank files only
 * once all three pass their checks. Each region travels through a short-lived read-back file in
 * the target folder. The outcome gathers in the session's `out`, which decides both the folder
 * clean-up and the closing message.
 */
#include "BankRead.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "Readback.h"
#include "UpdateFiles.h"
#include "Utf8Path.h"

namespace bootlink {

namespace fs = std::filesystem;

std::string With_Separator(const std::string& folder) {
    if (folder.empty())
        return "./";
    const char last = folder.back();
    // Either kind of slash counts as an ending, so "a/" stays as it is and "a" becomes "a/".
    return last == '/' || last == '\\' ? folder : folder + "/";
}

std::vector<fs::path> Make_Folders(const fs::path& dir) {
    std::vector<fs::path> made;
    std::error_code ec;
    // Walks upward until a folder exists, so with only a present, a/b/c gives the list a/b/c, a/b.
    // This has to come before create_directories, after which nothing would be missing.
    for (fs::path p = dir.lexically_normal(); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        made.push_back(p);
        // A root is its own parent, so a missing one would keep this loop running forever.
        if (p == p.parent_path())
            break;
    }
    // An error is not reported from here; Read_Banks notices it by testing whether the folder is a
    // directory.
    fs::create_directories(dir, ec);
    return made;
}

void Remove_Made_Folders(const std::vector<fs::path>& made) {
    for (const fs::path& p : made) {
        std::error_code ec;
        // Children go before parents, so a parent can be empty by its turn. The first folder that
        // is missing, holds anything or refuses removal ends the walk.
        if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec) || !fs::remove(p, ec))
            break;
    }
}

bool Read_Region(TBoot_Session& s, TRegion_Kind kind, std::uint64_t length,
                 const std::string& folder, std::string& bytes) {
    const std::string file = Readback_Name(folder, s.params.bank_readback_prefix);
    s.sink.Show_Progress(0);
    const bool read =
        s.Transfer([&] { return s.link.Read_To_File(kind, std::uint32_t(length), file); },
                   status::Reading, false);
    std::string whole;
    const bool loaded = read && kolvex::Read_File(kolvex::Path_From_Utf8(file), whole).ok;
    std::error_code ec;
    // The read-back file goes on success and failure alike, before either return; an error in
    // removing it is ignored.
    std::filesystem::remove(kolvex::Path_From_Utf8(file), ec);
    // Whole blocks come back; the bank is as long as asked.
    if (!loaded || whole.size() < length)
        return false;
    whole.resize(std::size_t(length));
    // Assigned only after the length check, so a failed read leaves the caller's string as it was.
    bytes = std::move(whole);
    return true;
}

namespace {

int Read_Banks_Step(TBoot_Session& s, const std::string& folder_in, std::string& why) {
    const std::string folder = With_Separator(folder_in);
    std::string pargen, can, reg;
    // A failed transfer leaves `why` empty, and Read_Banks then falls back to its general failure
    // text.
    if (!Read_Region(s, TRegion_Kind::ParGen, ParGen_Image_Size, folder, pargen))
        return status::Error;
    // What is read is checked as what is written is: a spoiled read is a
    // failed one, an erased converter is said as such.
    const TParGen_Verdict verdict = Judge_ParGen(pargen, std::string(Read_ParGen_Name));
    if (verdict.state == TParGen_State::Blank) {
        why = "The converter holds no configuration yet: its general-parameter bank is erased.";
        return status::No_Configuration;
    }
    if (verdict.state == TParGen_State::Invalid) {
        why = verdict.why + " The read was spoiled or the converter's banks are damaged.";
        return status::Error;
    }
    // REG is not asked for once CAN has failed.
    if (!Read_Region(s, TRegion_Kind::CAN, verdict.lengths.can, folder, can) ||
        !Read_Region(s, TRegion_Kind::REG, verdict.lengths.reg, folder, reg))
        return status::Error;
    if (const auto problems = Bank_Set_Problems(pargen, can, reg, " as read"); !problems.empty()) {
        why = problems.front() + " The read was spoiled or the converter's banks are damaged.";
        return status::Error;
    }
    const std::filesystem::path dir = kolvex::Path_From_Utf8(folder_in);
    const kolvex::Status written = kolvex::Write_Files_Together({
        {dir / Bank_File_Name(TRegion_Kind::ParGen), pargen},
        {dir / Bank_File_Name(TRegion_Kind::CAN), can},
        {dir / Bank_File_Name(TRegion_Kind::REG), reg},
    });
    if (!written) {
        why = written.reason;
        return status::Error;
    }
    return status::Ok;
}

} // namespace

void Read_Banks(TBoot_Session& s, const std::string& folder) {
    const TBoot_Session::TRunning running(s);
    s.Begin(false, true);
    s.sent.fill(TBoot_Session::TSent::Not_Asked); // a read writes nothing

    // The folder is made before the converter is touched, so a read never ends
    // unwritable; a read that fails leaves no folder of its own behind.
    const fs::path dir = kolvex::Path_From_Utf8(folder);
    const std::vector<fs::path> made = folder.empty() ? std::vector<fs::path>{} : Make_Folders(dir);
    // Acts on every return below. The exit code is worked out at destruction, not here, so each
    // path has to put its result into s.out before it leaves.
    struct TCleanup {
        const TUpdate_Outcome& out;
        const std::vector<fs::path>& made;
        ~TCleanup() {
            if (Exit_Code(out) != exit_code::Ok)
                Remove_Made_Folders(made);
        }
    } cleanup{s.out, made};
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(dir, ec)) {
        s.out.files_checked_bad = true;
        s.out.project_result = status::File_Not_Found;
        s.Show(status::Not_Done, status::Waiting, status::File_Not_Found);
        s.Message("Cannot use the folder \"" + folder +
                  "\" for the bank files. Nothing was sent to the converter.");
        return;
    }
    if (!s.Enter_Boot_Loader())
        return;

    std::string why;
    s.out.project_result = Read_Banks_Step(s, folder, why);
    if (s.Note_Stop()) {
        s.link.Close_Port();
    } else {
        // Nothing was written, so the application is still there to go back to.
        s.Back_To_Application();
    }
    // A stop takes precedence over the step's own result, here and in the closing message.
    s.Show(status::Ok_Or_Waiting, status::Waiting,
           s.out.stopped ? s.Stop_Code() : s.out.project_result);
    if (s.out.stopped)
        s.Message(s.Stop_Message());
    else if (s.out.project_result == status::Ok)
        s.Message("Banks read into " + folder + ": " + Bank_Names_Listed() + ".");
    else
        s.Message(why.empty() ? std::string(message::Banks_Read_Failed)
                              : why + " No file was written. The converter was not changed.");
}

} // namespace bootlink
