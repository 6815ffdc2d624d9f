// converter-sim's "gateway" mode: a bank set's mapping played between a Modbus
// master (TCP and/or RTU, through libmodbus) and a CAN bus reached through an
// slcan adapter (a real one on a serial port, or one played on a
// pseudo-terminal for the CAN tools of this machine). It previews a mapping;
// it is not the converter's firmware.
#include "IntText.h"
#include "SerialPort.h"
#include "SimGateway.h"
#include "SimModes.h"
#include "SimPty.h"
#include "can/Slcan.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

namespace slcan = kolvex::slcan;
using Clock = TGateway_Map::Clock;

constexpr int Loop_Poll_Ms = 5;
constexpr std::size_t Max_Tcp_Masters = 8;
// A master that stops in the middle of a request holds the others up this long.
constexpr std::uint32_t Byte_Timeout_Us = 200000;
// How long another slave on the RTU line may take to start its answer.
constexpr std::uint32_t Other_Slave_Answer_Us = 100000;

struct TGateway_Options {
    std::string folder;
    std::string tcp;     // HOST:PORT
    bool remote = false; // --allow-remote-masters
    std::string rtu;     // serial port
    std::string slcan_port;
    int slcan_baud = 115200;
    std::string slcan_link;
    bool json = false;
};

int Usage(const std::string& why) {
    std::cerr << "converter-sim gateway: " << why << " (see --help)\n";
    return 2;
}

bool Is_Loopback(const std::string& host) {
    return host == "localhost" || host.starts_with("127.") || host == "::1";
}

// The CAN side: what a frame sent by the gateway becomes, and the host's
// lines read from the adapter or the pseudo-terminal.
class TCan_Side {
  public:
    virtual ~TCan_Side() = default;
    virtual int Fd() const = 0; // -1: polled by Pump()
    // Reads what arrived; frames from the bus go to `received`.
    virtual void Pump(std::vector<TCan_Frame>& received) = 0;
    virtual void Send(const TCan_Frame& f) = 0;
};

// An slcan adapter played on a pseudo-terminal: the host (python-can and the
// like) opens its path; frames it transmits reach the converter.
class TSlcan_Link : public TCan_Side {
  public:
    TSlcan_Link(std::uint32_t rate, TGateway_Printer& printer) : rate_(rate), printer_(printer) {}
    kolvex::Status Open() { return pty_.Open(); }
    const std::string& Path() const { return pty_.path(); }
    int Fd() const override { return pty_.fd(); }
    void Pump(std::vector<TCan_Frame>& received) override {
        char chunk[4096];
        const ssize_t n = ::read(pty_.fd(), chunk, sizeof chunk);
        if (n <= 0)
            return;
        for (const auto& line : reader_.Feed(std::string_view(chunk, std::size_t(n))))
            pty_.Send(Answer(line, received));
    }
    void Send(const TCan_Frame& f) override {
        if (open_)
            pty_.Send(slcan::Received_Answer(f));
    }

  private:
    std::string Answer(const slcan::TLine_Reader::TLine& line, std::vector<TCan_Frame>& received) {
        using C = slcan::TCommand::TKind;
        if (line.end != slcan::Cr)
            return slcan::Error_Answer();
        const slcan::TCommand c = slcan::Parse_Command(line.text);
        switch (c.kind) {
        case C::Transmit:
            if (!open_ || listen_only_)
                return slcan::Error_Answer();
            received.push_back(c.frame);
            return slcan::Transmitted_Answer(c.frame.extended);
        case C::Set_Rate: {
            if (open_)
                return slcan::Error_Answer();
            const auto rate = slcan::Rate_Of_Code(c.rate_code);
            if (rate && *rate != rate_)
                printer_.Note("the CAN host set " + std::to_string(*rate) +
                              " bit/s; the mapping's bus runs at " + std::to_string(rate_) +
                              " bit/s (frames still pass here, not on a real bus)");
            return slcan::Ok_Answer();
        }
        case C::Set_Timing:
            return open_ ? slcan::Error_Answer() : slcan::Ok_Answer();
        case C::Open:
        case C::Listen:
            if (open_)
                return slcan::Error_Answer();
            open_ = true;
            listen_only_ = c.kind == C::Listen;
            return slcan::Ok_Answer();
        case C::Close:
            open_ = false;
            return slcan::Ok_Answer();
        case C::Version:
            return slcan::Version_Answer("1000");
        case C::Serial:
            return slcan::Serial_Answer("KSIM");
        case C::Status:
            return slcan::Status_Answer(0);
        case C::Timestamp:
            return slcan::Ok_Answer();
        case C::Invalid:
            break;
        }
        return slcan::Error_Answer();
    }

