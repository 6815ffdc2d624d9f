#include "SimGateway_Modbus.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t Max_Tcp_Masters = 8;
// A master that stops in the middle of a request holds the others up this long.
constexpr std::uint32_t Byte_Timeout_Us = 200000;
// How long another slave on the RTU line may take to start its answer.
constexpr std::uint32_t Other_Slave_Answer_Us = 100000;

bool Is_Loopback(const std::string& host) {
    return host == "localhost" || host.starts_with("127.") || host == "::1";
}

} // namespace

void TModbus_Side::TFree::operator()(modbus_t* ctx) const {
    modbus_close(ctx);
    modbus_free(ctx);
}

TModbus_Side::TModbus_Side(TModbus_Options o, TGateway_Core& core, TGateway_Printer& printer,
                           std::function<void(const std::vector<TCan_Frame>&)> send)
    : o_(std::move(o)), core_(core), printer_(printer), send_(std::move(send)) {}

TModbus_Side::~TModbus_Side() = default;

kolvex::Status TModbus_Side::Open() {
    kolvex::Status s = kolvex::Status::Ok();
    if (!o_.tcp.empty())
        s = Open_Tcp();
    if (s && !o_.rtu.empty())
        s = Open_Rtu();
    return s;
}

kolvex::Status TModbus_Side::Open_Tcp() {
    using kolvex::Status;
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
        return Status::Fail("cannot serve Modbus TCP on " + o_.tcp + ": " + modbus_strerror(errno));
    tcp_listen_ = modbus_tcp_pi_listen(tcp_.get(), int(Max_Tcp_Masters));
    if (tcp_listen_ < 0)
        return Status::Fail("cannot serve Modbus TCP on " + o_.tcp + ": " + modbus_strerror(errno));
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
    return Status::Ok();
}

kolvex::Status TModbus_Side::Open_Rtu() {
    using kolvex::Status;
    const TBank_Content& b = core_.Map().Banks();
    const char parity = b.Parity == 1 ? 'O' : b.Parity == 2 ? 'E' : 'N';
    rtu_.reset(modbus_new_rtu(o_.rtu.c_str(), int(b.Serial_Rate), parity, 8, 1));
    if (!rtu_ || modbus_set_slave(rtu_.get(), int(b.Device_Address)) != 0 ||
        modbus_connect(rtu_.get()) != 0)
        return Status::Fail("cannot serve Modbus RTU on " + o_.rtu + ": " + modbus_strerror(errno));
    modbus_set_byte_timeout(rtu_.get(), 0, Byte_Timeout_Us);
    modbus_set_response_timeout(rtu_.get(), 0, Other_Slave_Answer_Us);
    return Status::Ok();
}

void TModbus_Side::Add_Fds(std::vector<pollfd>& fds) const {
    if (tcp_listen_ >= 0)
        fds.push_back({tcp_listen_, POLLIN, 0});
    for (int s : tcp_masters_)
        fds.push_back({s, POLLIN, 0});
    if (rtu_)
        fds.push_back({modbus_get_socket(rtu_.get()), POLLIN, 0});
}

void TModbus_Side::Ready(int fd) {
    if (fd == tcp_listen_)
        Accept();
    else if (rtu_ && fd == modbus_get_socket(rtu_.get()))
        Serve(rtu_.get(), -1);
    else
        Serve(tcp_.get(), fd);
}

void TModbus_Side::Close() {
    for (int s : tcp_masters_)
        ::close(s);
    tcp_masters_.clear();
    if (tcp_listen_ >= 0)
        ::close(tcp_listen_);
    tcp_listen_ = -1;
}

void TModbus_Side::Accept() {
    const int s = ::accept(tcp_listen_, nullptr, nullptr);
    if (s < 0)
        return;
    if (tcp_masters_.size() >= Max_Tcp_Masters) {
        printer_.Note("a Modbus TCP master was turned away: " + std::to_string(Max_Tcp_Masters) +
                      " are connected");
        ::close(s);
        return;
    }
    tcp_masters_.push_back(s);
}

void TModbus_Side::Drop(int socket) {
    ::close(socket);
    tcp_masters_.erase(std::find(tcp_masters_.begin(), tcp_masters_.end(), socket));
}

// One request: `socket` is the TCP master's, -1 for the RTU line.
void TModbus_Side::Serve(modbus_t* ctx, int socket) {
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
    send_(a.frames);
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

} // namespace sim
