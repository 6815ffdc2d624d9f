// The serial port on Windows, on the system's communications calls: Qt Serial
// Port cannot be built for Windows here. Every call is overlapped, so each wait
// has a bound and a write sees the stop request within one poll.
#include "BootTimeouts.h"
#include "PortName.h"
#include "SerialPort.h"
#include "Utf8Path.h"
#include "Windows_Api.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bootlink {

namespace {

using clock = std::chrono::steady_clock;

// What the driver is asked to hold: a whole answer fits in what arrives unread.
constexpr DWORD Receive_Buffer = 8192;
constexpr DWORD Send_Buffer = 4096;

// The system's text for `code`, and the code itself.
std::string System_Text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text ? text : L"", n);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        wide.pop_back();
    const std::string code_text = "error " + std::to_string(code);
    if (wide.empty())
        return code_text;
    return kolvex::Utf8_From_Path(std::filesystem::path(wide)) + " (" + code_text + ")";
}

// 8 data bits, no parity, 1 stop bit, and nothing that could hold the data
// back: no handshake on any modem line, no XON/XOFF.
void Apply_Settings(DCB& dcb, int bit_rate) {
    dcb.BaudRate = DWORD(bit_rate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    // A line error would otherwise stop every later call until it is cleared.
    dcb.fAbortOnError = FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

// One overlapped call's record with its event (manual reset, as
// GetOverlappedResult needs).
class TOverlapped {
  public:
    TOverlapped() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TOverlapped() {
        if (event_)
            CloseHandle(event_);
    }
    TOverlapped(const TOverlapped&) = delete;
    TOverlapped& operator=(const TOverlapped&) = delete;
    bool Usable() const { return event_ != nullptr; }
    // A clean record for the next call.
    OVERLAPPED* Fresh() {
        ResetEvent(event_);
        ov_ = {};
        ov_.hEvent = event_;
        return &ov_;
    }
    OVERLAPPED& Record() { return ov_; }
    // What the call may still write when it ends: the bytes read, the events
    // that ended a wait for input. Owned here so that a record left to the
    // system keeps them.
    std::string buffer;
    DWORD events = 0;

  private:
    HANDLE event_;
    OVERLAPPED ov_{};
};

// A cancelled call that did not end in time still owns its record: the record
// is kept for the life of the program (a wedged driver is rare and each one
// ends the port), and the port gets a new one.
void Leave_To_The_System(std::unique_ptr<TOverlapped>& record) {
    static auto* kept = new std::vector<std::unique_ptr<TOverlapped>>; // never freed on purpose
    kept->push_back(std::move(record));
    record = std::make_unique<TOverlapped>();
}

class TWin_Serial_Port final : public TSerial_Port {
  public:
    ~TWin_Serial_Port() override { Close(); }

    bool Open(const std::string& device, const TPort_Settings& settings) override {
        Close();
        name_ = platform::Port_Device_Form(device);
        error_.clear();
        lost_ = false;
        if (!read_->Usable() || !write_->Usable() || !input_->Usable())
            return Fail(GetLastError(), "cannot open");
        held_elsewhere_ = false;
        port_ = CreateFileW(kolvex::Path_From_Utf8(name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (port_ == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A COM port is opened by one program at a time: the system's
            // "access denied" says another one has it.
            held_elsewhere_ = code == ERROR_ACCESS_DENIED;
            return Fail(code, "cannot open");
        }
        if (Configure(settings))
            return true;
        const std::string why = error_;
        Close();
        error_ = why;
        return false;
    }

    void Close() override {
        if (port_ == INVALID_HANDLE_VALUE)
            return;
        if (input_wait_) {
            // Its record must not be reused before it has ended.
            CancelIoEx(port_, &input_->Record());
            if (!Ended_By(input_->Record(), clock::now() + Cancel_Bound, nullptr))
                Leave_To_The_System(input_);
            input_wait_ = false;
        }
        CloseHandle(port_);
        port_ = INVALID_HANDLE_VALUE;
    }

    bool Is_Open() const override { return port_ != INVALID_HANDLE_VALUE && !lost_; }
    bool Held_Elsewhere() const override { return held_elsewhere_; }

    bool Write(std::string_view bytes, const std::atomic<bool>& stop) override {
        if (!Is_Open())
            return Not_Open();
        const auto until = clock::now() + Port_Write_Timeout;
        OVERLAPPED* ov = write_->Fresh();
        // The call reads the bytes from its own record, which may outlive this call.
        write_->buffer.assign(bytes);
        if (!WriteFile(port_, write_->buffer.data(), DWORD(bytes.size()), nullptr, ov) &&
            GetLastError() != ERROR_IO_PENDING)
            return Lost(GetLastError(), "write failed");
        DWORD moved = 0;
        const TEnd end = Finish(write_, moved, until, &stop);
        if (end == TEnd::Failed || end == TEnd::Abandoned)
            return Lost(last_code_, "write failed");
        if (end == TEnd::Done && moved == bytes.size())
            return true;
        const std::string count =
            std::to_string(moved) + " of " + std::to_string(bytes.size()) + " bytes left";
        if (end == TEnd::Done)
            error_ = name_ + ": write ended early: " + count;
        else if (stop.load())
            error_ = name_ + ": write stopped: " + count;
        else
            error_ = name_ + ": write timed out: " + count + " within " +
                     std::to_string(Port_Write_Timeout.count()) + " ms";
        return false;
    }

    std::size_t Bytes_Waiting() override {
        COMSTAT status{};
        return Status(status) ? status.cbInQue : 0;
    }

    bool Wait_Readable(std::chrono::milliseconds max) override {
        const auto until = clock::now() + max;
        for (;;) {
            COMSTAT status{};
            if (!Status(status))
                return false;
            if (status.cbInQue > 0)
                return true;
            if (clock::now() >= until)
                return false;
            // One wait for the next received byte, kept pending from call to
            // call: the link asks in slices of one poll, and cancelling each
            // would cost more than the slice.
            if (!input_wait_) {
                OVERLAPPED* ov = input_->Fresh();
                if (!WaitCommEvent(port_, &input_->events, ov) &&
                    GetLastError() != ERROR_IO_PENDING)
                    return Lost(GetLastError(), "cannot wait for input");
                input_wait_ = true;
            }
            // The port's count is looked at again every poll as well: under
            // load Wine may leave the wait pending after a byte has arrived.
            if (!Ended_By(input_->Record(), std::min(until, clock::now() + Poll_Interval), nullptr))
                continue;
            input_wait_ = false;
            // A byte arrived, or the wait was aborted (the mask set again, or
            // the driver giving up early): either way, look again.
            DWORD unused = 0;
            if (!GetOverlappedResult(port_, &input_->Record(), &unused, FALSE) &&
                GetLastError() != ERROR_OPERATION_ABORTED)
                return Lost(GetLastError(), "cannot wait for input");
        }
    }

    // Reads what the port says is waiting, so no read waits for bytes still
    // to come, whatever a driver makes of the time-outs.
    std::string Read_All() override {
        const std::size_t waiting = Bytes_Waiting();
        if (waiting == 0)
            return {};
        DWORD got = 0;
        OVERLAPPED* ov = read_->Fresh();
        // The call writes into its own record, which may outlive this call.
        std::string& all = read_->buffer;
        all.assign(waiting, '\0');
        if (!ReadFile(port_, all.data(), DWORD(all.size()), nullptr, ov) &&
            GetLastError() != ERROR_IO_PENDING) {
            Lost(GetLastError(), "read failed");
            return {};
        }
        // Bounded only against a wedged driver: the bytes are there.
        const TEnd end = Finish(read_, got, clock::now() + Port_Job_Timeout, nullptr);
        if (end == TEnd::Failed || end == TEnd::Abandoned) {
            Lost(last_code_, "read failed");
            return {};
        }
        return read_->buffer.substr(0, got);
    }

    void Discard_Input() override {
        if (Is_Open() && !PurgeComm(port_, PURGE_RXCLEAR))
            Lost(GetLastError(), "cannot discard the input");
    }

    std::string Error_Text() const override { return error_; }

  private:
    // Late: cancelled once its time was over; Abandoned: not even the
    // cancellation ended it, and its record was left to the system.
    enum class TEnd { Done, Late, Failed, Abandoned };

    bool Configure(const TPort_Settings& settings) {
        // Only a wish to the driver; one that keeps its own sizes works as well.
        SetupComm(port_, Receive_Buffer, Send_Buffer);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(port_, &dcb))
            return Fail(GetLastError(), "cannot read the port's settings");
        Apply_Settings(dcb, settings.bit_rate);
        if (!SetCommState(port_, &dcb)) {
            const DWORD code = GetLastError();
            return Fail(code, "cannot set " + std::to_string(settings.bit_rate) + " bit/s, 8N1");
        }
        // A read returns at once with what has arrived; writes are bounded here.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        if (!SetCommTimeouts(port_, &timeouts))
            return Fail(GetLastError(), "cannot set the time-outs");
        if (!SetCommMask(port_, EV_RXCHAR))
            return Fail(GetLastError(), "cannot watch for input");
        // A port without modem lines (or its driver) may refuse; no failure.
        if (settings.raise_dtr)
            EscapeCommFunction(port_, SETDTR);
        return true;
    }

    // Waits until the call of `ov` has ended, `until` has passed or `stop` is
    // set (looked at once per poll); true when it ended. The event only wakes
    // the wait and the record says whether the call ended: a signal while it
    // is still pending is a late one of an earlier, cancelled call (Wine sends
    // those) and is cleared.
    bool Ended_By(OVERLAPPED& ov, clock::time_point until, const std::atomic<bool>* stop) {
        for (;;) {
            if (HasOverlappedIoCompleted(&ov))
                return true;
            const auto now = clock::now();
            if (now >= until || (stop && stop->load()))
                return false;
            const auto slice =
                std::min(std::chrono::ceil<std::chrono::milliseconds>(until - now), Poll_Interval);
            if (WaitForSingleObject(ov.hEvent, DWORD(slice.count())) == WAIT_OBJECT_0 &&
                !HasOverlappedIoCompleted(&ov))
                ResetEvent(ov.hEvent);
        }
    }

    // Waits for the call of `record` as Ended_By does; one still running then
    // is cancelled. `moved` holds what it moved. Failed and Abandoned leave
    // last_code_.
    TEnd Finish(std::unique_ptr<TOverlapped>& record, DWORD& moved, clock::time_point until,
                const std::atomic<bool>* stop) {
        OVERLAPPED& ov = record->Record();
        const bool in_time = Ended_By(ov, until, stop);
        if (!in_time) {
            CancelIoEx(port_, &ov);
            // The call owns its buffer until it has ended.
            if (!Ended_By(ov, clock::now() + Cancel_Bound, nullptr)) {
                Leave_To_The_System(record);
                last_code_ = ERROR_OPERATION_ABORTED;
                return TEnd::Abandoned;
            }
        }
        // Done also for a call that ended before the cancellation reached it.
        if (GetOverlappedResult(port_, &ov, &moved, FALSE))
            return TEnd::Done;
        last_code_ = GetLastError();
        return in_time ? TEnd::Failed : TEnd::Late;
    }

    bool Status(COMSTAT& status) {
        DWORD errors = 0;
        if (!Is_Open())
            return false;
        if (ClearCommError(port_, &errors, &status))
            return true;
        return Lost(GetLastError(), "cannot read the port's state");
    }

    // `what` is a view, so passing it leaves the system's last error alone.
    bool Fail(DWORD code, std::string_view what) {
        error_ = name_ + ": " + std::string(what) + ": " + System_Text(code);
        return false;
    }
    // A call on an open port failed: the device went away or broke.
    bool Lost(DWORD code, std::string_view what) {
        lost_ = true;
        return Fail(code, what);
    }
    bool Not_Open() {
        error_ = name_ + ": the port is not open";
        return false;
    }

    HANDLE port_ = INVALID_HANDLE_VALUE;
    std::string name_;
    std::string error_;
    bool lost_ = false;
    bool held_elsewhere_ = false;
    DWORD last_code_ = 0;
    std::unique_ptr<TOverlapped> read_ = std::make_unique<TOverlapped>(),
                                 write_ = std::make_unique<TOverlapped>(),
                                 input_ = std::make_unique<TOverlapped>();
    bool input_wait_ = false; // a wait for input is pending on input_
};

} // namespace

std::unique_ptr<TSerial_Port> Make_Serial_Port() {
    return std::make_unique<TWin_Serial_Port>();
}

} // namespace bootlink
