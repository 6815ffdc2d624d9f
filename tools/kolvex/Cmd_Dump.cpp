// kolvex dump: the three bank files in readable form.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "BankLayout.h"
#include "Cmd_Project.h"
#include "IntText.h"
#include "UProjectFiles.h"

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

// Looks at the file name alone, without its folders and regardless of case. The first match wins
// in the order pargen, can, reg, so "scan_reg.bin" is taken for a CAN bank because "scan" contains
// "can"; --type overrides this.
std::optional<TBank> Bank_From_Name(const std::string& path) {
    std::string name = kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(path).filename());
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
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

// Pads the offset and the meaning so that the values line up. The head takes 45 characters (3 + 4
// + 1 + 36 + 1) with a meaning of up to 36; snprintf cuts a longer head at the buffer's end. The
// value is streamed separately and may have any length.
void Field(std::ostream& out, std::size_t offset, const char* meaning, const std::string& value) {
    char head[64];
    std::snprintf(head, sizeof head, "  @%-4zu %-36s ", offset, meaning);
    out << head << value << "\n";
}

// Only a wrong size makes this return false. Differing copies, unknown parity, nonzero reserved
// bytes and a bad checksum are printed as findings, and the dump still counts as done.
bool Dump_ParGen(const TBytes& b, std::ostream& out, std::ostream& err, const std::string& path) {
    // The size is settled before the record is read, since the fields and the checksum sit at
    // fixed offsets in the image.
    if (b.size() != ParGen_Image_Size) {
        err << "kolvex dump: " << path << " is " << b.size() << " bytes, not " << ParGen_Image_Size
            << "\n";
        return false;
    }
    const TParGen_Record g = Get_ParGen_Record(b);
    auto n = [](std::uint32_t v) { return std::to_string(v); };
    // Formats the second copy of a value and adds a note when it differs from the first: a copy of
    // 125000 beside a first value of 250000 reads "125000 bit/s  (differs from @N)", N being the
    // first value's offset.
    auto copy = [&](std::uint32_t v, std::uint32_t first, std::size_t first_at, const char* unit) {
        return n(v) + unit +
               (v == first ? "" : "  (differs from @" + std::to_string(first_at) + ")");
    };
    static const char* const parities[] = {"none", "odd", "even"};
    Field(out, pargen_at::CAN_Rate, "CAN bit rate", n(g.CAN_Rate) + " bit/s");
    Field(out, pargen_at::CAN_Rate_Copy, "CAN bit rate (copy)",
          copy(g.CAN_Rate_Copy, g.CAN_Rate, pargen_at::CAN_Rate, " bit/s"));
    Field(out, pargen_at::Serial_Rate, "Modbus serial bit rate", n(g.Serial_Rate) + " bit/s");
    // The parity is used as an index only below 3, the size of the table; a value of 3 prints as
    // "3 (unknown)".
    Field(out, pargen_at::Parity, "Modbus parity",
          n(g.Parity) + (g.Parity < 3 ? std::string(" (") + parities[g.Parity] + ")"
                                      : std::string(" (unknown)")));
    Field(out, pargen_at::Device_Address, "Modbus slave address", n(g.Device_Address));
    Field(out, pargen_at::Frame_Count, "frame records in bank_CAN.bin", n(g.Frame_Count));
    Field(out, pargen_at::Register_Count, "register records in bank_REG.bin", n(g.Register_Count));
    Field(out, pargen_at::Timeout_Ms, "CAN data timeout", n(g.Timeout_Ms) + " ms");
    Field(out, pargen_at::Timeout_Ms_Copy, "CAN data timeout (copy)",
          copy(g.Timeout_Ms_Copy, g.Timeout_Ms, pargen_at::Timeout_Ms, " ms"));
    Field(out, pargen_at::Timeout_Register, "register with the CAN timeout state",
          n(g.Timeout_Register));
    // Only the exact value 1 reads as yes, so a 2 is shown as "2 (no)" with the number kept
    // visible.
    Field(out, pargen_at::Send_On_RTR, "send CAN frame on RTR",
          n(g.Send_On_RTR) + (g.Send_On_RTR == 1 ? " (yes)" : " (no)"));

    std::string nonzero;
    // Collects the offsets of reserved bytes that are not zero, separated by commas, and stops
    // short of the checksum field.
    for (std::size_t at = 0; at < pargen_at::Checksum; ++at)
        if (ParGen_Reserved(at) && b[at] != 0)
            nonzero += (nonzero.empty() ? "" : ", ") + std::to_string(at);
    out << "  reserved bytes: " << (nonzero.empty() ? "all zero" : "not zero at " + nonzero)
        << "\n";
    // The sum is computed afresh from the bytes and compared with the stored one; on a mismatch
    // both numbers are shown.
    const std::uint32_t sum = ParGen_Checksum(b);
    const std::uint32_t stored = ParGen_Stored_Checksum(b);
    Field(out, pargen_at::Checksum, "checksum",
          kolvex::Hex_0x(stored, 8) +
              (stored == sum ? " (holds)"
                             : " (does not hold: bytes sum to " + kolvex::Hex_0x(sum, 8) + ")"));
    return true;
}

