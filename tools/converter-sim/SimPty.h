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
    // The device goes away for the host (its descriptors are hung up), but the
    // pseudo-terminal's number stays taken until the next Drop() or Close():
    // an updater still claims that number across the boot entry's pause, and
    // another simulator handed it meanwhile would be refused that port.
    void Drop();
    int fd() const { return master_; }
    const std::string& path() const { return path_; }
    void Send(std::string_view bytes);

  private:
    int master_ = -1, slave_ = -1;
    int reserved_ = -1; // the dropped one's slave side, holding its number
    std::string path_;
};

} // namespace sim
