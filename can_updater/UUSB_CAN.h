#pragma once
// TUSB_CAN: the link to the converter's boot loader through a USB-to-CAN
// adapter. A worker thread owns the serial port (3000000 bit/s to the
// adapter) and the transfer file. The window's thread hands it the boot
// request and the jump as jobs and waits for them; it starts transfers by
// filling the fields and setting Command last (TBoot_Link).
//
// Thread-safety: the operations are for one calling thread (the window's);
// the shared fields are atomics that thread may read at any time.
#include "BootLink.h"
#include "CanFraming.h"
#include "CanTiming.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QThread;

namespace kolvex::can {

inline constexpr std::uint32_t Can_Block_Size = 64;
inline constexpr std::size_t Small_Block_Size = 4096;
inline constexpr std::size_t Project_Block_Size = 16;
inline constexpr int Port_Bit_Rate = 3000000;

// Outcome of the boot request: the index the converter answered at, or -1;
// `port_error` holds the serial layer's reason when a line could not be sent.
struct TBoot_Result {
    int index = -1;
    std::string port_error;
};

class TUSB_CAN : public bootlink::TBoot_Link {
  public:
    // `port_name` is the device the worker opens ("\\.\COM5", a device path).
    explicit TUSB_CAN(std::string port_name, TCan_Timing timing = {});
    ~TUSB_CAN() override;

    // Starts the worker, which opens the port after Timing().open_delay_ms.
    void Open_Port();
    // Stops the worker; it closes the port and any transfer file.
    void Close_Port() override;

    // Adapter set-up and boot request at the rate of `index` (0: search 3..11).
    // Blocks the caller for the request's pauses.
    TBoot_Result Enter_Boot(int index);
    // Boot loader rate, then the jump message; nothing is awaited.
    // Empty, or the serial layer's reason.
    std::string Jump_To_Application();

    // Start operations; Busy while Command is not 0.
    bootlink::TStart_Result Write_File(bootlink::TRegion_Kind kind,
                                       const std::string& file) override;
    bootlink::TStart_Result Read_To_File(bootlink::TRegion_Kind kind, std::uint32_t length,
                                         const std::string& file) override;
    bootlink::TStart_Result Read_Protection() override;
    bootlink::TStart_Result Read_Project_Block();
    // kind 0: protection word at 0x78000 + offset ("0B"); 1: project block at
    // 0x68000 + offset ("02", from Small_Block); 2: the information block
    // (Info_Start, Info_End, Info_Sum) at 0x78100 + offset ("0B").
    // A length outside 1..64 is refused.
    bootlink::TStart_Result Write_Small(int length, std::uint32_t offset, int kind);

    // ---- TBoot_Link, as the automatic sequence uses it ----
    // Opens the port, waits for the adapter, then Enter_Boot(Rate_Index).
    bootlink::TBring_Up_Result Bring_Up(bootlink::TEvent_Pump& pump) override;
    // The information block after a firmware image. Waits for the converter's
    // acknowledgement so a block it refused fails the firmware step.
    bootlink::TStart_Result Write_Info_Block() override;
    void Jump_Application() override { Jump_To_Application(); }
    // The running file transfer ends at the worker's next pass.
    void Stop_Transfer() override;

    const std::string Port_Name;
    int Rate_Index = 0; // used by Bring_Up

    std::atomic<std::uint8_t> Done_Flag{0}; // a state 10 or 11 pass has run
    std::atomic<std::uint32_t> Info_Start{0};
    std::atomic<std::uint32_t> Info_End{0};
    std::atomic<std::uint32_t> Info_Sum{0};

    // Filled by the caller before Write_Small(.., 0 or 1); read by the worker.
    std::array<std::uint8_t, Small_Block_Size> Small_Block{};
    // The bytes of the last read at 0x68000; valid once Done_Flag is set.
    std::array<std::uint8_t, Project_Block_Size> Project_Bytes() const;

    const TCan_Timing& Timing() const { return timing_; }

  private:
    class TPort;
    using TJob = std::function<void(TPort&)>;

    void Worker_Main();
    void Run_Job(const TJob& job);
    void Start_Command(int command);
    bootlink::TStart_Result Busy_Or_Kind(int kind) const;

    // Boot request pieces (worker side); each returns the serial layer's
    // reason when a line could not be sent.
    std::string Send_Setup(TPort& port, std::uint32_t rate);
    std::string Send_Wake_And_Request(TPort& port, int pause_ms);
    std::string Switch_Rate(TPort& port, std::uint32_t rate, int pause_ms);
    std::string Presence_Query(TPort& port, bool& found);
    // Wake frames and boot request at the adapter's rate, the boot loader's
    // rate, then the presence query.
    std::string Request_And_Query(TPort& port, int request_pause_ms, bool& found);
    TBoot_Result Boot_At(TPort& port, int index);
    TBoot_Result Search(TPort& port);

    // Messages and answers (worker side).
    std::string Send_Message(TPort& port, const std::string& text);
    std::string Collect_Answer(TPort& port, bool ack);
    bool Presence_Check(TPort& port);

    // Worker passes.
    void Pass(TPort& port, int command);
    void Pass_Read_To_File(TPort& port);
    void Pass_Write_From_File(TPort& port);
    void Pass_Read_16(TPort& port);
    void Pass_Small_Write(TPort& port);
    void Block_Failed();
    void End_Transfer();

    const TCan_Timing timing_;

    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    const TJob* job_ = nullptr;
    std::condition_variable job_finished_;

    // Worker-owned while Command is not 0.
    std::fstream file_;
    std::array<std::uint8_t, Can_Block_Size> buffer_{};
    int consecutive_failures_ = 0;
    std::atomic<bool> stop_transfer_{false};
    int small_length_ = 0;
    int small_code_ = bootlink::code::Write_Info;
    mutable std::mutex project_mutex_;
    std::array<std::uint8_t, Project_Block_Size> project_bytes_{};
};

} // namespace kolvex::can
