#pragma once
// The engine both boot links run on: the serial link (Tarm_SER) and the CAN
// adapter link (TUSB_CAN) are transports over it. It owns
//  - the worker thread, which owns the serial port and, while Command is not
//    0, the transfer file;
//  - the command slot and the hand-over of port jobs to the worker, each
//    waited for with a bound;
//  - the block loop of a file transfer with its retry bound, and the transfer
//    file (opened by the start operation, a failed read-back file deleted);
//  - the start operations and their results (TStart_Result).
// A transport says how one block goes out and comes back, and runs its own
// single-pass commands (protection read, erase, jump, small write).
//
// Threads: the public operations are for the window's thread; the hooks run
// on the worker. Every wait of the worker looks at the stop request at least
// once per poll, so Stop_Transfer ends a pass within one poll and Close_Port
// returns within Close_Bound whatever the converter or the port does.
#include "BootLink.h"
#include "BootTimeouts.h"
#include "PortClaim.h"
#include "SerialPort.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

class TLink_Engine : public TBoot_Link {
  public:
    using Port_Factory = std::function<std::unique_ptr<TSerial_Port>()>;

    struct TConfig {
        TPort_Settings settings;
        milliseconds open_delay{0}; // worker start to port open
        std::uint32_t block_size = 128;
        int max_block_tries = Max_Block_Tries;
        milliseconds failed_read_pause = Failed_Read_Pause;
        // CAN: a block that succeeds when sent again leaves Error_Flag clear.
        bool resend_clears_error = false;
    };

    TLink_Engine(std::string port_name, TConfig config, Port_Factory factory);
    // A transport's destructor calls Shut_Down() first.
    ~TLink_Engine() override;

    // The port's name as messages show it and as the claim and the worker's
    // open take it: a bare name (COM5, also for "\\.\COM5") or a path. The
    // serial port makes its device form where it opens it.
    const std::string Port_Name;

    // ---- Fields the window may read besides those of TBoot_Link ----
    std::atomic<int> Area{0};
    // Information block of the last file write: start, end, sum of the bytes sent.
    std::atomic<std::uint32_t> Info_Start{0}, Info_End{0}, Info_Sum{0};
    // 1 while a firmware image is written (the serial link then sends the
    // information block at the end).
    std::atomic<int> Info_Enabled{0};
    // The next write pass sends the same block again without reading the file.
    std::atomic<std::uint8_t> Resend_Flag{0};

    // Claims the port for this program (see platform::Claim_Port) and starts
    // the worker, which opens the port after the open delay. Does not wait.
    // False, with nothing started, when another program holds the port;
    // Open_Error_Text() says so. The claim holds until Close_Port, across
    // every close and reopen in between.
    bool Open_Port();
    // Why the last open failed (the serial layer's text, or the claim's
    // refusal); empty when none failed. Any thread.
    std::string Open_Error_Text() const;
    // The last open failed because another program holds the port, or took
    // it while this link had it closed, or because the claim could not be
    // checked: not a port that is simply absent. Any thread.
    bool Open_Refused() const { return open_refused_.load(); }
    // Ends a running transfer as failed, closes the port, ends the worker
    // and lets the port go; returns within Close_Bound. A later start runs
    // on a new worker whose port is not open.
    void Close_Port() override;
    // Command 0 and the file closed; the running pass ends within one poll.
    void Stop_Transfer() override;
    // Sleeps `ms` on the window's thread, processing its messages once per
    // poll; false (at once) when the pump reports a stop.
    static bool Wait_Pumped(milliseconds ms, TEvent_Pump& pump);

    // ---- Start operations: 1 started, -1 busy, -2 file ----
    // Writes `file` into the region of `kind`, read once into memory as the
    // update reads its files (Load_For_Region); `length` of the result is its length.
    TStart_Result Write_File(TRegion_Kind kind, const std::string& file) override;
    TStart_Result Write_Bytes(TRegion_Kind kind, std::shared_ptr<const std::string> bytes) override;
    // Reads `length` bytes (whole blocks) from the region of `kind` into a new `file`.
    TStart_Result Read_To_File(TRegion_Kind kind, std::uint32_t length,
                               const std::string& file) override;

