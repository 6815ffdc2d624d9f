/*
 * Carries an update from the file check to the closing message. The files are read into files_
 * before the boot entry, and the writes, the comparisons and the log's digests all work from that
 * one copy. The steps send through session_.Transfer, mark in session_.sent how far a region got,
 * and return a code that is kept in session_.out. End_Steps then reads those codes to choose
 * between starting the application and staying in the boot loader. The order matters: a later step
 * runs only when the codes before it allow it.
 */
#include "UpdateSequence.h"

#include "IntText.h"
#include "Utf8Path.h"

#include <chrono>
#include <filesystem>
#include <utility>

namespace bootlink {

namespace {

std::string Address_Text(std::uint32_t address) {
    std::string text = "0x";
    kolvex::Append_Hex(text, address, 6); // the memory map needs six digits
    return text;
}

// "the firmware region (0x008000-0x057FFF)", "the bank_CAN.bin region (...)".
std::string Region_Text(TRegion_Kind kind) {
    const std::uint32_t start = Region_Start(kind);
    const std::string name = kind == TRegion_Kind::Firmware ? std::string("firmware")
                                                            : std::string(Bank_File_Name(kind));
    // The end shown is the last address inside the region: start 0x008000 with size 0x050000 gives
    // 0x057FFF.
    return "the " + name + " region (" + Address_Text(start) + "-" +
           Address_Text(start + Region_Size(kind) - 1) + ")";
}

std::string File_Name_Of(const std::string& path) {
    return kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(path).filename());
}

} // namespace

TAutomatic_Update::TAutomatic_Update(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params)
    : session_(link, sink, std::move(params)) {}

// Expects sent.bytes to be set, which both callers check first. Returns Ok, the stop code or
// Error_After_Read; with the last it also leaves the reason in readback_failure_, which becomes
// the closing message.
int TAutomatic_Update::Readback_And_Compare(TRegion_Kind kind, const TSend_File& sent,
                                            const std::string& readback, bool firmware_line) {
    const std::string& source = sent.path;
    const std::uint64_t length = sent.bytes->size();
    session_.sink.Show_Progress(0);
    const std::string tail(firmware_line ? message::Boot_Loader_Kept : message::Project_Failed);
    // Only as many bytes as were sent are read, not the whole region, so what lies behind a short
    // file is not compared.
    const bool read = session_.Transfer(
        [&] { return session_.link.Read_To_File(kind, std::uint32_t(length), readback); },
        status::Reading, firmware_line, status::Error_After_Read);
    if (!read) {
        std::error_code ec;
        // A partial read-back is of no use.
        std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
        // A stop is no read-back failure: readback_failure_ stays empty and the line gets the stop
        // code.
        if (session_.Stopping())
            return session_.Stop_Code();
        // The write was acknowledged; only the read failed, and says where.
        const std::string why = session_.refusal.empty()
                                    ? "the converter's answers in " + Region_Text(kind) +
                                          " were spoiled " + std::to_string(Max_Block_Tries) +
                                          " times in a row at address " +
                                          Address_Text(session_.link.Address.load())
                                    : "the read could not start (" + session_.refusal + ")";
        // An empty refusal means the read began and then broke off, so the text names the address
        // the link had reached; otherwise it gives the reason the read could not start.
        readback_failure_ = "Reading back " + File_Name_Of(source) + " failed: " + why + ". " +
                            std::string(message::Readback_Failed);
        return status::Error_After_Read;
    }
    // Compared with what was sent, not with the file as it may be now.
    const TCompare_Result c = Compare_Readback_Bytes(*sent.bytes, readback);
    if (c.equal)
        return status::Ok;
    if (!c.readable) {
        readback_failure_ = "The read-back of " + File_Name_Of(source) +
                            " could not be opened for the comparison. " + tail;
    } else {
        // The offset in the file is turned into a converter address: a first difference at byte 16
        // of the firmware, whose region starts at 0x008000, is reported at 0x008010. An offset at
        // or past readback_size means there was no byte left to compare, so the text adds that the
        // read-back ends there.
        const std::uint32_t address = Region_Start(kind) + std::uint32_t(c.first_difference);
        readback_failure_ =
            "The read-back differs from " + File_Name_Of(source) + " in " + Region_Text(kind) +
            ": first difference at address " + Address_Text(address) + ", byte " +
            std::to_string(c.first_difference) + " of the file" +
            (c.first_difference >= c.readback_size ? " (the read-back ends there)" : "") + ". " +
            tail;
    }
    return status::Error_After_Read;
}

