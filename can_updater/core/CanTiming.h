#pragma once
// Every pause, poll count and retry bound of the adapter link in one place.
// The defaults are the converter's; tests shorten the long waits only.
namespace kolvex::can {

struct TCan_Timing {
    int open_delay_ms = 200;                // worker start to port open
    int connect_wait_ms = 700;              // connect action: worker start to first use
    int line_pause_ms = 10;                 // after each set-up line and packet line
    int end_frame_pause_ms = 10;            // before the end frame
    int poll_ms = 10;                       // between polls of the bytes waiting
    int read_settle_ms = 20;                // after reading part of a data answer
    int ack_settle_ms = 10;                 // after reading part of an acknowledgement
    int answer_quiet_polls = 2;             // empty polls that end an answer
    int answer_empty_polls = 1101;          // empty polls before an answer counts as missing
    int read_retry_pause_ms = 10;           // after a failed read block
    int wake_gap_ms = 10;                   // between wake frames
    int boot_request_pause_ms = 1000;       // after the boot request at a given rate
    int search_boot_request_pause_ms = 500; // the same within a rate search
    int rate_switch_pause_ms = 100;         // after a BAUDRATE_CAN= line
    int boot_loader_start_ms = 3000;        // boot loader coming up at 1 Mbit/s
    int presence_retry_pause_ms = 100;      // before the second presence query
    int presence_settle_ms = 50;            // bytes stopped growing: let the rest arrive
    int presence_empty_polls = 1100;        // empty polls before not found
    int block_retry_limit = 10;             // consecutive failures of one block that end a transfer
};

} // namespace kolvex::can
