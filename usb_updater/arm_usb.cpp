/*
 * Talks to the converter's boot loader over a serial port: it writes files to memory and reads
 * memory into files block by block, reads the protection word, erases external memory and starts
 * the application. Calls from the window's thread prepare shared state, set Command and wake one
 * worker thread, which alone touches port_. The worker runs queued port jobs first and then one
 * pass of the current command, repeating until Command is idle again. A pass runs under
 * pass_mutex_, which the start methods also take, so addresses, flags and file_ are not set up
 * anew in the middle of a block. The port has to be opened, and the boot loader entered, before a
 * command can get an answer.
 */
#include "arm_usb.h"

#include "Platform.h"

#include <QSerialPort>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

using namespace bootlink;

// ---- Qt Serial Port ------------------------------------------------------------

namespace {

// Used in blocking style from the worker thread, which runs no Qt event loop, so data moves only
// inside the waitFor calls. error_ keeps the last failure text and is not cleared by a later
// success.
class TQt_Serial_Port : public TSerial_Port {
  public:
    bool Open(const std::string& device, bool raise_dtr) override {
        port_.setPortName(QString::fromStdString(device));
        port_.setBaudRate(115200);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        port_.setReadBufferSize(8192);
        if (!port_.open(QIODevice::ReadWrite)) {
            error_ = "Cannot open port " + device + ": " + port_.errorString().toStdString();
            return false;
        }
        // A pseudo-terminal has no modem lines; a refused DTR is no failure.
        if (raise_dtr)
            port_.setDataTerminalReady(true);
        // Drops the error that a refused DTR leaves behind, so that it is not taken for a fault of
        // a later call.
        port_.clearError();
        return true;
    }
    void Close() override {
        if (port_.isOpen())
            port_.close();
    }
    bool Is_Open() const override { return port_.isOpen(); }
    bool Write(std::string_view bytes) override {
        if (!port_.isOpen()) {
            // The earlier error is added in brackets, so that a write after a failed open also
            // tells why the port is not open.
            error_ = "Write error on port " + port_.portName().toStdString() +
                     ": the port is not open" + (error_.empty() ? "" : " (" + error_ + ")");
            return false;
        }
        if (port_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return Write_Failed();
        // write() only fills Qt's buffer; this loop pushes the bytes out. Port_Write_Timeout
        // bounds each wait, not the whole write, so a long line that keeps moving does not time
        // out.
        while (port_.bytesToWrite() > 0)
            if (!port_.waitForBytesWritten(int(Port_Write_Timeout.count())))
                return Write_Failed();
        return true;
    }
    std::size_t Bytes_Waiting() override {
        if (!port_.isOpen())
            return 0;
        // A wait of 0 ms collects what has already arrived without blocking. With no event loop on
        // this thread, bytesAvailable() alone would not see new bytes.
        port_.waitForReadyRead(0);
        return std::size_t(port_.bytesAvailable());
    }
    std::string Read_All() override {
        if (!port_.isOpen())
            return {};
        const QByteArray b = port_.readAll();
        return std::string(b.constData(), std::size_t(b.size()));
    }
    void Discard_Output() override {
        if (port_.isOpen())
            port_.clear(QSerialPort::Output);
    }
    void Discard_Input() override {
        if (port_.isOpen())
            port_.clear(QSerialPort::Input);
    }
    std::string Error_Text() const override { return error_; }

  private:
    bool Write_Failed() {
        error_ = "Write error on port " + port_.portName().toStdString() + ": " +
                 port_.errorString().toStdString();
        return false;
    }

    QSerialPort port_;
    std::string error_;
};

} // namespace

std::unique_ptr<TSerial_Port> Make_Qt_Serial_Port() {
    return std::make_unique<TQt_Serial_Port>();
}

// ---- Window's thread -------------------------------------------------------------

Tarm_SER::Tarm_SER(std::string port_name, TSerial_Link_Timing timing, Port_Factory factory)
    : Port_Name(std::move(port_name)), timing_(timing), factory_(std::move(factory)) {}

// quit_ ends the worker's loop and quitting_ ends a poll inside a running pass. quit_ is set under
// wake_mutex_ so that the worker cannot test it, miss the notification and then sleep on. Jobs
// still queued are dropped.
Tarm_SER::~Tarm_SER() {
    if (worker_) {
        {
            std::lock_guard lk(wake_mutex_);
            quit_ = true;
        }
        quitting_ = true;
        wake_.notify_all();
        // The worker must be gone before file_ is closed, since a pass may still be reading or
        // writing it.
        worker_->wait();
    }
    if (file_)
        std::fclose(file_);
}

// Command is changed without wake_mutex_, so the worker could find it idle just before the change
// and fall asleep just after the notification. Taking the lock once closes that gap: by then the
// worker is either asleep, and gets woken, or has yet to test Command.
void Tarm_SER::Wake() {
    { std::lock_guard lk(wake_mutex_); }
    wake_.notify_all();
}

// worker_ is tested and set without a lock, so this belongs to the window's thread alone.
void Tarm_SER::Ensure_Worker() {
    if (worker_)
        return;
    // A QThread, not a bare std::thread, so the port finds an event dispatcher.
    worker_.reset(QThread::create([this] { Worker_Main(); }));
    worker_->start();
}

// Waits at most Port_Job_Timeout. False means the job had not finished by then; it is not
// cancelled and may still run, so whatever it captures must outlive this call. For the same reason
// the promise is shared. Calling this on the worker would make it wait for itself until the
// timeout.
bool Tarm_SER::Run_On_Worker(std::function<void()> job) {
    Ensure_Worker();
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        std::lock_guard lk(wake_mutex_);
        jobs_.push_back([job = std::move(job), done] {
            job();
            done->set_value();
        });
    }
    wake_.notify_all();
    return finished.wait_for(Port_Job_Timeout) == std::future_status::ready;
}

