#pragma once
// The gateway mode's Modbus side: a Modbus TCP slave and/or a Modbus RTU slave
// (through libmodbus) whose requests the gateway's core answers.
#include "SimGateway.h"
#include "Status.h"

#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

struct _modbus;

namespace sim {

struct TModbus_Options {
    std::string tcp;     // HOST:PORT, empty: none
    bool remote = false; // --allow-remote-masters
    std::string rtu;     // serial port, empty: none
};

class TModbus_Side {
  public:
    // `send` takes the frames a request makes go out.
    TModbus_Side(TModbus_Options o, TGateway_Core& core, TGateway_Printer& printer,
                 std::function<void(const std::vector<TCan_Frame>&)> send);
    ~TModbus_Side();
    TModbus_Side(const TModbus_Side&) = delete;
    TModbus_Side& operator=(const TModbus_Side&) = delete;

    kolvex::Status Open();
    // Where the TCP slave listens ("HOST:PORT"), empty without one.
    const std::string& Tcp_Address() const { return tcp_address_; }
    // The descriptors to wait on.
    void Add_Fds(std::vector<pollfd>& fds) const;
    // One of them is readable.
    void Ready(int fd);
    // Closes the masters' connections and the listening socket.
    void Close();

  private:
    struct TFree {
        void operator()(_modbus* ctx) const;
    };
    using TModbus = std::unique_ptr<_modbus, TFree>;

    kolvex::Status Open_Tcp();
    kolvex::Status Open_Rtu();
    void Accept();
    void Drop(int socket);
    void Serve(_modbus* ctx, int socket);

    TModbus_Options o_;
    TGateway_Core& core_;
    TGateway_Printer& printer_;
    std::function<void(const std::vector<TCan_Frame>&)> send_;
    TModbus tcp_, rtu_;
    int tcp_listen_ = -1;
    std::vector<int> tcp_masters_;
    std::string tcp_address_;
};

} // namespace sim
