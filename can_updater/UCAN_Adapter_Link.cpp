// TUSB_CAN, the link to the converter's boot loader through the USB-to-CAN adapter.
#include "UCAN_Adapter_Link.h"

#include "CanArgs.h"
#include "SlcanBridge.h"
#include "USlcan_Port.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kolvex::can {

using bootlink::milliseconds;
using bootlink::TArea;
using bootlink::TRegion_Kind;
using bootlink::TStart_Result;
namespace cmd = bootlink::cmd;
namespace code = bootlink::code;

namespace {

constexpr int Protection_Read_Length = 16;

bootlink::TLink_Engine::TConfig Can_Config(const TCan_Timing& t) {
    bootlink::TLink_Engine::TConfig c;
    c.settings = {Port_Bit_Rate, false}; // DTR is not touched
    c.open_delay = t.open_delay;
    c.block_size = Can_Block_Size;
    c.max_block_tries = t.block_retry_limit;
    c.failed_read_pause = t.read_retry_pause;
    c.resend_clears_error = true;
    return c;
}

} // namespace

// In a search the text also counts the indices still to come: ", 2 rates after it", ", 1 rate
// after it", and ", the last rate" once none is left. A fixed rate gets no such ending, as nothing
// follows it.
std::string Boot_Request_Text(int requested_index, int tried_index) {
    std::string text = "Searching... " + std::to_string(Rate_Of_Index(tried_index)) + " bit/s";
    if (requested_index != Search_Index)
        return text;
    const int left = Last_Search_Index - tried_index;
    return text + (left <= 0 ? std::string(", the last rate")
                             : ", " + std::to_string(left) + (left == 1 ? " rate" : " rates") +
                                   " after it");
}

namespace {

// The port's own name when the given one marks an slcan adapter; any other name is used unchanged.
std::string Bare_Port(const std::string& name) {
    return Slcan_Port(name).value_or(name);
}

// An slcan adapter's port translates the link's adapter lines.
bootlink::TLink_Engine::Port_Factory Adapter_Factory(const std::string& name,
                                                     bootlink::TLink_Engine::Port_Factory inner) {
    if (!Slcan_Port(name))
        return inner;
    // The inner factory moves into the closure, so each port it makes later is wrapped in a
    // translating one. The code above this layer then sends the same adapter lines to both kinds
    // of adapter.
    return [inner = std::move(inner)] { return std::make_unique<TSlcan_Port>(inner()); };
}

} // namespace

// port_name is read by three initialisers and so is never moved from, while the factory is used
// once and can be. The base gets the bare name; slcan_ keeps the fact that the full name carried,
// which Search needs later.
TUSB_CAN::TUSB_CAN(std::string port_name, TCan_Timing timing, Port_Factory factory)
    : TLink_Engine(Bare_Port(port_name), Can_Config(timing),
                   Adapter_Factory(port_name, std::move(factory))),
      timing_(timing), slcan_(Slcan_Port(port_name).has_value()) {}

TUSB_CAN::~TUSB_CAN() {
    // Called here and not left to the base: once the base destructor runs, the members and
    // overrides that the worker's passes use are already gone.
    Shut_Down();
}

std::array<std::uint8_t, Project_Block_Size> TUSB_CAN::Project_Bytes() const {
    // The worker fills these bytes in Pass_Read_16, so the copy is made under the same lock and
    // can't mix two reads.
    std::lock_guard lock(project_mutex_);
    return project_bytes_;
}

// ---- Lines, messages and answers (worker) ---------------------------------------------

// Pauses between lines as deadlines from the first line of a run, so a late
// wake-up shortens the next pause instead of adding up; a line still never
// follows the one before it sooner than half its pause, as the adapter
// passes one line at a time.
class TUSB_CAN::TLine_Clock {
  public:
    std::chrono::steady_clock::time_point Next(milliseconds pause) {
        // With a pause of 10 ms and the first line at 0, the first deadline is 10. Waking at 14
        // gives max(20, 19) = 20, a wait of only 6 ms, so the delay is made up. Waking at 18 gives
        // max(20, 23) = 23: the half pause wins, and later deadlines count from 23.
        next_ = std::max(next_ + pause, std::chrono::steady_clock::now() + pause / 2);
        return next_;
    }