// Write, pause, information block where the preset asks for it, then the read-back. A stop in the
// pause shows the stop code but returns Error, which Settled_Ok rejects, so the project step is
// not begun after it.
int TAutomatic_Update::Firmware_Step(const TUpdate_Request& req) {
    const TSend_File& image = files_.firmware;
    if (!image.bytes) { // refused by Files_Ok; a guard
        session_.Show(status::Ok_Or_Waiting, status::File_Not_Found, session_.out.project);
        return status::File_Not_Found;
    }
    const bool written = session_.Transfer(
        [&] {
            TStart_Result r = session_.link.Write_Bytes(TRegion_Kind::Firmware, image.bytes);
            // Marked as soon as the write has started, so a transfer that breaks off midway still
            // counts as partly sent. A start that was refused leaves the mark as it was.
            if (r.ok())
                session_.sent[TBoot_Session::Part_Of(TRegion_Kind::Firmware)] =
                    TBoot_Session::TSent::Partly;
            return r;
        },
        status::Writing, true);
    if (!written)
        return status::Error;
    // Set before the pause, so that a stop during the pause still finds the region marked as
    // written in full.
    session_.sent[TBoot_Session::Part_Of(TRegion_Kind::Firmware)] = TBoot_Session::TSent::Written;
    session_.Pause(session_.params.timing.step_pause);
    if (session_.Stopping()) { // nothing more is sent, not even the information block
        session_.Show(status::Ok_Or_Waiting, session_.Stop_Code(), session_.out.project);
        return status::Error;
    }
    if (session_.params.info_block_by_sequence) {
        // Without its information block the step fails, even though the whole image was written,
        // and no read-back is tried.
        if (!session_.link.Write_Info_Block(session_.Pump()).ok()) {
            session_.Show(status::Ok_Or_Waiting,
                          session_.Stopping() ? session_.Stop_Code() : status::Error,
                          session_.out.project);
            return status::Error;
        }
        session_.Pause(session_.params.timing.info_block_pause);
    }
    // Without FR the acknowledged write alone makes the step Ok. With FR the read-back goes into
    // the image's own folder, while those of the banks go into bin_folder.
    int f = status::Ok;
    if (req.fr)
        f = Readback_And_Compare(
            TRegion_Kind::Firmware, image,
            Readback_Name(Folder_Of(image.path), session_.params.firmware_readback_prefix), true);
    if (req.fr && f == status::Ok)
        session_.sent[TBoot_Session::Part_Of(TRegion_Kind::Firmware)] =
            TBoot_Session::TSent::Checked;
    session_.Show(status::Ok_Or_Waiting, f, session_.out.project);
    return f;
}

int TAutomatic_Update::Project_Step(const TUpdate_Request& req) {
    session_.sink.Show_Progress(0);
    // All banks are looked at before the first is written, so a missing one cannot leave the
    // converter with only some of them replaced.
    for (const TSend_File& bank : files_.banks) {
        if (!bank.bytes) { // refused by Files_Ok; a guard
            session_.Show(status::Ok_Or_Waiting, session_.out.firmware, status::File_Not_Found);
            return status::File_Not_Found;
        }
    }
    int p = status::Ok;
    // Each bank is written, and with PR read back, before the next begins. The first failure ends
    // the loop: the banks before it stay written and those after it are not touched.
    for (const TSend_File& bank : files_.banks) {
        const TRegion_Kind kind = bank.kind;
        const bool written = session_.Transfer(
            [&] {
                TStart_Result r = session_.link.Write_Bytes(kind, bank.bytes);
                if (r.ok())
                    session_.sent[TBoot_Session::Part_Of(kind)] = TBoot_Session::TSent::Partly;
                return r;
            },
            status::Writing, false);
        if (!written)
            return status::Error; // the remaining banks are skipped
        session_.sent[TBoot_Session::Part_Of(kind)] = TBoot_Session::TSent::Written;
        session_.Pause(session_.params.timing.step_pause);
        // Stopped in the pause: the line says so, never "OK" for banks not written.
        if (session_.Stopping()) {
            session_.Show(status::Ok_Or_Waiting, session_.out.firmware, session_.Stop_Code());
            return session_.Stop_Code();
        }
        p = status::Ok;
        if (req.pr)
            p = Readback_And_Compare(
                kind, bank, Readback_Name(req.bin_folder, session_.params.bank_readback_prefix),
                false);
        if (req.pr && p == status::Ok)
            session_.sent[TBoot_Session::Part_Of(kind)] = TBoot_Session::TSent::Checked;
        session_.Show(status::Ok_Or_Waiting, session_.out.firmware, p);
        if (p != status::Ok)
            return p;
    }
    return p;
}

