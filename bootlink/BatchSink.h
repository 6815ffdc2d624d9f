#pragma once
// Batch mode of both update programs: the automatic update without a window,
// for production lines and scripts. Every status change is one line on the
// output; the exit code says how the update ended (exit_code).
#include "UpdateSequence.h"

#include <chrono>
#include <iosfwd>
#include <string>

namespace bootlink {

class TBatch_Sink : public TUpdate_Sink {
  public:
    TBatch_Sink(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Show_Status(int init, int firmware, int project) override;
    void Show_Progress(int percent) override; // whole percents, at most once a second
    void Show_Error(const std::string& text) override;
    void Show_Message(const std::string& text) override; // the line as it is
    void Process_Messages() override {}

  private:
    std::ostream& out_;
    std::ostream& err_;
    int lines_[3] = {-1, -1, -1};
    int last_percent_ = -1;
    std::chrono::steady_clock::time_point last_progress_{};
};

// The part of both programs' --help that lists what is checked before the
// converter is touched and the exit codes of --batch.
std::string Batch_Help_Text();

// Runs the sequence once over `link`, printing through a TBatch_Sink; returns the exit code.
int Run_Batch_Update(TBoot_Link& link, TUpdate_Params params, const TUpdate_Request& request,
                     std::ostream& out, std::ostream& err);

} // namespace bootlink
