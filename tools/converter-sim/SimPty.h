#pragma once
// A pseudo-terminal that converter-sim serves: the host opens the slave side
// (path()) as its serial port, the simulator reads and writes the master side.
#include "Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

class TPty {
  public:
    TPty() = default;
    ~TPty() { Close(); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    // Never one whose device an update still claims: a number freed by
    // another simulator may be claimed for a while by an updater that was
    // using it, and a host given it would be refused "another update is using
    // the port". Such numbers are held aside until Close().
    kolvex::Status Open();
    void Close();
    // The device goes away for the host (its descriptors are hung up), but the
    // pseudo-terminal's number stays taken until the next Drop() or Close():
    // an updater still claims that number across the boot entry's pause.
    void Drop();
    int fd() const { return master_; }
    const std::string& path() const { return path_; }
    void Send(std::string_view bytes);

  private:
    kolvex::Status Open_One();

    int master_ = -1, slave_ = -1;
    int reserved_ = -1;        // the dropped one's slave side, holding its number
    std::vector<int> claimed_; // masters of numbers that an update claimed
    std::string path_;
};

} // namespace sim
