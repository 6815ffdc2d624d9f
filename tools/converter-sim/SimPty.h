#pragma once
// A pseudo-terminal that converter-sim serves: the host opens the slave side
// (Path()) as its serial port, the simulator reads and writes the master side.
#include "Status.h"

#include <string>
#include <string_view>

namespace sim {

class TPty {
  public:
    TPty() = default;
    ~TPty() { Close(); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    kolvex::Status Open();
    void Close();
    int fd() const { return master_; }
    const std::string& path() const { return path_; }
    void Send(std::string_view bytes);

  private:
    int master_ = -1, slave_ = -1;
    std::string path_;
};

} // namespace sim
