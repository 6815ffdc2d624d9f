#pragma once
// What the update windows show under their lines while a transfer runs: the
// bytes done of the transfer and an estimate of the time left, from the rate
// seen since the transfer began.
#include <chrono>
#include <cstdint>
#include <string>

namespace bootlink {

// "0 bytes", "512 bytes", "12.5 KiB" (1024 bytes to the KiB, one decimal).
std::string Byte_Count_Text(std::uint64_t bytes);
// "about 5 s left", "about 2 min 10 s left".
std::string Time_Left_Text(std::int64_t seconds);

class TProgress_Estimate {
  public:
    using clock = std::chrono::steady_clock;

    // Called at every progress tick. A transfer of another length, or one
    // whose bytes done went back, is a new transfer: the estimate starts over.
    void Update(std::uint64_t done, std::uint64_t total, clock::time_point now);
    // -1 until the rate is known (a second into the transfer and some bytes moved).
    std::int64_t Seconds_Left() const;
    // "12.5 KiB of 40.0 KiB, about 1 min 5 s left"; "... of ..." alone while
    // no estimate is known, and no time once everything is done.
    std::string Text() const;

  private:
    std::uint64_t done_ = 0, total_ = 0;
    std::uint64_t start_done_ = 0;
    clock::time_point start_{}, now_{};
    bool started_ = false;
};

} // namespace bootlink
