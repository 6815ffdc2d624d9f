// Tarm_SER, the serial link to the converter's boot loader.
#include "USerial_Link.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace bootlink;

namespace {

// The converter's USB serial port runs at this one rate.
constexpr int Usb_Port_Rate = 115200;

// The block size set here is the same Block_Size that Fetch_Block asks the converter for.
TLink_Engine::TConfig Serial_Config() {
    TLink_Engine::TConfig c;
    c.settings = {Usb_Port_Rate, true}; // DTR raised on the first open only
    c.block_size = std::uint32_t(Block_Size);
    return c;
}

} // namespace

Tarm_SER::Tarm_SER(std::string port_name, TSerial_Link_Timing timing, Port_Factory factory)
    : TLink_Engine(std::move(port_name), Serial_Config(), std::move(factory)), timing_(timing) {}

// Shut down here and not left to the base class: the worker thread uses methods of this class and
// timing_, which no longer exist once the base destructor runs.
Tarm_SER::~Tarm_SER() {
    Shut_Down();
}

// ---- Window's thread -------------------------------------------------------------

std::string Tarm_SER::Open_Error() const {
    // No error stays an empty string, so callers can test for it; the port's name is put in front
    // of a real reason only.
    const std::string why = Open_Error_Text();
    return why.empty() ? why : "Cannot open port " + Port_Name + ": " + why;
}

// Sends the boot entry line, closes the port, pauses and opens it again. The port work runs on the
// worker through Ask_Worker, the pauses in the calling thread. They last (boot_pumped_steps +
// boot_quiet_steps) * boot_step: 10 and 5 steps of 100 ms would make 1.5 s.
TBring_Up_Result Tarm_SER::Enter_Boot(TEvent_Pump& pump) {
    // The line's failure, or nothing when it went out and the port was closed.
    const auto sent = Ask_Worker(
        [this]() -> std::string {
            if (!Send(Boot_Entry_Line))
                return Write_Error();
            Close_On_Worker();
            return {};
        },
        Port_Job_Timeout);
    // No value means the worker gave no result, a non-empty string is its failure, and an empty
    // string is success.
    if (!sent || !sent->empty()) {
        TBring_Up_Result r;
        r.outcome = TBring_Up_Result::Port_Error;
        r.reason = sent ? *sent : "Write error on port " + Port_Name;
        return r;
    }
    // A stop (a signal too) ends the pause: the port stays closed.
    const TBring_Up_Result stopped{TBring_Up_Result::Stopped, {}};
    for (int i = 0; i < timing_.boot_pumped_steps; ++i) {
        std::this_thread::sleep_for(timing_.boot_step);
        pump.Process_Messages();
        if (pump.Stop_Requested())
            return stopped;
    }
    // Messages are not processed in these steps, but a stop request is still seen after each one.
    for (int i = 0; i < timing_.boot_quiet_steps; ++i) {
        std::this_thread::sleep_for(timing_.boot_step);
        if (pump.Stop_Requested())
            return stopped;
    }
    // DTR is not raised again.
    const auto reopened = Ask_Worker(
        [this] {
            return Open_On_Worker({Usb_Port_Rate, false});
        },
        Port_Job_Timeout);
    // Back but held by another program: that, not silence, is why nothing would answer.
    if (reopened && !*reopened && Open_Refused())
        return TBring_Up_Result::Port_Failure(Open_Error());
    // Ok means that the boot line went out and the port was not found refused. It does not prove
    // the port is open: a reopen without a result ends here too.
    return TBring_Up_Result::Ok();
}

TBring_Up_Result Tarm_SER::Bring_Up(TEvent_Pump& pump) {
    if (!Open_Port())
        return TBring_Up_Result::Port_Failure(Open_Error_Text());
    // The settle is still (no messages processed), but a stop (a signal)
    // ends it: stopped before the boot entry, nothing goes to the converter.
    const auto until = std::chrono::steady_clock::now() + timing_.open_settle;
    // Sleeps in slices of at most Poll_Interval, so that a stop is noticed soon. The last slice is
    // cut to what remains: 250 ms at an interval of 100 ms gives 100, 100 and 50.
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        if (pump.Stop_Requested())
            break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, Poll_Interval));
    }
    // Asked again because a stop may arrive during the last slice. The third member, true, sets
    // this result apart from a stop in Enter_Boot, where the boot line has already gone out.
    if (pump.Stop_Requested())
        return {TBring_Up_Result::Stopped, {}, true};
    return Enter_Boot(pump);
}

