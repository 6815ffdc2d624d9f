/*
 * Moves images between files and a device's memory over a serial port, block by block, on one
 * worker thread. The window's thread fills the transfer fields under pass_mutex_, sets Command
 * last and wakes the worker, which runs one pass per block until Address reaches End_Address and
 * then puts Command back to idle. Port work travels separately, as jobs queued under wake_mutex_
 * and run between passes. Changing Command is also how a running pass is told to end, since the
 * worker's sleeps compare it with the command the pass began with. The claim on the port outlives
 * closes and reopens in between, and an idle worker keeps extending it while the port is closed.
 */
#include "LinkEngine.h"

#include "Platform.h"
#include "UpdateFiles.h"
#include "Utf8Path.h"

#include <QDeadlineTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace bootlink {

// block_ reads its size from config_, because the parameter has been moved from by then. This
// relies on config_ being declared before block_ in the class.
TLink_Engine::TLink_Engine(std::string port_name, TConfig config, Port_Factory factory)
    : Port_Name(platform::Port_Bare_Form(port_name)), config_(std::move(config)),
      factory_(std::move(factory)), block_(config_.block_size, 0) {}

TLink_Engine::~TLink_Engine() {
    Shut_Down();
}

void TLink_Engine::Shut_Down() {
    if (worker_) {
        {
            std::lock_guard lk(wake_mutex_);
            quit_ = true;
        }
        // quit_ ends the worker's idle loop and is read under wake_mutex_. quitting_ is its
        // lock-free twin, which Stopping() and a port write in progress can look at.
        quitting_ = true;
        wake_.notify_all();
        worker_->wait();
        // Orders the worker's last writes before what follows for checkers
        // that cannot see inside QThread::wait (the worker takes it last).
        { std::lock_guard lk(wake_mutex_); }
        worker_.reset();
    }
    {
        std::lock_guard lk(claim_mutex_);
        claim_.Release();
    }
    // A reset leaves the transfer file open and the exiting worker closes it only for a read or
    // write command, so one may still be here.
    std::lock_guard pass(pass_mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// ---- Window's thread ----------------------------------------------------------------

void TLink_Engine::Wake() {
    { std::lock_guard lk(wake_mutex_); }
    // Callers change an atomic such as Command without holding the mutex. Having taken it once in
    // between, a worker that tested its condition before the change is asleep by now and gets this
    // notice; without the lock the notice could fall between test and sleep and be lost.
    wake_.notify_all();
}

// Must be called without pass_mutex_ held: it may wait, with no bound, for an old worker that
// takes that mutex on its way out.
void TLink_Engine::Ensure_Worker() {
    if (worker_) {
        if (!quitting_.load() && !worker_->isFinished())
            return;
        // A worker that was told to end (its close timed out) ends first.
        worker_->wait();
        worker_.reset();
    }
    {
        std::lock_guard lk(wake_mutex_);
        // Cleared before the new thread starts, or its loop would read the old request and end at
        // once.
        quit_ = false;
    }
    quitting_ = false;
    // A QThread, not a bare std::thread, so the port finds an event dispatcher.
    worker_.reset(QThread::create([this] { Worker_Main(); }));
    worker_->start();
}

// When the bound passes, worker_ stays set. Close_Port reads that as "the port may still be open"
// and keeps the claim, and Ensure_Worker as "wait for this one before starting another".
bool TLink_Engine::Quit_Worker(milliseconds bound) {
    {
        std::lock_guard lk(wake_mutex_);
        quit_ = true;
    }
    quitting_ = true;
    wake_.notify_all();
    if (!worker_->wait(QDeadlineTimer(bound)))
        return false; // it ends by itself; the next start waits for that
    worker_.reset();
    return true;
}

bool TLink_Engine::Run_On_Worker(std::function<void()> job, milliseconds bound, TEvent_Pump* pump) {
    Ensure_Worker();
    // Shared with the queued job, because the job may still run after this call has given up
    // waiting and returned.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::uint64_t number = 0;
    {
        std::lock_guard lk(wake_mutex_);
        number = ++jobs_queued_;
        // A job dropped by an ending worker breaks its promise: the wait ends then too.
        jobs_.push_back([this, number, job = std::move(job), done, ran] {
            // Lets Stopping() tell this job from others while it runs; 0 afterwards means no
            // numbered job is running.
            running_job_ = number;
            job();
            running_job_ = 0;
            *ran = true;
            done->set_value();
        });
    }
    wake_.notify_all();
    if (!pump) {
        finished.wait_for(bound);
        return ran->load();
    }
    const auto until = std::chrono::steady_clock::now() + bound;
    while (finished.wait_until(std::min(until, std::chrono::steady_clock::now() + Poll_Interval)) !=
               std::future_status::ready &&
           std::chrono::steady_clock::now() < until) {
        pump->Process_Messages();
        // The stop is recorded by job number, so it can come before the job has begun. If job 7 is
        // stopped while job 6 runs, Stopping() stays false for 6 and is true from the moment 7
        // starts. The comparison keeps later rounds of this loop from waking the worker again.
        if (pump->Stop_Requested() && stopped_job_.load() != number) {
            stopped_job_ = number;
            Wake();
        }
    }
    return ran->load();
}

bool TLink_Engine::Wait_Pumped(milliseconds ms, TEvent_Pump& pump) {
    const auto until = std::chrono::steady_clock::now() + ms;
    for (;;) {
        // Messages are processed before the clock is looked at, so even a wait of 0 ms handles
        // them once and notices a stop.
        pump.Process_Messages();
        if (pump.Stop_Requested())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, Poll_Interval));
    }
}