// Returns without waiting. The result appears later in Connected and, after a failure, in
// Open_Error().
void Tarm_SER::Open_Port() {
    Ensure_Worker();
    {
        std::lock_guard lk(wake_mutex_);
        jobs_.push_back([this] { Open_On_Worker(true); });
    }
    wake_.notify_all();
}

std::string Tarm_SER::Open_Error() const {
    std::lock_guard lk(error_mutex_);
    return open_error_;
}

TBring_Up_Result Tarm_SER::Enter_Boot(TEvent_Pump& pump) {
    // Shared, not on this stack: a job that outlives its wait must not write into it.
    struct TSent {
        bool ok = false;
        std::string error;
    };
    auto sent = std::make_shared<TSent>();
    const bool ran = Run_On_Worker([this, sent] {
        // Without a port, ok stays false and the error text empty, which leads to the general
        // write error below.
        if (!port_)
            return;
        port_->Discard_Output();
        port_->Discard_Input();
        sent->ok = port_->Write(Boot_Entry_Line);
        if (!sent->ok) {
            sent->error = port_->Error_Text();
            return;
        }
        port_->Close();
        Connected = 0;
    });
    if (!ran || !sent->ok) {
        TBring_Up_Result r;
        r.outcome = TBring_Up_Result::Port_Error;
        // sent is read only when the job has finished; after a timeout the worker may still be
        // writing to it.
        r.reason = ran && !sent->error.empty() ? sent->error : "Write error on port " + Port_Name;
        return r;
    }
    // With 3 pumped and 2 quiet steps of 100 ms, for example, the wait is 500 ms and the window
    // handles messages only during the first 300.
    for (int i = 0; i < timing_.boot_pumped_steps; ++i) {
        std::this_thread::sleep_for(timing_.boot_step);
        pump.Process_Messages();
    }
    for (int i = 0; i < timing_.boot_quiet_steps; ++i)
        std::this_thread::sleep_for(timing_.boot_step);
    // Reopened without raising DTR, unlike the first open. The Ok returned below means that the
    // boot line was sent; whether this open worked shows in Connected.
    Run_On_Worker([this] { Open_On_Worker(false); });
    return TBring_Up_Result::Ok();
}

// The jobs run in the order queued, so the boot line still follows the open when opening takes
// longer than open_settle.
TBring_Up_Result Tarm_SER::Bring_Up(TEvent_Pump& pump) {
    Open_Port();
    std::this_thread::sleep_for(timing_.open_settle);
    return Enter_Boot(pump);
}