// Needs the final result codes and out.stopped, so it runs after both steps and after Note_Stop.
void TAutomatic_Update::End_Steps() {
    // A firmware write that failed leaves no application worth starting: the
    // converter stays in its boot loader, ready for another try. A stopped
    // update is left the same way.
    const bool firmware_failed = !Settled_Ok(session_.out.firmware_result);
    // A project-only run has firmware result 0, which counts as settled, so it passes on to the
    // jump.
    if (firmware_failed || session_.out.stopped) {
        // A stop closes the port even under the CAN preset, which otherwise leaves it open.
        if (session_.params.close_port_at_end || session_.out.stopped)
            session_.link.Close_Port();
        return;
    }
    if (session_.params.jump == TJump_Policy::Always) {
        session_.Back_To_Application();
        return;
    }
    // File_Not_Found still allows the jump because Project_Step returns it before writing any
    // bank. After any other project failure this policy leaves the converter in its boot loader,
    // whereas Always goes back to the application.
    if (session_.out.project_result == status::Ok ||
        session_.out.project_result == status::File_Not_Found || !session_.out.pw_requested) {
        // A firmware-only update that ended OK starts its new application as
        // every successful update does, rather than leaving the converter in
        // its boot loader while the closing line says it may be disconnected.
        session_.Pause(session_.params.timing.step_pause);
        session_.link.Jump_Application();
    }
    if (session_.params.close_port_at_end)
        session_.link.Close_Port();
}

// Fills files_ for the steps and returns true, or settles the whole outcome itself and returns
// false, so that the caller has only to return.
bool TAutomatic_Update::Files_Ok(const TUpdate_Request& req) {
    TFile_Check check = Check_Update_Files(req);
    // The read-back files are made after the boot entry; whether they can be
    // is known now.
    auto readback_folder = [&](bool asked, int& line, const std::string& folder,
                               const std::string& prefix) {
        // A line that already has a fault keeps it; the folder is checked only for a line still in
        // order.
        if (!asked || line != status::Ok_Or_Waiting)
            return;
        if (const kolvex::Status s = Check_Readback_Folder(folder, prefix); !s) {
            line = status::File_Refused;
            check.refused = true;
            check.messages.push_back(s.reason);
        }
    };
    readback_folder(req.fr, check.firmware, Folder_Of(req.firmware_file),
                    session_.params.firmware_readback_prefix);
    readback_folder(req.pr, check.project, req.bin_folder, session_.params.bank_readback_prefix);
    files_ = std::move(check.files);
    if (check.Ok())
        return true;
    files_ = TUpdate_Files{}; // nothing is sent, nothing is recorded as sent
    session_.out.files_checked_bad = true;
    session_.out.files_refused = check.refused;
    // Only the line at fault gets a result code. With the firmware file missing and the banks in
    // order, firmware_result is File_Not_Found, project_result is 0, and the PROJECT line shows
    // "Not Done".
    session_.out.firmware_result = check.firmware == status::Ok_Or_Waiting ? 0 : check.firmware;
    session_.out.project_result = check.project == status::Ok_Or_Waiting ? 0 : check.project;
    session_.Show(status::Not_Done,
                  check.firmware == status::Ok_Or_Waiting ? status::Not_Done : check.firmware,
                  check.project == status::Ok_Or_Waiting ? status::Not_Done : check.project);
    // One message, so the window's line shows every refused file at once.
    std::string text;
    for (const std::string& m : check.messages)
        text += m + "\n";
    session_.Message(text + "Nothing was sent to the converter.");
    return false;
}

