// kolvex explain: what the converter does with one frame or one register
// write under a project's mapping, told without a converter.
#include "Cmd_Args.h"
#include "Cmd_Project.h"
#include "IntText.h"
#include "UGateway_Map.h"

namespace {

constexpr const char* Explain_Usage = R"(Usage: kolvex explain DIR --frame ID HEXDATA [--29-bit]
       kolvex explain DIR --rtr ID [--29-bit]
       kolvex explain DIR --write REG=VALUE...

DIR is a project folder (compiled in memory, nothing is written) or a folder
of bank files (bank_ParGen.bin, bank_CAN.bin, bank_REG.bin).

--frame ID HEXDATA   a frame the converter receives, e.g. --frame 0x181 1122334455667788:
                     lists each register it fills with its value (decimal, hex)
--rtr ID             a remote request: the transmit frame sent in answer, if any
--write REG=VALUE    a Modbus write of a transmit register (values decimal or
                     0x hex, several in a row): the frames that go out, bytes in hex

An identifier above 0x7FF is 29-bit; --29-bit makes a smaller one 29-bit too.
Register numbers are protocol addresses (0-based: a master's 40001 is 0).
The bytes of a transmit frame that no written register sets are 0.
Exit status: 0 done, 1 the mapping cannot be read or a register is not
writable, 2 wrong arguments.
)";

// What Parse gathers from the command line. The frame serves both --frame and --rtr, the list
// serves --write, and what tells which of them is filled.
struct TExplain_Args {
    std::string dir;
    enum class TWhat { None, Frame, Rtr, Write } what = TWhat::None;
    TCan_Frame frame;
    // Kept apart from the frame because --29-bit may stand before or after the identifier; Parse
    // combines the two at its end.
    bool force_29 = false;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
};

kolvex::Status Parse_Id(const std::string& text, std::uint32_t& id) {
    const auto v = kolvex::Parse_Int64(text);
    // 0x1FFFFFFF is the largest 29-bit number. The test is made on the 64-bit value, before the
    // cast could cut it.
    if (!v || *v < 0 || *v > 0x1FFFFFFF)
        return kolvex::Status::Fail("\"" + text +
                                    "\" is no CAN identifier (0 to 0x1FFFFFFF, decimal or 0x hex)");
    id = std::uint32_t(*v);
    return kolvex::Status::Ok();
}

kolvex::Status Parse_Data(const std::string& text, TCan_Frame& f) {
    // Separators are dropped before the digits are paired, so "11 22:33.44" becomes "11223344" and
    // gives a length of 4. Empty text is accepted as a frame without data.
    std::string hex;
    for (char c : text)
        if (c != ' ' && c != ':' && c != '.')
            hex += c;
    // At most 16 digits, since a CAN frame here holds 8 bytes. Because only hex digits pass this
    // test, std::stoul below cannot throw.
    if (hex.size() % 2 || hex.size() > 16 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return kolvex::Status::Fail("\"" + text +
                                    "\" is no frame data (0 to 8 bytes as hex digit pairs)");
    f.length = std::uint8_t(hex.size() / 2);
    for (std::size_t i = 0; i < f.length; ++i)
        f.data[i] = std::uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return kolvex::Status::Ok();
}

kolvex::Status Parse_Write(const std::string& text, std::pair<std::uint16_t, std::uint16_t>& w) {
    // Splits at the first "=": "200=0x10" gives register 200 and value 16. Without a "=" both
    // halves stay empty and the single test below refuses the text.
    const auto eq = text.find('=');
    const auto reg =
        eq == std::string::npos ? std::nullopt : kolvex::Parse_Int64(text.substr(0, eq));
    const auto value =
        eq == std::string::npos ? std::nullopt : kolvex::Parse_Int64(text.substr(eq + 1));
    if (!reg || !value || *reg < 0 || *reg > 65535 || *value < 0 || *value > 65535)
        return kolvex::Status::Fail("\"" + text +
                                    "\" is no REG=VALUE (both 0 to 65535, decimal or 0x hex)");
    w = {std::uint16_t(*reg), std::uint16_t(*value)};
    return kolvex::Status::Ok();
}

// Takes the options and the folder in one pass. On failure a may be partly filled, so the caller
// must not go on with it.
kolvex::Status Parse(const TArgs& args, TExplain_Args& a) {
    using kolvex::Status;
    using W = TExplain_Args::TWhat;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        // Tells whether n more arguments follow the current one; each ++i below relies on it
        // having been asked first.
        auto need = [&](std::size_t n) { return i + n < args.size(); };
        if (s == "--29-bit") {
            a.force_29 = true;
        } else if ((s == "--frame" || s == "--rtr" || s == "--write") && a.what != W::None) {
            // This branch stands before the three that handle the options singly, so a second
            // action is refused even when it repeats the first.
            return Status::Fail("give one of --frame, --rtr and --write");
        } else if (s == "--frame") {
            if (!need(2))
                return Status::Fail("--frame needs ID and HEXDATA");
            a.what = W::Frame;
            if (Status st = Parse_Id(args[++i], a.frame.id); !st)
                return st;
            if (Status st = Parse_Data(args[++i], a.frame); !st)
                return st;
        } else if (s == "--rtr") {
            if (!need(1))
                return Status::Fail("--rtr needs ID");
            a.what = W::Rtr;
            a.frame.remote = true;
            if (Status st = Parse_Id(args[++i], a.frame.id); !st)
                return st;
        } else if (s == "--write") {
            a.what = W::Write;
            // Each argument up to the next one starting with "--" is read as REG=VALUE. The folder
            // therefore has to come before --write: in "--write 200=1 DIR" the word DIR is refused
            // as a bad pair.
            while (need(1) && !args[i + 1].starts_with("--")) {
                std::pair<std::uint16_t, std::uint16_t> w;
                if (Status st = Parse_Write(args[++i], w); !st)
                    return st;
                a.writes.push_back(w);
            }
            if (a.writes.empty())
                return Status::Fail("--write needs REG=VALUE");
        } else if (s.size() > 1 && s[0] == '-') {
            return Status::Fail("unknown option \"" + s + "\"");
        } else if (a.dir.empty()) {
            a.dir = s;
        } else {
            return Status::Fail("too many arguments");
        }
    }
    if (a.dir.empty())
        return Status::Fail("missing argument");
    if (a.what == W::None)
        return Status::Fail("give --frame, --rtr or --write");
    // Settled after the loop, when both the identifier and --29-bit are known: 0x181 stays 11-bit
    // unless the option is given, while 0x800 is 29-bit either way.
    a.frame.extended = a.force_29 || a.frame.id > 0x7FF;
    return Status::Ok();
}

} // namespace