  protected:
    enum class TWait { Ok, Fail, Interrupted };

    // ---- Start operations (window's thread): 1 started, -1 busy, -2 file ----
    // Write `file` from `start`: end = start + its length; Info_* follow the
    // bytes sent. The file is read whole first (at most `limit` bytes, a
    // regular file only) and sent from that copy.
    TStart_Result Start_Write(TArea area, std::uint32_t start, const std::string& file,
                              bool firmware, std::uint64_t limit);
    TStart_Result Start_Write_Bytes(TArea area, std::uint32_t start,
                                    std::shared_ptr<const std::string> bytes, bool firmware);
    TStart_Result Start_Read(TArea area, std::uint32_t start, std::uint32_t end,
                             const std::string& file);
    // A single-pass command: `prepare` fills its fields while no pass runs,
    // then Command is set last.
    TStart_Result Start_Command(int command, const std::function<void()>& prepare);
    // The protection read: the word reads all ones until the read has ended.
    TStart_Result Start_Protection_Read(const std::function<void()>& prepare = {});
    // Command set even while a transfer runs (the reset); the file stays open.
    void Force_Command(int command);
    // Runs `job` on the worker between passes and waits at most `bound` for
    // it; false when it did not run to its end in time. With a `pump`, the
    // window's messages are processed once per poll meanwhile, and a stop
    // the pump reports ends the job within one poll of the worker (the job
    // sees Stopping()); the wait still lasts until the job has ended.
    bool Run_On_Worker(std::function<void()> job, milliseconds bound, TEvent_Pump* pump = nullptr);
    // The same for a job with a result; nothing when it did not end in time.
    template <typename Job>
    auto Ask_Worker(Job job, milliseconds bound, TEvent_Pump* pump = nullptr)
        -> std::optional<decltype(job())> {
        // Shared, not on this stack: a job that outlives its wait must not write into it.
        auto result = std::make_shared<std::optional<decltype(job())>>();
        if (!Run_On_Worker([job = std::move(job), result]() mutable { *result = job(); }, bound,
                           pump))
            return std::nullopt;
        return *result;
    }

    // ---- For the transport, on the worker thread ----
    // Null until the first open.
    TSerial_Port* Port() { return port_.get(); }
    bool Port_Open() const { return port_ && port_->Is_Open(); }
    // Opens (or reopens) the port; sets Connected and Open_Error.
    bool Open_On_Worker(const TPort_Settings& settings);
    void Close_On_Worker();
    // Discards unread input (never output that may not have left yet) and
    // writes; false when the port is not open or the write failed.
    bool Send(std::string_view bytes);
    // Why the last line could not be sent: `prefix`, then that the port is not
    // open (with `open_error` when known), or the serial layer's write error.
    std::string Write_Failure(const std::string& prefix, const std::string& open_error) const;
    // The running pass or job is asked to end (Stop_Transfer, reset, close,
    // a stop reported by the pump of the job's wait).
    bool Stopping() const;
    // Sleeps; false (at once) when asked to stop.
    bool Pause(milliseconds ms);
    bool Pause_Until(std::chrono::steady_clock::time_point until);
    // Sleeps until `until` or until bytes wait in the port (then `input` is
    // set); false (at once) when asked to stop.
    bool Pause_Until_Input(std::chrono::steady_clock::time_point until, bool& input);
    // Polls at a fixed cadence from where the wait began: the time a poll
    // takes, and a late wake-up, do not add up from one poll to the next.
    // With `wake_on_input`, a wait for the first byte ends when it arrives,
    // and the cadence starts again from there.
    class TCadence {
      public:
        explicit TCadence(TLink_Engine& engine) : engine_(engine) {}
        bool Wait(milliseconds step, bool wake_on_input = false);

