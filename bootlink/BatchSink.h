#pragma once
// Batch mode of both update programs: the automatic update without a window,
// for production lines and scripts. Every status change is one line on the
// output; the exit code says how the update ended (exit_code).
#include "BootLink.h"
#include "UpdateFiles.h"
#include "UpdateParams.h"
#include "UpdateSink.h"
#include "UpdateStatus.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

// What both windowless sinks share: each change of a status line is told once,
// progress in whole percents at most once a second.
class TLine_Sink : public TUpdate_Sink {
  public:
    TLine_Sink(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Show_Status(int init, int firmware, int project) override;
    void Show_Progress(int percent) override;
    void Show_Error(const std::string& text) override;
    void Process_Messages() override {}

  protected:
    virtual void Print_Status(TStatus_Line line, int code) = 0;
    virtual void Print_Progress(int percent) = 0;

    std::ostream& out_;
    std::ostream& err_;

  private:
    int lines_[3] = {-1, -1, -1};
    int last_percent_ = -1;
    std::chrono::steady_clock::time_point last_progress_{};
};

class TBatch_Sink : public TLine_Sink {
  public:
    using TLine_Sink::TLine_Sink;
    void Show_Message(const std::string& text) override; // the line as it is

  private:
    void Print_Status(TStatus_Line line, int code) override;
    void Print_Progress(int percent) override;
};

// --batch --json: one JSON object per line and nothing else on the output.
// Status lines as {"event":"status",...}, progress as {"event":"progress",...}
// (step: the line whose transfer runs), and End() as the last line. Errors and
// the closing message go to the error output as well, for a person watching.
class TJson_Sink : public TLine_Sink {
  public:
    using TLine_Sink::TLine_Sink;
    void Show_Message(const std::string& text) override;
    // {"event":"end","exit":N,"result":...}
    void End(int exit, const std::string& result);

  private:
    void Print_Status(TStatus_Line line, int code) override;
    void Print_Progress(int percent) override;
    TStatus_Line step_ = TStatus_Line::Init;
};

// `text` as a JSON string, quotes included.
std::string Json_String(std::string_view text);

// How a program was started on its command line: the leading flags
// --batch, --json, --read-banks and --no-backup, in any order. --no-backup
// alone keeps the window.
struct TRun_Mode {
    bool batch = false, json = false, read_banks = false;
    bool no_backup = false; // the banks are written without keeping the old ones first
    bool Windowless() const { return batch || json || read_banks; }
    // --json only makes sense without a window.
    bool Valid() const { return !json || batch || read_banks; }
};
bool Is_Mode_Flag(std::string_view arg);
// Takes the leading mode flags off `args`.
TRun_Mode Take_Mode_Flags(std::vector<std::string>& args);

// What a windowless run does: the update of `request`, or with read_banks
// the banks into `folder`.
struct TBatch_Job {
    TRun_Mode mode;
    TUpdate_Request request;
    std::string folder;
};

// Runs the job once over `link`, reporting through the batch or JSON sink;
// returns the exit code.
int Run_Batch_Job(TBoot_Link& link, TUpdate_Params params, const TBatch_Job& job, std::ostream& out,
                  std::ostream& err);
// A command line that cannot run: `text` and the usage on the error output
// (and the end line with --json); returns exit_code::Usage.
int Batch_Usage_Error(const TRun_Mode& mode, const std::string& text, const std::string& usage,
                      std::ostream& out, std::ostream& err);

// A windowless command line of either program: the mode flags, then
// `link_words` words that name the link (the port, and the CAN updater's rate),
// then the folder of --read-banks or an update's option words and files.
struct TBatch_Command {
    std::size_t link_words = 1;
    std::string read_banks_error; // said when --read-banks lacks its words
    std::string usage;            // the program's --help
};
// Makes the link from its words (missing ones read as empty) and runs the job over it.
using TBatch_Runner =
    std::function<int(const TBatch_Job& job, const std::vector<std::string>& link_words)>;
// Reads `args` as `command` describes them; a command line that cannot run
// gets its message and the usage (Batch_Usage_Error), else `run` decides the
// exit code. Positional arguments alone run as --batch.
int Run_Batch_Command(std::vector<std::string> args, const TBatch_Command& command,
                      const TBatch_Runner& run, std::ostream& out, std::ostream& err);

// The part of both programs' --help that lists what is checked before the
// converter is touched and the exit codes of --batch.
std::string Batch_Help_Text();

// Runs the sequence once over `link`, printing through a TBatch_Sink; returns the exit code.
int Run_Batch_Update(TBoot_Link& link, TUpdate_Params params, const TUpdate_Request& request,
                     std::ostream& out, std::ostream& err);

} // namespace bootlink
