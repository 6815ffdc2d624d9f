#pragma once
// The automatic update sequence both update programs run: boot entry,
// protection check, firmware and bank writes with read-back and comparison,
// jump to the application. It runs on the window's thread (or the batch
// program's main thread) and reports through TUpdate_Sink, which the status
// panel and the batch mode implement. The USB/CAN differences are parameters.
#include "BootLink.h"
#include "BootTimeouts.h"
#include "Status.h"
#include "UpdateFiles.h"
#include "UpdateLog.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

// ---- Status lines --------------------------------------------------------------

enum class TStatus_Line { Init, Firmware, Project };

namespace status {
inline constexpr int Waiting = 0;       // INIT "Waiting..."; FIRMWARE/PROJECT "Not Used"
inline constexpr int Ok_Or_Waiting = 1; // INIT "OK"; FIRMWARE/PROJECT "Waiting..."
inline constexpr int Init_Not_Found = 2;
inline constexpr int Init_Protection = 3;
inline constexpr int Ok = 2; // FIRMWARE/PROJECT "OK"
inline constexpr int Writing = 3;
inline constexpr int Reading = 4;
inline constexpr int Error = 5;
inline constexpr int Error_After_Read = 6;
inline constexpr int File_Not_Found = 7;
inline constexpr int Firmware_Protection = 8;
inline constexpr int Project_Protection = 9;
// A step that will not run after an earlier failure (all three lines).
inline constexpr int Not_Done = 10;
inline constexpr int Init_Port_Error = 11;
// The protection read was answered, but spoiled twice.
inline constexpr int Init_No_Valid_Answer = 12;
// A file refused before the converter is touched (FIRMWARE / PROJECT).
inline constexpr int File_Too_Large = 11;
inline constexpr int File_Empty = 12;
// Ended by Ctrl+C or a request to end the program (all three lines).
inline constexpr int Interrupted = 13;
// PROJECT: the converter's banks could not be kept before the update.
inline constexpr int Backup_Failed = 14;
// A file refused for what it holds, or a read-back file that cannot be made
// (FIRMWARE / PROJECT).
inline constexpr int File_Refused = 15;
// PROJECT of a bank read: the converter's banks are erased, it holds no
// configuration yet (the read itself worked).
inline constexpr int No_Configuration = 16;
} // namespace status

struct TRgb {
    std::uint8_t r, g, b;
    bool operator==(const TRgb&) const = default;
};

// "INIT", "FIRMWARE", "PROJECT": caption texts without the " :".
std::string_view Line_Name(TStatus_Line line);
std::string_view Status_Text(TStatus_Line line, int code);
TRgb Status_Colour(TStatus_Line line, int code);

// ---- What the sequence reports to ------------------------------------------------

class TUpdate_Sink : public TEvent_Pump {
  public:
    // All three lines at once; the implementation shows them at once.
    virtual void Show_Status(int init, int firmware, int project) = 0;
    virtual void Show_Progress(int percent) = 0;
    // The serial layer's error that stops the sequence (an error box in the window).
    virtual void Show_Error(const std::string& text) = 0;
    // A line that says what the status lines cannot: which file was refused and
    // why, how the update ended and what the technician may do now.
    virtual void Show_Message(const std::string& text) { (void)text; }
    // Bytes of the running transfer done so far out of its whole length.
    virtual void Show_Transfer(std::uint64_t done, std::uint64_t total) {
        (void)done;
        (void)total;
    }
};

// ---- Request and parameters -------------------------------------------------------

// The folder that holds the bank folder: there the update log and the
// backups are kept. A backup's own folder (.../backup/<date-time>/) counts as
// its project's, so that restoring it logs and backs up beside the others.
std::string Record_Folder(const std::string& bin_folder);
// The steps field of a read's entry in the update log.
inline constexpr std::string_view Read_Steps_Word = "READ";
inline constexpr std::string_view Backup_Folder_Name = "backup";
inline constexpr std::string_view Backup_Note_Name = "backup.txt";
// The backups in `record_folder`/backup that hold the three bank files (what
// a restore can write), newest first: their folders' paths.
std::vector<std::string> Restorable_Backups(const std::string& record_folder);

// Sequence pauses; the defaults are the programs' values, tests shorten them.
struct TSequence_Timing {
    milliseconds protection_wait = Usb_Protection_Wait;
    milliseconds step_pause = Step_Pause;
    milliseconds info_block_pause = Can_Info_Block_Pause;
    milliseconds end_pause = End_Pause;
    milliseconds progress_tick = Usb_Progress_Tick;
    milliseconds transfer_poll = Transfer_Wait_Poll;
};