    TPty pty_;
    slcan::TLine_Reader reader_;
    std::uint32_t rate_;
    TGateway_Printer& printer_;
    bool open_ = false;
    bool listen_only_ = false;
};

// A real slcan adapter on a serial port, through the project's port interface.
class TSlcan_Adapter : public TCan_Side {
  public:
    explicit TSlcan_Adapter(TGateway_Printer& printer) : printer_(printer) {}
    ~TSlcan_Adapter() override {
        if (port_ && port_->Is_Open()) {
            port_->Write(slcan::Wire(slcan::Close_Line()), stop_);
            port_->Close();
        }
    }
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
    int Fd() const override { return -1; }
    void Pump(std::vector<TCan_Frame>& received) override {
        if (!port_->Bytes_Waiting())
            return;
        Take(port_->Read_All(), received);
    }
    void Send(const TCan_Frame& f) override {
        if (!port_->Write(slcan::Wire(slcan::Frame_Text(f)), stop_))
            printer_.Note("the frame did not reach the adapter: " + port_->Error_Text());
    }

  private:
    // Answers other than frames; frames met on the way are kept for Pump.
    std::optional<slcan::TAnswer> Await_Answer() {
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

struct TModbus_Free {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using TModbus = std::unique_ptr<modbus_t, TModbus_Free>;

class TGateway {
  public:
    TGateway(const TGateway_Options& o, TBank_Content banks)
        : o_(o), printer_(o.json), core_(std::move(banks), printer_) {}

    int Run() {
        const TBank_Content& b = core_.Map().Banks();
        printer_.Start(o_.folder, b);
        if (kolvex::Status s = Open_All(); !s) {
            std::cerr << "converter-sim gateway: " << s.reason << "\n";
            return 1;
        }
        printer_.Ready(tcp_address_, o_.rtu, link_path_);
        std::vector<TCan_Frame> frames;
        while (!Stop_Requested()) {
            std::vector<pollfd> fds;
            if (tcp_listen_ >= 0)
                fds.push_back({tcp_listen_, POLLIN, 0});
            for (int s : tcp_masters_)
                fds.push_back({s, POLLIN, 0});
            if (rtu_)
                fds.push_back({modbus_get_socket(rtu_.get()), POLLIN, 0});
            if (can_ && can_->Fd() >= 0)
                fds.push_back({can_->Fd(), POLLIN, 0});
            ::poll(fds.data(), fds.size(), Loop_Poll_Ms);
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (p.fd == tcp_listen_)
                    Accept();
                else if (rtu_ && p.fd == modbus_get_socket(rtu_.get()))
                    Serve(rtu_.get(), -1);
                else if (can_ && p.fd == can_->Fd())
                    can_->Pump(frames);
                else
                    Serve(tcp_.get(), p.fd);
            }
            if (can_ && can_->Fd() < 0)
                can_->Pump(frames);
            for (const TCan_Frame& f : frames)
                Send_Out(core_.Frame(f, Clock::now()));
            frames.clear();
            Send_Out(core_.Tick(Clock::now()));
        }
        for (int s : tcp_masters_)
            ::close(s);
        if (tcp_listen_ >= 0)
            ::close(tcp_listen_);
        if (!o_.slcan_link.empty())
            Remove_Link(o_.slcan_link);
        printer_.Note("ended");
        return 0;
    }

  private:
    kolvex::Status Open_All() {
        using kolvex::Status;
        const TBank_Content& b = core_.Map().Banks();
        if (!o_.tcp.empty()) {
            const auto colon = o_.tcp.rfind(':');
            std::string host = o_.tcp.substr(0, colon);
            if (host.starts_with('[') && host.ends_with(']'))
                host = host.substr(1, host.size() - 2);
            if (host.empty())
                host = "127.0.0.1";
            // Anyone who reaches the port may write registers and so send frames.
            if (!Is_Loopback(host) && !o_.remote)
                return Status::Fail("--modbus-tcp " + o_.tcp +
                                    " is not on this machine; every master that reaches it can "
                                    "write registers and send frames. Add "
                                    "--allow-remote-masters to serve it anyway.");
            const std::string port = o_.tcp.substr(colon + 1);
            tcp_.reset(modbus_new_tcp_pi(host.c_str(), port.c_str()));
            if (!tcp_)
                return Status::Fail("cannot serve Modbus TCP on " + o_.tcp + ": " +
                                    modbus_strerror(errno));
            tcp_listen_ = modbus_tcp_pi_listen(tcp_.get(), int(Max_Tcp_Masters));
            if (tcp_listen_ < 0)
                return Status::Fail("cannot serve Modbus TCP on " + o_.tcp + ": " +
                                    modbus_strerror(errno));
            modbus_set_byte_timeout(tcp_.get(), 0, Byte_Timeout_Us);
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            ::getsockname(tcp_listen_, reinterpret_cast<sockaddr*>(&a), &len);
            char text[INET6_ADDRSTRLEN] = "?";
            int bound = 0;
            if (a.ss_family == AF_INET) {
                const auto* in = reinterpret_cast<sockaddr_in*>(&a);
                ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
                bound = ntohs(in->sin_port);
                tcp_address_ = std::string(text) + ":" + std::to_string(bound);
            } else {
                const auto* in = reinterpret_cast<sockaddr_in6*>(&a);
                ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
                bound = ntohs(in->sin6_port);
                tcp_address_ = "[" + std::string(text) + "]:" + std::to_string(bound);
            }
        }
        if (!o_.rtu.empty()) {
            const char parity = b.Parity == 1 ? 'O' : b.Parity == 2 ? 'E' : 'N';
            rtu_.reset(modbus_new_rtu(o_.rtu.c_str(), int(b.Serial_Rate), parity, 8, 1));
            if (!rtu_ || modbus_set_slave(rtu_.get(), int(b.Device_Address)) != 0 ||
                modbus_connect(rtu_.get()) != 0)
                return Status::Fail("cannot serve Modbus RTU on " + o_.rtu + ": " +
                                    modbus_strerror(errno));
            modbus_set_byte_timeout(rtu_.get(), 0, Byte_Timeout_Us);
            modbus_set_response_timeout(rtu_.get(), 0, Other_Slave_Answer_Us);
        }
        if (!o_.slcan_link.empty()) {
            auto link = std::make_unique<TSlcan_Link>(b.CAN_Rate, printer_);
            Status s = link->Open();
            if (s)
                s = Publish_Link(o_.slcan_link, link->Path());
            if (!s)
                return s;
            link_path_ = o_.slcan_link + " -> " + link->Path();
            can_ = std::move(link);
        } else if (!o_.slcan_port.empty()) {
            auto adapter = std::make_unique<TSlcan_Adapter>(printer_);
            if (Status s = adapter->Open(o_.slcan_port, o_.slcan_baud, b.CAN_Rate); !s)
                return s;
            link_path_ = o_.slcan_port;
            can_ = std::move(adapter);
        }
        return Status::Ok();
    }

    void Accept() {
        const int s = ::accept(tcp_listen_, nullptr, nullptr);
        if (s < 0)
            return;
        if (tcp_masters_.size() >= Max_Tcp_Masters) {
            printer_.Note("a Modbus TCP master was turned away: " +
                          std::to_string(Max_Tcp_Masters) + " are connected");
            ::close(s);
            return;
        }
        tcp_masters_.push_back(s);
    }

    void Drop(int socket) {
        ::close(socket);
        tcp_masters_.erase(std::find(tcp_masters_.begin(), tcp_masters_.end(), socket));
    }

    // One request: `socket` is the TCP master's, -1 for the RTU line.
    void Serve(modbus_t* ctx, int socket) {
        if (socket >= 0)
            modbus_set_socket(ctx, socket);
        std::uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        const int n = modbus_receive(ctx, request);
        if (n < 0) {
            if (socket >= 0)
                Drop(socket); // gone, or spoke no Modbus
            else
                modbus_flush(ctx);
            return;
        }
        if (n == 0) {
            // RTU, a request for another slave: libmodbus now takes the next
            // message for that slave's answer. Take it here, or see it fail to
            // come within Other_Slave_Answer, before a request of ours could
            // be mistaken for it (a master waits longer than that for an
            // answer that does not come).
            modbus_receive(ctx, request);
            return;
        }
        const int header = modbus_get_header_length(ctx);
        const bool broadcast = socket < 0 && request[0] == 0;
        TModbus_Answer a =
            core_.Request(request + header, std::size_t(n - header - (socket < 0 ? 2 : 0)));
        Send_Out(a.frames);
        if (broadcast)
            return;
        if (a.exception) {
            modbus_reply_exception(ctx, request, a.exception);
            return;
        }
        // libmodbus builds the answer from a table that holds just these registers.
        modbus_mapping_t* m =
            modbus_mapping_new_start_address(0, 0, 0, 0, a.address, std::uint16_t(a.values.size()),
                                             a.address, std::uint16_t(a.values.size()));
        if (!m)
            return;
        std::copy(a.values.begin(), a.values.end(), m->tab_registers);
        std::copy(a.values.begin(), a.values.end(), m->tab_input_registers);
        modbus_reply(ctx, request, n, m);
        modbus_mapping_free(m);
    }

    void Send_Out(const std::vector<TCan_Frame>& frames) {
        if (!can_)
            return;
        for (const TCan_Frame& f : frames)
            can_->Send(f);
    }

    const TGateway_Options& o_;
    TGateway_Printer printer_;
    TGateway_Core core_;
    TModbus tcp_, rtu_;
    int tcp_listen_ = -1;
    std::vector<int> tcp_masters_;
    std::unique_ptr<TCan_Side> can_;
    std::string tcp_address_, link_path_;
};

int Run_Gateway(const TSim_Options& options) {
    TGateway_Options o;
    const auto& x = options.extra;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::string& a = x[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= x.size())
                return false;
            out = x[++i];
            return true;
        };
        std::string v;
        if (a == "--modbus-tcp") {
            if (!value(o.tcp) || o.tcp.find(':') == std::string::npos)
                return Usage("--modbus-tcp needs HOST:PORT");
        } else if (a == "--allow-remote-masters") {
            o.remote = true;
        } else if (a == "--modbus-rtu") {
            if (!value(o.rtu))
                return Usage("--modbus-rtu needs a serial port");
        } else if (a == "--can-slcan") {
            if (!value(o.slcan_port))
                return Usage("--can-slcan needs the adapter's serial port");
        } else if (a == "--slcan-baud") {
            const auto b = value(v) ? kolvex::Parse_Int(v) : std::nullopt;
            if (!b || *b <= 0)
                return Usage("--slcan-baud needs a bit rate");
            o.slcan_baud = *b;
        } else if (a == "--can-slcan-link") {
            if (!value(o.slcan_link))
                return Usage("--can-slcan-link needs a path");
        } else if (a == "--json") {
            o.json = true;
        } else if (!a.starts_with("-") && o.folder.empty()) {
            o.folder = a;
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (o.folder.empty())
        return Usage("give the bank folder (or a project folder)");
    if (o.tcp.empty() && o.rtu.empty())
        return Usage("give --modbus-tcp HOST:PORT and/or --modbus-rtu PORT");
    if (!o.slcan_port.empty() && !o.slcan_link.empty())
        return Usage("give --can-slcan or --can-slcan-link, not both");
    TBank_Content banks;
    if (kolvex::Status s = Load_Mapping(o.folder, banks); !s) {
        std::cerr << "converter-sim gateway: " << s.reason << "\n";
        return 1;
    }
    return TGateway(o, std::move(banks)).Run();
}

const TSim_Mode_Registration gateway_mode{{
    "gateway",
    "    converter-sim gateway BIN_FOLDER [--modbus-tcp HOST:PORT] [--modbus-rtu PORT]\n"
    "                          [--can-slcan PORT | --can-slcan-link PATH] [--json]\n"
    "    previews a mapping (not the converter's firmware): a Modbus slave with the\n"
    "    banks' address (RTU with their baud rate and parity) whose registers the\n"
    "    CAN frames fill and whose writes send frames\n"
    "    --modbus-tcp HOST:PORT  serve Modbus TCP (port 0: any free port, printed);\n"
    "                         only on this machine unless --allow-remote-masters\n"
    "    --modbus-rtu PORT    serve Modbus RTU on a serial port\n"
    "    --can-slcan PORT     the bus through an slcan adapter on PORT\n"
    "                         (--slcan-baud N: its serial rate, default 115200)\n"
    "    --can-slcan-link PATH  play an slcan adapter on a pseudo-terminal at PATH\n"
    "    --json               one JSON object per line\n"
    "    BIN_FOLDER may also be a project folder, compiled in memory\n",
    Run_Gateway,
    false,
}};

} // namespace

} // namespace sim
