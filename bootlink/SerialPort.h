#pragma once
// What a boot link needs from a serial port: the converter's USB port and the
// USB-to-CAN adapter are both reached through one. Used on the link's worker
// thread only (a Qt serial port may only be used from the thread that made it).
// One implementation per platform: SerialPort_Qt.cpp (Qt Serial Port) and
// SerialPort_Win.cpp (the Win32 communications API, no Qt).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bootlink {

struct TPort_Settings {
    int bit_rate = 115200; // 8 data bits, no parity, 1 stop bit, no flow control
    bool raise_dtr = false;
};

class TSerial_Port {
  public:
    virtual ~TSerial_Port() = default;
    virtual bool Open(const std::string& device, const TPort_Settings& settings) = 0;
    virtual void Close() = 0;
    virtual bool Is_Open() const = 0;
    // Writes all bytes and waits until they left the port, at most
    // Port_Write_Timeout, and no longer once `stop` is set; false on a failure,
    // and when they did not leave by then.
    virtual bool Write(std::string_view bytes, const std::atomic<bool>& stop) = 0;
    // Reads never wait for bytes that have not arrived: a time-out is a short
    // count, not an error. A device that went away counts as closed.
    virtual std::size_t Bytes_Waiting() = 0;
    // Waits at most `max` for bytes to arrive; true when bytes are waiting.
    virtual bool Wait_Readable(std::chrono::milliseconds max) = 0;
    virtual std::string Read_All() = 0;
    // Input only: output that has not left yet is never dropped.
    virtual void Discard_Input() = 0;
    // The serial layer's text for the last failure.
    virtual std::string Error_Text() const = 0;
    // The last Open failed because another program holds the device open.
    virtual bool Held_Elsewhere() const { return false; }
};

// The platform's port; to be made on the worker thread.
std::unique_ptr<TSerial_Port> Make_Serial_Port();

} // namespace bootlink