enum class TJump_Policy {
    Always,                  // serial: at the end, except after a protection refusal
    After_Failure_Or_Project // CAN: after a firmware-only success, or project result 2 or 7
};

struct TUpdate_Params {
    std::uint32_t expected_protection = 0;
    TSequence_Timing timing;
    bool not_found_by_connected = true;  // serial: Connected 0 after the boot entry
    bool info_block_by_sequence = false; // CAN: Write_Info_Block + info_block_pause
    TJump_Policy jump = TJump_Policy::Always;
    bool close_port_at_end = true; // CAN: the port stays open
    std::string firmware_readback_prefix = "USB";
    std::string bank_readback_prefix = "ParGen_";
    // True once the program is asked to end (Ctrl+C, a termination signal):
    // the sequence then stops as when its window is closed.
    std::function<bool()> interrupted;
    // Who runs the sequence, for the update log and the backup's note. An
    // update with a program name appends its entry to the log.
    std::string program;
    std::string port;

    static TUpdate_Params Usb(std::uint32_t expected_protection);
    static TUpdate_Params Can(std::uint32_t expected_protection);
};

// ---- Outcome -------------------------------------------------------------------

struct TUpdate_Outcome {
    int init = status::Waiting, firmware = status::Waiting, project = status::Waiting;
    int firmware_result = 0; // last code the firmware step settled; 0 when not requested
    int project_result = 0;
    bool fw_requested = false, pw_requested = false;
    bool port_error = false; // stopped by the serial layer's error
    std::string error;
    // A file was missing or refused before the converter was touched.
    bool files_checked_bad = false;
    bool files_refused = false; // too large or empty (else only missing)
    // The update was stopped (exit code 10, lines "Interrupted"): by the user
    // closing the window, or by a request to end the program (interrupted).
    bool stopped = false;
    bool interrupted = false;
    // Stopped before the boot entry or boot request: nothing was sent.
    bool nothing_sent = false;
    std::string message; // the last Show_Message text
    // The backup could not be made (read, or written into its folder): the
    // update stopped before anything was written.
    bool backup_failed = false;
    std::string backup;          // the backup's folder, or why there is none
    std::string protection_word; // the word read, "0x93817A5C"; empty when none

    // Every requested step ended "OK".
    bool Succeeded() const;
};

// Exit codes of the batch mode, one per outcome.
namespace exit_code {
inline constexpr int Ok = 0;
inline constexpr int Usage = 1;
inline constexpr int Device_Not_Found = 2;
inline constexpr int Protection_Refused = 3;
inline constexpr int No_Valid_Answer = 4;
inline constexpr int Write_Error = 5;
inline constexpr int Readback_Differs = 6;
inline constexpr int File_Not_Found = 7;
inline constexpr int Port_Error = 8;
inline constexpr int File_Refused = 9;
inline constexpr int Interrupted = 10;
inline constexpr int Backup_Failed = 11;
// A bank read found no configuration: the converter's banks are erased.
inline constexpr int No_Configuration = 12;
} // namespace exit_code
int Exit_Code(const TUpdate_Outcome& outcome);

// The progress bar's value for the link's running transfer: 0 at its start or
// for an empty region, else the part done in whole percents (at most 100).
int Transfer_Percent(const TBoot_Link& link);

// ---- Read-back files ---------------------------------------------------------------

// Local time as year, month, day, hour, minute, second, millisecond in decimal
// without leading zeros, joined.
std::string Time_Stamp();
// Folder of `file` with its trailing separator ('/' or '\\'); empty when none.
std::string Folder_Of(const std::string& file);
// `folder` + `prefix` + Time_Stamp() + ".b79".
std::string Readback_Name(const std::string& folder, const std::string& prefix);

// True when `readback` holds at least as many bytes as `source` and begins with
// them. Deletes `readback` in every outcome.
bool Compare_Files(const std::string& source, const std::string& readback);

// Compare_Files with where they part: the offset of the first byte of
// `source` that the read-back does not hold unchanged (also when it is short).
struct TCompare_Result {
    bool equal = false;
    bool readable = true; // both files could be opened
    std::uint64_t first_difference = 0;
    std::uint64_t readback_size = 0;
};
TCompare_Result Compare_Readback(const std::string& source, const std::string& readback);
// The same against the bytes that were sent.
TCompare_Result Compare_Readback_Bytes(std::string_view source, const std::string& readback);

