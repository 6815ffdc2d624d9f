#include "BatchSink.h"

#include <ostream>

namespace bootlink {

void TBatch_Sink::Show_Status(int init, int firmware, int project) {
    const int codes[3] = {init, firmware, project};
    const TStatus_Line lines[3] = {TStatus_Line::Init, TStatus_Line::Firmware,
                                   TStatus_Line::Project};
    for (int i = 0; i < 3; ++i) {
        if (codes[i] == lines_[i])
            continue;
        lines_[i] = codes[i];
        out_ << Line_Name(lines[i]) << ": " << Status_Text(lines[i], codes[i]) << '\n';
        last_percent_ = -1; // a new step shows its progress afresh
    }
    out_.flush();
}

void TBatch_Sink::Show_Progress(int percent) {
    const auto now = std::chrono::steady_clock::now();
    // 0 % is where every transfer starts; it says nothing.
    if (percent <= 0 || percent == last_percent_ || now - last_progress_ < std::chrono::seconds(1))
        return;
    last_percent_ = percent;
    last_progress_ = now;
    out_ << "PROGRESS: " << percent << "%" << std::endl;
}

void TBatch_Sink::Show_Error(const std::string& text) {
    err_ << "ERROR: " << text << std::endl;
}

void TBatch_Sink::Show_Message(const std::string& text) {
    out_ << text << std::endl;
}

std::string Batch_Help_Text() {
    return R"(Before the converter is put into its boot loader, the files are checked:
the firmware image (with FW) exists, is not empty and fits its region of
327680 bytes (0x8000 up to 0x58000); each bank file (with PW) exists and fits
its own region (bank_ParGen.bin 65536 bytes, bank_CAN.bin and bank_REG.bin
32768 bytes each). A file that fails stops the update with a line naming it,
and nothing is sent to the converter.

A spoiled answer to the protection read is read once more. After a firmware
write that failed the converter is not started: it stays in its boot loader,
ready for another try.

Exit codes of --batch:
  0  every requested step ended "OK"; the converter may be disconnected
  1  wrong arguments (neither FW nor PW requested)
  2  device not found: nothing answered on the port (wrong port, nothing
     attached, the converter stayed in its application or is silent)
  3  protection refused: the converter's protection word was read and is not
     this edition's
  4  the answer to the protection read was spoiled twice
  5  write error (a transfer was refused or a block failed 10 times in a row)
  6  read-back differs from the file
  7  file not found (firmware image or a bank file); the converter untouched
  8  the serial port cannot be opened or written
  9  a file refused: the firmware image is empty, or a file is larger than its
     region; the converter untouched
)";
}

int Run_Batch_Update(TBoot_Link& link, TUpdate_Params params, const TUpdate_Request& request,
                     std::ostream& out, std::ostream& err) {
    TBatch_Sink sink(out, err);
    TAutomatic_Update sequence(link, sink, std::move(params));
    return Exit_Code(sequence.Run_Automatic_Update(request));
}

} // namespace bootlink
