/*
 * Turns the byte counts and clock times of successive ticks into a progress line. Update keeps the
 * latest tick and the baseline the transfer started from; Seconds_Left divides the bytes moved
 * since that baseline by the time since, and Text joins both figures.
 */
#include "ProgressEstimate.h"

namespace bootlink {

std::string Byte_Count_Text(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // Tenths of a KiB, rounded down so a transfer never shows more than it did.
    const std::uint64_t tenths = bytes * 10 / 1024;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " KiB";
}

std::string Time_Left_Text(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return "about " + std::to_string(seconds) + " s left";
    return "about " + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) +
           " s left";
}

void TProgress_Estimate::Update(std::uint64_t done, std::uint64_t total, clock::time_point now) {
    // Without started_, a first tick of 0 of 0 would match the defaults and leave start_ at the
    // clock's epoch. Bytes already done at the baseline stay out of the rate.
    if (!started_ || total != total_ || done < done_) {
        started_ = true;
        total_ = total;
        start_done_ = done;
        start_ = now;
    }
    done_ = done;
    now_ = now;
}

std::int64_t TProgress_Estimate::Seconds_Left() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
    if (!started_ || elapsed < std::chrono::seconds(1) || done_ <= start_done_)
        return -1;
    // Keeps the unsigned subtraction below from wrapping when done_ exceeds total_.
    if (done_ >= total_)
        return 0;
    const double rate = double(done_ - start_done_) / double(elapsed.count()); // bytes per ms
    // Rounded up: "0 s left" only once it is done.
    return std::int64_t(double(total_ - done_) / rate / 1000.0 + 0.999);
}

std::string TProgress_Estimate::Text() const {
    if (!started_)
        return {};
    std::string s = Byte_Count_Text(done_) + " of " + Byte_Count_Text(total_);
    const std::int64_t left = Seconds_Left();
    // Drops both -1 (unknown) and 0 (finished).
    if (left > 0)
        s += ", " + Time_Left_Text(left);
    return s;
}

} // namespace bootlink
