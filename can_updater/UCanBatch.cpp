#include "UCanBatch.h"

#include "BatchSink.h"
#include "CanArgs.h"
#include "Platform.h"
#include "UCAN_Adapter_Link.h"

#include <ostream>

namespace kolvex::can {

int Run_Can_Batch(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  const TCan_Timing& timing) {
    using namespace bootlink;
    TBatch_Job job;
    job.mode = Take_Mode_Flags(args);
    if (!job.mode.Valid())
        return Batch_Usage_Error(job.mode, "--json needs --batch or --read-banks.",
                                 Can_Usage_Text(), out, err);
    job.mode.batch = job.mode.batch || !job.mode.read_banks; // positional arguments alone
    TCan_Arguments a;
    if (job.mode.read_banks) {
        if (args.size() != 3 || args[0].empty() || args[2].empty())
            return Batch_Usage_Error(job.mode,
                                     "--read-banks needs a port, a rate index and a folder.",
                                     Can_Usage_Text(), out, err);
        // The port and the rate read as in an update's command line.
        a = Parse_Can_Arguments({args[0], args[1]});
        job.folder = args[2];
    } else {
        a = Parse_Can_Arguments(args);
        if (!a.request.fw && !a.request.pw)
            return Batch_Usage_Error(job.mode, "Error!!! No update must do into device.",
                                     Can_Usage_Text(), out, err);
        job.request = a.request;
    }
    TUSB_CAN link(platform::Port_Device_Form(a.port), timing);
    link.Rate_Index = a.rate_index;
    return Run_Batch_Job(link, TUpdate_Params::Can(Build_Edition().expected_protection), job, out,
                         err);
}

std::string Can_Usage_Text() {
    return R"(Usage:
  CAN_93817_Update <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --batch <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --batch --json <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --read-banks [--json] <port> <rate> <folder>
  CAN_93817_Update --help

Writes the converter's firmware image and/or its three configuration banks
(bank_ParGen.bin, bank_CAN.bin, bank_REG.bin) over its CAN bus through a
USB-to-CAN adapter, reads them back and compares them.

  port           the adapter's port: COM5, or a device path such as /dev/ttyUSB0
  rate           the converter's CAN bit rate: 0 searches 20000 to 1000000 bit/s;
                 1, 2 and 8 are 250000, 3 20000, 4 50000, 5 62500, 6 100000,
                 7 125000, 9 500000, 10 800000, 11 1000000
  fw fr pw pr    FW write the firmware, FR read it back, PW write the banks,
                 PR read them back; any other word (NO) skips that item
  firmware file  path of the firmware image
  bin folder     folder of the bank files, ending with a separator

Without arguments a window offers the manual actions. With arguments the
update runs in a window that stays open until closed. With --batch it runs
without a window and prints every status change as a line ("INIT: OK",
"FIRMWARE: Write in Progress...", "PROGRESS: 42%").

)" + bootlink::Batch_Help_Text();
}

} // namespace kolvex::can
