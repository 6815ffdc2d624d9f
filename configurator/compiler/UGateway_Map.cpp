/*
 * Plays a decoded bank set in memory: bus frames, the passing of time and Modbus reads and writes
 * go in, and register changes, outgoing frames and time-outs are appended to the caller's event
 * list. The constructor turns the bank records into lookups by identifier and by address. Receive
 * and Tick share the time-out state, while Write fills the data bytes from which Transmit_Frame
 * builds a frame, be it for a write or for a remote request. No timer runs here, so a time-out
 * begins when the caller next runs Tick, with times from the same clock as the start time.
 */
#include "UGateway_Map.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "IntText.h"
#include "Utf8Path.h"

namespace {

// Roles are bits, so an address in both maps holds 3 and an unmapped one holds 0.
constexpr std::uint8_t Role_Receive = 1;
constexpr std::uint8_t Role_Transmit = 2;
// One more than the highest 16-bit address: a range fits when start + count is at most this, so
// 65535 with count 1 still fits.
constexpr std::size_t Addresses = 65536;

std::string Id_Text(std::uint32_t id, bool bits_29) {
    return kolvex::Hex_0x(id, bits_29 ? 8 : 3);
}

std::string Data_Hex(const TCan_Frame& f, const char* between) {
    std::string s;
    // The second bound holds for a length above 8 too: no more than eight data bytes are printed.
    for (std::size_t i = 0; i < f.length && i < 8; ++i) {
        if (i)
            s += between;
        kolvex::Append_Hex(s, f.data[i], 2);
    }
    return s;
}

std::string Json_String(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            s += '\\';
            // Without the cast, bytes from 0x80 on would be negative where char is signed and be
            // taken for control characters. As it is, UTF-8 text passes through unchanged.
            s += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", unsigned(c));
            s += u;
        } else {
            s += c;
        }
    }
    return s + "\"";
}

} // namespace

std::string Can_Frame_Text(const TCan_Frame& f) {
    std::string s = Id_Text(f.id, f.extended);
    // A remote frame carries no data, so its text ends with the length it asks for.
    if (f.remote)
        return s + " RTR [" + std::to_string(f.length) + "]";
    s += " [" + std::to_string(f.length) + "]";
    if (f.length)
        s += " " + Data_Hex(f, " ");
    return s;
}

std::string Master_Number(std::uint16_t address, bool input_register) {
    // Address 9998 gives 49999, the last five-digit number; address 9999 goes on with 410000, not
    // 50000.
    const unsigned n = address < 9999 ? (input_register ? 30001u : 40001u) + address
                                      : (input_register ? 300001u : 400001u) + address;
    return std::to_string(n);
}

std::string Bytes_Text(std::uint8_t high, std::uint8_t low) {
    auto one = [](std::uint8_t p) {
        // Banks count frame bytes from 0, the editors from 1: high 7 and low 6 give "8/7".
        return p == No_Byte ? std::string("-") : std::to_string(p + 1);
    };
    return one(high) + "/" + one(low);
}

std::string Event_Text(const TGateway_Event& e) {
    using K = TGateway_Event::TKind;
    std::string s;
    switch (e.Kind) {
    case K::Frame_In:
        s = "frame in  " + Can_Frame_Text(e.Frame);
        break;
    case K::Frame_Out:
        s = "frame out " + Can_Frame_Text(e.Frame);
        break;
    case K::Register:
        s = "register " + std::to_string(e.Address) + " (" + Master_Number(e.Address, false) +
            ") = " + std::to_string(e.Value) + " (" + kolvex::Hex_0x(e.Value, 4) + ")";
        break;
    case K::Timeout:
        s = "frame " + Id_Text(e.Frame.id, e.Frame.extended) +
            (e.Value ? " in time-out" : " seen again, time-out over");
        break;
    }
    if (!e.Cause.empty())
        s += ": " + e.Cause;
    return s;
}

