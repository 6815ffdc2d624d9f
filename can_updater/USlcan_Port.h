#pragma once
// A serial port that makes an slcan adapter look like the described
// USB-to-CAN adapter: the link's adapter lines go out as slcan lines, and the
// frames the adapter receives come back as the described adapter's reports.
// The adapter's own answers (CR, BEL, z/Z) are taken off, so that only frames
// count as an answer of the converter. Used on the link's worker thread only,
// like the port it wraps.
#include "SerialPort.h"
#include "can/Slcan.h"

#include <memory>
#include <string>

namespace kolvex::can {

class TSlcan_Port : public bootlink::TSerial_Port {
  public:
    explicit TSlcan_Port(std::unique_ptr<bootlink::TSerial_Port> inner);

    bool Open(const std::string& device, const bootlink::TPort_Settings& settings) override;
    void Close() override;
    bool Is_Open() const override { return inner_->Is_Open(); }
    bool Write(std::string_view bytes, const std::atomic<bool>& stop) override;
    std::size_t Bytes_Waiting() override;
    bool Wait_Readable(std::chrono::milliseconds max) override;
    std::string Read_All() override;
    void Discard_Input() override;
    std::string Error_Text() const override;
    bool Held_Elsewhere() const override { return inner_->Held_Elsewhere(); }

    // Frames the adapter refused (BEL) since the port opened.
    int Refusals() const { return refusals_; }

  private:
    // Moves what the adapter sent into reports_.
    void Take_Input();

    std::unique_ptr<bootlink::TSerial_Port> inner_;
    slcan::TLine_Reader reader_;
    std::string written_; // the link's unfinished line
    std::string reports_; // translated, not yet read
    std::string error_;
    int refusals_ = 0;
};

} // namespace kolvex::can