bool TLink_Engine::Open_Port() {
    kolvex::Status claimed;
    {
        std::lock_guard lk(claim_mutex_);
        // A claim still held from an earlier open is kept rather than taken a second time.
        if (!claim_.Held())
            claimed = platform::Claim_Port(Port_Name, claim_);
    }
    if (!claimed) {
        std::lock_guard lk(error_mutex_);
        open_error_ = claimed.reason;
        Connected = 0;
        return false;
    }
    Ensure_Worker();
    {
        std::lock_guard lk(wake_mutex_);
        // The outcome is not known when this function returns true; Connected and
        // Open_Error_Text() tell it once the job has run. The resets are made inside the job
        // because opened_once_ belongs to the worker, and because a claim_lost_ left from before
        // would make Open_On_Worker refuse.
        jobs_.push_back([this] {
            opened_once_ = false;
            {
                std::lock_guard e(error_mutex_);
                claim_lost_.clear();
            }
            if (Pause(config_.open_delay))
                Open_On_Worker(config_.settings);
        });
    }
    wake_.notify_all();
    return true;
}

void TLink_Engine::Close_Port() {
    if (worker_)
        Quit_Worker(Close_Bound);
    Connected = 0;
    // Cleared after the wait, not before: the exiting worker reads Command to see whether a
    // transfer was cut off and has to be marked as failed.
    Command = cmd::Idle;
    // A worker that did not end in time may still have the port open.
    if (!worker_) {
        std::lock_guard lk(claim_mutex_);
        claim_.Release();
    }
}

void TLink_Engine::Stop_Transfer() {
    // Has to come before pass_mutex_ is taken. The running pass holds that mutex and ends early
    // only because it sees Command differ from its own.
    Command = cmd::Idle;
    Wake();
    // The running pass sees the change within one poll and ends.
    std::lock_guard pass(pass_mutex_);
    if (file_) {
        // Closes without deleting: a stopped read-back leaves what was stored so far, whereas
        // End_Transfer removes a failed one.
        std::fclose(file_);
        file_ = nullptr;
    }
    source_.reset();
}

std::string TLink_Engine::Open_Error_Text() const {
    std::lock_guard lk(error_mutex_);
    return open_error_;
}

std::string TLink_Engine::Write_Failure(const std::string& prefix,
                                        const std::string& open_error) const {
    if (!Port_Open())
        return prefix + "the port is not open" +
               (open_error.empty() ? "" : " (" + open_error + ")");
    std::lock_guard lk(error_mutex_);
    return prefix + port_error_;
}