// The clock starts before the file check, so the logged seconds cover the whole run. Run_Update
// has several early returns, and recording out here gives those runs an entry too. The outcome is
// copied last because Record_Run may add to the message when the log cannot be kept.
TUpdate_Outcome TAutomatic_Update::Run_Automatic_Update(const TUpdate_Request& request) {
    const auto start = std::chrono::steady_clock::now();
    const std::string time = Local_Time_Text(false);
    Run_Update(request);
    Record_Run(session_, files_, request, start, time);
    return session_.out;
}

TUpdate_Outcome TAutomatic_Update::Run_Update(const TUpdate_Request& request) {
    TUpdate_Request req = request;
    // A read-back is compared with what this run wrote, so without its write it is dropped;
    // otherwise Files_Ok would check a folder that is not needed.
    req.fr = req.fr && req.fw;
    req.pr = req.pr && req.pw;
    const TBoot_Session::TRunning running(session_);
    session_.Begin(req.fw, req.pw);
    // The object can run more than once: an old readback_failure_ would replace this run's closing
    // message.
    files_ = TUpdate_Files{};
    readback_failure_.clear();

    // Everything the update needs is looked at before the boot loader is entered.
    if (!Files_Ok(req))
        return session_.out;
    if (!session_.Enter_Boot_Loader())
        return session_.out;
    // The backup comes before the firmware write as well, so a failure here leaves the converter
    // unchanged. With a stop pending this return is skipped and the run is closed by the stop
    // handling below.
    if (req.pw && req.backup && !Backup_Banks(session_, req) && !session_.Stopping()) {
        // Nothing was written, so the application is still there to go back to.
        session_.Back_To_Application();
        return session_.out;
    }

    if (req.fw)
        session_.out.firmware_result = Firmware_Step(req);
    session_.Pause(session_.params.timing.step_pause);
    // Firmware that was not requested (0) or ended Ok lets the banks follow; after a firmware
    // failure project_result stays 0.
    if (req.pw && Settled_Ok(session_.out.firmware_result) && !session_.Stopping())
        session_.out.project_result = Project_Step(req);
    session_.Note_Stop();
    End_Steps();
    session_.Stop_Lines(status::Ok_Or_Waiting);
    // The most specific cause gives the one closing message. If the firmware read-back differs,
    // both readback_failure_ and a failed result are set, and the text with the address is shown
    // rather than the general Firmware_Failed.
    if (session_.out.stopped)
        session_.Message(session_.Stop_Message());
    else if (!readback_failure_.empty())
        session_.Message(readback_failure_);
    else if (!Settled_Ok(session_.out.firmware_result))
        session_.Message(message::Firmware_Failed);
    else if (req.pw && session_.out.project_result != status::Ok)
        session_.Message(message::Project_Failed);
    else
        session_.Message(message::Finished);
    return session_.out;
}

// The outcome is set up by hand, with INIT already OK, because no boot entry is made here.
// End_Steps and Record_Run are not called either: the converter stays in its boot loader and no
// log entry is written.
int TAutomatic_Update::Run_Firmware_Step(const TUpdate_Request& request) {
    const TBoot_Session::TRunning running(session_);
    session_.out = TUpdate_Outcome{};
    session_.out.fw_requested = true;
    session_.out.init = status::Ok_Or_Waiting;
    session_.out.firmware = status::Ok_Or_Waiting;
    readback_failure_.clear();
    TUpdate_Request fw_only = request;
    // The project part is dropped for the file check, so that missing banks cannot refuse a
    // firmware-only step.
    fw_only.pw = fw_only.pr = false;
    if (!Files_Ok(fw_only))
        return session_.out.firmware_result;
    session_.out.firmware_result = Firmware_Step(request);
    session_.Note_Stop();
    if (!session_.out.stopped && !readback_failure_.empty())
        session_.Message(readback_failure_);
    return session_.out.firmware_result;
}

TUpdate_Outcome TAutomatic_Update::Run_Read_Banks(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    const std::string time = Local_Time_Text(false);
    files_ = TUpdate_Files{};
    // The read must be finished before the record is made, since the entry copies the final lines
    // and the exit code from the session.
    Read_Banks(session_, folder);
    Record_Read(session_, folder, start, time);
    return session_.out;
}

} // namespace bootlink
