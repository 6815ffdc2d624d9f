#pragma once
// Tarm_SER: the serial link to the converter's boot loader. One worker thread
// owns the serial port (a QSerialPort may only be used from the thread that
// created it) and the transfer file while Command is not 0; operations called
// on the window's thread that touch the port are handed to the worker and
// waited for. Shared state is the atomics of TBoot_Link plus the few below.
#include "BootLink.h"
#include "BootTimeouts.h"

#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// What the link needs from a serial port. Used on the worker thread only.
class TSerial_Port {
  public:
    virtual ~TSerial_Port() = default;
    // 115200 bit/s, 8N1, no flow control; `raise_dtr` only on the first open.
    virtual bool Open(const std::string& device, bool raise_dtr) = 0;
    virtual void Close() = 0;
    virtual bool Is_Open() const = 0;
    // Writes all bytes and waits until they left; false on a write error.
    virtual bool Write(std::string_view bytes) = 0;
    // A time-out is a short count, not an error.
    virtual std::size_t Bytes_Waiting() = 0;
    virtual std::string Read_All() = 0;
    virtual void Discard_Output() = 0;
    virtual void Discard_Input() = 0;
    // The serial layer's text for the last failure.
    virtual std::string Error_Text() const = 0;
};

// The port over Qt Serial Port; created by the worker thread.
std::unique_ptr<TSerial_Port> Make_Qt_Serial_Port();

// Pauses of bringing the link up; tests against the simulator shorten them.
struct TSerial_Link_Timing {
    bootlink::milliseconds open_settle = bootlink::Usb_Open_Settle;
    bootlink::milliseconds boot_step = bootlink::Boot_Entry_Step;
    int boot_pumped_steps = bootlink::Boot_Entry_Pumped_Steps;
    int boot_quiet_steps = bootlink::Boot_Entry_Quiet_Steps;
};

class Tarm_SER : public bootlink::TBoot_Link {
  public:
    using Port_Factory = std::function<std::unique_ptr<TSerial_Port>()>;

    explicit Tarm_SER(std::string port_name, TSerial_Link_Timing timing = {},
                      Port_Factory factory = Make_Qt_Serial_Port);
    ~Tarm_SER() override;

    const std::string Port_Name;

    // ---- Fields the window may read besides those of TBoot_Link ----
    std::atomic<int> Area{0};
    std::atomic<int> Info_Enabled{0};
    std::atomic<std::uint32_t> Info_Start{0}, Info_End{0}, Info_Sum{0};
    std::atomic<std::uint8_t> Resend_Flag{0};

    // ---- Port operations (window's thread; run by the worker) ----
    // Starts the worker, which opens the port and raises DTR. Does not wait.
    void Open_Port();
    // Boot-entry line, close, the pauses (the first ones keep `pump` alive),
    // reopen. Port_Error when the line cannot be written.
    bootlink::TBring_Up_Result Enter_Boot(bootlink::TEvent_Pump& pump);
    void Close_Port() override;
    // The serial layer's text of the last failed open.
    std::string Open_Error() const;

    // ---- Start operations: 1 started, -1 busy, -2 file ----
    bootlink::TStart_Result Read_Protection() override;
    bootlink::TStart_Result Write_File(bootlink::TRegion_Kind kind,
                                       const std::string& file) override;
    bootlink::TStart_Result Read_To_File(bootlink::TRegion_Kind kind, std::uint32_t length,
                                         const std::string& file) override;
    // External memory: region "PG" or "Var"; a read length of 0 reads the whole region.
    bootlink::TStart_Result Write_External(const std::string& region, const std::string& file);
    bootlink::TStart_Result Read_External(const std::string& region, std::uint32_t length,
                                          const std::string& file);
    bootlink::TStart_Result Erase_External();
    bootlink::TStart_Result Start_Jump();
    void Jump_Application() override { Start_Jump(); }
    // Command 7 even while a transfer runs; the file stays open.
    void Reset_Link();
    // Command 0 and the file closed.
    void Stop_Transfer() override;

    bootlink::TBring_Up_Result Bring_Up(bootlink::TEvent_Pump& pump) override;

  private:
    enum class TWait { Ok, Fail, Interrupted };

    // Window's thread.
    void Ensure_Worker();
    bool Run_On_Worker(std::function<void()> job);
    void Wake();
    bootlink::TStart_Result Start_Simple(int command, bootlink::TArea area, std::uint32_t address);
    bootlink::TStart_Result Start_Write(bootlink::TArea area, std::uint32_t start,
                                        const std::string& file, bool firmware);
    bootlink::TStart_Result Start_Read(bootlink::TArea area, std::uint32_t start, std::uint32_t end,
                                       const std::string& file);
    void Begin_Transfer(bootlink::TArea area, std::uint32_t start, std::uint32_t end);

    // Worker thread.
    void Worker_Main();
    void One_Pass(int command);
    void Pass_Read(int command);
    void Pass_Write(int command);
    void Pass_Erase(int command);
    void Pass_Protection(int command);
    void Pass_Jump(int command);
    void Block_Failed(int command);
    void End_Transfer(int command, bool send_info);
    void Set_Idle(int command);
    bool Send_Line(std::string_view line);
    bool Interrupted(int command) const;
    TWait Await_Ack(int command);
    TWait Await_Data(int command);
    void Open_On_Worker(bool raise_dtr);

    TSerial_Link_Timing timing_;
    Port_Factory factory_;
    std::unique_ptr<TSerial_Port> port_; // worker thread only
    std::unique_ptr<QThread> worker_;

    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::atomic<bool> quitting_{false};

    // Held by the worker for each pass; the window's thread takes it to hand
    // over or close the file while no pass runs.
    std::mutex pass_mutex_;
    std::FILE* file_ = nullptr;
    std::string File_Name;

    // Worker's block state.
    std::uint8_t buffer_[2048] = {};
    int buffer_count_ = 0;
    std::size_t answer_bytes_ = 0; // bytes the last data answer wait received
    std::size_t block_bytes_ = 0;
    int block_tries_ = 0;

    mutable std::mutex error_mutex_;
    std::string open_error_;
};