void TLink_Engine::Begin_Transfer(TArea area, std::uint32_t start, std::uint32_t end) {
    Area = int(area);
    Start_Address = start;
    End_Address = end;
    Address = start;
    Block_Count = 0;
    Error_Flag = 0;
    Transfer_Failed = 0;
    Resend_Flag = 0;
    block_tries_ = 0;
}

TStart_Result TLink_Engine::Start_Write(TArea area, std::uint32_t start, const std::string& file,
                                        bool firmware, std::uint64_t limit) {
    // Saves reading the file when the link is busy. The check that counts is made again in
    // Start_Guarded.
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    std::string bytes;
    // An empty image is the caller's to refuse; the link sends what it is given.
    if (const kolvex::Status loaded = Load_For_Limit(file, limit, false, bytes); !loaded)
        return TStart_Result::Refuse_File(loaded.reason);
    return Start_Write_Bytes(area, start, std::make_shared<const std::string>(std::move(bytes)),
                             firmware);
}

TStart_Result TLink_Engine::Start_Write_Bytes(TArea area, std::uint32_t start,
                                              std::shared_ptr<const std::string> bytes,
                                              bool firmware) {
    return Start_Guarded(cmd::Write_File, [&]() -> TStart_Result {
        if (!bytes)
            return TStart_Result::Refuse_File("nothing to write");
        // Closes a file that a reset left open, and marks the transfer as no read-back, so that a
        // failure deletes nothing.
        Take_File(nullptr, {}, false);
        source_ = std::move(bytes);
        source_at_ = 0;
        const std::uint64_t size = source_->size();
        Info_Enabled = firmware ? 1 : 0;
        Info_Start = start;
        // Starts equal to Info_Start and grows in Pass_Write by the bytes taken from the image, so
        // the zeros that pad the last block are not counted.
        Info_End = start;
        Info_Sum = 0;
        Begin_Transfer(area, start, start + std::uint32_t(size));
        return TStart_Result::Start(size);
    });
}

TStart_Result TLink_Engine::Start_Read(TArea area, std::uint32_t start, std::uint32_t end,
                                       const std::string& file) {
    return Start_Guarded(cmd::Read_To_File, [&]() -> TStart_Result {
        // Opening with "wb" empties an existing file, so it is done inside the guarded part, where
        // a busy link has already been refused.
        std::FILE* f = platform::Open_File(file, "wb");
        if (!f)
            return TStart_Result::Refuse_File("Cannot create " + file + ": " +
                                              std::strerror(errno));
        Take_File(f, file, true);
        Info_Enabled = 0;
        Begin_Transfer(area, start, end);
        return TStart_Result::Start();
    });
}

// The caller holds pass_mutex_, since the worker uses these fields during a pass.
void TLink_Engine::Take_File(std::FILE* f, const std::string& name, bool readback) {
    if (file_)
        std::fclose(file_);
    source_.reset();
    file_ = f;
    file_name_ = name;
    file_is_readback_ = readback;
}

TStart_Result TLink_Engine::Start_Guarded(int command,
                                          const std::function<TStart_Result()>& prepare) {
    // Refuses at once instead of waiting on pass_mutex_, which a running pass may hold for a whole
    // block. The test is repeated under the mutex, where no pass can be running.
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Ensure_Worker();
    std::lock_guard pass(pass_mutex_);
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    TStart_Result started = prepare();
    if (!started.ok())
        return started;
    // Set after prepare() and still under pass_mutex_, so a worker that notices it early waits for
    // the mutex and then finds the fields complete.
    Command = command;
    Wake();
    return started;
}

TStart_Result TLink_Engine::Start_Command(int command, const std::function<void()>& prepare) {
    return Start_Guarded(command, [&] {
        prepare();
        return TStart_Result::Start();
    });
}