// Without a worker no port was ever opened, so there is nothing to close. The job runs between two
// passes, not inside one.
void Tarm_SER::Close_Port() {
    if (!worker_)
        return;
    Run_On_Worker([this] {
        if (port_)
            port_->Close();
        Connected = 0;
    });
}

// The caller holds pass_mutex_. `end` is the first address past the transfer: the passes stop as
// soon as Address reaches it, so start == end moves no block.
void Tarm_SER::Begin_Transfer(TArea area, std::uint32_t start, std::uint32_t end) {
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

TStart_Result Tarm_SER::Start_Simple(int command, TArea area, std::uint32_t address) {
    // Tested twice: here without the lock, so that a busy link is refused at once instead of after
    // the running pass, and again under pass_mutex_, where the answer is binding.
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Ensure_Worker();
    std::lock_guard pass(pass_mutex_);
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Area = int(area);
    Address = address;
    Error_Flag = 0;
    Transfer_Failed = 0;
    No_Answer = 0;
    if (command == cmd::Read_Protection)
        Protection_Word = 0xFFFFFFFFu; // reads all ones until the read has finished
    // Set after the fields above, because the worker acts on them as soon as it sees the command.
    Command = command;
    Wake();
    return TStart_Result::Start();
}

TStart_Result Tarm_SER::Start_Write(TArea area, std::uint32_t start, const std::string& file,
                                    bool firmware) {
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Ensure_Worker();
    std::lock_guard pass(pass_mutex_);
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    // The new file is opened and measured before file_ is replaced, so a refusal leaves the
    // earlier state untouched.
    std::FILE* f = platform::Open_File(file, "rb");
    if (!f)
        return TStart_Result::Refuse_File("Cannot open " + file + ": " + std::strerror(errno));
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0) {
        std::fclose(f);
        return TStart_Result::Refuse_File("Cannot read the length of " + file);
    }
    // A file can still be open here although the link is idle, since Reset_Link ends a transfer
    // without closing it.
    if (file_)
        std::fclose(file_);
    file_ = f;
    File_Name = file;
    Info_Enabled = firmware ? 1 : 0;
    Info_Start = Firmware_Start;
    // The info block begins as an empty range with sum 0; Pass_Write extends it with each block it
    // takes from the file.
    Info_End = Firmware_Start;
    Info_Sum = 0;
    Begin_Transfer(area, start, start + std::uint32_t(size));
    Command = cmd::Write_File;
    Wake();
    return TStart_Result::Start(std::uint64_t(size));
}