int Cmd_Explain(const TArgs& args, std::ostream& out, std::ostream& err) {
    if (Wants_Help(args)) {
        out << Explain_Usage;
        return Exit_Ok;
    }
    TExplain_Args a;
    if (kolvex::Status s = Parse(args, a); !s)
        return Usage_Error("explain", s.reason, err);
    TBank_Content banks;
    if (kolvex::Status s = Load_Mapping(a.dir, banks); !s)
        return Failed("explain", s.reason, err);
    // The bank content is moved into the map, so banks must not be used after this line.
    TGateway_Map map(std::move(banks));
    TGateway_Map::Events events;
    using W = TExplain_Args::TWhat;
    if (a.what == W::Write) {
        // All registers are checked before the first write, so one bad register ends the command
        // without any output for the others.
        for (const auto& [reg, value] : a.writes)
            if (!map.Writable(reg))
                return Failed("explain",
                              "register " + std::to_string(reg) +
                                  " is no transmit register of this mapping",
                              err);
        for (const auto& [reg, value] : a.writes) {
            // Emptied for each write, so that no frame of the previous register is listed again
            // under this one.
            events.clear();
            map.Write(reg, {value}, events);
            out << "write register " << reg << " = " << value << "\n";
            bool sent = false;
            for (const TGateway_Event& e : events) {
                // Other kinds of event are passed over; only a frame going out is printed and
                // counts as sent.
                if (e.Kind == TGateway_Event::TKind::Frame_Out) {
                    out << Event_Text(e) << "\n";
                    sent = true;
                }
            }
            if (!sent)
                out << "no frame goes out: the register's frame is not sent on a write "
                       "(\"Send CAN frame on Modbus Write\" is False)\n";
        }
        return Exit_Ok;
    }
    // Parse lets no run without an action through, so this is --frame or --rtr. Both take the same
    // path, and the frame's remote flag tells them apart.
    map.Receive(a.frame, TGateway_Map::Clock::now(), events);
    for (const TGateway_Event& e : events)
        out << Event_Text(e) << "\n";
    return Exit_Ok;
}
