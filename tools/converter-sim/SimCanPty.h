#pragma once
// Serves TSim_Can on a pseudo-terminal: the host opens the slave side as the
// adapter's serial port. Used by converter-sim's "can" mode and, in-process,
// by the CAN link's tests.
#include "SimCan.h"
#include "SimPty.h"
#include "Status.h"

#include <functional>
#include <mutex>
#include <string>

namespace sim {

class TCan_Pty_Server {
  public:
    TCan_Pty_Server(TConverter_Core& core, TCan_Options options);
    ~TCan_Pty_Server();
    TCan_Pty_Server(const TCan_Pty_Server&) = delete;
    TCan_Pty_Server& operator=(const TCan_Pty_Server&) = delete;

    // Creates the pseudo-terminal.
    kolvex::Status Open();
    // The device the host opens (/dev/pts/N).
    const std::string& Slave_Name() const { return pty_.path(); }

    // Answers the host until `stop` says so; `after_feed` runs after every
    // chunk of host bytes (dumps, --once).
    void Serve(const std::function<bool()>& stop,
               const std::function<void()>& after_feed = nullptr);

    // A copy of the bus trace, safe while Serve runs on another thread.
    TCan_Trace Trace() const;
    // True when every byte the host wrote so far has been handled (tests
    // wait for this before they look at the converter).
    bool Input_Handled() const;
    // A copy of the converter between two answers, safe the same way.
    TConverter_Core Core() const;
    void Set_Log(std::function<void(const std::string&)> log);

  private:
    const TConverter_Core& core_;
    TSim_Can sim_;
    mutable std::mutex mutex_;
    bool reading_ = false; // a chunk is being read and fed (under mutex_)
    TPty pty_;
};

} // namespace sim