TStart_Result Tarm_SER::Start_Read(TArea area, std::uint32_t start, std::uint32_t end,
                                   const std::string& file) {
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Ensure_Worker();
    std::lock_guard pass(pass_mutex_);
    if (Command.load() != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    // Opening with "wb" empties an existing file at once, even if the read fails later.
    std::FILE* f = platform::Open_File(file, "wb");
    if (!f)
        return TStart_Result::Refuse_File("Cannot create " + file + ": " + std::strerror(errno));
    if (file_)
        std::fclose(file_);
    file_ = f;
    File_Name = file;
    Info_Enabled = 0;
    Begin_Transfer(area, start, end);
    Command = cmd::Read_To_File;
    Wake();
    return TStart_Result::Start();
}

// A successful start says nothing about the result: the word is in Protection_Word once Command
// has gone back to idle.
TStart_Result Tarm_SER::Read_Protection() {
    return Start_Simple(cmd::Read_Protection, TArea::Program, Protection_Address);
}

TStart_Result Tarm_SER::Write_File(TRegion_Kind kind, const std::string& file) {
    return Start_Write(TArea::Program, Region_Start(kind), file, kind == TRegion_Kind::Firmware);
}

TStart_Result Tarm_SER::Read_To_File(TRegion_Kind kind, std::uint32_t length,
                                     const std::string& file) {
    const std::uint32_t start = Region_Start(kind);
    return Start_Read(TArea::Program, start, start + length, file);
}

// Any region name other than "Var" is taken as PG.
TStart_Result Tarm_SER::Write_External(const std::string& region, const std::string& file) {
    return Start_Write(TArea::External, region == "Var" ? Var_Start : PG_Start, file, false);
}

TStart_Result Tarm_SER::Read_External(const std::string& region, std::uint32_t length,
                                      const std::string& file) {
    const bool var = region == "Var";
    const std::uint32_t start = var ? Var_Start : PG_Start;
    // The region's last address serves as the end because whole blocks are read: from 0x0 to 0xFFF
    // in blocks of 0x100, say, the block at 0xF00 is still fetched and 0x1000 ends the read.
    const std::uint32_t end = length == 0 ? (var ? Var_Last : PG_Last) : start + length;
    return Start_Read(TArea::External, start, end, file);
}

TStart_Result Tarm_SER::Erase_External() {
    return Start_Simple(cmd::Erase, TArea::External, 0x0);
}

TStart_Result Tarm_SER::Start_Jump() {
    return Start_Simple(cmd::Jump, TArea::Program, Protection_Address);
}

// Neither tests for busy nor takes pass_mutex_, so it gets through during a transfer. The running
// pass notices the changed Command at its next poll and returns; the worker's next pass then finds
// the reset and goes idle.
void Tarm_SER::Reset_Link() {
    Command = cmd::Reset;
    Ensure_Worker();
    Wake();
}

void Tarm_SER::Stop_Transfer() {
    // Must come before the lock: the change is what makes a waiting pass give up, and only when
    // that pass has let go of pass_mutex_ may its file be closed.
    Command = cmd::Idle;
    // The running pass sees the change within one poll and ends.
    std::lock_guard pass(pass_mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// ---- Worker thread -----------------------------------------------------------------

void Tarm_SER::Open_On_Worker(bool raise_dtr) {
    if (!port_)
        port_ = factory_();
    port_->Close();
    const bool ok = port_->Open(platform::Port_Bare_Form(Port_Name), raise_dtr);
    if (!ok) {
        std::lock_guard lk(error_mutex_);
        open_error_ = port_->Error_Text();
    }
    Connected = ok ? 1 : 0;
}

void Tarm_SER::Worker_Main() {
    for (;;) {
        std::function<void()> job;
        int command = cmd::Idle;
        {
            std::unique_lock lk(wake_mutex_);
            // Idle: sleep until a command or a port job arrives.
            wake_.wait(lk, [&] { return quit_ || !jobs_.empty() || Command.load() != cmd::Idle; });
            // Quitting goes before jobs and jobs before commands, so a queued open or close gets
            // in between two blocks of a transfer.
            if (quit_)
                break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            job();
            continue;
        }
        {
            std::lock_guard pass(pass_mutex_);
            // Read again under the lock, because Stop_Transfer may have set it to idle since the
            // wake-up. The lock covers a single pass, which gives other threads a chance to take
            // it between blocks.
            command = Command.load();
            if (command != cmd::Idle)
                One_Pass(command);
        }
        std::this_thread::yield();
    }
    // Closed and destroyed on the thread that created it, as a QSerialPort requires.
    if (port_)
        port_->Close();
    port_.reset();
}

bool Tarm_SER::Interrupted(int command) const {
    return quitting_.load() || Command.load() != command;
}

// Goes idle only if Command is still the one this pass worked on. If Reset_Link stored its command
// during a write, the exchange finds a different value and leaves the reset for the next pass.
void Tarm_SER::Set_Idle(int command) {
    int expected = command;
    Command.compare_exchange_strong(expected, cmd::Idle);
}

// A transfer pass handles one block and leaves Command as it is, so the worker's loop returns here
// for the next one.
void Tarm_SER::One_Pass(int command) {
    switch (command) {
    case cmd::Read_To_File:
        Pass_Read(command);
        break;
    case cmd::Write_File:
        Pass_Write(command);
        break;
    case cmd::Erase:
        Pass_Erase(command);
        break;
    case cmd::Read_Protection:
        Pass_Protection(command);
        break;
    case cmd::Jump:
        Pass_Jump(command);
        break;
    default: // 7 (reset) and anything unknown: back to idle, nothing sent
        Set_Idle(command);
        break;
    }
}

// Old input is thrown away first, so that a late answer to an earlier line is not taken for the
// answer to this one. The passes wait for an answer only after true, which is why the Await
// methods use port_ untested.
bool Tarm_SER::Send_Line(std::string_view line) {
    if (!port_ || !port_->Is_Open())
        return false;
    port_->Discard_Output();
    port_->Discard_Input();
    return port_->Write(line);
}

// The answer counts as complete when two polls in a row see the same number of bytes: counts of 0,
// 3, 6, 6 lead to a read at the fourth poll. Empty polls are limited by Ack_Empty_Polls, so
// silence ends in Fail.
Tarm_SER::TWait Tarm_SER::Await_Ack(int command) {
    int empty_polls = 0;
    std::size_t previous = 0;
    TPoll_Cadence cadence;
    for (;;) {
        if (Interrupted(command))
            return TWait::Interrupted;
        const std::size_t waiting = port_->Bytes_Waiting();
        if (waiting == 0) {
            if (++empty_polls >= Ack_Empty_Polls)
                return TWait::Fail;
        } else if (waiting == previous) {
            return Is_Acknowledged(port_->Read_All()) ? TWait::Ok : TWait::Fail;
        } else {
            previous = waiting;
        }
        cadence.Wait(Poll_Interval);
    }
}

Tarm_SER::TWait Tarm_SER::Await_Data(int command) {
    std::memset(buffer_, 0, sizeof buffer_);
    buffer_count_ = 0;
    answer_bytes_ = 0;
    int polls = 0;
    TWait result = TWait::Fail;
    TPoll_Cadence cadence;
    for (;;) {
        if (Interrupted(command))
            return TWait::Interrupted;
        if (port_->Bytes_Waiting() >= std::size_t(Data_Answer_Min_Bytes))
            break;
        if (++polls >= Data_Answer_Polls) {
            // The count is kept on failure too: Pass_Protection uses it to tell a silent converter
            // from one that answered too little.
            answer_bytes_ = port_->Read_All().size();
            return TWait::Fail;
        }
        cadence.Wait(Poll_Interval);
    }
    // The minimum length has arrived; one more interval lets the rest of the answer follow before
    // it is read.
    cadence.Wait(Poll_Interval);
    const std::string raw = port_->Read_All();
    answer_bytes_ = raw.size();
    const TData_Answer answer = Decode_Data_Answer(raw);
    // Limited to the size of buffer_, however long the decoded answer is. The bytes are stored
    // even when the answer is not good.
    buffer_count_ = int(std::min(answer.bytes.size(), sizeof buffer_));
    std::copy_n(answer.bytes.begin(), buffer_count_, buffer_);
    if (answer.good)
        result = TWait::Ok;
    port_->Read_All(); // whatever follows the answer is thrown away
    return result;
}

void Tarm_SER::End_Transfer(int command, bool send_info) {
    if (file_) {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        // fclose writes out what is still buffered, so a full disk may show only here. For a
        // written file, which was merely read, the result does not matter.
        if (!closed && command == cmd::Read_To_File) { // the last bytes did not reach the disk
            Error_Flag = 1;
            Transfer_Failed = 1;
        }
    }
    if (send_info) {
        const TInfo_Block info{Info_Start.load(), Info_End.load(), Info_Sum.load()};
        const auto bytes = info.Bytes_LE();
        Send_Line(Data_Line(TArea::Program, Info_Block_Address, code::Write_Info, bytes));
    }
    // Done last, so that whoever sees the link idle finds the file closed and the flags final.
    Set_Idle(command);
}

// Error_Flag marks any failed try and stays set for the rest of the transfer, while
// Transfer_Failed means it was given up. If the limit were 3, two failures followed by a success
// would leave Error_Flag at 1, Transfer_Failed at 0 and the count back at 0.
void Tarm_SER::Block_Failed(int command) {
    Error_Flag = 1;
    if (++block_tries_ >= Max_Block_Tries) {
        // Bounded: a converter that keeps refusing one block ends the transfer.
        Transfer_Failed = 1;
        End_Transfer(command, false);
    }
}

void Tarm_SER::Pass_Read(int command) {
    if (Address.load() >= End_Address.load()) {
        End_Transfer(command, false);
        return;
    }
    TWait w = TWait::Fail;
    if (Send_Line(Command_Line(TArea(Area.load()), Address.load(), code::Read_Block,
                               unsigned(Block_Size))))
        w = Await_Data(command);
    if (w == TWait::Interrupted)
        return;
    if (w == TWait::Ok) {
        const auto count = std::size_t(buffer_count_);
        if (!file_ || std::fwrite(buffer_, 1, count, file_) != count) {
            // A read-back that cannot be stored is a failed transfer, not a short file.
            Error_Flag = 1;
            Transfer_Failed = 1;
            End_Transfer(command, false);
            return;
        }
        block_tries_ = 0;
        ++Block_Count;
        Address += std::uint32_t(Block_Size);
        return;
    }
    // Address has not moved, so the next pass asks for the same block again.
    Block_Failed(command);
    std::this_thread::sleep_for(Failed_Read_Pause);
}

void Tarm_SER::Pass_Write(int command) {
    if (Address.load() >= End_Address.load()) {
        End_Transfer(command, Info_Enabled.load() == 1);
        return;
    }
    // A resend skips this part: reading again would move on in the file, and adding again would
    // count the block twice in the sum.
    if (!Resend_Flag.load()) {
        std::memset(buffer_, 0, Block_Size);
        block_bytes_ = file_ ? std::fread(buffer_, 1, Block_Size, file_) : 0;
        if (Info_Enabled.load() == 1) {
            TInfo_Block info{Info_Start.load(), Info_End.load(), Info_Sum.load()};
            // Only bytes from the file are added, not the zeros that fill up the last block. If
            // Block_Size were 256, a 600-byte file would go out as three blocks, the last with 88
            // file bytes and 168 zeros.
            info.Add(Byte_View(buffer_, block_bytes_));
            Info_End = info.end;
            Info_Sum = info.sum;
        }
    }
    Resend_Flag = 0;
    TWait w = TWait::Fail;
    if (Send_Line(Data_Line(TArea(Area.load()), Address.load(), code::Write_Block,
                            Byte_View(buffer_, Block_Size))))
        w = Await_Ack(command);
    if (w == TWait::Ok) {
        block_tries_ = 0;
        ++Block_Count;
        Address += std::uint32_t(Block_Size);
        return;
    }
    // Interrupted or refused: the same bytes go again at the next pass.
    Resend_Flag = 1;
    // An interruption does not count as a failed try.
    if (w == TWait::Fail)
        Block_Failed(command);
}

void Tarm_SER::Pass_Erase(int command) {
    TWait w = TWait::Fail;
    if (Send_Line(Command_Line(TArea(Area.load()), Address.load(), code::Erase_External, 0)))
        w = Await_Ack(command);
    if (w != TWait::Ok)
        Error_Flag = 1;
    // The pause comes before going idle, so that no new command can start until it is over. The
    // erase is tried once; a missing acknowledgement only sets Error_Flag.
    std::this_thread::sleep_for(Erase_Pause);
    Set_Idle(command);
}

void Tarm_SER::Pass_Protection(int command) {
    Protection_Word = 0xFFFFFFFFu;
    TWait w = TWait::Fail;
    std::memset(buffer_, 0, sizeof buffer_);
    answer_bytes_ = 0;
    if (Send_Line(Command_Line(TArea::Program, Protection_Address, code::Read_Block,
                               unsigned(Block_Size))))
        w = Await_Data(command);
    // Leaves Protection_Word at all ones, as no read has finished.
    if (w == TWait::Interrupted)
        return;
    if (w != TWait::Ok) {
        Error_Flag = 1;
        No_Answer = answer_bytes_ == 0 ? 1 : 0;
    }
    Protection_Word = Protection_From_Bytes(Byte_View(buffer_, 4));
    Set_Idle(command);
}

// No answer is awaited, so going idle does not show that the jump took place.
void Tarm_SER::Pass_Jump(int command) {
    Send_Line(Command_Line(TArea(Area.load()), Address.load(), code::Jump, 0));
    Set_Idle(command);
}