  private:
    // The run is timed from the clock's construction, so a clock is made right before the first
    // line it paces and is not kept for another run.
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

std::string TUSB_CAN::Write_Error() const {
    return Write_Failure("Cannot write to " + Port_Name + ": ", Open_Error_Text());
}

// A pause of zero or less succeeds at once, without looking at the link. Otherwise a pause that is
// cut short is reported as a closed link, which lets callers pass it on like a failed write.
TUSB_CAN::Status TUSB_CAN::Wait_For(milliseconds pause) {
    if (pause <= milliseconds(0) || Pause(pause))
        return Status::Ok();
    return Status::Fail("The link to " + Port_Name + " was closed.");
}

TUSB_CAN::Status TUSB_CAN::Pace(TLine_Clock& clock, milliseconds pause) {
    if (pause <= milliseconds(0) || Pause_Until(clock.Next(pause)))
        return Status::Ok();
    return Status::Fail("The link to " + Port_Name + " was closed.");
}

TUSB_CAN::Status TUSB_CAN::Send_Line(const std::string& text) {
    if (Send(Adapter_Line(text)))
        return Status::Ok();
    return Status::Fail(Write_Error());
}

// Sends one text as a run of frames, one adapter line each, and closes it with an end frame built
// from the length of the whole text. The first failed write or broken pause ends the run, and then
// no end frame goes out.
TUSB_CAN::Status TUSB_CAN::Send_Message(const std::string& text) {
    TLine_Clock clock;
    for (const TFrame& frame : Message_Frames(text)) {
        if (Status s = Send_Line(Packet_Line(frame)); !s)
            return s;
        if (Status s = Pace(clock, timing_.line_pause); !s)
            return s;
    }
    // This comes on top of the line pause after the last data frame, so the end frame is held back
    // by both.
    if (Status s = Pace(clock, timing_.end_frame_pause); !s)
        return s;
    return Send_Line(Packet_Line(End_Frame(text.size())));
}

// Gathers the raw reports that follow a message and returns them undecoded; an empty string means
// that nothing came. Silence is judged by two limits: a longer one while nothing has arrived, and
// a shorter one that marks the end of an answer already begun. `ack` only picks how long to settle
// after each read.
std::string TUSB_CAN::Collect_Answer(bool ack) {
    std::string text;
    int empty_polls = 0;
    // Polls on one cadence from the start: about 11 s of them stay about 11 s.
    TCadence cadence(*this);
    const milliseconds poll = timing_.poll;
    // Reports that keep coming (another node's frames) end the answer no
    // later than silence would.
    const auto bound = std::chrono::steady_clock::now() + timing_.answer_empty_polls * poll;
    while (!Stopping() && Port_Open() && std::chrono::steady_clock::now() < bound) {
        if (Port()->Bytes_Waiting() == 0) {
            ++empty_polls;
            if (!text.empty() && empty_polls >= timing_.answer_quiet_polls)
                break;
            if (text.empty() && empty_polls >= timing_.answer_empty_polls)
                break;
            // Before the first report, its arrival ends the poll's sleep.
            cadence.Wait(poll, text.empty());
            continue;
        }
        text += Port()->Read_All();
        cadence.Wait(ack ? timing_.ack_settle : timing_.read_settle);
        // Only silence since the last report counts, so a gap between two reports does not add to
        // an earlier one.
        empty_polls = 0;
    }
    return text;
}

// Tells whether the converter's boot loader answered the presence query just sent. The waiting
// bytes are read once, after the settling pause, so that a report still arriving is not judged by
// its first half.
bool TUSB_CAN::Presence_Check() {
    const TAnswer_Wait w = Await_Answer(timing_.poll, timing_.presence_empty_polls);
    // Reports that never stop growing are judged too: the converter's answer may be among them.
    if (w != TAnswer_Wait::Settled && w != TAnswer_Wait::Unsettled)
        return false;
    // Let the last report arrive, then judge once.
    Pause(timing_.presence_settle);
    return Presence_Answer_Ok(Port()->Read_All());
}

// ---- Boot request (worker) -------------------------------------------------------------

TUSB_CAN::Status TUSB_CAN::Send_Setup(std::uint32_t rate) {
    TLine_Clock clock;
    for (const std::string& line : Setup_Lines(rate)) {
        if (Status s = Send_Line(line); !s)
            return s;
        if (Status s = Pace(clock, timing_.line_pause); !s)
            return s;
    }
    return Status::Ok();
}

// Sends three wake frames and then the boot request, at whatever rate the adapter is set to now.
// `pause` is the extra wait after the request: Boot_At and Search pass different ones, and zero
// would skip it.
TUSB_CAN::Status TUSB_CAN::Send_Wake_And_Request(milliseconds pause) {
    TLine_Clock clock;
    for (int i = 0; i < 3; ++i) {
        if (Status s = Send_Line(Packet_Line(Wake_Frame())); !s)
            return s;
        if (Status s = Pace(clock, timing_.wake_gap); !s)
            return s;
    }
    if (Status s = Send_Line(Packet_Line(Boot_Request_Frame())); !s)
        return s;
    if (Status s = Pace(clock, timing_.line_pause); !s)
        return s;
    return Pace(clock, pause);
}

// The rate switch pause keeps the next line from following the rate line too closely. `pause` is
// added for what the caller waits on, such as the boot loader's start, and is zero where there is
// nothing to wait for.
TUSB_CAN::Status TUSB_CAN::Switch_Rate(std::uint32_t rate, milliseconds pause) {
    TLine_Clock clock;
    if (Status s = Send_Line(Baudrate_Line(rate)); !s)
        return s;
    if (Status s = Pace(clock, timing_.rate_switch_pause); !s)
        return s;
    return Pace(clock, pause);
}

// The status speaks only of the port. A converter that stays silent gives Ok with `found` false,
// so callers must look at both.
TUSB_CAN::Status TUSB_CAN::Presence_Query(bool& found) {
    found = false;
    if (Status s = Send_Message(bootlink::Command_Text(TArea::Program, 0, code::Presence, 0)); !s)
        return s;
    found = Presence_Check();
    return Status::Ok();
}

// The order matters: the wake frames and the request go out at the rate being tried, and only then
// is the adapter moved to Boot_Loader_Rate, where the query is asked. The caller must have set the
// tried rate before, and the adapter is left at the boot loader's rate afterwards.
TUSB_CAN::Status TUSB_CAN::Request_And_Query(milliseconds request_pause, bool& found) {
    found = false;
    if (Status s = Send_Wake_And_Request(request_pause); !s)
        return s;
    if (Status s = Switch_Rate(Boot_Loader_Rate, timing_.boot_loader_start); !s)
        return s;
    return Presence_Query(found);
}

// Tries one fixed rate, which Send_Setup has already set. The index is filled in only when the
// converter answered; a port failure and a plain miss both leave it at its default, and `port`
// tells them apart.
TBoot_Result TUSB_CAN::Boot_At(int index) {
    Rate_Tried = index;
    TBoot_Result result;
    bool found = false;
    result.port = Request_And_Query(timing_.boot_request_pause, found);
    if (result.port && !found) {
        // One more query: the boot loader may have been slow to come up. What
        // came meanwhile is no answer to it.
        result.port = Wait_For(timing_.presence_retry_pause);
        if (result.port && Port_Open())
            Port()->Discard_Input();
        // Only the query is repeated. The adapter is already at the boot loader's rate, so a new
        // wake or request would go out at the wrong one.
        if (result.port)
            result.port = Presence_Query(found);
    }
    if (result.port && found)
        result.index = index;
    return result;
}

// Tries the rates in index order and stops at the first that answers. When none does, the result
// holds a good port and no index, which Bring_Up reports as not found.
TBoot_Result TUSB_CAN::Search() {
    TBoot_Result result;
    for (int i = First_Search_Index; i <= Last_Search_Index; ++i) {
        // Rates an slcan adapter has no code for cannot be asked at.
        if (slcan_ && !Slcan_Can_Set(Rate_Of_Index(i)))
            continue;
        Rate_Tried = i;
        bool found = false;
        // The attempt before left the adapter at Boot_Loader_Rate, so the rate has to be set anew
        // each time round.
        result.port = Switch_Rate(Rate_Of_Index(i), milliseconds(0));
        if (result.port)
            result.port = Request_And_Query(timing_.search_boot_request_pause, found);
        // A port that fails at one rate would fail at the next as well, so the search ends here
        // and hands on the reason.
        if (!result.port)
            return result;
        if (found) {
            result.index = i;
            return result;
        }
    }
    return result;
}

// How long Enter_Boot lets the worker take before it gives up on the job. It is built from the
// same pauses the steps use, so a step added to the boot request needs its time added here too;
// otherwise a slow but working adapter could be reported as not finishing in time.
milliseconds TUSB_CAN::Boot_Request_Bound(int index) const {
    const TCan_Timing& t = timing_;
    // A line may take the port's write time-out; a message is at most 3 lines here.
    const milliseconds line = bootlink::Port_Write_Timeout + t.line_pause;
    const milliseconds query =
        3 * line + t.end_frame_pause + (t.presence_empty_polls + 1) * t.poll + t.presence_settle;
    auto attempt = [&](milliseconds request_pause) {
        return 5 * line + 3 * t.wake_gap + request_pause + 2 * t.rate_switch_pause +
               t.boot_loader_start + query;
    };
    const milliseconds setup = 6 * line;
    // Both end indices count: a search over 1 to 9 allows for nine attempts. Rates that an slcan
    // adapter skips are still allowed for, which only makes the bound longer.
    if (index == Search_Index)
        return setup +
               (Last_Search_Index - First_Search_Index + 1) * attempt(t.search_boot_request_pause) +
               bootlink::Port_Job_Timeout;
    // A fixed rate has one attempt, plus the pause and the second query of Boot_At.
    return setup + attempt(t.boot_request_pause) + t.presence_retry_pause + query +
           bootlink::Port_Job_Timeout;
}

// Runs the whole boot request on the worker while the caller waits, handling messages through
// `pump` if one is given. No result at all means that the time ran out; otherwise the status tells
// of the port and the index of the rate found.
TBoot_Result TUSB_CAN::Enter_Boot(int index, bootlink::TEvent_Pump* pump) {
    const auto result = Ask_Worker(
        [this, index] {
            TBoot_Result r;
            r.port = Send_Setup(Rate_Of_Index(index));
            if (r.port)
                r = index == Search_Index ? Search() : Boot_At(index);
            // Zero means that no rate is being tried, and makes Wait_Text return an empty text
            // again.
            Rate_Tried = 0;
            if (Stopping()) // asked to stop: not found, and no port failure to show
                r = TBoot_Result{};
            return r;
        },
        Boot_Request_Bound(index), pump);
    if (!result) {
        Rate_Found = 0;
        return {-1, Status::Fail("The adapter on " + Port_Name +
                                 " did not finish the boot request in time.")};
    }
    // An index of -1 is stored as 0, the same "no rate found" value that the time-out above
    // leaves.
    Rate_Found = std::max(result->index, 0);
    return *result;
}

std::string TUSB_CAN::Bit_Rate_Text() const {
    return Bit_Rate_Field(Rate_Index, Rate_Found.load());
}

// May be asked while the worker searches: the tried rate is loaded once, so the test and the text
// use the same value.
std::string TUSB_CAN::Wait_Text() const {
    const int tried = Rate_Tried.load();
    return tried == 0 ? std::string() : Boot_Request_Text(Rate_Index, tried);
}

// The adapter is set to the boot loader's rate first, as a search or an earlier action may have
// left it elsewhere. Ok means only that the lines were written; no answer to the jump is awaited.
kolvex::Status TUSB_CAN::Jump_To_Application(bootlink::TEvent_Pump* pump) {
    const auto result = Ask_Worker(
        [this] {
            Status s = Switch_Rate(Boot_Loader_Rate, milliseconds(0));
            if (s)
                s = Send_Message(bootlink::Command_Text(TArea::Program, 0, code::Jump, 0));
            return s;
        },
        bootlink::Port_Job_Timeout, pump);
    if (!result)
        return Status::Fail("The adapter on " + Port_Name + " did not take the jump in time.");
    return *result;
}

// Opens the port, waits for the connection to settle and enters the boot loader, in that order.
// Each failure has its own result, so the caller can tell a port that can't be used from a
// converter that doesn't answer.
bootlink::TBring_Up_Result TUSB_CAN::Bring_Up(bootlink::TEvent_Pump& pump) {
    if (!Open_Port())
        return bootlink::TBring_Up_Result::Port_Failure(Open_Error_Text());
    if (!Wait_Pumped(timing_.connect_wait, pump))
        return {bootlink::TBring_Up_Result::Stopped, {}, true};
    const TBoot_Result boot = Enter_Boot(Rate_Index, &pump);
    // Asked before the port and the index are looked at: a stopped boot request comes back empty
    // and would otherwise pass for a converter not found.
    if (pump.Stop_Requested())
        return {bootlink::TBring_Up_Result::Stopped, {}};
    if (!boot.port)
        return {bootlink::TBring_Up_Result::Port_Error, boot.port.reason};
    if (boot.index < 1)
        return {bootlink::TBring_Up_Result::Not_Found, {}};
    return bootlink::TBring_Up_Result::Ok();
}

// Starts the write as kind 2 and then waits for the worker to finish it, unlike the start
// operations below, which return at once. Info_Start, Info_End and Info_Sum must be set before the
// call, because the block is built from them.
bootlink::TStart_Result TUSB_CAN::Write_Info_Block(bootlink::TEvent_Pump& pump) {
    TStart_Result started = Write_Small(static_cast<int>(bootlink::Info_Block_Size), 0, 2);
    if (!started.ok())
        return started;
    // The pass ends within its answer time-out; a closed link ends it at once,
    // and so does a stop (a signal too: the wait is up to 11 s).
    const auto guard = std::chrono::steady_clock::now() + bootlink::Protection_Read_Bound;
    while (!Done_Flag && Command != cmd::Idle && std::chrono::steady_clock::now() < guard) {
        pump.Process_Messages();
        if (pump.Stop_Requested()) {
            Stop_Transfer();
            return {TStart_Result::File_Error, 0, "stopped"};
        }
        std::this_thread::sleep_for(timing_.poll);
    }
    if (!Done_Flag || Error_Flag)
        return {TStart_Result::File_Error, 0,
                "the converter did not acknowledge the information block"};
    return started;
}

// ---- Start operations ----------------------------------------------------------------

TStart_Result TUSB_CAN::Read_Protection() {
    return Start_Protection_Read([this] { Done_Flag = 0; });
}

// Uses the same command as the protection read. Pass_Read_16 tells the two apart by Address alone,
// so the address set here decides where the answer is stored.
TStart_Result TUSB_CAN::Read_Project_Block() {
    return Start_Command(cmd::Read_Protection, [this] {
        Error_Flag = 0;
        Done_Flag = 0;
        Address = bootlink::Bank_ParGen_Start;
        Start_Address = Address.load();
        End_Address = Address.load();
    });
}

// Starts a write of up to one block. Kind 0 goes to the protection address and kind 1 to the start
// of Bank_ParGen, both with the bytes the caller has put in Small_Block. Kind 2 goes to the
// information block and overwrites Small_Block with the info values.
TStart_Result TUSB_CAN::Write_Small(int length, std::uint32_t offset, int kind) {
    if (Command != cmd::Idle)
        return TStart_Result::Refuse_Busy();
    // One block is the limit because Pass_Small_Write sends all the bytes in a single message.
    if (length < 1 || length > static_cast<int>(Can_Block_Size) || kind < 0 || kind > 2)
        return TStart_Result::Refuse_File("a small write takes 1 to 64 bytes");
    return Start_Command(cmd::Small_Write, [this, length, offset, kind] {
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
    });
}

// ---- Worker passes -----------------------------------------------------------------

TUSB_CAN::TWait TUSB_CAN::Send_Block(TArea area, std::uint32_t address, bootlink::Byte_View data) {
    const Status sent = Send_Message(bootlink::Data_Text(area, address, code::Write_Block, data));
    // A message that could not be sent is not waited on, which saves the whole answer time-out.
    const bool acknowledged = sent && Is_Acknowledged(Collect_Answer(true));
    // Tested before the answer is judged: a stop cuts the wait short, and the missing answer must
    // not count as a failed block.
    if (Stopping())
        return TWait::Interrupted;
    return acknowledged ? TWait::Ok : TWait::Fail;
}

// Asks for one block and decodes the answer. `bytes` is replaced only when the result is Ok, so
// after a failure or a stop the caller still holds what it had.
TUSB_CAN::TWait TUSB_CAN::Fetch_Block(TArea area, std::uint32_t address,
                                      std::vector<std::uint8_t>& bytes) {
    const Status sent =
        Send_Message(bootlink::Command_Text(area, address, code::Read_Block, Can_Block_Size));
    const TData_Answer answer =
        sent ? Decode_Data_Answer(Collect_Answer(false), Can_Block_Size) : TData_Answer{};
    if (Stopping())
        return TWait::Interrupted;
    if (!answer.ok)
        return TWait::Fail;
    bytes = answer.bytes;
    return TWait::Ok;
}

void TUSB_CAN::Other_Pass(int command) {
    switch (command) {
    case cmd::Read_Protection:
        Pass_Read_16(command);
        break;
    case cmd::Small_Write:
        Pass_Small_Write(command);
        break;
    default: // no such state on this link
        Set_Idle(command);
        break;
    }
}

// Reads 16 bytes at Address and stores them by that address: the protection word, or the project
// bytes under their lock.
void TUSB_CAN::Pass_Read_16(int command) {
    const std::uint32_t address = Address;
    const Status sent = Send_Message(
        bootlink::Command_Text(TArea::Program, address, code::Read_Block, Protection_Read_Length));
    const std::string raw = sent ? Collect_Answer(false) : std::string();
    const TData_Answer answer =
        sent ? Decode_Data_Answer(raw, Protection_Read_Length) : TData_Answer{};
    if (Stopping()) {
        // Stopped from outside: the read did not happen, and whoever waits sees that.
        Error_Flag = 1;
        Done_Flag = 1;
        return;
    }
    if (!answer.ok) {
        Error_Flag = 1;
        // Tells silence from a spoiled answer: 1 when no text came, which includes a message that
        // could not be sent, and 0 when text came but could not be decoded.
        No_Answer = raw.empty() ? 1 : 0;
    } else if (address == bootlink::Protection_Address) {
        Protection_Word = bootlink::Protection_From_Bytes(answer.bytes);
    } else if (address == bootlink::Bank_ParGen_Start) {
        std::lock_guard lock(project_mutex_);
        std::copy_n(answer.bytes.begin(), Project_Block_Size, project_bytes_.begin());
    }
    Set_Idle(command);
    // Set last, so that whoever waits on this flag finds the error flag and the bytes read already
    // in place.
    Done_Flag = 1;
}

void TUSB_CAN::Pass_Small_Write(int command) {
    const Status sent = Send_Message(bootlink::Data_Text(
        TArea::Program, Address, small_code_,
        bootlink::Byte_View(Small_Block.data(), static_cast<std::size_t>(small_length_))));
    const bool acknowledged = sent && Is_Acknowledged(Collect_Answer(true));
    if (Stopping()) {
        Error_Flag = 1;
        Done_Flag = 1;
        return;
    }
    // An unacknowledged write is not sent again here. The error is noted, and the address still
    // moves on, so the command ends instead of repeating.
    if (!acknowledged)
        Error_Flag = 1;
    ++Block_Count;
    // The step is a whole block even for fewer bytes. With 16 bytes at offset 0 the end is base +
    // 16, and a step of 64 passes it, so one pass completes the command.
    Address += Can_Block_Size;
    if (Address >= End_Address)
        Set_Idle(command);
    Done_Flag = 1;
}

} // namespace kolvex::can