TStart_Result Tarm_SER::Read_Protection() {
    return Start_Protection_Read();
}

// Any name other than "Var" selects the PG region. The size counts both end addresses, hence the +
// 1: 0x100 to 0x1FF would be 256 bytes. It is added in 64 bits so that a full 32-bit range would
// not wrap to 0.
TStart_Result Tarm_SER::Write_External(const std::string& region, const std::string& file) {
    return Start_Write(TArea::External, region == "Var" ? Var_Start : PG_Start, file, false,
                       std::uint64_t(PG_Last - PG_Start) + 1); // "Var" as large
}

// Region names are read as in Write_External. A length of 0 selects the region's own end address.
TStart_Result Tarm_SER::Read_External(const std::string& region, std::uint32_t length,
                                      const std::string& file) {
    const bool var = region == "Var";
    const std::uint32_t start = var ? Var_Start : PG_Start;
    const std::uint32_t end = length == 0 ? (var ? Var_Last : PG_Last) : start + length;
    return Start_Read(TArea::External, start, end, file);
}

TStart_Result Tarm_SER::Erase_External() {
    // Other_Pass reads Area and Address on the worker when it builds the erase line. Clearing
    // Error_Flag makes a later 1 belong to this run.
    return Start_Command(cmd::Erase, [this] {
        Area = int(TArea::External);
        Address = 0x0;
        Error_Flag = 0;
        Transfer_Failed = 0;
    });
}

TStart_Result Tarm_SER::Start_Jump() {
    return Start_Command(cmd::Jump, [this] {
        Area = int(TArea::Program);
        Address = Protection_Address;
        Error_Flag = 0;
        Transfer_Failed = 0;
    });
}

void Tarm_SER::Reset_Link() {
    Force_Command(cmd::Reset);
}

// ---- Worker thread -----------------------------------------------------------------

std::string Tarm_SER::Write_Error() const {
    return Write_Failure("Write error on port " + Port_Name + ": ", Open_Error());
}

// Waits for the answer to a block or an erase line. A stop comes back as Interrupted, so a caller
// can tell it from a refusal.
Tarm_SER::TWait Tarm_SER::Await_Ack() {
    switch (Await_Answer(Poll_Interval, timing_.ack_empty_polls)) {
    case TAnswer_Wait::Settled:
        return Is_Acknowledged(Port()->Read_All()) ? TWait::Ok : TWait::Fail;
    case TAnswer_Wait::Interrupted:
        return TWait::Interrupted;
    default: // silence, or bytes that never settled, fail like a refusal
        return TWait::Fail;
    }
}

// Waits for the minimum number of bytes, then reads and decodes all that came. `answer_bytes` is
// the raw count and is also set when the polls run out; Other_Pass uses it to tell silence from a
// bad answer.
Tarm_SER::TWait Tarm_SER::Await_Data(std::vector<std::uint8_t>& bytes, std::size_t& answer_bytes) {
    bytes.clear();
    answer_bytes = 0;
    int polls = 0;
    TCadence cadence(*this);
    for (;;) {
        if (Stopping())
            return TWait::Interrupted;
        if (!Port_Open())
            return TWait::Fail;
        const std::size_t waiting = Port()->Bytes_Waiting();
        if (waiting >= std::size_t(Data_Answer_Min_Bytes))
            break;
        // The few bytes that did come are read away, so they cannot pass for the start of the next
        // answer. With a limit of 50, the fiftieth short poll gives up at once, after 49 waits.
        if (++polls >= Data_Answer_Polls) {
            answer_bytes = Port()->Read_All().size();
            return TWait::Fail;
        }
        if (!cadence.Wait(Poll_Interval, waiting == 0))
            return TWait::Interrupted;
    }
    // The minimum has arrived, but the tail may still be under way; one more interval lets it come
    // in before the read.
    if (!cadence.Wait(Poll_Interval))
        return TWait::Interrupted;
    const std::string raw = Port()->Read_All();
    answer_bytes = raw.size();
    TData_Answer answer = Decode_Data_Answer(raw);
    bytes = std::move(answer.bytes);
    Port()->Read_All(); // whatever follows the answer is thrown away
    return answer.good ? TWait::Ok : TWait::Fail;
}