std::string Event_Json(const TGateway_Event& e) {
    using K = TGateway_Event::TKind;
    std::string s;
    // Leaves the JSON object open, as the other cases do; the return adds the cause and the
    // closing brace for all kinds.
    auto frame = [&](const char* direction) {
        s = std::string("{\"event\":\"frame\",\"direction\":\"") + direction +
            "\",\"id\":" + std::to_string(e.Frame.id) +
            ",\"format\":" + (e.Frame.extended ? "29" : "11") +
            ",\"rtr\":" + (e.Frame.remote ? "true" : "false") +
            ",\"length\":" + std::to_string(e.Frame.length) + ",\"data\":\"" +
            (e.Frame.remote ? std::string() : Data_Hex(e.Frame, "")) + "\"";
    };
    switch (e.Kind) {
    case K::Frame_In:
        frame("in");
        break;
    case K::Frame_Out:
        frame("out");
        break;
    case K::Register:
        s = "{\"event\":\"register\",\"address\":" + std::to_string(e.Address) +
            ",\"value\":" + std::to_string(e.Value);
        break;
    case K::Timeout:
        s = "{\"event\":\"timeout\",\"id\":" + std::to_string(e.Frame.id) +
            ",\"format\":" + (e.Frame.extended ? "29" : "11") +
            ",\"in_timeout\":" + (e.Value ? "true" : "false");
        break;
    }
    return s + ",\"cause\":" + Json_String(e.Cause) + "}";
}

kolvex::Status Load_Mapping(const std::string& dir, TBank_Content& banks) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = kolvex::Path_From_Utf8(dir);
    // The error_code overloads report a failed lookup as false instead of throwing, so an
    // unreadable path ends as "no folder".
    if (!fs::is_directory(folder, ec))
        return kolvex::Status::Fail("no folder " + dir);
    if (fs::exists(folder / Bank_ParGen_Name, ec))
        return Load_Banks(dir, banks);
    TBank_Images images;
    // A project takes the same way as a bank folder: it is compiled to images and these are
    // decoded, so the map sees what a converter would be given. A failed compilation skips the
    // decoding and its reason is returned.
    kolvex::Status s = Compile_Banks(Project_Files(dir), images);
    if (s)
        s = Decode_Banks(images, banks);
    return s;
}

// The other initialisers read banks_, not the parameter, which has been moved from by then. This
// needs banks_ to stay the first data member in the class.
TGateway_Map::TGateway_Map(TBank_Content banks, Clock::time_point start)
    : banks_(std::move(banks)), value_(Addresses, 0), role_(Addresses, 0),
      registers_of_frame_(banks_.Frames.size()), transmit_data_(banks_.Frames.size()),
      last_seen_(banks_.Receive_Count, start), timed_out_(banks_.Receive_Count, false) {
    for (std::size_t n = 0; n < banks_.Frames.size(); ++n) {
        // Several records may share one identifier, hence a list per key. The key keeps the two
        // formats apart: 0x181 gives 0x302 with 11 bits and 0x303 with 29 bits.
        const TBank_Frame& f = banks_.Frames[n];
        (f.Receive ? receive_by_id_ : transmit_by_id_)[Key(f.CobID, f.Bits_29)].push_back(n);
        transmit_data_[n].fill(0);
    }
    for (std::size_t r = 0; r < banks_.Registers.size(); ++r) {
        const TBank_Register& reg = banks_.Registers[r];
        if (reg.Frame < registers_of_frame_.size())
            registers_of_frame_[reg.Frame].push_back(r);
        role_[reg.Address] |= reg.Receive ? Role_Receive : Role_Transmit;
        if (!reg.Receive)
            transmit_at_[reg.Address].push_back(r);
    }
}

// The value is stored in either case; report_same decides only whether an unchanged value makes an
// event. The comparison must come before the store.
void TGateway_Map::Set(std::uint16_t address, std::uint16_t value, const std::string& cause,
                       Events& events, bool report_same) {
    const bool changed = value_[address] != value;
    value_[address] = value;
    if (changed || report_same)
        events.push_back({TGateway_Event::TKind::Register, {}, address, value, cause});
}

