#pragma once
// Every pause, poll count and retry bound of the boot links and of the
// automatic update sequence, in one place. Values the converter's boot loader
// relies on are not to be shortened in the programs; tests pass shorter
// sequence pauses through TSequence_Timing instead.
#include <chrono>

#include <thread>

namespace bootlink {

using std::chrono::milliseconds;

// Polls at a fixed cadence from where the wait began: the time a poll itself
// takes, and a late wake-up, do not add up from one poll to the next.
class TPoll_Cadence {
  public:
    void Wait(milliseconds step) {
        next_ += step;
        const auto now = std::chrono::steady_clock::now();
        if (next_ < now)
            next_ = now;
        std::this_thread::sleep_until(next_);
    }

  private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// Answer waits of the serial boot protocol.
inline constexpr milliseconds Poll_Interval{10};
inline constexpr int Ack_Empty_Polls = 1100;      // about 11 s without a byte
inline constexpr int Data_Answer_Polls = 50;      // polls until the answer's bytes are in
inline constexpr int Data_Answer_Min_Bytes = 257; // NUL + 256 digits of a 128-byte block
inline constexpr milliseconds Erase_Pause{30};    // after the erase command's answer
inline constexpr milliseconds Failed_Read_Pause{10};

// One failing block is sent at most this many times in a row; then the
// transfer ends with Error_Flag and Transfer_Failed set.
inline constexpr int Max_Block_Tries = 10;

// Boot entry over USB: the converter's USB port drops off and comes back.
inline constexpr milliseconds Boot_Entry_Step{50};
inline constexpr int Boot_Entry_Pumped_Steps = 10;   // window messages processed
inline constexpr int Boot_Entry_Quiet_Steps = 41;    // about 2.05 s more
inline constexpr milliseconds Usb_Open_Settle{1200}; // after starting the worker

// Port operations handed to the worker thread; a port call never takes long,
// this only bounds a wedged driver.
inline constexpr milliseconds Port_Job_Timeout{5000};
inline constexpr milliseconds Port_Write_Timeout{2000};

// Automatic update sequence.
inline constexpr milliseconds Auto_Start_Delay{300}; // window on screen first
inline constexpr milliseconds Usb_Progress_Tick{100};
inline constexpr milliseconds Can_Progress_Tick{500};
inline constexpr milliseconds Usb_Protection_Wait{250};
inline constexpr milliseconds Can_Protection_Wait{200};
inline constexpr milliseconds Step_Pause{500};
inline constexpr milliseconds Can_Info_Block_Pause{1000};
inline constexpr milliseconds End_Pause{100};
inline constexpr milliseconds Transfer_Wait_Poll{10};
// A protection read ends by itself within its link's answer time-out (about
// 0.5 s over USB, 11 s over CAN); the sequence waits for that end, and this
// bound only guards against a worker that never comes back.
inline constexpr milliseconds Protection_Read_Bound{30000};
// A spoiled answer to the protection read is read this many times in all.
inline constexpr int Protection_Read_Tries = 2;

} // namespace bootlink
