/*
 * Runs an update or a bank read without a window and turns what the sequence reports into plain
 * lines or JSON objects. Run_Batch_Command splits the command line into flags, link words and a
 * job and passes them to a runner; Run_Batch_Job runs such a job over a finished link, picks the
 * sink and returns the outcome's exit code. TLine_Sink decides what is worth printing by comparing
 * it with what was last shown, while the sinks derived from it decide how a line looks and where
 * messages go.
 */
#include "BatchSink.h"

#include "ExitCodes.h"
#include "Interrupt.h"
#include "UpdateArgs.h"
#include "UpdateSequence.h"

#include <ostream>

namespace bootlink {

// Prints only the lines whose code differs from the one last shown. The stored codes start at -1;
// going from codes 3, 3, 3 to 3, 5, 3 prints the firmware line alone.
void TLine_Sink::Show_Status(int init, int firmware, int project) {
    const int codes[3] = {init, firmware, project};
    const TStatus_Line lines[3] = {TStatus_Line::Init, TStatus_Line::Firmware,
                                   TStatus_Line::Project};
    for (int i = 0; i < 3; ++i) {
        if (codes[i] == lines_[i])
            continue;
        lines_[i] = codes[i];
        last_percent_ = -1; // a new step shows its progress afresh
        Print_Status(lines[i], codes[i]);
    }
    // Print_Status ends its lines without flushing, so this brings out whatever the loop wrote; a
    // program reading through a pipe would otherwise see it late.
    out_.flush();
}

// Drops a value that repeats the last one or comes within a second of the last printed line: 10 at
// 0.0 s, 11 at 0.4 s and 12 at 1.1 s print as 10 and 12. The spacing runs on across steps, since
// Show_Status resets only the percentage.
void TLine_Sink::Show_Progress(int percent) {
    // A steady clock is not moved by changes to the system time, which could otherwise hold
    // progress back or let it through too often.
    const auto now = std::chrono::steady_clock::now();
    // 0 % is where every transfer starts; it says nothing.
    if (percent <= 0 || percent == last_percent_ || now - last_progress_ < std::chrono::seconds(1))
        return;
    last_percent_ = percent;
    last_progress_ = now;
    Print_Progress(percent);
}

// Neither derived sink overrides this, so in JSON mode too an error stays out of the object
// stream.
void TLine_Sink::Show_Error(const std::string& text) {
    err_ << "ERROR: " << text << std::endl;
}

void TBatch_Sink::Print_Status(TStatus_Line line, int code) {
    out_ << Line_Name(line) << ": " << Status_Text(line, code) << '\n';
}

void TBatch_Sink::Print_Progress(int percent) {
    // No separate flush follows a progress line, so endl has to do it.
    out_ << "PROGRESS: " << percent << "%" << std::endl;
}

void TBatch_Sink::Show_Message(const std::string& text) {
    out_ << text << std::endl;
}

// ---- JSON lines ---------------------------------------------------------------------

namespace {

// Length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when the
// byte there starts none: a stray continuation byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF or a sequence cut short.
std::size_t Utf8_Sequence(std::string_view text, std::size_t at) {
    // An index past the end reads as 0 instead of touching memory outside the view.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned b0 = byte(at);
    // Checks one following byte. The default range suits any continuation byte; the callers below
    // narrow it for the second byte, where overlong forms and forbidden code points show.
    const auto tail = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        const unsigned b = byte(at + i);
        return at + i < text.size() && b >= lo && b <= hi;
    };
    // At the end of the text byte() gives 0, which would pass as a one-byte sequence here, so `at`
    // has to be below the size, as the loop in Json_String ensures.
    if (b0 < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of code points below 80, so the range starts at
    // C2.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return tail(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would make a
        // surrogate. ED A0 80, which would be U+D800, therefore gives 0.
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        return tail(1, lo, hi) && tail(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // F0 needs at least 90 to get beyond U+FFFF, and F4 ends at 8F because F4 90 80 80 would
        // be U+110000.
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return tail(1, lo, hi) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

} // namespace

std::string Json_String(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string s = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        const std::size_t n = Utf8_Sequence(text, at);
        if (n == 0) {
            // A byte that is not UTF-8 (a file name in another encoding)
            // becomes U+FFFD, one for each such byte, so the line stays JSON.
            s += "\\ufffd";
            ++at;
            continue;
        }
        // Well-formed multi-byte text is copied unescaped, which JSON allows; only single bytes
        // below 80 reach the switch.
        if (n > 1) {
            s.append(text.substr(at, n));
            at += n;
            continue;
        }
        ++at;
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                s += "\\u00";
                s += hex[u >> 4];
                s += hex[u & 0xF];
            } else {
                s += c;
            }
        }
    }
    return s + "\"";
}

