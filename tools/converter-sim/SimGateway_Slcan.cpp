/*
 * Gives the gateway a CAN bus behind one interface, in two forms. The played form feeds what a
 * host writes on a pseudo-terminal to TSlcan_Device, which calls back into this object while Pump
 * runs, so the host's frames land in the caller's vector; Send turns gateway frames into received
 * lines. The serial form speaks the host's end of the same protocol: Open must set the rate and
 * open the channel before Pump and Send are of use. The two functions at the end hand an object
 * over only once it is fully open.
 */
#include "SimGateway_Slcan.h"

#include "SerialPort.h"
#include "SimModes.h"
#include "SimPty.h"
#include "SimSlcan.h"
#include "can/Slcan.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <unistd.h>

namespace sim {

namespace {

namespace slcan = kolvex::slcan;
using Clock = TGateway_Map::Clock;

// An slcan adapter played on a pseudo-terminal: the host (python-can and the
// like) opens its path; frames it transmits reach the converter.
class TSlcan_Link : public TCan_Side, private TSlcan_Bus {
  public:
    TSlcan_Link(std::uint32_t rate, TGateway_Printer& printer) : rate_(rate), printer_(printer) {}
    kolvex::Status Open() { return pty_.Open(); }
    const std::string& Path() const { return pty_.path(); }
    int Fd() const override { return pty_.fd(); }
    // Makes one read of at most 4096 bytes; anything beyond that stays in the pseudo-terminal for
    // the next call. The answers are written before this returns, so the host has its "sent"
    // before the caller can act on the frame and Send a reply.
    void Pump(std::vector<TCan_Frame>& received) override {
        char chunk[4096];
        const ssize_t n = ::read(pty_.fd(), chunk, sizeof chunk);
        if (n <= 0)
            return;
        // Transmit has no parameter for the caller's vector, so it finds it here. The pointer is
        // valid only while Feed runs and is cleared right after, as the vector belongs to the
        // caller.
        received_ = &received;
        pty_.Send(device_.Feed(std::string_view(chunk, std::size_t(n))));
        received_ = nullptr;
    }
    void Send(const TCan_Frame& f) override {
        // While the host has its channel closed, frames for it are dropped, not queued for a later
        // open.
        if (device_.Is_Open())
            pty_.Send(slcan::Received_Answer(f));
    }

  private:
    std::vector<TCan_Frame> Transmit(const slcan::TCommand& c) override {
        if (received_)
            received_->push_back(c.frame);
        // No reply frames at this point: the gateway sees the frame only after Pump returns, and
        // what it sends back reaches the host through Send.
        return {};
    }
    // Only compares and warns. With rate_ at 500000 and a host choosing 250000, the note is
    // printed, rate_ stays 500000 and the device still answers OK. A code without a known rate
    // passes without a note.
    void Set_Rate(const slcan::TCommand& c) override {
        const auto rate = slcan::Rate_Of_Code(c.rate_code);
        if (rate && *rate != rate_)
            printer_.Note("the CAN host set " + std::to_string(*rate) +
                          " bit/s; the mapping's bus runs at " + std::to_string(rate_) +
                          " bit/s (frames still pass here, not on a real bus)");
    }

