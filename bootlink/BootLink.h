#pragma once
// The link to the converter's boot loader as the update sequence sees it. Both
// the serial link (Tarm_SER) and the CAN adapter link (TUSB_CAN) implement it.
//
// Threads: every operation is called on the window's thread; the link's worker
// thread owns the port and the file while Command is not 0. The fields below
// are the only state both threads touch: the window's thread writes the
// transfer parameters first and Command last, the worker moves Command back to
// 0 when a transfer ends. Nothing else is shared.
#include "BootProtocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace bootlink {

// Values of the command slot.
namespace cmd {
inline constexpr int Idle = 0;
inline constexpr int Erase = 4;
inline constexpr int Read_To_File = 5;
inline constexpr int Write_File = 6;
inline constexpr int Reset = 7;
inline constexpr int Read_Protection = 10; // CAN: also the project-block read
inline constexpr int Small_Write = 11;     // CAN only
inline constexpr int Jump = 65;            // serial link only
} // namespace cmd

// Result of a start operation: 1 started, -1 busy (Command is not 0),
// -2 the file cannot be opened or created. Nothing changes unless started.
struct TStart_Result {
    static constexpr int Started = 1;
    static constexpr int Busy = -1;
    static constexpr int File_Error = -2;

    int code = Started;
    std::uint64_t length = 0; // Write_File: the file's length
    std::string reason;       // readable, when refused

    bool ok() const { return code == Started; }
    static TStart_Result Start(std::uint64_t len = 0) { return {Started, len, {}}; }
    static TStart_Result Refuse_Busy() { return {Busy, 0, "another transfer is running"}; }
    static TStart_Result Refuse_File(std::string why) { return {File_Error, 0, std::move(why)}; }
};

// Lets a waiting operation keep the window alive.
class TEvent_Pump {
  public:
    virtual ~TEvent_Pump() = default;
    virtual void Process_Messages() = 0;
    // The user asked, while the messages were processed, to stop the wait.
    virtual bool Stop_Requested() const { return false; }
};

// Result of bringing the link up and the converter into its boot loader.
struct TBring_Up_Result {
    enum Outcome { Ready, Not_Found, Port_Error, Stopped }; // Stopped: the pump asked
    Outcome outcome = Ready;
    std::string reason; // Port_Error: the serial layer's error text, shown in an error box
    // Stopped before anything went to the converter (no boot entry, no boot
    // request): it still runs its application, untouched.
    bool nothing_sent = false;

    static TBring_Up_Result Ok() { return {}; }
    static TBring_Up_Result Port_Failure(std::string why) { return {Port_Error, std::move(why)}; }
};

class TBoot_Link {
  public:
    virtual ~TBoot_Link() = default;
    TBoot_Link() = default;
    TBoot_Link(const TBoot_Link&) = delete;
    TBoot_Link& operator=(const TBoot_Link&) = delete;

    // ---- Shared fields (one machine word each, read by the window's thread) ----
    std::atomic<int> Connected{0};
    std::atomic<int> Command{cmd::Idle};
    std::atomic<std::uint32_t> Address{0};
    std::atomic<std::uint32_t> Start_Address{0};
    std::atomic<std::uint32_t> End_Address{0};
    std::atomic<int> Block_Count{0};
    // Set when any command of the running transfer failed (also one that later
    // succeeded on a retry); cleared when a transfer starts.
    std::atomic<std::uint8_t> Error_Flag{0};
    // Set when a transfer ended because one block failed Max_Block_Tries times
    // in a row; cleared when a transfer starts. The sequence treats such a
    // transfer as a failed step.
    std::atomic<std::uint8_t> Transfer_Failed{0};
    // Result of the last protection read; all ones while that read runs.
    std::atomic<std::uint32_t> Protection_Word{0};
    // Set by a protection read that got no byte back at all (nothing answers
    // on the port), as opposed to one whose answer was spoiled.
    std::atomic<std::uint8_t> No_Answer{0};

    // ---- Operations the update sequence uses ----

    // Opens the port (through the worker) and brings the converter into its boot
    // loader. Serial: worker started, Usb_Open_Settle, Enter_Boot; a converter
    // that does not come back shows as Connected 0 afterwards. CAN: adapter set
    // up and boot request; Not_Found when the converter does not answer.
    virtual TBring_Up_Result Bring_Up(TEvent_Pump& pump) = 0;

    virtual TStart_Result Read_Protection() = 0;
    // Writes `file` into the region of `kind`; `length` of the result is the file's length.
    virtual TStart_Result Write_File(TRegion_Kind kind, const std::string& file) = 0;
    // Writes `bytes` into the region of `kind`, sent from that copy whatever
    // happens to their file meanwhile; `length` of the result is their size.
    virtual TStart_Result Write_Bytes(TRegion_Kind kind,
                                      std::shared_ptr<const std::string> bytes) = 0;
    // Reads `length` bytes (whole blocks) from the region of `kind` into a new `file`.
    virtual TStart_Result Read_To_File(TRegion_Kind kind, std::uint32_t length,
                                       const std::string& file) = 0;
    // CAN: the sequence writes the information block after a firmware write
    // and waits for it; a stop `pump` reports ends that wait. The serial link
    // sends it itself at the end of the firmware transfer.
    virtual TStart_Result Write_Info_Block(TEvent_Pump& pump) {
        (void)pump;
        return TStart_Result::Start();
    }
    // CAN: the converter's bus rate as the update log and the backup's note
    // say it (Bit_Rate_Field); empty for a link that has none.
    virtual std::string Bit_Rate_Text() const { return {}; }
    // What the link's running wait does, for a person watching (CAN: the
    // rate a search is trying, "Searching... 125000 bit/s, 4 rates after
    // it"); empty when it has nothing to say. Any thread.
    virtual std::string Wait_Text() const { return {}; }
    virtual void Jump_Application() = 0;
    // Ends the running transfer from outside and closes its file.
    virtual void Stop_Transfer() = 0;
    // Errors are swallowed.
    virtual void Close_Port() = 0;

    // The transfer of the last start ended in failure (see Transfer_Failed).
    bool Last_Transfer_Failed() const { return Transfer_Failed.load() != 0; }
};

} // namespace bootlink