void TJson_Sink::Print_Status(TStatus_Line line, int code) {
    // Progress calls do not say which step they belong to, so the line that last turned to Writing
    // or Reading is remembered for them. It stays remembered after that line moves on to another
    // code.
    if (line != TStatus_Line::Init && (code == status::Writing || code == status::Reading))
        step_ = line;
    out_ << R"({"event":"status","step":)" << Json_String(Line_Name(line)) << R"(,"text":)"
         << Json_String(Status_Text(line, code)) << "}\n";
}

void TJson_Sink::Print_Progress(int percent) {
    out_ << R"({"event":"progress","step":)" << Json_String(Line_Name(step_)) << R"(,"percent":)"
         << percent << "}" << std::endl;
}

// Free text on the output would break the form of one object per line. The closing message still
// reaches that stream, as the result in End.
void TJson_Sink::Show_Message(const std::string& text) {
    err_ << text << std::endl;
}

// The sink does not send this on its own: its owner calls it after the last event, as
// Run_Batch_Job and Batch_Usage_Error do.
void TJson_Sink::End(int exit, const std::string& result) {
    out_ << R"({"event":"end","exit":)" << exit << R"(,"result":)" << Json_String(result) << "}"
         << std::endl;
}

// ---- Windowless runs -------------------------------------------------------------------

bool Is_Mode_Flag(std::string_view arg) {
    return arg == "--batch" || arg == "--json" || arg == "--read-banks" || arg == "--no-backup";
}

// Stops at the first word that is not a mode flag: of "--json --batch COM3 --no-backup" two words
// are taken, and the last one stays among the positional arguments.
TRun_Mode Take_Mode_Flags(std::vector<std::string>& args) {
    TRun_Mode m;
    std::size_t n = 0;
    for (; n < args.size() && Is_Mode_Flag(args[n]); ++n) {
        // Each field keeps its earlier value through the "or"; a plain assignment would let the
        // next flag clear the one before it.
        m.batch = m.batch || args[n] == "--batch";
        m.json = m.json || args[n] == "--json";
        m.read_banks = m.read_banks || args[n] == "--read-banks";
        m.no_backup = m.no_backup || args[n] == "--no-backup";
    }
    args.erase(args.begin(), args.begin() + std::ptrdiff_t(n));
    return m;
}

namespace {

// A windowless sink that also tells what the link's wait does whenever that
// changes (the rate a CAN search tries), as a message line: on the output in
// the batch mode, on the error output beside the JSON lines.
template <class Sink> class TWatching_Sink : public Sink {
  public:
    TWatching_Sink(const TBoot_Link& link, std::ostream& out, std::ostream& err)
        : Sink(out, err), link_(link) {}
    // Asks the link for its text each time messages are pumped. An empty text is not remembered,
    // so the same text returning after a pause is not printed twice.
    void Process_Messages() override {
        Sink::Process_Messages();
        const std::string text = link_.Wait_Text();
        if (text.empty() || text == last_)
            return;
        last_ = text;
        // The base class depends on the template parameter, so without `this->` the name would not
        // be looked up in it.
        this->Show_Message(text);
    }

  private:
    // Only a reference, so the link has to outlive the sink.
    const TBoot_Link& link_;
    std::string last_;
};

TUpdate_Outcome Run_Job(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params,
                        const TBatch_Job& job) {
    TAutomatic_Update sequence(link, sink, std::move(params));
    return job.mode.read_banks ? sequence.Run_Read_Banks(job.folder)
                               : sequence.Run_Automatic_Update(job.request);
}

} // namespace

int Run_Batch_Job(TBoot_Link& link, TUpdate_Params params, const TBatch_Job& job, std::ostream& out,
                  std::ostream& err) {
    // Ctrl+C or a termination request stops the run, which then cleans up
    // and ends with its own exit code.
    const platform::TInterrupt_Watch interrupt;
    // The callback refers to the local watch, so it must not be called once this function has
    // returned. Run_Job keeps to that, as its sequence ends with it.
    params.interrupted = [&interrupt] { return interrupt.Requested(); };
    if (job.mode.json) {
        TWatching_Sink<TJson_Sink> sink(link, out, err);
        const TUpdate_Outcome o = Run_Job(link, sink, std::move(params), job);
        const int code = Exit_Code(o);
        // Comes after Run_Job has returned, so that the end object follows everything the run
        // printed.
        sink.End(code, o.message);
        return code;
    }
    TWatching_Sink<TBatch_Sink> sink(link, out, err);
    return Exit_Code(Run_Job(link, sink, std::move(params), job));
}

