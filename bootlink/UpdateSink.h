#pragma once
// What the update sequence reports to: the status panel of either window and
// the batch mode implement it.
#include "BootLink.h"

#include <cstdint>
#include <string>

namespace bootlink {

class TUpdate_Sink : public TEvent_Pump {
  public:
    // All three lines at once; the implementation shows them at once.
    virtual void Show_Status(int init, int firmware, int project) = 0;
    virtual void Show_Progress(int percent) = 0;
    // The serial layer's error that stops the sequence (an error box in the window).
    virtual void Show_Error(const std::string& text) = 0;
    // A line that says what the status lines cannot: which file was refused and
    // why, how the update ended and what the technician may do now.
    virtual void Show_Message(const std::string& text) { (void)text; }
    // Bytes of the running transfer done so far out of its whole length.
    virtual void Show_Transfer(std::uint64_t done, std::uint64_t total) {
        (void)done;
        (void)total;
    }
};

} // namespace bootlink
