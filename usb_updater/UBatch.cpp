/*
 * Ties the USB updater's command line to the shared batch runner. Run_Batch hands
 * Run_Batch_Command a description of this program and a callback; the callback receives a job and
 * the port words, builds the serial link and the update parameters and runs the job on them.
 * Usage_Text provides the help, which is also part of that description.
 */
#include "UBatch.h"

#include "BatchSink.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"

#include <ostream>

using namespace bootlink;

int Run_Batch(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    const TBatch_Command command{1, "--read-banks needs a port and a folder.", Usage_Text()};
    return Run_Batch_Command(
        std::move(args), command,
        [&](const TBatch_Job& job, const std::vector<std::string>& port) {
            // The link lives on the callback's stack, so it is shut down and destroyed as soon as
            // the job returns; nothing may hold a reference to it beyond that.
            Tarm_SER link(port[0]);
            TUpdate_Params params = TUpdate_Params::Usb(Edition_Protection_Word());
            params.program = Program_Name;
            params.port = port[0];
            return Run_Batch_Job(link, std::move(params), job, out, err);
        },
        out, err);
}

// The blank line at the end of the literal separates it from the text that Batch_Help_Text
// appends.
std::string Usage_Text() {
    return R"(Usage:
  USB_93817_Update <port> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  USB_93817_Update --batch <port> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  USB_93817_Update [--batch] --no-backup <port> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  USB_93817_Update --batch --json <port> <fw> <fr> <pw> <pr> "<firmware file>" "<bin folder>"
  USB_93817_Update --read-banks [--json] <port> <folder>
  USB_93817_Update --help

Writes the converter's firmware image and/or its three configuration banks
(bank_ParGen.bin, bank_CAN.bin, bank_REG.bin) through its USB serial port,
reads them back and compares them, then starts the converter's application.

  port           COM3, \\.\COM3 or a device path such as /dev/ttyACM0
  fw fr pw pr    FW write the firmware, FR read it back, PW write the banks,
                 PR read them back; any other word (NO) skips that item
  firmware file  path of the firmware image
  bin folder     folder of the bank files, ending with a separator

Without --batch the update runs in a window that stays open until closed.
With --batch it runs without a window and prints every status change as a
line ("INIT: OK", "FIRMWARE: Write in Progress...", "PROGRESS: 42%").

)" + Batch_Help_Text();
}