TStart_Result TLink_Engine::Start_Protection_Read(const std::function<void()>& prepare) {
    return Start_Command(cmd::Read_Protection, [&] {
        Protection_Word = 0xFFFFFFFFu;
        Error_Flag = 0;
        Transfer_Failed = 0;
        No_Answer = 0;
        Area = int(TArea::Program);
        Address = Protection_Address;
        Start_Address = Protection_Address;
        End_Address = Protection_Address;
        // Runs last, so a transport can override the values set above.
        if (prepare)
            prepare();
    });
}

TStart_Result TLink_Engine::Write_File(TRegion_Kind kind, const std::string& file) {
    // Checked before the value reaches Region_Start and Region_Size, as an enum can carry a number
    // that names no region.
    if (const int k = int(kind); k < 0 || k > 3)
        return TStart_Result::Refuse_File("unknown memory region " + std::to_string(k));
    return Start_Write(TArea::Program, Region_Start(kind), file, kind == TRegion_Kind::Firmware,
                       Region_Size(kind));
}

TStart_Result TLink_Engine::Write_Bytes(TRegion_Kind kind,
                                        std::shared_ptr<const std::string> bytes) {
    if (const int k = int(kind); k < 0 || k > 3)
        return TStart_Result::Refuse_File("unknown memory region " + std::to_string(k));
    // A null pointer passes this test and is refused in Start_Write_Bytes.
    if (bytes && bytes->size() > Region_Size(kind))
        return TStart_Result::Refuse_File("more bytes than the memory region holds");
    return Start_Write_Bytes(TArea::Program, Region_Start(kind), std::move(bytes),
                             kind == TRegion_Kind::Firmware);
}

TStart_Result TLink_Engine::Read_To_File(TRegion_Kind kind, std::uint32_t length,
                                         const std::string& file) {
    if (const int k = int(kind); k < 0 || k > 3)
        return TStart_Result::Refuse_File("unknown memory region " + std::to_string(k));
    const std::uint32_t start = Region_Start(kind);
    return Start_Read(TArea::Program, start, start + length, file);
}

// Takes no pass_mutex_ and does not ask whether the link is idle. The overwritten Command makes
// the running pass stop, and the worker's next pass takes up the new one.
void TLink_Engine::Force_Command(int command) {
    Command = command;
    Ensure_Worker();
    Wake();
}

// ---- Worker thread ----------------------------------------------------------------------

bool TLink_Engine::Stopping() const {
    if (quitting_.load())
        return true;
    if (const std::uint64_t job = running_job_.load(); job != 0 && job == stopped_job_.load())
        return true;
    // With no pass running there is nothing to interrupt, so a Command set while a port job runs
    // does not cut the job's sleeps short.
    const int running = running_command_.load();
    return running != cmd::Idle && Command.load() != running;
}

bool TLink_Engine::Pause_Until(std::chrono::steady_clock::time_point until) {
    std::unique_lock lk(wake_mutex_);
    // wait_until returns the condition's final value, so a stop that coincides with the deadline
    // still counts as a stop.
    return !wake_.wait_until(lk, until, [this] { return Stopping(); });
}

bool TLink_Engine::Pause(milliseconds ms) {
    return Pause_Until(std::chrono::steady_clock::now() + ms);
}

bool TLink_Engine::Pause_Until_Input(std::chrono::steady_clock::time_point until, bool& input) {
    input = false;
    for (;;) {
        if (Stopping())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        // Without an open port no input can arrive, so the rest of the time is simply slept.
        if (!Port_Open())
            return Pause_Until(until);
        // In slices of one poll, so a stop request is seen within one.
        const auto slice = std::min(std::chrono::ceil<milliseconds>(until - now), Poll_Interval);
        // The slice is rounded up to whole milliseconds: 0.4 ms left would otherwise become 0 and
        // the loop would spin until the deadline. The price is an overrun of less than 1 ms.
        if (port_->Wait_Readable(slice)) {
            input = true;
            return !Stopping();
        }
    }
}