Tarm_SER::TWait Tarm_SER::Send_Block(TArea area, std::uint32_t address, Byte_View data) {
    // While the link is stopping, a failed send counts as the stop and not as a fault of the
    // converter.
    if (!Send(Data_Line(area, address, code::Write_Block, data)))
        return Stopping() ? TWait::Interrupted : TWait::Fail;
    return Await_Ack();
}

Tarm_SER::TWait Tarm_SER::Fetch_Block(TArea area, std::uint32_t address,
                                      std::vector<std::uint8_t>& bytes) {
    if (!Send(Command_Line(area, address, code::Read_Block, unsigned(Block_Size))))
        return Stopping() ? TWait::Interrupted : TWait::Fail;
    std::size_t answer_bytes = 0;
    // The raw count is dropped here; only the protection read needs it.
    return Await_Data(bytes, answer_bytes);
}

// Sends start, end and sum as little-endian bytes, and only when Info_Enabled is exactly 1. No
// answer is awaited.
void Tarm_SER::Write_Finished() {
    if (Info_Enabled.load() != 1)
        return;
    const TInfo_Block info{Info_Start.load(), Info_End.load(), Info_Sum.load()};
    const auto bytes = info.Bytes_LE();
    Send(Data_Line(TArea::Program, Info_Block_Address, code::Write_Info, bytes));
}

// Carries out the commands that are not block transfers. Each path ends in Set_Idle, except an
// interrupted protection read, which returns with the state untouched.
void Tarm_SER::Other_Pass(int command) {
    const TArea area = TArea(Area.load());
    switch (command) {
    case cmd::Erase: {
        // Starting from Fail makes a line that could not be sent count as an error without waiting
        // for an answer.
        TWait w = TWait::Fail;
        if (Send(Command_Line(area, Address.load(), code::Erase_External, 0)))
            w = Await_Ack();
        if (w != TWait::Ok)
            Error_Flag = 1;
        Pause(Erase_Pause);
        Set_Idle(command);
        break;
    }
    case cmd::Read_Protection: {
        // An interrupted read returns before the word is assigned below, so this value then stays.
        Protection_Word = 0xFFFFFFFFu;
        std::vector<std::uint8_t> bytes;
        std::size_t answer_bytes = 0;
        TWait w = TWait::Fail;
        if (Send(Command_Line(TArea::Program, Protection_Address, code::Read_Block,
                              unsigned(Block_Size))))
            w = Await_Data(bytes, answer_bytes);
        if (w == TWait::Interrupted)
            return;
        if (w != TWait::Ok) {
            Error_Flag = 1;
            // Zero raw bytes mean silence. A line that could not be sent counts as silence too,
            // since the count is then still 0.
            No_Answer = answer_bytes == 0 ? 1 : 0;
        }
        // A missing or short answer leaves the word at 0.
        bytes.resize(std::max<std::size_t>(bytes.size(), 4), 0);
        // The resize guarantees the four bytes this view needs; of a longer answer only the first
        // four are used.
        Protection_Word = Protection_From_Bytes(Byte_View(bytes.data(), 4));
        Set_Idle(command);
        break;
    }
    case cmd::Jump:
        // No acknowledgement is awaited: the link goes idle as soon as the line has been handed to
        // Send.
        Send(Command_Line(area, Address.load(), code::Jump, 0));
        Set_Idle(command);
        break;
    default: // no such state on this link
        Set_Idle(command);
        break;
    }
}