    TPty pty_;
    std::uint32_t rate_;
    TGateway_Printer& printer_;
    // Keeps a reference to this object as its bus, which is how Feed reaches Transmit and
    // Set_Rate.
    TSlcan_Device device_{*this};
    std::vector<TCan_Frame>* received_ = nullptr; // during Pump
};

// A real slcan adapter on a serial port, through the project's port interface.
class TSlcan_Adapter : public TCan_Side {
  public:
    explicit TSlcan_Adapter(TGateway_Printer& printer) : printer_(printer) {}
    // Closes the CAN channel before the port, so the adapter is not left open on the bus. port_ is
    // still null when Open refused the rate.
    ~TSlcan_Adapter() override {
        if (port_ && port_->Is_Open()) {
            port_->Write(slcan::Wire(slcan::Close_Line()), stop_);
            port_->Close();
        }
    }
    // `baud` is the speed of the serial line, `can_rate` that of the bus behind the adapter. The
    // CAN rate is looked up first, so an unsupported one fails before the device is touched.
    kolvex::Status Open(const std::string& device, int baud, std::uint32_t can_rate) {
        const auto rate_line = slcan::Rate_Line(can_rate);
        if (!rate_line)
            return kolvex::Status::Fail("slcan adapters have no setting for " +
                                        std::to_string(can_rate) + " bit/s");
        port_ = bootlink::Make_Serial_Port();
        bootlink::TPort_Settings settings;
        settings.bit_rate = baud;
        settings.raise_dtr = true;
        if (!port_->Open(device, settings))
            return kolvex::Status::Fail("cannot open " + device + ": " + port_->Error_Text());
        // A channel left open by an earlier program refuses the rate: close it first.
        for (const std::string& line : {slcan::Close_Line(), *rate_line, slcan::Open_Line()}) {
            if (!port_->Write(slcan::Wire(line), stop_))
                return kolvex::Status::Fail("cannot write to " + device + ": " +
                                            port_->Error_Text());
            // One command at a time: the next line goes out only after this one is answered, so an
            // answer can be matched to its line.
            const auto answer = Await_Answer();
            if (!answer)
                return kolvex::Status::Fail("the adapter on " + device + " did not answer \"" +
                                            line + "\" (is it an slcan adapter?)");
            if (line != slcan::Close_Line() && answer->kind == slcan::TAnswer::TKind::Error)
                return kolvex::Status::Fail("the adapter on " + device + " refused \"" + line +
                                            "\"");
        }
        return kolvex::Status::Ok();
    }
    // There is no descriptor to wait on, so the caller has to call Pump regularly; with no bytes
    // waiting it returns at once.
    int Fd() const override { return -1; }
    void Pump(std::vector<TCan_Frame>& received) override {
        if (!port_->Bytes_Waiting())
            return;
        Take(port_->Read_All(), received);
    }
    void Send(const TCan_Frame& f) override {
        // A failed write is reported and the frame is given up; nothing tries it again.
        if (!port_->Write(slcan::Wire(slcan::Frame_Text(f)), stop_))
            printer_.Note("the frame did not reach the adapter: " + port_->Error_Text());
    }

  private:
    // Answers other than frames; frames met on the way are kept for Pump.
    std::optional<slcan::TAnswer> Await_Answer() {
        // The limit holds for each line, not for the whole opening. Waiting in steps of 50 ms lets
        // the loop look at pending_ again after each read.
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        while (Clock::now() < until) {
            if (!pending_.empty()) {
                auto a = pending_.front();
                pending_.erase(pending_.begin());
                return a;
            }
            if (port_->Wait_Readable(std::chrono::milliseconds(50)))
                Take(port_->Read_All(), early_);
        }
        return std::nullopt;
    }
    void Take(const std::string& bytes, std::vector<TCan_Frame>& received) {
        for (const auto& line : reader_.Feed(bytes)) {
            const slcan::TAnswer a = slcan::Parse_Answer(line.text, line.end);
            if (a.kind == slcan::TAnswer::TKind::Frame)
                received.push_back(a.frame);
            else if (a.kind == slcan::TAnswer::TKind::Error)
                printer_.Note("the adapter refused a line (BEL)");
            else if (a.kind != slcan::TAnswer::TKind::Transmitted)
                pending_.push_back(a);
        }
        received.insert(received.end(), early_.begin(), early_.end());
        early_.clear();
    }

    TGateway_Printer& printer_;
    std::unique_ptr<bootlink::TSerial_Port> port_;
    std::atomic<bool> stop_{false};
    slcan::TLine_Reader reader_;
    std::vector<slcan::TAnswer> pending_;
    std::vector<TCan_Frame> early_;
};

} // namespace

kolvex::Status Play_Slcan_Adapter(const std::string& link, std::uint32_t can_rate,
                                  TGateway_Printer& printer, std::unique_ptr<TCan_Side>& out,
                                  std::string& shown) {
    auto played = std::make_unique<TSlcan_Link>(can_rate, printer);
    kolvex::Status s = played->Open();
    // The path exists only after Open. If the link cannot be published, `played` is destroyed on
    // return, which closes the pseudo-terminal, and `out` and `shown` stay as they were.
    if (s)
        s = Publish_Link(link, played->Path());
    if (!s)
        return s;
    // Has to come before the move, which leaves `played` null.
    shown = link + " -> " + played->Path();
    out = std::move(played);
    return s;
}

kolvex::Status Open_Slcan_Adapter(const std::string& device, int baud, std::uint32_t can_rate,
                                  TGateway_Printer& printer, std::unique_ptr<TCan_Side>& out) {
    auto adapter = std::make_unique<TSlcan_Adapter>(printer);
    // On failure the adapter's destructor closes a port that was already opened, and `out` is left
    // untouched.
    if (kolvex::Status s = adapter->Open(device, baud, can_rate); !s)
        return s;
    out = std::move(adapter);
    return kolvex::Status::Ok();
}

} // namespace sim
