// kolvex dump: the three bank files in readable form.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Cmd_Project.h"
#include "UProjectFiles.h"
#include "USavebincc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Dump_Usage = R"(Usage: kolvex dump [--type pargen|can|reg] FILE...

Prints bank files in readable form: every field of bank_ParGen.bin with its
meaning and whether the checksum holds; one line per frame record of
bank_CAN.bin (identifier and its type, RTR, length, flags); one line per
register record of bank_REG.bin (register, frame record, byte positions,
flags). The kind of file is taken from its name (ParGen, CAN or REG in it)
unless --type says it.
)";

enum class TBank { ParGen, CAN, REG };

using TBytes = std::string;

std::uint32_t U32(const TBytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

std::uint16_t U16(const TBytes& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

std::string Hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::optional<TBank> Bank_From_Name(const std::string& path) {
    std::string name = kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(path).filename());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name.find("pargen") != std::string::npos)
        return TBank::ParGen;
    if (name.find("can") != std::string::npos)
        return TBank::CAN;
    if (name.find("reg") != std::string::npos)
        return TBank::REG;
    return std::nullopt;
}

std::optional<TBank> Bank_From_Option(const std::string& s) {
    if (s == "pargen")
        return TBank::ParGen;
    if (s == "can")
        return TBank::CAN;
    if (s == "reg")
        return TBank::REG;
    return std::nullopt;
}

void Field(std::ostream& out, std::size_t offset, const char* meaning, const std::string& value) {
    char head[64];
    std::snprintf(head, sizeof head, "  @%-4zu %-36s ", offset, meaning);
    out << head << value << "\n";
}

bool Dump_ParGen(const TBytes& b, std::ostream& out, std::ostream& err, const std::string& path) {
    if (b.size() != ParGen_Image_Size) {
        err << "kolvex dump: " << path << " is " << b.size() << " bytes, not " << ParGen_Image_Size
            << "\n";
        return false;
    }
    auto n = [&](std::size_t at) { return std::to_string(U32(b, at)); };
    auto copy = [&](std::size_t at, std::size_t first, const char* unit) {
        return n(at) + unit +
               (U32(b, at) == U32(b, first) ? ""
                                            : "  (differs from @" + std::to_string(first) + ")");
    };
    static const char* const parities[] = {"none", "odd", "even"};
    std::uint32_t parity = U32(b, 12);
    Field(out, 0, "CAN bit rate", n(0) + " bit/s");
    Field(out, 4, "CAN bit rate (copy)", copy(4, 0, " bit/s"));
    Field(out, 8, "Modbus serial bit rate", n(8) + " bit/s");
    Field(out, 12, "Modbus parity",
          n(12) + (parity < 3 ? std::string(" (") + parities[parity] + ")"
                              : std::string(" (unknown)")));
    Field(out, 20, "Modbus slave address", n(20));
    Field(out, 40, "frame records in bank_CAN.bin", n(40));
    Field(out, 44, "register records in bank_REG.bin", n(44));
    Field(out, 48, "CAN data timeout", n(48) + " ms");
    Field(out, 72, "CAN data timeout (copy)", copy(72, 48, " ms"));
    Field(out, 76, "register with the CAN timeout state", n(76));
    Field(out, 80, "send CAN frame on RTR", n(80) + (U32(b, 80) == 1 ? " (yes)" : " (no)"));

    const std::size_t used[] = {0, 4, 8, 12, 20, 40, 44, 48, 72, 76, 80};
    std::string nonzero;
    for (std::size_t at = 0; at < ParGen_Image_Size - 4; ++at) {
        bool in_field = std::any_of(std::begin(used), std::end(used),
                                    [&](std::size_t f) { return at >= f && at < f + 4; });
        if (!in_field && b[at] != 0)
            nonzero += (nonzero.empty() ? "" : ", ") + std::to_string(at);
    }
    out << "  reserved bytes: " << (nonzero.empty() ? "all zero" : "not zero at " + nonzero)
        << "\n";
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < ParGen_Image_Size - 4; ++at)
        sum += std::uint8_t(b[at]);
    std::uint32_t stored = U32(b, ParGen_Image_Size - 4);
    Field(out, ParGen_Image_Size - 4, "checksum",
          Hex(stored, 8) +
              (stored == sum ? " (holds)" : " (does not hold: bytes sum to " + Hex(sum, 8) + ")"));
    return true;
}

std::string Frame_Flags(std::uint8_t f) {
    std::string s = Hex(f, 2);
    if (f & Frame_Flag_Receive)
        s += " receive";
    else
        s += " transmit";
    if (f & Frame_Flag_Cancel_On_Timeout)
        s += ", clear data on timeout";
    if (f & ~(Frame_Flag_Receive | Frame_Flag_Cancel_On_Timeout))
        s += ", unknown bits";
    return s;
}