void TGateway_Map::Receive(const TCan_Frame& f, Clock::time_point now, Events& events) {
    events.push_back({TGateway_Event::TKind::Frame_In, f, 0, 0, {}});
    // Kept as an index, since a reference into events would not survive a push_back that
    // reallocates.
    const std::size_t at_in = events.size() - 1;
    // Remote requests end here: they fill no register and do not restart a receive frame's
    // time-out.
    if (f.remote) {
        const auto t = transmit_by_id_.find(Key(f.id, f.extended));
        if (t == transmit_by_id_.end())
            events[at_in].Cause = "remote request for no transmit frame";
        else if (!banks_.Send_On_RTR)
            events[at_in].Cause = "remote request; answering is off (Send CAN Frame on RTR)";
        else
            for (std::size_t n : t->second)
                events.push_back({TGateway_Event::TKind::Frame_Out, Transmit_Frame(n), 0, 0,
                                  "answer to the remote request"});
        return;
    }
    const auto r = receive_by_id_.find(Key(f.id, f.extended));
    if (r == receive_by_id_.end()) {
        events[at_in].Cause = "no receive frame has this identifier";
        return;
    }
    for (std::size_t n : r->second) {
        // The record number also indexes the time-out lists, which have Receive_Count entries.
        // This relies on receive frames coming before the transmit frames in the bank.
        last_seen_[n] = now;
        if (timed_out_[n]) {
            // The flag and timed_out_count_ must change together, here and in Tick, because
            // Timeout_Report looks at the count alone.
            timed_out_[n] = false;
            --timed_out_count_;
            TGateway_Event e{TGateway_Event::TKind::Timeout, f, 0, 0, {}};
            events.push_back(e);
        }
        for (std::size_t ri : registers_of_frame_[n]) {
            const TBank_Register& reg = banks_.Registers[ri];
            // A byte the frame is too short for counts as 0: with high byte 0, low byte 1 and a
            // one-byte frame 12, the register becomes 0x1200.
            auto byte = [&](std::uint8_t p) -> std::uint16_t {
                return p != No_Byte && p < f.length ? f.data[p] : 0;
            };
            Set(reg.Address, std::uint16_t(byte(reg.High) << 8 | byte(reg.Low)),
                "frame " + Id_Text(f.id, f.extended) + " bytes " + Bytes_Text(reg.High, reg.Low),
                events, true);
        }
    }
}

void TGateway_Map::Tick(Clock::time_point now, Events& events) {
    if (!banks_.Timeout_Ms)
        return;
    const auto limit = std::chrono::milliseconds(banks_.Timeout_Ms);
    for (std::size_t n = 0; n < banks_.Receive_Count; ++n) {
        // A frame already in time-out is passed over, so its event and clearing happen once per
        // time-out. With 1000 ms set, a silence of exactly 1000 ms counts.
        if (timed_out_[n] || now - last_seen_[n] < limit)
            continue;
        timed_out_[n] = true;
        ++timed_out_count_;
        const TBank_Frame& f = banks_.Frames[n];
        TCan_Frame id;
        id.id = f.CobID;
        id.extended = f.Bits_29;
        events.push_back({TGateway_Event::TKind::Timeout, id, 0, 1,
                          "not seen for " + std::to_string(banks_.Timeout_Ms) + " ms"});
        // Set is called without report_same, so registers that are already 0 give no event.
        if (f.Clear_On_Timeout)
            for (std::size_t ri : registers_of_frame_[n])
                Set(banks_.Registers[ri].Address, 0, "cleared at the frame's time-out", events);
    }
}

bool TGateway_Map::Timeout_Register_Answers(std::uint16_t address) const {
    return banks_.Timeout_Ms && address == banks_.Timeout_Register &&
           !(role_[address] & Role_Receive);
}

std::uint16_t TGateway_Map::Timeout_Report() const {
    return timed_out_count_ ? 1 : 0;
}

bool TGateway_Map::Readable(std::uint16_t address) const {
    return role_[address] || Timeout_Register_Answers(address);
}

bool TGateway_Map::Writable(std::uint16_t address) const {
    return role_[address] & Role_Transmit;
}

std::uint16_t TGateway_Map::Value(std::uint16_t address) const {
    return value_[address];
}

