#pragma once
// Every pause, poll count, time-out and retry bound of both boot links (the
// serial link and the CAN adapter link) and of the automatic update sequence,
// in one place. The values are what the converter's boot loader and the
// adapter need: they are not to be shortened in the programs; tests pass
// shorter pauses through the timing structs at the end.
#include <chrono>

namespace bootlink {

using std::chrono::milliseconds;

// ---- Both links ----------------------------------------------------------------

// Cadence of every answer poll: the converter's answer arrives in pieces, and
// a poll more often than this only costs processor time.
inline constexpr milliseconds Poll_Interval{10};
// One failing block is sent at most this many times in a row; then the
// transfer ends with Error_Flag and Transfer_Failed set.
inline constexpr int Max_Block_Tries = 10;
// A read block whose answer failed is asked again after this pause.
inline constexpr milliseconds Failed_Read_Pause{10};
// While the port is closed (the boot entry's pause) its claim is followed this
// often: a device back under another name is claimed as soon as it shows.
inline constexpr milliseconds Claim_Follow_Poll{20};
// Port operations handed to the worker thread; a port call never takes long,
// this only bounds a wedged driver.
inline constexpr milliseconds Port_Job_Timeout{5000};
// Bytes handed to the port must have left within this time, else the write failed.
inline constexpr milliseconds Port_Write_Timeout{2000};
// A cancelled port call has ended within this time; one that has not (a
// wedged driver, or Wine now and then with a wait for input) is left to the
// system with its record, never reused, and the port counts as lost.
inline constexpr milliseconds Cancel_Bound{500};
// Closing the port returns within this time whatever the converter, the
// adapter or the port does: every wait of the worker looks at the stop
// request at least once per poll.
inline constexpr milliseconds Close_Bound{1000};

// ---- Serial link (the converter's USB port) --------------------------------------

// Acknowledgement wait: about 11 s without a byte fails the command.
inline constexpr int Ack_Empty_Polls = 1100;
inline constexpr int Data_Answer_Polls = 50;      // polls until the answer's bytes are in
inline constexpr int Data_Answer_Min_Bytes = 257; // NUL + 256 digits of a 128-byte block
inline constexpr milliseconds Erase_Pause{30};    // after the erase command's answer

// Boot entry over USB: the converter's USB port drops off and comes back.
inline constexpr milliseconds Boot_Entry_Step{50};
inline constexpr int Boot_Entry_Pumped_Steps = 10;   // window messages processed
inline constexpr int Boot_Entry_Quiet_Steps = 41;    // about 2.05 s more
inline constexpr milliseconds Usb_Open_Settle{1200}; // after starting the worker

// ---- CAN adapter link --------------------------------------------------------------

inline constexpr milliseconds Can_Open_Delay{200};   // worker start to port open
inline constexpr milliseconds Can_Connect_Wait{700}; // connect action: worker start to first use
// The adapter passes one line to the bus at a time: a pause after each set-up
// line and each packet line, and before a message's end frame.
inline constexpr milliseconds Can_Line_Pause{10};
inline constexpr milliseconds Can_End_Frame_Pause{10};
// After reading part of an answer, let the next reports arrive: data answers
// come in four-byte reports, an acknowledgement in one or two.
inline constexpr milliseconds Can_Read_Settle{20};
inline constexpr milliseconds Can_Ack_Settle{10};
inline constexpr int Can_Answer_Quiet_Polls = 2;    // empty polls that end an answer
inline constexpr int Can_Answer_Empty_Polls = 1101; // about 11 s before an answer counts as missing
inline constexpr milliseconds Can_Wake_Gap{10};     // between wake frames
// The application needs this long after the boot request to hand over to its
// boot loader; within a rate search the shorter pause is enough.
inline constexpr milliseconds Can_Boot_Request_Pause{1000};
inline constexpr milliseconds Can_Search_Boot_Request_Pause{500};
inline constexpr milliseconds Can_Rate_Switch_Pause{100};    // the adapter re-times its controller
inline constexpr milliseconds Can_Boot_Loader_Start{3000};   // boot loader coming up at 1 Mbit/s
inline constexpr milliseconds Can_Presence_Retry_Pause{100}; // before the second presence query
inline constexpr milliseconds Can_Presence_Settle{50}; // bytes stopped growing: let the rest arrive
inline constexpr int Can_Presence_Empty_Polls = 1100;  // about 11 s before not found

// ---- Automatic update sequence and the windows ------------------------------------------

inline constexpr milliseconds Auto_Start_Delay{300}; // window on screen first
inline constexpr milliseconds Usb_Progress_Tick{100};
inline constexpr milliseconds Can_Progress_Tick{500};
inline constexpr milliseconds Usb_Protection_Wait{250};
inline constexpr milliseconds Can_Protection_Wait{200};
inline constexpr milliseconds Step_Pause{500};
inline constexpr milliseconds Can_Info_Block_Pause{1000};
inline constexpr milliseconds End_Pause{100};
inline constexpr milliseconds Transfer_Wait_Poll{10};
// The CAN window's "Read Project" shows its wait at least this long.
inline constexpr milliseconds Can_Project_Read_Min{100};
// A protection read ends by itself within its link's answer time-out (about
// 0.5 s over USB, 11 s over CAN); the sequence waits for that end, and this
// bound only guards against a worker that never comes back.
inline constexpr milliseconds Protection_Read_Bound{30000};
// A spoiled answer to the protection read is read this many times in all.
inline constexpr int Protection_Read_Tries = 2;

// ---- What tests may shorten -----------------------------------------------------------

// Pauses of bringing the serial link up.
struct TSerial_Link_Timing {
    milliseconds open_settle = Usb_Open_Settle;
    milliseconds boot_step = Boot_Entry_Step;
    int boot_pumped_steps = Boot_Entry_Pumped_Steps;
    int boot_quiet_steps = Boot_Entry_Quiet_Steps;
    // Empty polls before an acknowledgement counts as missing; bytes that
    // keep arriving without settling end the wait no later than that either.
    int ack_empty_polls = Ack_Empty_Polls;
};

// Pauses and poll counts of the CAN adapter link.
struct TCan_Timing {
    milliseconds open_delay = Can_Open_Delay;
    milliseconds connect_wait = Can_Connect_Wait;
    milliseconds line_pause = Can_Line_Pause;
    milliseconds end_frame_pause = Can_End_Frame_Pause;
    milliseconds poll = Poll_Interval;
    milliseconds read_settle = Can_Read_Settle;
    milliseconds ack_settle = Can_Ack_Settle;
    int answer_quiet_polls = Can_Answer_Quiet_Polls;
    int answer_empty_polls = Can_Answer_Empty_Polls;
    milliseconds read_retry_pause = Failed_Read_Pause;
    milliseconds wake_gap = Can_Wake_Gap;
    milliseconds boot_request_pause = Can_Boot_Request_Pause;
    milliseconds search_boot_request_pause = Can_Search_Boot_Request_Pause;
    milliseconds rate_switch_pause = Can_Rate_Switch_Pause;
    milliseconds boot_loader_start = Can_Boot_Loader_Start;
    milliseconds presence_retry_pause = Can_Presence_Retry_Pause;
    milliseconds presence_settle = Can_Presence_Settle;
    int presence_empty_polls = Can_Presence_Empty_Polls;
    int block_retry_limit = Max_Block_Tries;
};

} // namespace bootlink
