/*
 * Translates in both directions between the link's adapter lines and an slcan adapter behind
 * another serial port. Write collects bytes into lines and sends their slcan form, while
 * Take_Input turns received frames into reports that the reading methods hand out. Each reading
 * method calls Take_Input first, so no thread of its own is needed.
 */
#include "USlcan_Port.h"

#include "SlcanBridge.h"

#include <utility>

namespace kolvex::can {

TSlcan_Port::TSlcan_Port(std::unique_ptr<bootlink::TSerial_Port> inner)
    : inner_(std::move(inner)) {}

bool TSlcan_Port::Open(const std::string& device, const bootlink::TPort_Settings& settings) {
    reader_.Clear();
    written_.clear();
    reports_.clear();
    error_.clear();
    refusals_ = 0;
    return inner_->Open(device, settings);
}

void TSlcan_Port::Close() {
    inner_->Close();
}

// Bytes without a line end stay in written_ for the next call and count as written. A line that
// has no slcan form fails the whole call before anything goes out, even lines translated earlier
// in it.
bool TSlcan_Port::Write(std::string_view bytes, const std::atomic<bool>& stop) {
    error_.clear();
    written_ += bytes;
    std::string wire;
    for (std::size_t end; (end = written_.find_first_of("\r\n")) != std::string::npos;) {
        const std::string line = written_.substr(0, end);
        written_.erase(0, end + 1);
        // CR LF leaves an empty line between its two characters.
        if (line.empty())
            continue;
        const TSlcan_Lines s = Slcan_Lines_For(line);
        if (!s.ok) {
            error_ = s.reason;
            return false;
        }
        for (const std::string& l : s.lines)
            wire += slcan::Wire(l);
    }
    return wire.empty() || inner_->Write(wire, stop);
}

void TSlcan_Port::Take_Input() {
    if (!inner_->Is_Open() || inner_->Bytes_Waiting() == 0)
        return;
    for (const auto& line : reader_.Feed(inner_->Read_All())) {
        const slcan::TAnswer a = slcan::Parse_Answer(line.text, line.end);
        if (a.kind == slcan::TAnswer::TKind::Frame)
            reports_ += Report_For(a.frame);
        else if (a.kind == slcan::TAnswer::TKind::Error)
            ++refusals_;
    }
}

std::size_t TSlcan_Port::Bytes_Waiting() {
    Take_Input();
    return reports_.size();
}

bool TSlcan_Port::Wait_Readable(std::chrono::milliseconds max) {
    // The adapter's own answers make the port readable without a report:
    // wait on until a report came or the time is up.
    const auto until = std::chrono::steady_clock::now() + max;
    for (;;) {
        Take_Input();
        if (!reports_.empty())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until || !inner_->Is_Open())
            return false;
        // Returns early for the adapter's own answers too, hence the loop with a fixed end time.
        inner_->Wait_Readable(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
    }
}

std::string TSlcan_Port::Read_All() {
    Take_Input();
    return std::exchange(reports_, {});
}

void TSlcan_Port::Discard_Input() {
    inner_->Discard_Input();
    // Drops a half-received line, whose rest would otherwise join the next one.
    reader_.Clear();
    reports_.clear();
}

std::string TSlcan_Port::Error_Text() const {
    return error_.empty() ? inner_->Error_Text() : error_;
}

} // namespace kolvex::can
