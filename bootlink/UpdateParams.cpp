/*
 * Builds the two presets and reduces a finished run to one exit code. Exit_Code walks the outcome
 * from the broadest cause to the narrowest and the first that applies wins, so a stopped run whose
 * firmware write also failed reports Interrupted.
 */
#include "UpdateParams.h"

namespace bootlink {

namespace {

int Failure_Exit_Code(int result) {
    switch (result) {
    case status::Error_After_Read:
        return exit_code::Readback_Differs;
    case status::File_Not_Found:
        return exit_code::File_Not_Found;
    case status::No_Configuration:
        return exit_code::No_Configuration;
    default:
        return exit_code::Write_Error;
    }
}

} // namespace

bool Settled_Ok(int result) {
    return result == 0 || result == status::Ok;
}

// Sets the word alone: the member defaults are the USB preset, so changing a default changes USB
// runs.
TUpdate_Params TUpdate_Params::Usb(std::uint32_t expected_protection) {
    TUpdate_Params p;
    p.expected_protection = expected_protection;
    return p;
}

TUpdate_Params TUpdate_Params::Can(std::uint32_t expected_protection) {
    TUpdate_Params p;
    p.expected_protection = expected_protection;
    p.timing.protection_wait = Can_Protection_Wait;
    p.timing.progress_tick = Can_Progress_Tick;
    p.not_found_by_connected = false;
    p.info_block_by_sequence = true;
    p.jump = TJump_Policy::After_Failure_Or_Project;
    p.close_port_at_end = false;
    return p;
}

bool TUpdate_Outcome::Succeeded() const {
    return Exit_Code(*this) == exit_code::Ok;
}

int Exit_Code(const TUpdate_Outcome& o) {
    // Stopped by the user or by a signal alike.
    if (o.interrupted || o.stopped)
        return exit_code::Interrupted;
    if (o.port_error)
        return exit_code::Port_Error;
    if (o.backup_failed)
        return exit_code::Backup_Failed;
    // One refused file outweighs a missing one: with both, the run ends as File_Refused.
    if (o.files_checked_bad)
        return o.files_refused ? exit_code::File_Refused : exit_code::File_Not_Found;
    if (o.init == status::Init_Protection)
        return exit_code::Protection_Refused;
    if (o.init == status::Init_No_Valid_Answer)
        return exit_code::No_Valid_Answer;
    if (o.init != status::Ok_Or_Waiting)
        return exit_code::Device_Not_Found;
    // A requested step must end exactly Ok. A result still at 0, which Settled_Ok lets pass, comes
    // out as Write_Error through the default case.
    if (o.fw_requested && o.firmware_result != status::Ok)
        return Failure_Exit_Code(o.firmware_result);
    if (o.pw_requested && o.project_result != status::Ok)
        return Failure_Exit_Code(o.project_result);
    return exit_code::Ok;
}

} // namespace bootlink
