#pragma once
// TUSB_CAN: the link to the converter's boot loader through a USB-to-CAN
// adapter, as a transport on the link engine (worker, command slot, block
// loop, transfer file): the boot-protocol text cut into CAN frames, sent as
// the adapter's packet lines, and the answers taken from its packet reports.
// The boot request and the jump run on the worker as jobs the window's thread
// waits for.
//
// Thread-safety: the operations are for one calling thread (the window's);
// the shared fields are atomics that thread may read at any time.
#include "CanFraming.h"
#include "LinkEngine.h"
#include "Status.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace kolvex::can {

using bootlink::TCan_Timing;

inline constexpr std::uint32_t Can_Block_Size = 64;
inline constexpr std::size_t Small_Block_Size = 4096;
inline constexpr std::size_t Project_Block_Size = 16;
inline constexpr int Port_Bit_Rate = 3000000;

// Outcome of the boot request: the index the converter answered at, or -1;
// `port` fails with the serial layer's reason when a line could not be sent.
struct TBoot_Result {
    int index = -1;
    kolvex::Status port;
};

// What a running boot request shows: the rate it asks at and, in a search
// (`requested_index` 0), how many rates remain after it.
std::string Boot_Request_Text(int requested_index, int tried_index);

class TUSB_CAN : public bootlink::TLink_Engine {
  public:
    // `port_name`: COM5, \\.\COM5 or a device path; with "slcan:" before it
    // (slcan:COM7) the adapter is an slcan adapter on that port.
    explicit TUSB_CAN(std::string port_name, TCan_Timing timing = {},
                      Port_Factory factory = bootlink::Make_Serial_Port);
    ~TUSB_CAN() override;

    // Adapter set-up and boot request at the rate of `index` (0: search 3..11).
    // Blocks the caller for the request's pauses; with a `pump` the window
    // stays alive meanwhile, and a stop it reports ends the request within
    // one poll (index -1, port fine).
    TBoot_Result Enter_Boot(int index, bootlink::TEvent_Pump* pump = nullptr);
    // Boot loader rate, then the jump message; nothing is awaited. With a
    // `pump` the window stays alive meanwhile.
    kolvex::Status Jump_To_Application(bootlink::TEvent_Pump* pump = nullptr);

    // Start operations (and the engine's Write_File, Read_To_File); Busy
    // while Command is not 0.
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
    bootlink::TStart_Result Write_Info_Block(bootlink::TEvent_Pump& pump) override;
    void Jump_Application() override { Jump_To_Application(); }

    int Rate_Index = 0; // used by Bring_Up
    // The rate index the converter answered at in the last boot request; 0
    // while none did.
    std::atomic<int> Rate_Found{0};
    std::string Bit_Rate_Text() const override;
    std::string Wait_Text() const override;
    // The rate index the running boot request asks at; 0 while none runs.
    std::atomic<int> Rate_Tried{0};

    // A state 10 or 11 pass has run (also one that was stopped: it failed then).
    std::atomic<std::uint8_t> Done_Flag{0};

    // Filled by the caller before Write_Small(.., 0 or 1); read by the worker.
    std::array<std::uint8_t, Small_Block_Size> Small_Block{};
    // The bytes of the last read at 0x68000; valid once Done_Flag is set.
    std::array<std::uint8_t, Project_Block_Size> Project_Bytes() const;

    const TCan_Timing& Timing() const { return timing_; }

  private:
    using Status = kolvex::Status;

    // Boot request pieces (worker side).
    class TLine_Clock;
    Status Wait_For(bootlink::milliseconds pause);
    // The pause after a line, measured on `clock`.
    Status Pace(TLine_Clock& clock, bootlink::milliseconds pause);
    Status Send_Line(const std::string& text);
    Status Send_Setup(std::uint32_t rate);
    Status Send_Wake_And_Request(bootlink::milliseconds pause);
    Status Switch_Rate(std::uint32_t rate, bootlink::milliseconds pause);
    Status Presence_Query(bool& found);
    // Wake frames and boot request at the adapter's rate, the boot loader's
    // rate, then the presence query.
    Status Request_And_Query(bootlink::milliseconds request_pause, bool& found);
    TBoot_Result Boot_At(int index);
    TBoot_Result Search();
    // How long the boot request at `index` may take with every wait at its bound.
    bootlink::milliseconds Boot_Request_Bound(int index) const;

    // Messages and answers (worker side).
    Status Send_Message(const std::string& text);
    std::string Collect_Answer(bool ack);
    bool Presence_Check();
    std::string Write_Error() const;

    // Worker passes.
    TWait Send_Block(bootlink::TArea area, std::uint32_t address,
                     bootlink::Byte_View data) override;
    TWait Fetch_Block(bootlink::TArea area, std::uint32_t address,
                      std::vector<std::uint8_t>& bytes) override;
    void Other_Pass(int command) override;
    void Pass_Read_16(int command);
    void Pass_Small_Write(int command);

    const TCan_Timing timing_;
    const bool slcan_; // the port was named slcan:PORT
    int small_length_ = 0;
    int small_code_ = bootlink::code::Write_Info;
    mutable std::mutex project_mutex_;
    std::array<std::uint8_t, Project_Block_Size> project_bytes_{};
};

} // namespace kolvex::can