void Dump_CAN(const TBytes& b, std::ostream& out) {
    for (std::size_t i = 0; i * Record_Size < b.size(); ++i) {
        std::size_t at = i * Record_Size;
        std::uint32_t word = U32(b, at);
        bool ext = word & Frame_Id_29_Bits;
        std::uint32_t id = word & ~(Frame_Id_29_Bits | Frame_Id_RTR);
        char line[160];
        std::snprintf(line, sizeof line, "  #%-3zu id %s %s  RTR %s  length %u  flags %s", i,
                      Hex(id, ext ? 8 : 3).c_str(), ext ? "29-bit" : "11-bit",
                      (word & Frame_Id_RTR) ? "yes" : "no ", unsigned(std::uint8_t(b[at + 4])),
                      Frame_Flags(std::uint8_t(b[at + 5])).c_str());
        out << line;
        if (U16(b, at + 6) != 0)
            out << "  (reserved bytes not zero)";
        out << "\n";
    }
}

std::string Byte_Position(unsigned p) {
    return p == 0xF ? std::string("none") : "byte " + std::to_string(p + 1);
}

std::string Reg_Flags(std::uint8_t f) {
    std::string s = Hex(f, 2);
    std::string words;
    auto add = [&](const char* w) { words += (words.empty() ? " " : ", ") + std::string(w); };
    if (f & Reg_Flag_Cancel_After_Read)
        add("clear after read");
    if (f & Reg_Flag_Cancel_Input_Reg)
        add("clear when read as input register");
    if (f & Reg_Flag_Send_Frame)
        add("write sends the frame");
    if (f & ~(Reg_Flag_Cancel_After_Read | Reg_Flag_Cancel_Input_Reg | Reg_Flag_Send_Frame))
        add("unknown bits");
    return s + words;
}

void Dump_REG(const TBytes& b, std::ostream& out) {
    for (std::size_t i = 0; i * Record_Size < b.size(); ++i) {
        std::size_t at = i * Record_Size;
        std::uint8_t pos = std::uint8_t(b[at + 6]);
        char line[200];
        std::snprintf(line, sizeof line,
                      "  #%-4zu register %-5u frame record %-3u high %-6s low %-6s flags %s", i,
                      unsigned(U16(b, at)), unsigned(U16(b, at + 2)),
                      Byte_Position(pos >> 4).c_str(), Byte_Position(pos & 0xF).c_str(),
                      Reg_Flags(std::uint8_t(b[at + 7])).c_str());
        out << line;
        if (U16(b, at + 4) != U16(b, at + 2))
            out << "  (second frame record " << U16(b, at + 4) << " differs)";
        out << "\n";
    }
}

bool Dump_File(const std::string& path, std::optional<TBank> forced, std::ostream& out,
               std::ostream& err) {
    std::optional<TBank> kind = forced ? forced : Bank_From_Name(path);
    if (!kind) {
        err << "kolvex dump: cannot tell what kind of bank " << path
            << " is; name it bank_ParGen/bank_CAN/bank_REG or use --type\n";
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(kolvex::Path_From_Utf8(path), ec)) {
        err << "kolvex dump: no such file " << path << "\n";
        return false;
    }
    TBytes bytes;
    kolvex::Status s = kolvex::Read_File(kolvex::Path_From_Utf8(path), bytes);
    if (!s) {
        err << "kolvex dump: " << s.reason << "\n";
        return false;
    }
    out << path << ": " << bytes.size() << " bytes\n";
    if (*kind == TBank::ParGen)
        return Dump_ParGen(bytes, out, err, path);
    if (bytes.size() % Record_Size != 0) {
        err << "kolvex dump: " << path << " is " << bytes.size()
            << " bytes, not a whole number of 8-byte records\n";
        return false;
    }
    if (*kind == TBank::CAN)
        Dump_CAN(bytes, out);
    else
        Dump_REG(bytes, out);
    return true;
}

} // namespace

int Cmd_Dump(const TArgs& args, std::ostream& out, std::ostream& err) {
    std::optional<TBank> forced;
    TArgs files;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            out << Dump_Usage;
            return Exit_Ok;
        }
        if (a == "--type") {
            if (k + 1 == args.size() || !(forced = Bank_From_Option(args[k + 1]))) {
                err << "kolvex dump: --type needs pargen, can or reg\n";
                return Exit_Usage;
            }
            ++k;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "kolvex dump: unknown option \"" << a << "\"\nTry \"kolvex dump --help\".\n";
            return Exit_Usage;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        err << "kolvex dump: missing argument\nTry \"kolvex dump --help\".\n";
        return Exit_Usage;
    }
    bool ok = true;
    for (const std::string& f : files)
        ok = Dump_File(f, forced, out, err) && ok;
    return ok ? Exit_Ok : Exit_Failed;
}
