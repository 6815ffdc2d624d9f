/*
 * Runs an update or a bank read from the command line without a window. Run_Batch_Command gets the
 * arguments and hands the callback a job together with the port and rate words; the callback turns
 * these into a link and the update's parameters, and Run_Batch_Job drives that link and reports to
 * the two streams. The help text lives here too, as it goes along with the command's description.
 */
#include "UCanBatch.h"

#include "BatchSink.h"
#include "CanArgs.h"
#include "UCAN_Adapter_Link.h"

#include <ostream>

namespace kolvex::can {

int Run_Can_Batch(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  const TCan_Timing& timing) {
    using namespace bootlink;
    const TBatch_Command command{2, "--read-banks needs a port, a rate index and a folder.",
                                 Can_Usage_Text()};
    return Run_Batch_Command(
        std::move(args), command,
        [&](const TBatch_Job& job, const std::vector<std::string>& port_and_rate) {
            // The port and the rate read as in an update's command line.
            const TCan_Arguments a = Parse_Can_Arguments(port_and_rate);
            // The link lives for this one job. Its destructor stops the worker thread, and with it
            // the port, on every way out of the callback, an exception included. Rate_Index has to
            // be set before the job runs, since Bring_Up reads it.
            TUSB_CAN link(a.port, timing);
            link.Rate_Index = a.rate_index;
            TUpdate_Params params = TUpdate_Params::Can(Build_Edition().expected_protection);
            params.program = Can_Program_Name;
            params.port = a.port;
            return Run_Batch_Job(link, std::move(params), job, out, err);
        },
        out, err);
}

// The rate numbers are plain text here, so a change to the rate table has to be repeated by hand.
// In this raw literal a closing parenthesis directly before a double quote would end the text.
std::string Can_Usage_Text() {
    return R"(Usage:
  CAN_93817_Update <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --batch <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update [--batch] --no-backup <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --batch --json <port> <rate> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  CAN_93817_Update --read-banks [--json] <port> <rate> <folder>
  CAN_93817_Update --help

Writes the converter's firmware image and/or its three configuration banks
(bank_ParGen.bin, bank_CAN.bin, bank_REG.bin) over its CAN bus through a
USB-to-CAN adapter, reads them back and compares them.

  port           the adapter's port: COM5, or a device path such as /dev/ttyUSB0;
                 slcan:PORT (slcan:COM7, slcan:/dev/ttyACM0) for an slcan adapter
                 (it has no code for 62500 bit/s, which a search then skips)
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