bool TLink_Engine::TCadence::Wait(milliseconds step, bool wake_on_input) {
    next_ += step;
    const auto now = std::chrono::steady_clock::now();
    // A poll that is already overdue is made now, and missed ones are not caught up in a burst.
    // With a step of 10 ms, waking at 12 instead of 10 leaves the next poll at 20; but if 20 is
    // due and it is already 35, the wait ends at once and the following poll is at 45.
    if (next_ < now)
        next_ = now;
    if (!wake_on_input)
        return engine_.Pause_Until(next_);
    bool input = false;
    const bool going_on = engine_.Pause_Until_Input(next_, input);
    if (input)
        next_ = std::chrono::steady_clock::now();
    return going_on;
}

TLink_Engine::TAnswer_Wait TLink_Engine::Await_Answer(milliseconds poll, int empty_polls) {
    int empty = 0;
    std::size_t previous = 0;
    TCadence cadence(*this);
    // Reports that never stop growing (another node's frames, a babbling
    // port) end the wait no later than silence would; the caller decides what
    // such an answer is worth (an acknowledgement fails, a presence answer is judged).
    const auto bound = std::chrono::steady_clock::now() + empty_polls * poll;
    for (;;) {
        if (Stopping())
            return TAnswer_Wait::Interrupted;
        if (!Port_Open())
            return TAnswer_Wait::Closed;
        const std::size_t waiting = port_->Bytes_Waiting();
        if (waiting == 0) {
            // The first look comes without a sleep, so with empty_polls at 3 silence is reported
            // on the third look, about two poll lengths after the start.
            if (++empty >= empty_polls)
                return TAnswer_Wait::Silent;
        } else if (waiting == previous) {
            // Two looks in a row with the same count end the wait: 8, 16, 16 waiting bytes settle
            // on the third.
            return TAnswer_Wait::Settled;
        } else {
            previous = waiting;
        }
        if (std::chrono::steady_clock::now() >= bound)
            return waiting == 0 ? TAnswer_Wait::Silent : TAnswer_Wait::Unsettled;
        // Input may end the sleep only before the first byte. Unread bytes keep the port readable,
        // so later sleeps would end at once and two quick looks with equal counts would pass for a
        // complete answer.
        if (!cadence.Wait(poll, waiting == 0))
            return TAnswer_Wait::Interrupted;
    }
}

bool TLink_Engine::Open_On_Worker(const TPort_Settings& settings) {
    if (!port_)
        port_ = factory_();
    port_->Close();
    follow_claim_ = false;
    std::string lost;
    {
        std::lock_guard lk(error_mutex_);
        lost = claim_lost_;
    }
    // claim_lost_ stays set, so further reopens are refused as well until Open_Port clears it.
    if (!lost.empty()) { // taken while it was closed: not opened again
        {
            std::lock_guard lk(error_mutex_);
            open_error_ = lost;
        }
        open_refused_ = true;
        Connected = 0;
        return false;
    }
    bool ok = port_->Open(Port_Name, settings);
    std::string error = ok ? std::string() : port_->Error_Text();
    bool refused = false;
    if (!ok && port_->Held_Elsewhere()) {
        refused = true;
        // The wording depends on history: a port this link had open since Open_Port was taken
        // meanwhile, otherwise it was held from the start.
        error = opened_once_ ? platform::Port_Taken_Text(Port_Name)
                             : platform::Port_Held_Text(Port_Name);
    }
    if (ok) {
        // The device opened may be back from the boot entry under another
        // number than the one claimed, and a record of the claim may have
        // been removed meanwhile: the claim is checked and takes that one too.
        std::lock_guard lk(claim_mutex_);
        if (const kolvex::Status claimed = platform::Extend_Claim(Port_Name, claim_); !claimed) {
            port_->Close();
            ok = false;
            refused = true;
            error = claimed.reason;
        }
    }
    {
        std::lock_guard lk(error_mutex_);
        open_error_ = error;
    }
    open_refused_ = refused;
    if (ok)
        opened_once_ = true;
    Connected = ok ? 1 : 0;
    return ok;
}

void TLink_Engine::Close_On_Worker() {
    if (port_)
        port_->Close();
    Connected = 0;
    // From here the idle worker wakes every Claim_Follow_Poll to extend the claim, until the port
    // is opened again or following fails.
    follow_claim_ = true;
}