// Direction is a single bit, so a record without the receive bit reads as transmit, even when the
// whole byte is zero.
std::string Frame_Flags(std::uint8_t f) {
    std::string s = kolvex::Hex_0x(f, 2);
    if (f & Frame_Flag_Receive)
        s += " receive";
    else
        s += " transmit";
    if (f & Frame_Flag_Cancel_On_Timeout)
        s += ", clear data on timeout";
    // Masks out the two known bits; whatever is left is reported, not dropped.
    if (f & ~(Frame_Flag_Receive | Frame_Flag_Cancel_On_Timeout))
        s += ", unknown bits";
    return s;
}

// Dump_File has already made sure that the size is a multiple of Record_Size, so the division
// loses no trailing bytes.
void Dump_CAN(const TBytes& b, std::ostream& out) {
    for (std::size_t i = 0; i < b.size() / Record_Size; ++i) {
        const TFrame_Record f = Get_Frame_Record(b, i);
        bool ext = f.Id & Frame_Id_29_Bits;
        // The identifier word also carries the 29-bit and RTR marks; both are masked off so that
        // only the number is printed, with 8 hex digits for a 29-bit identifier and 3 for an
        // 11-bit one.
        std::uint32_t id = f.Id & ~(Frame_Id_29_Bits | Frame_Id_RTR);
        char line[160];
        // The strings made by Hex_0x and Frame_Flags are temporaries that live until the end of
        // this statement, so their c_str pointers must not be kept beyond it.
        std::snprintf(line, sizeof line, "  #%-3zu id %s %s  RTR %s  length %u  flags %s", i,
                      kolvex::Hex_0x(id, ext ? 8 : 3).c_str(), ext ? "29-bit" : "11-bit",
                      (f.Id & Frame_Id_RTR) ? "yes" : "no ", unsigned(f.Length),
                      Frame_Flags(f.Flags).c_str());
        out << line;
        if (f.Reserved != 0)
            out << "  (reserved bytes not zero)";
        out << "\n";
    }
}

// Positions are stored from 0 and shown from 1, so a stored 0 prints as "byte 1". No_Byte is
// tested first, as it is a marker and not a position.
std::string Byte_Position(unsigned p) {
    return p == No_Byte ? std::string("none") : "byte " + std::to_string(p + 1);
}

std::string Reg_Flags(std::uint8_t f) {
    std::string s = kolvex::Hex_0x(f, 2);
    std::string words;
    // Puts a space before the first word and a comma before later ones, giving for example " clear
    // after read, write sends the frame". With no flag set, only the hex byte is returned.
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
    for (std::size_t i = 0; i < b.size() / Record_Size; ++i) {
        const TRegister_Record r = Get_Register_Record(b, i);
        char line[200];
        std::snprintf(line, sizeof line,
                      "  #%-4zu register %-5u frame record %-3u high %-6s low %-6s flags %s", i,
                      unsigned(r.Index), unsigned(r.Record),
                      Byte_Position(High_Position(r.Bytes)).c_str(),
                      Byte_Position(Low_Position(r.Bytes)).c_str(), Reg_Flags(r.Flags).c_str());
        out << line;
        // The record holds the frame record number twice; a difference is noted on the line but
        // does not make the dump fail.
        if (r.Record_Copy != r.Record)
            out << "  (second frame record " << r.Record_Copy << " differs)";
        out << "\n";
    }
}

bool Dump_File(const std::string& path, std::optional<TBank> forced, std::ostream& out,
               std::ostream& err) {
    // A kind given with --type wins over the file name, which is then not looked at.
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
    // The ParGen image is a single structure with its own size test, so it branches off before the
    // test for whole records.
    if (*kind == TBank::ParGen)
        return Dump_ParGen(bytes, out, err, path);
    // An empty CAN or REG file passes, as 0 is a multiple of the record size, and prints just its
    // heading.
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
    // Files are only collected here and dumped after the loop, so one --type applies to all of
    // them wherever it stands; when it is repeated, the last one counts.
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            out << Dump_Usage;
            return Exit_Ok;
        }
        if (a == "--type") {
            // The end of the list is tested first, so args[k + 1] is read only when it exists. The
            // assignment inside the condition stores the kind and tests it at once.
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
    // Dump_File stands to the left of && so that it runs for each file even after a failure; one
    // bad file makes the exit status Exit_Failed but does not stop the others.
    for (const std::string& f : files)
        ok = Dump_File(f, forced, out, err) && ok;
    return ok ? Exit_Ok : Exit_Failed;
}