int Run_Batch_Command(std::vector<std::string> args, const TBatch_Command& command,
                      const TBatch_Runner& run, std::ostream& out, std::ostream& err) {
    TBatch_Job job;
    // The flags go first; from here on args[0] is the first link word.
    job.mode = Take_Mode_Flags(args);
    if (!job.mode.Valid())
        return Batch_Usage_Error(job.mode, "--json needs --batch or --read-banks.", command.usage,
                                 out, err);
    // Without flags, or with --no-backup alone, this turns batch on; with --read-banks alone it
    // stays off.
    job.mode.batch = job.mode.batch || !job.mode.read_banks; // positional arguments alone
    const std::size_t n = command.link_words;
    if (job.mode.read_banks) {
        // Takes exactly the link words and one folder, so with two link words args needs three
        // entries and the folder is args[2]. The size is tested first because the two index
        // accesses rely on it.
        if (args.size() != n + 1 || args[0].empty() || args[n].empty())
            return Batch_Usage_Error(job.mode, command.read_banks_error, command.usage, out, err);
        job.folder = args[n];
    } else {
        job.request = Request_From_Args(args, n);
        job.request.backup = !job.mode.no_backup;
        // A request for neither firmware nor banks ends here, before the runner is called.
        if (!job.request.fw && !job.request.pw)
            return Batch_Usage_Error(job.mode, "Error!!! No update must do into device.",
                                     command.usage, out, err);
    }
    std::vector<std::string> words;
    // Pushes one entry for each expected link word, given or not, so the runner can index the list
    // up to link_words without checking its size.
    for (std::size_t i = 0; i < n; ++i)
        words.push_back(Arg_Or_Empty(args, i));
    return run(job, words);
}

int Batch_Usage_Error(const TRun_Mode& mode, const std::string& text, const std::string& usage,
                      std::ostream& out, std::ostream& err) {
    err << text << "\n" << usage;
    // A program reading JSON lines waits for an end object, so it gets one even though no run took
    // place. Its exit field equals the code returned below.
    if (mode.json)
        TJson_Sink(out, err).End(exit_code::Usage, text);
    return exit_code::Usage;
}

// The sizes and addresses in this text are typed out and do not follow the layout constants, so a
// change to a region has to be repeated here: 327680 is 0x58000 less 0x8000. The exit code list is
// appended from its own function instead.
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

--read-banks brings the converter into its boot loader as an update does
(protection word checked), reads its three banks, bank_ParGen.bin (2048
bytes) and bank_CAN.bin and bank_REG.bin as long as bank_ParGen.bin counts
their frames and registers, writes the three files into the folder together
(all three or none; a read that fails removes the folders it made, when they
are empty), and starts the converter's application again. Nothing is
written to the converter. The banks show on the PROJECT line. The files are
what `kolvex decompile <folder> <project>` turns back into a project, and
what `kolvex diff <project> <folder>` compares with one.

Before the banks are written (PW), the converter's banks are read in the same
boot-loader visit and kept in backup/<date-time>/ of the folder that holds the
bin folder (bank_ParGen.bin, bank_CAN.bin, bank_REG.bin and backup.txt with
the time, port and protection word read). A converter with no valid
configuration (a new one) is noted in backup.txt and the update goes on; a
backup that fails otherwise stops the update before anything is written
(PROJECT: Backup Failed, exit code 11). --no-backup, before the port, writes
without a backup; it also keeps the window when given alone. A backup folder
given as the bin folder restores it.

Every update run, failed ones included, appends one line to updates.log in
the folder that holds the bin folder (tab-separated, under a header line):
time, program, version, port, bit rate, steps, the SHA-256 of the firmware
image and of each bank file, each status line's last text, the protection
word read, exit code, seconds and the backup. A log that cannot be written is
said in the closing message and does not change the exit code.
"kolvex history <project>" prints it as a table.

--json (with --batch or --read-banks) prints one JSON object per line on the
standard output and nothing else:
  {"event":"status","step":"INIT","text":"OK"}    a status line changed
  {"event":"progress","step":"FIRMWARE","percent":42}
                                                  the running transfer
  {"event":"end","exit":0,"result":"Update finished: ..."}
                                                  last line: the exit code
step is INIT, FIRMWARE or PROJECT; strings are JSON strings. Error texts and
the closing message also go to the error output.

Exit codes of --batch, --json and --read-banks:
)" + kolvex::updater::Exit_Codes_Help();
}

int Run_Batch_Update(TBoot_Link& link, TUpdate_Params params, const TUpdate_Request& request,
                     std::ostream& out, std::ostream& err) {
    // The request goes through as given, its backup setting included; the checks of
    // Run_Batch_Command are not applied on this path.
    TBatch_Job job;
    job.mode.batch = true;
    job.request = request;
    return Run_Batch_Job(link, std::move(params), job, out, err);
}

} // namespace bootlink