// ---- Checks before the converter is touched ------------------------------------------

// What the files of a request look like before anything is sent, read once
// (Load_For_Region): each file that will be written is a regular file, the
// firmware image is not empty, every file fits its region, and the banks hold
// together (Bank_Set_Problems). Lines: the FIRMWARE and PROJECT codes to show (0 or
// 1 when that part is fine); messages: one readable line per problem.
struct TFile_Check {
    int firmware = status::Waiting, project = status::Waiting;
    bool refused = false; // a file refused (not only missing)
    std::vector<std::string> messages;
    // The copies to send; each refused or missing file has its problem.
    TUpdate_Files files;
    bool Ok() const { return messages.empty(); }
};
TFile_Check Check_Update_Files(const TUpdate_Request& request);
// One file against the region of `kind`: fails with the readable reason when it
// may not be written (missing, not a regular file, empty firmware, too large).
kolvex::Status Check_File_For_Region(const std::string& file, TRegion_Kind kind);
// The same for a region of `limit` bytes; `empty_refused` for a firmware image.
kolvex::Status Check_File_For_Limit(const std::string& file, std::uint64_t limit,
                                    bool empty_refused);

// The closing lines the sequence shows.
namespace message {
inline constexpr std::string_view Finished = "Update finished: the converter may be disconnected.";
inline constexpr std::string_view Firmware_Failed =
    "The firmware was not written completely. The converter stays in its boot loader, "
    "ready for another try: start the update again.";
inline constexpr std::string_view Project_Failed =
    "The configuration was not written completely: start the update again.";
// After a firmware read-back that failed or differs.
inline constexpr std::string_view Boot_Loader_Kept =
    "The converter stays in its boot loader, ready for another try: start the update again.";
// A read-back that failed although the write was acknowledged.
inline constexpr std::string_view Readback_Failed =
    "The written data could not be read back. The write was acknowledged and may well be "
    "right; a second read will tell: start the update again.";
inline constexpr std::string_view Not_Found =
    "The converter did not answer: check the port, the cable and the power. Nothing was written.";
inline constexpr std::string_view No_Valid_Answer =
    "The converter's answer to the protection read was spoiled twice. Nothing was written.";
inline constexpr std::string_view Stopped =
    "Update stopped. The converter stays in its boot loader: start the update again.";
inline constexpr std::string_view Port_Error = "The port could not be used. Nothing was written.";
inline constexpr std::string_view Interrupted =
    "Interrupted: the transfer was stopped, nothing more was sent and the files of this run "
    "were removed. The converter may stay in its boot loader: start again.";
// Stopped (by the user or a signal) before the boot entry.
inline constexpr std::string_view Interrupted_Untouched =
    "Interrupted before anything was sent: the converter was not touched and still runs its "
    "application.";
inline constexpr std::string_view Backup_Failed =
    "The converter's configuration could not be backed up, so nothing was written. Start again, "
    "or choose no backup.";
} // namespace message

// ---- Reading the banks back from the converter ---------------------------------------

namespace message {
inline constexpr std::string_view Banks_Read_Failed =
    "The banks could not be read completely; no file was written. The converter was not changed.";
} // namespace message

// ---- The sequence ----------------------------------------------------------------

class TAutomatic_Update {
  public:
    TAutomatic_Update(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params);

    // Runs the whole sequence once; returns the final lines.
    TUpdate_Outcome Run_Automatic_Update(const TUpdate_Request& request);

    // Asked from the window (closing it) while the sequence runs: the running
    // transfer ends, nothing more is sent, no jump, and the port is closed.
    void Request_Stop() { stop_requested_ = true; }
    bool Running() const { return running_; }

    // Brings the converter into its boot loader as an update does, reads the
    // three banks (as long as the general-parameter bank says) and writes
    // bank_ParGen.bin, bank_CAN.bin and bank_REG.bin into `folder` together,
    // then returns the converter to its application. Nothing is written to
    // the converter. The banks show on the PROJECT line. A program's read is
    // recorded in the update log beside `folder`, as an update is beside its
    // bin folder.
    TUpdate_Outcome Run_Read_Banks(const std::string& folder);

    // The firmware step alone, on a link whose converter is already in its
    // boot loader (the CAN updater's manual window): the write, the
    // information block when the sequence sends it, the read-back and
    // comparison with FR. Shows on the FIRMWARE line; returns its last code.
    int Run_Firmware_Step(const TUpdate_Request& request);

