#pragma once
// The automatic update sequence both update programs run: boot entry,
// protection check, firmware and bank writes with read-back and comparison,
// jump to the application. It runs on the window's thread (or the batch
// program's main thread) and reports through TUpdate_Sink, which the status
// panel and the batch mode implement. The USB/CAN differences are parameters.
// It is composed on a boot-loader session; the units it uses are included
// here for the programs that run it.
#include "BankRead.h"
#include "BootLink.h"
#include "BootSession.h"
#include "BootTimeouts.h"
#include "Readback.h"
#include "Status.h"
#include "UpdateBackup.h"
#include "UpdateFiles.h"
#include "UpdateLog.h"
#include "UpdateMessages.h"
#include "UpdateParams.h"
#include "UpdateRecord.h"
#include "UpdateSink.h"
#include "UpdateStatus.h"

#include <string>

namespace bootlink {

class TAutomatic_Update {
  public:
    TAutomatic_Update(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params);

    // Runs the whole sequence once; returns the final lines.
    TUpdate_Outcome Run_Automatic_Update(const TUpdate_Request& request);

    // Asked from the window (closing it) while the sequence runs: the running
    // transfer ends, nothing more is sent, no jump, and the port is closed.
    void Request_Stop() { session_.Request_Stop(); }
    bool Running() const { return session_.Running(); }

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
    bool Files_Ok(const TUpdate_Request& request);
    TUpdate_Outcome Run_Update(const TUpdate_Request& request);
    int Firmware_Step(const TUpdate_Request& request);
    int Project_Step(const TUpdate_Request& request);
    // Reads the region back into `readback` and compares it with what was sent.
    int Readback_And_Compare(TRegion_Kind kind, const TSend_File& sent, const std::string& readback,
                             bool firmware_line);
    void End_Steps();

    TBoot_Session session_;
    // What went wrong in a read-back, for the closing message; empty when nothing did.
    std::string readback_failure_;
    // The files of the running update as read before the boot entry.
    TUpdate_Files files_;
};

} // namespace bootlink
