/*
 * Drives the converter's boot loader through a USB-to-CAN adapter, with one worker thread that
 * owns the serial port. Callers reach it in two ways: Run_Job hands over a function and blocks
 * until it has run, while the start operations fill shared fields, set Command and leave the work
 * to the worker. A transfer then takes one pass per block until a pass sets Command back to Idle.
 * Bring_Up comes first, as it starts the worker and gets the converter into its boot loader;
 * Write_Info_Block belongs after Write_File, whose address range and byte sum it sends.
 */
#include "UUSB_CAN.h"

#include "Utf8Path.h"

#include <QSerialPort>
#include <QThread>

#include <chrono>
#include <thread>

namespace kolvex::can {

using bootlink::TArea;
using bootlink::TRegion_Kind;
using bootlink::TStart_Result;
namespace cmd = bootlink::cmd;
namespace code = bootlink::code;

namespace {

void Sleep_Ms(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Also the length read for the project block: Pass_Read_16 copies Project_Block_Size bytes out of
// such an answer, so that size must not exceed this one.
constexpr int Protection_Read_Length = 16;

} // namespace

// The adapter's serial port, used only on the worker thread.
class TUSB_CAN::TPort {
  public:
    explicit TPort(const std::string& name) : name_(name) {
        port_.setPortName(QString::fromStdString(name));
    }

    bool Open() {
        port_.setBaudRate(Port_Bit_Rate);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (port_.open(QIODevice::ReadWrite))
            return true;
        // Kept because the worker only notes that opening failed. Write_Line adds this text to its
        // own error later, which is how the reason reaches the caller.
        open_error_ = port_.errorString().toStdString();
        return false;
    }

    // Discards pending output and input, then writes the line with CR LF.
    std::string Write_Line(std::string_view text) {
        if (!port_.isOpen())
            return "Cannot write to " + name_ + ": the port is not open" +
                   (open_error_.empty() ? std::string() : " (" + open_error_ + ")");
        // Anything received before this point is lost, so an answer has to be read before the next
        // line is written. Output still held by the driver is dropped as well; the pauses between
        // lines give each one time to leave.
        Discard();
        const std::string wire = Adapter_Line(text);
        const qint64 written = port_.write(wire.data(), static_cast<qint64>(wire.size()));
        if (written != static_cast<qint64>(wire.size()) ||
            !port_.waitForBytesWritten(Write_Timeout_Ms))
            return "Cannot write to " + name_ + ": " + port_.errorString().toStdString();
        return {};
    }

    void Discard() {
        if (!port_.isOpen())
            return;
        port_.clear(QSerialPort::Output);
        port_.clear(QSerialPort::Input);
    }

    // Bytes waiting: what the driver holds plus what the port object buffered.
    qint64 Waiting() {
        if (!port_.isOpen())
            return 0;
        // The worker runs no Qt event loop, so the port object needs a wait call to take bytes
        // over from the driver. The zero time-out makes it a poll that does not block.
        port_.waitForReadyRead(0);
        return port_.bytesAvailable();
    }