  private:
    enum class TProtection { Accepted, Refused, Not_Found, No_Valid_Answer };

    void Show(int init, int firmware, int project);
    void Message(std::string_view text);
    // Keeps the window alive (the sink's messages); ends early on a stop.
    void Pause(milliseconds ms);
    bool Interrupted() const { return params_.interrupted && params_.interrupted(); }
    bool Stopping() const { return stop_requested_ || Interrupted(); }
    // The code a line shows when the sequence stops, by the user or a signal.
    static int Stop_Code() { return status::Interrupted; }
    // What a stopped run tells: how it was stopped and what of the request
    // was and was not written.
    std::string Stop_Message() const;
    // Settles out_.stopped and out_.interrupted; true when stopping.
    bool Note_Stop();
    bool Files_Ok(const TUpdate_Request& request);
    TProtection Check_Protection();
    // Bring-up and protection check; false when the sequence ends there.
    bool Enter_Boot_Loader();
    void Begin(bool fw, bool pw);
    // Reads `length` bytes of the region of `kind` through a read-back file
    // in `folder`; false when the read failed.
    bool Read_Region(TRegion_Kind kind, std::uint64_t length, const std::string& folder,
                     std::string& bytes);
    int Read_Banks_Step(const std::string& folder, std::string& why);
    // Reads the banks into a new backup folder; false when the update must stop.
    bool Backup_Step(const TUpdate_Request& request);
    TUpdate_Outcome Run_Update(const TUpdate_Request& request);
    void Read_Banks(const std::string& folder);
    // The run's entry in the update log: the fields every run fills.
    kolvex::TUpdate_Log_Entry Log_Entry(std::chrono::steady_clock::time_point start,
                                        const std::string& time) const;
    void Append_Record(const std::string& record_folder, const kolvex::TUpdate_Log_Entry& entry);
    void Record_Run(const TUpdate_Request& request, std::chrono::steady_clock::time_point start,
                    const std::string& time);
    void Record_Read(const std::string& folder, std::chrono::steady_clock::time_point start,
                     const std::string& time);
    // One protection read, waited for until the link is idle again.
    TProtection Read_Protection_Once(bool& spoiled);
    void Stop_Lines(int init);
    // Starts a transfer and waits for it; false when refused, failed or
    // stopped. A refused or failed one shows `code_on_failure` on its line
    // (why it was refused: refusal_), a stopped one "Error".
    template <typename Start>
    bool Transfer(Start&& start, int code_on_start, bool firmware_line,
                  int code_on_failure = status::Error);
    // True when the transfer ended by itself (whole, or failed); false when
    // a stop ended it.
    bool Wait_For_Transfer();
    void Show_Transfer_Bytes();
    int Firmware_Step(const TUpdate_Request& request);
    int Project_Step(const TUpdate_Request& request);
    // Reads the region back into `readback` and compares it with what was sent.
    int Readback_And_Compare(TRegion_Kind kind, const TSend_File& sent, const std::string& readback,
                             bool firmware_line);
    void End_Steps();

    // How far each file of the request reached the converter, for what a
    // stopped run says: firmware image, then the banks in their order.
    enum class TSent { Not_Asked, Not_Sent, Partly, Written, Checked };
    std::array<TSent, 4> sent_{};
    static std::size_t Part_Of(TRegion_Kind kind) { return std::size_t(kind); }
    // The "(written: ...; not written: ...)" of a line's record; empty when
    // the line's files were all or none written.
    std::string Sent_Summary(bool firmware_line) const;

    TBoot_Link& link_;
    TUpdate_Sink& sink_;
    TUpdate_Params params_;
    TUpdate_Outcome out_;
    bool stop_requested_ = false;
    bool running_ = false;
    std::string refusal_; // the last refused start's reason
    // What went wrong in a read-back, for the closing message; empty when nothing did.
    std::string readback_failure_;
    // The files of the running update as read before the boot entry.
    TUpdate_Files files_;

    // What the link's waits in Bring_Up get: the sink's messages, and this
    // sequence's stop, so a stop ends a bit-rate search at once.
    class TStop_Pump : public TEvent_Pump {
      public:
        explicit TStop_Pump(const TAutomatic_Update& s) : s_(s) {}
        void Process_Messages() override { s_.sink_.Process_Messages(); }
        bool Stop_Requested() const override { return s_.Stopping(); }

      private:
        const TAutomatic_Update& s_;
    };
    TStop_Pump pump_{*this};
};

} // namespace bootlink
