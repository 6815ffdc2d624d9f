#pragma once
// The Modbus monitor's master: reads a list of registers over and over on a
// thread of its own (never the window's) through libmodbus, over RTU or TCP,
// and keeps per register the last value, when it changed, and the last error.
// Every request is bounded by Link_Timeout; Stop() returns within about that.
// A write is done between two reads. States(), Write() and Stop() may be
// called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct TMonitor_Link {
    bool tcp = false;
    std::string host = "127.0.0.1"; // tcp
    int port = 502;                 // tcp
    std::string serial_port;        // rtu, as the port list names it
    int baud = 9600;
    char parity = 'N'; // 'N', 'O', 'E'
    int slave = 1;
    bool input_registers = false; // function 4 instead of 3
};

inline constexpr std::chrono::milliseconds Link_Timeout{1000};
inline constexpr std::chrono::milliseconds Cycle_Pause{100};
inline constexpr std::chrono::milliseconds Reconnect_Pause{1000};
inline constexpr std::uint16_t Max_Block = 125; // registers one read may ask for

struct TRegister_State {
    std::optional<std::uint16_t> value;
    std::chrono::steady_clock::time_point changed{}; // last change of value
    std::string error; // the last read's failure; empty when it answered
};

// Consecutive addresses in reads of at most `max` registers: {first, count}.
std::vector<std::pair<std::uint16_t, std::uint16_t>>
Read_Blocks(std::vector<std::uint16_t> addresses, std::uint16_t max = Max_Block);

class TModbus_Poller {
  public:
    TModbus_Poller(TMonitor_Link link, std::vector<std::uint16_t> addresses);
    ~TModbus_Poller();
    TModbus_Poller(const TModbus_Poller&) = delete;
    TModbus_Poller& operator=(const TModbus_Poller&) = delete;

    void Start();
    void Stop();

    // In the order of the addresses given.
    std::vector<TRegister_State> States() const;
    // Why the link is down ("" while it works).
    std::string Link_Error() const;
    unsigned Cycles() const;

    // Queued for the polling thread (function 6); the outcome comes once
    // through Take_Write_Result: "" done, else the reason.
    void Write(std::uint16_t address, std::uint16_t value);
    std::optional<std::string> Take_Write_Result();

  private:
    void Run();
    bool Wait(std::chrono::milliseconds pause); // false when stopped

    const TMonitor_Link link_;
    const std::vector<std::uint16_t> addresses_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<TRegister_State> states_;
    std::string link_error_;
    unsigned cycles_ = 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> write_;
    std::optional<std::string> write_result_;
    std::thread thread_;
};
