#pragma once
// What a bank set makes the converter do between its CAN bus and its Modbus
// registers, played in memory: a received frame fills registers, a register
// write fills transmit frames and sends them, a remote request is answered.
// kolvex explain, converter-sim's gateway and the configurator's Modbus
// monitor all read the mapping through this one class.
//
// The converter's firmware is not known here. Where the settings only name
// an effect, this is the reading (README, "Trying a mapping at the desk"):
// - a CAN time-out (TimeOut_Data > 0) starts for each receive frame when the
//   map starts and again at each reception of the frame; a frame not seen
//   for that long is in time-out; a frame with "Cancel" then has its
//   registers set to 0 once;
// - the time-out register (TO_ModReg) reads 1 while any receive frame is in
//   time-out, else 0; it answers only with a time-out set and only where no
//   receive register has its address;
// - "Cancel Data after Read": a receive register reads its value once and is
//   0 afterwards; with "Not Cancel if read Input Registers" a read by function
//   4 leaves it as it is;
// - an address mapped in both maps reads the received value; a transmit
//   register alone reads what the master last wrote;
// - a write of several registers (function 16) fills them all, then sends
//   each frame concerned once.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Status.h"
#include "UBank_Decode.h"
#include "can/Slcan.h"

// A CAN frame, as the serial CAN adapters carry it.
using TCan_Frame = kolvex::slcan::TFrame;

// One thing the gateway did, printed one line each.
struct TGateway_Event {
    enum class TKind { Frame_In, Frame_Out, Register, Timeout };
    TKind Kind = TKind::Frame_In;
    TCan_Frame Frame;          // Frame_In, Frame_Out
    std::uint16_t Address = 0; // Register
    std::uint16_t Value = 0;   // Register; Timeout: 1 in time-out, 0 seen again
    std::string Cause;         // why: "frame 0x181", "write", "cleared after read", "time-out", ...
};

// The text of a frame: "0x181 [8] 11 22 33 44 55 66 77 88", a 29-bit
// identifier with eight digits, a remote frame "0x201 RTR [4]".
std::string Can_Frame_Text(const TCan_Frame& f);
// One line for people, and one JSON object (no line end) for scripts.
std::string Event_Text(const TGateway_Event& e);
std::string Event_Json(const TGateway_Event& e);
// The number a master's documentation gives a register: 40001 + address for a
// holding register (function 3), 30001 + address for an input register
// (function 4); six digits (400001 + address) from address 9999 on, past 49999.
std::string Master_Number(std::uint16_t address, bool input_register);
// "8/7", "1/-": the frame bytes of a register as the editors number them.
std::string Bytes_Text(std::uint8_t high, std::uint8_t low);

// Reads the mapping of DIR: a folder holding bank_ParGen.bin is a bank set
// (for example read back from a converter); any other folder is a project,
// compiled in memory (nothing is written).
kolvex::Status Load_Mapping(const std::string& dir, TBank_Content& banks);

class TGateway_Map {
  public:
    using Clock = std::chrono::steady_clock;
    using Events = std::vector<TGateway_Event>;

    explicit TGateway_Map(TBank_Content banks, Clock::time_point start = Clock::now());

    const TBank_Content& Banks() const { return banks_; }

    // A frame from the bus.
    void Receive(const TCan_Frame& f, Clock::time_point now, Events& events);
    // Time-outs that have run out by `now`.
    void Tick(Clock::time_point now, Events& events);

    // Modbus: a read of `count` registers from `address`; false (nothing read,
    // nothing cleared) when one of them answers nothing ("illegal data address").
    bool Read(std::uint16_t address, std::uint16_t count, bool input_registers,
              std::vector<std::uint16_t>& values, Events& events);
    // A write of values.size() registers from `address` (functions 6, 16);
    // false, nothing written, when one of them is no transmit register.
    bool Write(std::uint16_t address, const std::vector<std::uint16_t>& values, Events& events);

    bool Readable(std::uint16_t address) const;
    bool Writable(std::uint16_t address) const;
    // The register a receive register of `address` holds now (0 when none).
    std::uint16_t Value(std::uint16_t address) const;
    // The transmit frame of record `record` as it would go out now.
    TCan_Frame Transmit_Frame(std::size_t record) const;

  private:
    static std::uint64_t Key(std::uint32_t id, bool bits_29) {
        return std::uint64_t(id) << 1 | (bits_29 ? 1u : 0u);
    }
    // Reports a change; `report_same`: also a value that stays (a frame sets
    // every register it carries).
    void Set(std::uint16_t address, std::uint16_t value, const std::string& cause, Events& events,
             bool report_same = false);
    bool Timeout_Register_Answers(std::uint16_t address) const;
    std::uint16_t Timeout_Report() const;

    TBank_Content banks_;
    std::vector<std::uint16_t> value_; // 65536: the received and written values
    std::vector<std::uint8_t> role_;   // 65536: Role_Receive | Role_Transmit
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> receive_by_id_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> transmit_by_id_;
    std::vector<std::vector<std::size_t>> registers_of_frame_; // by frame record
    std::unordered_map<std::uint16_t, std::vector<std::size_t>> transmit_at_;
    std::vector<std::array<std::uint8_t, 8>> transmit_data_; // by frame record
    std::vector<Clock::time_point> last_seen_;               // by receive frame
    std::vector<bool> timed_out_;                            // by receive frame
    std::size_t timed_out_count_ = 0;
};