// Works in two passes: the whole range is checked before a value is returned or cleared, so a
// refused read changes no register. A count of 0 succeeds with no values.
bool TGateway_Map::Read(std::uint16_t address, std::uint16_t count, bool input_registers,
                        std::vector<std::uint16_t>& values, Events& events) {
    values.clear();
    if (std::size_t(address) + count > Addresses)
        return false;
    for (std::size_t a = address; a < std::size_t(address) + count; ++a)
        if (!Readable(std::uint16_t(a)))
            return false;
    // Settings the bank set leaves open count as off. The input-register exception matters only
    // when clearing after a read is on.
    const bool clear = banks_.Cancel_After_Read.value_or(false) &&
                       !(input_registers && banks_.Keep_Input_Reg_Data.value_or(false));
    values.reserve(count);
    for (std::size_t a = address; a < std::size_t(address) + count; ++a) {
        const auto at = std::uint16_t(a);
        // This comes before the stored value, so a transmit register at the time-out address reads
        // the time-out state, not what the master wrote.
        if (!(role_[at] & Role_Receive) && Timeout_Register_Answers(at)) {
            values.push_back(Timeout_Report());
            continue;
        }
        values.push_back(value_[at]);
        // The value was copied out above, so the master still gets it. A transmit-only register is
        // not cleared.
        if (clear && (role_[at] & Role_Receive))
            Set(at, 0,
                input_registers ? "cleared after a read as input register" : "cleared after a read",
                events);
    }
    return true;
}

bool TGateway_Map::Write(std::uint16_t address, const std::vector<std::uint16_t>& values,
                         Events& events) {
    if (values.empty() || std::size_t(address) + values.size() > Addresses)
        return false;
    // All addresses are checked before the first store, so one unmapped register refuses the whole
    // write. This also guarantees that the lookup in transmit_at_ below finds an entry.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!Writable(std::uint16_t(address + i)))
            return false;
    std::vector<std::size_t> to_send; // frame records, in the order first written
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto at = std::uint16_t(address + i);
        const std::uint16_t v = values[i];
        // Where an address is in both maps, the master writes what goes out;
        // what it reads stays the received value.
        if (!(role_[at] & Role_Receive))
            Set(at, v, "written by the master", events);
        for (std::size_t ri : transmit_at_.at(at)) {
            const TBank_Register& reg = banks_.Registers[ri];
            auto& data = transmit_data_[reg.Frame];
            // The value 0x1234 with high byte 0 and low byte 1 puts 12 34 at the start of the
            // frame. Bytes of other registers keep what earlier writes left there.
            if (reg.High != No_Byte && reg.High < 8)
                data[reg.High] = std::uint8_t(v >> 8);
            if (reg.Low != No_Byte && reg.Low < 8)
                data[reg.Low] = std::uint8_t(v);
            // The search keeps a frame from being listed twice when several written registers
            // belong to it.
            if (reg.Send_On_Write &&
                std::find(to_send.begin(), to_send.end(), reg.Frame) == to_send.end())
                to_send.push_back(reg.Frame);
        }
    }
    // Sending waits until all values are in place; sent inside the loop, a frame could go out with
    // some of its registers still old.
    for (std::size_t n : to_send)
        events.push_back({TGateway_Event::TKind::Frame_Out, Transmit_Frame(n), 0, 0,
                          values.size() == 1
                              ? "sent on the write of register " + std::to_string(address)
                              : "sent on the write of registers " + std::to_string(address) + "-" +
                                    std::to_string(address + values.size() - 1)});
    return true;
}

TCan_Frame TGateway_Map::Transmit_Frame(std::size_t record) const {
    const TBank_Frame& f = banks_.Frames[record];
    TCan_Frame out;
    out.id = f.CobID;
    out.extended = f.Bits_29;
    out.remote = f.RTR;
    // The bound keeps the copy below within the eight data bytes. A remote frame keeps its length
    // but gets no data.
    out.length = std::min<std::uint8_t>(f.Length, 8);
    if (!out.remote)
        std::copy_n(transmit_data_[record].begin(), out.length, out.data.begin());
    return out;
}