void TLink_Engine::Follow_Claim() {
    std::lock_guard lk(claim_mutex_);
    if (!claim_.Held()) {
        // A worker ends with following switched on, so one started after Close_Port has let the
        // claim go arrives here once and then sleeps without a timeout.
        follow_claim_ = false;
        return;
    }
    if (const kolvex::Status claimed = platform::Extend_Claim(Port_Name, claim_); !claimed) {
        // One failure ends the following. Its reason is kept for Open_On_Worker, which then
        // refuses to open the port.
        follow_claim_ = false;
        std::lock_guard e(error_mutex_);
        claim_lost_ = claimed.reason;
    }
}

bool TLink_Engine::Send(std::string_view bytes) {
    if (!Port_Open())
        return false;
    // Leftovers of an earlier answer would otherwise be counted by Await_Answer as part of the
    // next one.
    port_->Discard_Input();
    if (port_->Write(bytes, quitting_))
        return true;
    std::lock_guard lk(error_mutex_);
    port_error_ = port_->Error_Text();
    return false;
}

void TLink_Engine::Set_Idle(int command) {
    int expected = command;
    // Clears Command only if it is still the one that was running. A reset forced in during a
    // write's last pass therefore survives the write's own return to idle.
    Command.compare_exchange_strong(expected, cmd::Idle);
}

void TLink_Engine::Worker_Main() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lk(wake_mutex_);
            // Idle: sleep until a command or a port job arrives; while the
            // port is closed, follow its claim meanwhile.
            const auto ready = [&] {
                return quit_ || !jobs_.empty() || Command.load() != cmd::Idle;
            };
            if (!follow_claim_) {
                wake_.wait(lk, ready);
            } else if (!wake_.wait_for(lk, Claim_Follow_Poll, ready)) {
                // Extending the claim is done without wake_mutex_, so the window's thread can
                // queue jobs or set commands meanwhile.
                lk.unlock();
                Follow_Claim();
                continue;
            }
            // Tested before the queue, so jobs still waiting when the worker is told to end are
            // not run.
            if (quit_)
                break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            // Runs without wake_mutex_, which the job's own pauses need to take. Going back to the
            // top afterwards lets queued jobs go ahead of the next pass.
            job();
            continue;
        }
        {
            std::lock_guard pass(pass_mutex_);
            // Read again under pass_mutex_, because the command may have been cleared since the
            // loop woke. The same copy goes to running_command_, so a later change shows as a
            // difference.
            const int command = Command.load();
            if (command != cmd::Idle) {
                running_command_ = command;
                One_Pass(command);
                running_command_ = cmd::Idle;
            }
        }
        // Offers the window's thread a chance to take pass_mutex_ between two passes of a long
        // transfer.
        std::this_thread::yield();
    }
    {
        std::lock_guard lk(wake_mutex_);
        jobs_.clear();
    }
    {
        // A transfer cut off by closing the port has failed.
        std::lock_guard pass(pass_mutex_);
        const int command = Command.load();
        if ((file_ || source_) && (command == cmd::Read_To_File || command == cmd::Write_File)) {
            Error_Flag = 1;
            Transfer_Failed = 1;
            End_Transfer(command, true);
        }
    }
    Close_On_Worker();
    // Destroyed here because the port was also created on this thread, by the factory call in
    // Open_On_Worker.
    port_.reset();
    std::lock_guard last(wake_mutex_); // see Shut_Down
}

void TLink_Engine::One_Pass(int command) {
    switch (command) {
    case cmd::Read_To_File:
        Pass_Read(command);
        break;
    case cmd::Write_File:
        Pass_Write(command);
        break;
    case cmd::Reset: // back to idle, nothing sent; the file stays open
        Set_Idle(command);
        break;
    default:
        // The hook has to see to it that Command returns to idle, or the loop calls it again for
        // the same command.
        Other_Pass(command);
        break;
    }
}