    std::string Read_All() {
        const QByteArray bytes = port_.readAll();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

  private:
    static constexpr int Write_Timeout_Ms = 2000;
    const std::string name_;
    QSerialPort port_;
    std::string open_error_;
};

TUSB_CAN::TUSB_CAN(std::string port_name, TCan_Timing timing)
    : Port_Name(std::move(port_name)), timing_(timing) {}

TUSB_CAN::~TUSB_CAN() {
    Close_Port();
}

// ---- Worker ------------------------------------------------------------------------

void TUSB_CAN::Open_Port() {
    if (thread_)
        return;
    // Close_Port leaves this set, and a new worker would leave its loop at once. No lock is
    // needed, as no worker exists yet.
    stop_ = false;
    thread_.reset(QThread::create([this] { Worker_Main(); }));
    thread_->start();
}

void TUSB_CAN::Close_Port() {
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that the worker cannot test its wait condition just before and
        // then sleep through the notification. A pass or job already running finishes first,
        // because stop_ is looked at only between them.
        stop_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    thread_.reset();
    Connected = 0;
    // A transfer cut off by the stop still has its command set. Left so, the next worker would
    // carry on with it although the file is closed.
    Command = cmd::Idle;
}

void TUSB_CAN::Stop_Transfer() {
    // The worker owns the file while a pass runs: it ends the transfer at its
    // next pass, and the caller closes the port after this.
    if (Command == cmd::Read_To_File || Command == cmd::Write_File)
        stop_transfer_ = true;
    wake_.notify_all();
}

void TUSB_CAN::Worker_Main() {
    Sleep_Ms(timing_.open_delay_ms);
    // Created, used and destroyed on this thread, because a QSerialPort belongs to the thread that
    // made it. If opening fails the worker still runs, and the first line written reports the
    // error.
    TPort port(Port_Name);
    Connected = port.Open() ? 1 : 0;

    std::unique_lock lock(mutex_);
    for (;;) {
        // Idle: sleep until a command, a job or the stop arrives.
        wake_.wait(lock, [this] { return stop_ || Command != cmd::Idle || job_; });
        if (stop_)
            break;
        const int command = Command;
        // Passes and jobs run without the mutex, so that other threads can set stop_ or hand over
        // a job meanwhile. A command goes before a job: one handed over during a transfer waits
        // until Command is Idle again.
        lock.unlock();
        if (command != cmd::Idle)
            Pass(port, command);
        else if (job_)
            (*job_)(port);
        lock.lock();
        // Tests the value read before the work, not Command itself: Idle means that a job has just
        // run, so its pointer is dropped and Run_Job released. After a pass, a waiting job stays
        // set for a later round.
        if (command == cmd::Idle) {
            job_ = nullptr;
            job_finished_.notify_all();
        }
    }
    if (file_.is_open())
        file_.close();
}

// Blocks until the job has run, so job_ can point at the caller's object and the job can write to
// the caller's locals, as the one in Enter_Boot does. A job must not call this itself: the worker
// would wait for its own end.
void TUSB_CAN::Run_Job(const TJob& job) {
    if (!thread_) {
        // No worker: the job meets a port that is not open and says so.
        TPort closed(Port_Name);
        job(closed);
        return;
    }
    std::unique_lock lock(mutex_);
    job_ = &job;
    wake_.notify_all();
    job_finished_.wait(lock, [this] { return job_ == nullptr; });
}

void TUSB_CAN::Start_Command(int command) {
    {
        std::lock_guard lock(mutex_);
        // Changed under the mutex for the same reason as stop_. The lock also makes the fields
        // that a start operation filled beforehand visible to the worker.
        Command = command;
    }
    wake_.notify_all();
}

std::array<std::uint8_t, Project_Block_Size> TUSB_CAN::Project_Bytes() const {
    std::lock_guard lock(project_mutex_);
    return project_bytes_;
}

// ---- Messages and answers ------------------------------------------------------------

std::string TUSB_CAN::Send_Message(TPort& port, const std::string& text) {
    port.Discard();
    for (const TFrame& frame : Message_Frames(text)) {
        if (std::string error = port.Write_Line(Packet_Line(frame)); !error.empty())
            return error;
        Sleep_Ms(timing_.line_pause_ms);
    }
    Sleep_Ms(timing_.end_frame_pause_ms);
    // The end frame is made from the length of the text. Its Write_Line clears the input once
    // more, so what arrives from here on is what Collect_Answer or Presence_Check gets to see.
    return port.Write_Line(Packet_Line(End_Frame(text.size())));
}

// Gathers bytes until the line falls quiet. Only empty polls in a row count, with one limit while
// nothing has come and another after the first bytes. With a quiet limit of 3, for example, the
// third empty poll after the last bytes ends the answer. An empty result means that nothing
// arrived in time; whether the text is complete is left to the decoder.
std::string TUSB_CAN::Collect_Answer(TPort& port, bool ack) {
    std::string text;
    int empty_polls = 0;
    for (;;) {
        if (port.Waiting() == 0) {
            ++empty_polls;
            if (!text.empty() && empty_polls >= timing_.answer_quiet_polls)
                return text;
            if (text.empty() && empty_polls >= timing_.answer_empty_polls)
                return text;
            Sleep_Ms(timing_.poll_ms);
            continue;
        }
        text += port.Read_All();
        Sleep_Ms(ack ? timing_.ack_settle_ms : timing_.read_settle_ms);
        empty_polls = 0;
    }
}

// Leaves the bytes in the port while it watches their number, and reads them once two polls in a
// row agree. Counts of 0, 20, 40, 40 are judged at the fourth poll. The limit on empty polls
// therefore matters only until the first byte.
bool TUSB_CAN::Presence_Check(TPort& port) {
    int empty_polls = 0;
    qint64 seen = 0;
    for (;;) {
        const qint64 waiting = port.Waiting();
        if (waiting == 0) {
            if (++empty_polls >= timing_.presence_empty_polls)
                return false;
            Sleep_Ms(timing_.poll_ms);
        } else if (waiting == seen) {
            // The answer stopped growing: let the last report arrive, then judge once.
            Sleep_Ms(timing_.presence_settle_ms);
            return Presence_Answer_Ok(port.Read_All());
        } else {
            seen = waiting;
            Sleep_Ms(timing_.poll_ms);
        }
    }
}

// ---- Boot request ------------------------------------------------------------------

std::string TUSB_CAN::Send_Setup(TPort& port, std::uint32_t rate) {
    for (const std::string& line : Setup_Lines(rate)) {
        if (std::string error = port.Write_Line(line); !error.empty())
            return error;
        Sleep_Ms(timing_.line_pause_ms);
    }
    return {};
}

std::string TUSB_CAN::Send_Wake_And_Request(TPort& port, int pause_ms) {
    for (int i = 0; i < 3; ++i) {
        if (std::string error = port.Write_Line(Packet_Line(Wake_Frame())); !error.empty())
            return error;
        Sleep_Ms(timing_.wake_gap_ms);
    }
    if (std::string error = port.Write_Line(Packet_Line(Boot_Request_Frame())); !error.empty())
        return error;
    Sleep_Ms(timing_.line_pause_ms);
    Sleep_Ms(pause_ms);
    return {};
}

std::string TUSB_CAN::Switch_Rate(TPort& port, std::uint32_t rate, int pause_ms) {
    if (std::string error = port.Write_Line(Baudrate_Line(rate)); !error.empty())
        return error;
    Sleep_Ms(timing_.rate_switch_pause_ms);
    Sleep_Ms(pause_ms);
    return {};
}

std::string TUSB_CAN::Presence_Query(TPort& port, bool& found) {
    found = false;
    if (std::string error =
            Send_Message(port, bootlink::Command_Text(TArea::Program, 0, code::Presence, 0));
        !error.empty())
        return error;
    found = Presence_Check(port);
    return {};
}

// The order matters: the wake frames and the request go out at the rate the adapter has on entry,
// which must be the one the converter is using, and only the query goes out at Boot_Loader_Rate.
// Unless a write fails, the adapter is left at Boot_Loader_Rate whether or not the converter was
// found.
std::string TUSB_CAN::Request_And_Query(TPort& port, int request_pause_ms, bool& found) {
    found = false;
    std::string error = Send_Wake_And_Request(port, request_pause_ms);
    if (error.empty())
        error = Switch_Rate(port, Boot_Loader_Rate, timing_.boot_loader_start_ms);
    if (error.empty())
        error = Presence_Query(port, found);
    return error;
}

TBoot_Result TUSB_CAN::Boot_At(TPort& port, int index) {
    TBoot_Result result;
    bool found = false;
    result.port_error = Request_And_Query(port, timing_.boot_request_pause_ms, found);
    if (result.port_error.empty() && !found) {
        // One more query: the boot loader may have been slow to come up.
        Sleep_Ms(timing_.presence_retry_pause_ms);
        port.Discard();
        // Only the query is repeated. The adapter already stands at Boot_Loader_Rate, so a second
        // boot request from here would not go out at the rate of this index.
        result.port_error = Presence_Query(port, found);
    }
    if (result.port_error.empty() && found)
        result.index = index;
    return result;
}

TBoot_Result TUSB_CAN::Search(TPort& port) {
    TBoot_Result result;
    for (int i = First_Search_Index; i <= Last_Search_Index; ++i) {
        bool found = false;
        // Needed in every round, because the round before left the adapter at Boot_Loader_Rate. A
        // rate without an answer just leads to the next index, whereas a port error ends the
        // search, since it would meet the other rates too.
        result.port_error = Switch_Rate(port, Rate_Of_Index(i), 0);
        if (result.port_error.empty())
            result.port_error =
                Request_And_Query(port, timing_.search_boot_request_pause_ms, found);
        if (!result.port_error.empty())
            return result;
        if (found) {
            result.index = i;
            return result;
        }
    }
    return result;
}

TBoot_Result TUSB_CAN::Enter_Boot(int index) {
    TBoot_Result result;
    Run_Job([&](TPort& port) {
        if (!(result.port_error = Send_Setup(port, Rate_Of_Index(index))).empty())
            return;
        result = index == Search_Index ? Search(port) : Boot_At(port, index);
    });
    return result;
}

// Reports port errors only. No answer is collected, so an empty text means that the command was
// sent, not that the application has started.
std::string TUSB_CAN::Jump_To_Application() {
    std::string error;
    Run_Job([&](TPort& port) {
        error = Switch_Rate(port, Boot_Loader_Rate, 0);
        if (error.empty())
            error = Send_Message(port, bootlink::Command_Text(TArea::Program, 0, code::Jump, 0));
    });
    return error;
}

bootlink::TBring_Up_Result TUSB_CAN::Bring_Up(bootlink::TEvent_Pump&) {
    Open_Port();
    Sleep_Ms(timing_.connect_wait_ms);
    // Connected is not tested before this. If the port did not open, the first setup line fails
    // and its text gives the reason, which makes the result a port error; an index below 1 without
    // such a text means that the converter did not answer.
    const TBoot_Result boot = Enter_Boot(Rate_Index);
    if (!boot.port_error.empty())
        return {bootlink::TBring_Up_Result::Port_Error, boot.port_error};
    if (boot.index < 1)
        return {bootlink::TBring_Up_Result::Not_Found, {}};
    return bootlink::TBring_Up_Result::Ok();
}

// Unlike the other start operations this one waits for its pass. Write_Small clears Done_Flag
// before it starts the command, and the pass sets Error_Flag before Done_Flag, so the error is
// read only once it is settled.
bootlink::TStart_Result TUSB_CAN::Write_Info_Block() {
    TStart_Result started = Write_Small(static_cast<int>(bootlink::Info_Block_Size), 0, 2);
    if (!started.ok())
        return started;
    // The pass is bounded by the answer time-out.
    while (!Done_Flag && thread_)
        Sleep_Ms(timing_.poll_ms);
    if (Error_Flag)
        return {TStart_Result::File_Error, 0,
                "the converter did not acknowledge the information block"};
    return started;
}

// ---- Start operations ----------------------------------------------------------------

TStart_Result TUSB_CAN::Busy_Or_Kind(int kind) const {
    if (Command != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    if (kind < 0 || kind > 3)
        return TStart_Result::Refuse_File("unknown memory region " + std::to_string(kind));
    return TStart_Result::Start();
}

TStart_Result TUSB_CAN::Write_File(TRegion_Kind kind, const std::string& file) {
    if (auto refused = Busy_Or_Kind(static_cast<int>(kind)); !refused.ok())
        return refused;
    file_.open(kolvex::Path_From_Utf8(file), std::ios::in | std::ios::binary | std::ios::ate);
    if (!file_.is_open())
        return TStart_Result::Refuse_File("Cannot open " + file);
    // The file was opened at its end, so the position is its length.
    const std::uint64_t length = static_cast<std::uint64_t>(file_.tellg());
    file_.seekg(0);
    const std::uint32_t start = bootlink::Region_Start(kind);
    Address = start;
    Start_Address = start;
    // The exact length, not rounded up to blocks. With blocks of 64 bytes, a file of 100 bytes
    // goes out as two blocks. An empty file makes both addresses equal, and the first pass ends
    // the transfer with nothing sent.
    End_Address = start + static_cast<std::uint32_t>(length);
    Info_Start = start;
    Info_End = start + static_cast<std::uint32_t>(length);
    Info_Sum = 0;
    Block_Count = 0;
    Error_Flag = 0;
    Transfer_Failed = 0;
    consecutive_failures_ = 0;
    stop_transfer_ = false;
    // Has to come last: from here on the worker uses file_ and the fields set above.
    Start_Command(cmd::Write_File);
    return TStart_Result::Start(length);
}

TStart_Result TUSB_CAN::Read_To_File(TRegion_Kind kind, std::uint32_t length,
                                     const std::string& file) {
    if (auto refused = Busy_Or_Kind(static_cast<int>(kind)); !refused.ok())
        return refused;
    file_.open(kolvex::Path_From_Utf8(file), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file_.is_open())
        return TStart_Result::Refuse_File("Cannot create " + file);
    const std::uint32_t start = bootlink::Region_Start(kind);
    Address = start;
    Start_Address = start;
    // Reading goes on in whole blocks until Address reaches this, so a length of 100 takes two
    // requests of 64 bytes.
    End_Address = start + length;
    Block_Count = 0;
    Error_Flag = 0;
    Transfer_Failed = 0;
    consecutive_failures_ = 0;
    stop_transfer_ = false;
    Start_Command(cmd::Read_To_File);
    return TStart_Result::Start();
}

TStart_Result TUSB_CAN::Read_Protection() {
    if (Command != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    // Stays at this value if the read fails, so Error_Flag has to be checked before the word is
    // used.
    Protection_Word = 0xFFFFFFFF;
    Error_Flag = 0;
    No_Answer = 0;
    Done_Flag = 0;
    Address = bootlink::Protection_Address;
    Start_Address = Address.load();
    End_Address = Address.load();
    Start_Command(cmd::Read_Protection);
    return TStart_Result::Start();
}

TStart_Result TUSB_CAN::Read_Project_Block() {
    if (Command != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    Error_Flag = 0;
    Done_Flag = 0;
    Address = bootlink::Bank_ParGen_Start;
    Start_Address = Address.load();
    End_Address = Address.load();
    // Shares the command with Read_Protection. Pass_Read_16 tells the two apart by Address alone,
    // so a further 16-byte read needs a branch of its own there.
    Start_Command(cmd::Read_Protection);
    return TStart_Result::Start();
}

// Kinds 0 and 1 send what Small_Block already holds, to the protection address or the start of the
// ParGen bank. Kind 2 overwrites the start of Small_Block with the range and sum left by the last
// Write_File. The offset is added to the base of the kind and is not checked against any limit.
TStart_Result TUSB_CAN::Write_Small(int length, std::uint32_t offset, int kind) {
    if (Command != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    if (length < 1 || length > static_cast<int>(Can_Block_Size) || kind < 0 || kind > 2)
        return TStart_Result::Refuse_File("a small write takes 1 to 64 bytes");
    std::uint32_t base = bootlink::Protection_Address;
    small_code_ = code::Write_Info;
    if (kind == 1) {
        base = bootlink::Bank_ParGen_Start;
        small_code_ = code::Write_Block;
    } else if (kind == 2) {
        base = bootlink::Info_Block_Address;
        const bootlink::TInfo_Block info{Info_Start, Info_End, Info_Sum};
        const auto bytes = info.Bytes_LE();
        std::copy(bytes.begin(), bytes.end(), Small_Block.begin());
    }
    small_length_ = length;
    Address = base + offset;
    Start_Address = Address.load();
    End_Address = Address + static_cast<std::uint32_t>(length);
    Error_Flag = 0;
    Done_Flag = 0;
    Start_Command(cmd::Small_Write);
    return TStart_Result::Start();
}

// ---- Worker passes -----------------------------------------------------------------

void TUSB_CAN::Pass(TPort& port, int command) {
    // The exchange clears the request whatever the command is, so that a late one cannot end the
    // next transfer. A transfer stopped here does not set Transfer_Failed.
    if (stop_transfer_.exchange(false) &&
        (command == cmd::Read_To_File || command == cmd::Write_File)) {
        End_Transfer();
        return;
    }
    switch (command) {
    case cmd::Read_To_File:
        Pass_Read_To_File(port);
        break;
    case cmd::Write_File:
        Pass_Write_From_File(port);
        break;
    case cmd::Read_Protection:
        Pass_Read_16(port);
        break;
    case cmd::Small_Write:
        Pass_Small_Write(port);
        break;
    default: // no such state on this link
        Command = cmd::Idle;
        break;
    }
}

void TUSB_CAN::End_Transfer() {
    // The file is closed before Command turns Idle, because from that moment a start operation may
    // open file_ again.
    if (file_.is_open())
        file_.close();
    Command = cmd::Idle;
}

// Error_Flag marks a failed try, Transfer_Failed a transfer that was given up. Address stays put,
// so the next pass tries the same block. With a limit of 3, the third failure in a row ends the
// transfer; a block that succeeds in between resets the count.
void TUSB_CAN::Block_Failed() {
    Error_Flag = 1;
    if (++consecutive_failures_ >= timing_.block_retry_limit) {
        Transfer_Failed = 1;
        End_Transfer();
    }
}

void TUSB_CAN::Pass_Read_To_File(TPort& port) {
    if (Address >= End_Address) {
        End_Transfer();
        return;
    }
    const std::string error = Send_Message(
        port, bootlink::Command_Text(TArea::Program, Address, code::Read_Block, Can_Block_Size));
    const TData_Answer answer =
        error.empty() ? Decode_Data_Answer(Collect_Answer(port, false), Can_Block_Size)
                      : TData_Answer{};
    if (!answer.ok) {
        Sleep_Ms(timing_.read_retry_pause_ms);
        Block_Failed();
        return;
    }
    file_.write(reinterpret_cast<const char*>(answer.bytes.data()),
                static_cast<std::streamsize>(answer.bytes.size()));
    if (!file_) {
        // The read-back file cannot take the bytes: no point in asking again.
        Error_Flag = 1;
        Transfer_Failed = 1;
        End_Transfer();
        return;
    }
    consecutive_failures_ = 0;
    ++Block_Count;
    Address += Can_Block_Size;
}

void TUSB_CAN::Pass_Write_From_File(TPort& port) {
    if (Address >= End_Address) {
        End_Transfer();
        return;
    }
    // Block_Failed left the flag set, and buffer_ still holds the block that was not acknowledged.
    // Reading on in the file here would skip that block.
    if (Error_Flag) {
        Error_Flag = 0; // the same block again, already counted in Info_Sum
    } else {
        // Pads the last block with zeros: a file of 100 bytes leaves 36 for the second block,
        // followed by 28 zeros. The sum below covers only the bytes read from the file.
        buffer_.fill(0);
        file_.read(reinterpret_cast<char*>(buffer_.data()), Can_Block_Size);
        const std::streamsize got = file_.gcount();
        // A short last read sets the stream's end and fail bits, which would make later operations
        // on it fail.
        file_.clear();
        std::uint32_t sum = 0;
        for (std::streamsize i = 0; i < got; ++i)
            sum += buffer_[static_cast<std::size_t>(i)];
        Info_Sum += sum;
    }
    const std::string error = Send_Message(
        port, bootlink::Data_Text(TArea::Program, Address, code::Write_Block, buffer_));
    if (!error.empty() || !Is_Acknowledged(Collect_Answer(port, true))) {
        Block_Failed();
        return;
    }
    consecutive_failures_ = 0;
    ++Block_Count;
    Address += Can_Block_Size;
}

void TUSB_CAN::Pass_Read_16(TPort& port) {
    const std::uint32_t address = Address;
    const std::string error =
        Send_Message(port, bootlink::Command_Text(TArea::Program, address, code::Read_Block,
                                                  Protection_Read_Length));
    const std::string raw = error.empty() ? Collect_Answer(port, false) : std::string();
    const TData_Answer answer =
        error.empty() ? Decode_Data_Answer(raw, Protection_Read_Length) : TData_Answer{};
    if (!answer.ok) {
        Error_Flag = 1;
        // Tells silence from an answer that could not be decoded. A message that could not be sent
        // counts as silence too.
        No_Answer = raw.empty() ? 1 : 0;
    } else if (address == bootlink::Protection_Address) {
        Protection_Word = bootlink::Protection_From_Bytes(answer.bytes);
    } else if (address == bootlink::Bank_ParGen_Start) {
        std::lock_guard lock(project_mutex_);
        std::copy_n(answer.bytes.begin(), Project_Block_Size, project_bytes_.begin());
    }
    // Idle comes before Done_Flag, so a caller that waits for the flag can start the next
    // operation without being refused as busy.
    Command = cmd::Idle;
    Done_Flag = 1;
}

void TUSB_CAN::Pass_Small_Write(TPort& port) {
    const std::string error = Send_Message(
        port, bootlink::Data_Text(TArea::Program, Address, small_code_,
                                  bootlink::Byte_View(Small_Block.data(),
                                                      static_cast<std::size_t>(small_length_))));
    if (!error.empty() || !Is_Acknowledged(Collect_Answer(port, true)))
        Error_Flag = 1;
    ++Block_Count;
    // Write_Small allows at most one block, so this step reaches End_Address and a single pass
    // ends the command, even when the converter did not acknowledge. There is no retry here; the
    // caller has to look at Error_Flag.
    Address += Can_Block_Size;
    if (Address >= End_Address)
        Command = cmd::Idle;
    Done_Flag = 1;
}

} // namespace kolvex::can