      private:
        TLink_Engine& engine_;
        std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
    };
    // How a wait for an answer to stop growing ended.
    enum class TAnswer_Wait {
        Settled,     // bytes came and a poll saw no more: the answer is in
        Silent,      // `empty_polls` polls without a byte
        Unsettled,   // bytes kept coming until the bound of `empty_polls` polls
        Closed,      // the port is not open
        Interrupted, // asked to stop
    };
    // Polls every `poll` on one cadence (before the first byte, its arrival
    // ends the poll's sleep) until the bytes waiting stop growing; reads nothing.
    TAnswer_Wait Await_Answer(milliseconds poll, int empty_polls);
    void Set_Idle(int command);
    const TConfig& Config() const { return config_; }

    // ---- Hooks ----
    // One block of a write: send `data` (block_size bytes) and await the acknowledgement.
    virtual TWait Send_Block(TArea area, std::uint32_t address, Byte_View data) = 0;
    // One block of a read: ask for it and decode the answer into `bytes`.
    virtual TWait Fetch_Block(TArea area, std::uint32_t address,
                              std::vector<std::uint8_t>& bytes) = 0;
    // A write transfer reached its end (serial: the information block goes out).
    virtual void Write_Finished() {}
    // Commands other than the file transfers and the reset, one pass each.
    virtual void Other_Pass(int command) = 0;

    // Ends the worker; a transport's destructor calls it before its own parts go.
    void Shut_Down();

  private:
    void Ensure_Worker();
    void Wake();
    void Worker_Main();
    void One_Pass(int command);
    void Pass_Read(int command);
    void Pass_Write(int command);
    void Block_Failed(int command);
    // Closes the file; a read-back that failed is deleted.
    void End_Transfer(int command, bool failed);
    void Begin_Transfer(TArea area, std::uint32_t start, std::uint32_t end);
    // Every start: refused while a command runs; `prepare` runs while no pass
    // does and may refuse; Command is set last, only when it did not.
    TStart_Result Start_Guarded(int command, const std::function<TStart_Result()>& prepare);
    // The transfer file from now on (a file left open before is closed).
    void Take_File(std::FILE* f, const std::string& name, bool readback);
    bool Quit_Worker(milliseconds bound);

    TConfig config_;
    Port_Factory factory_;
    // Taken by the window's thread, extended by the worker when it opens the
    // port, let go once the worker has ended.
    std::mutex claim_mutex_;
    platform::TPort_Claim claim_;
    std::unique_ptr<TSerial_Port> port_; // worker thread only
    std::unique_ptr<QThread> worker_;

    mutable std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::atomic<bool> quitting_{false};
    std::atomic<int> running_command_{cmd::Idle}; // the pass the worker runs
    // Jobs of Run_On_Worker are numbered from 1; the worker's running one and
    // the last one asked to stop (0: none).
    std::uint64_t jobs_queued_ = 0; // under wake_mutex_
    std::atomic<std::uint64_t> running_job_{0};
    std::atomic<std::uint64_t> stopped_job_{0};

    // Held by the worker for each pass; the window's thread takes it to hand
    // over or close the file while no pass runs.
    std::mutex pass_mutex_;
    std::FILE* file_ = nullptr; // a read-back
    // What a write sends, and how far it has gone.
    std::shared_ptr<const std::string> source_;
    std::size_t source_at_ = 0;
    std::string file_name_;
    bool file_is_readback_ = false;
    int block_tries_ = 0;
    std::vector<std::uint8_t> block_;

    mutable std::mutex error_mutex_;
    std::string open_error_;
    std::string port_error_;
    std::atomic<bool> open_refused_{false};
    bool opened_once_ = false; // worker only: the port was open since Open_Port
    // Worker only: the port is closed but claimed (the boot entry's pause),
    // so the idle worker extends the claim to the names the device comes
    // back under, before another program can take them.
    bool follow_claim_ = false;
    std::string claim_lost_; // under error_mutex_: why a followed claim failed
    void Follow_Claim();
};

} // namespace bootlink
