#pragma once
// How a run is set up (the USB and CAN presets) and how it ended: the outcome
// and the exit code the batch mode and the configurator read from it.
#include "BootTimeouts.h"
#include "ExitCodes.h"
#include "UpdateStatus.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bootlink {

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

// Whether a converter whose protection word is `word` may be written by an
// edition that expects `expected`: its own word, or 0 (a converter never
// protected).
inline bool Protection_Accepted(std::uint32_t word, std::uint32_t expected) {
    return word == expected || word == 0;
}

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
namespace exit_code = kolvex::updater::exit_code;
int Exit_Code(const TUpdate_Outcome& outcome);

// A step's settled code that lets the update go on: not requested, or "OK".
bool Settled_Ok(int result);

} // namespace bootlink