void TLink_Engine::End_Transfer(int command, bool failed) {
    source_.reset();
    if (file_) {
        // Buffered bytes are written out by the close, so a full disk may show only in its result.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed && command == cmd::Read_To_File) { // the last bytes did not reach the disk
            Error_Flag = 1;
            Transfer_Failed = 1;
            failed = true;
        }
    }
    if (failed && file_is_readback_) {
        // A partial read-back is of no use; only a file of our own is removed.
        std::error_code ec;
        // Done after the file is closed, as Windows does not normally delete a file that is still
        // open.
        const auto path = kolvex::Path_From_Utf8(file_name_);
        if (std::filesystem::is_regular_file(path, ec))
            std::filesystem::remove(path, ec);
    }
}

void TLink_Engine::Block_Failed(int command) {
    Error_Flag = 1;
    // Counts failures of one block, as a success sets it back to 0. With a limit of 3, two
    // failures leave Command and Address as they are, so the next pass tries the same block, and
    // the third ends the transfer.
    if (++block_tries_ >= config_.max_block_tries) {
        // Bounded: a converter that keeps refusing one block ends the transfer.
        Transfer_Failed = 1;
        End_Transfer(command, true);
        Set_Idle(command);
    }
}

void TLink_Engine::Pass_Read(int command) {
    // The end is noticed one pass after the last block, and an empty range finishes here without
    // any traffic.
    if (Address.load() >= End_Address.load()) {
        End_Transfer(command, false);
        Set_Idle(command);
        return;
    }
    std::vector<std::uint8_t> bytes;
    const TWait w = Fetch_Block(TArea(Area.load()), Address.load(), bytes);
    if (w == TWait::Interrupted)
        return;
    if (w == TWait::Fail) {
        Block_Failed(command);
        // If Block_Failed has just ended the transfer, Command no longer matches the running pass
        // and this pause returns at once.
        Pause(config_.failed_read_pause);
        return;
    }
    if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        // A read-back that cannot be stored is a failed transfer, not a short file.
        Error_Flag = 1;
        Transfer_Failed = 1;
        End_Transfer(command, true);
        Set_Idle(command);
        return;
    }
    block_tries_ = 0;
    ++Block_Count;
    // Moves on only after the block is stored, so a failed or interrupted pass asks for the same
    // address again.
    Address += config_.block_size;
}

void TLink_Engine::Pass_Write(int command) {
    if (Address.load() >= End_Address.load()) {
        End_Transfer(command, false);
        // Comes before Set_Idle: while Command still holds the write, Stopping() stays false for
        // what the hook sends, and the window sees idle only once that is done.
        Write_Finished();
        Set_Idle(command);
        return;
    }
    if (!Resend_Flag.load()) {
        // Zeros fill up a short last block. An image of 200 bytes at 0x1000 with blocks of 128
        // goes out as 128 bytes, then 72 bytes and 56 zeros; Address ends at 0x1100 and Info_End
        // at 0x10C8.
        std::fill(block_.begin(), block_.end(), std::uint8_t(0));
        std::size_t got = 0;
        if (source_) {
            // The inner minimum keeps the subtraction from wrapping round should source_at_ lie
            // beyond the end.
            got = std::min(block_.size(), source_->size() - std::min(source_at_, source_->size()));
            std::copy_n(source_->begin() + std::ptrdiff_t(source_at_), got, block_.begin());
            source_at_ += got;
        }
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < got; ++i)
            sum += block_[i];
        Info_End += std::uint32_t(got);
        Info_Sum += sum;
    } else if (config_.resend_clears_error) {
        Error_Flag = 0; // the same block again, already counted in Info_Sum
    }
    Resend_Flag = 0;
    const TWait w = Send_Block(TArea(Area.load()), Address.load(), Byte_View(block_));
    if (w == TWait::Ok) {
        block_tries_ = 0;
        ++Block_Count;
        Address += config_.block_size;
        return;
    }
    // Interrupted or refused: the same bytes go again at the next pass.
    Resend_Flag = 1;
    if (w == TWait::Fail)
        Block_Failed(command);
}

} // namespace bootlink
