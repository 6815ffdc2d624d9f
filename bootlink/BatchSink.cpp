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

int Run_Batch_Update(TBoot_Link& link, TUpdate_Params params, const TUpdate_Request& request,
                     std::ostream& out, std::ostream& err) {
    TBatch_Sink sink(out, err);
    TAutomatic_Update sequence(link, sink, std::move(params));
    return Exit_Code(sequence.Run_Automatic_Update(request));
}

} // namespace bootlink
