#pragma once
// The converter's boot protocol as text: command and data lines, the two kinds
// of answers, the memory map and the information block. Pure functions, no
// port and no Qt, shared by the serial link, the CAN link and converter-sim.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

using Bytes = std::vector<std::uint8_t>;
using Byte_View = std::span<const std::uint8_t>;

// ---- Memory map --------------------------------------------------------------

enum class TArea : std::uint8_t { Program = 0, External = 1 };

inline constexpr std::uint32_t Firmware_Start = 0x8000;
inline constexpr std::uint32_t Bank_CAN_Start = 0x58000;
inline constexpr std::uint32_t Bank_REG_Start = 0x60000;
inline constexpr std::uint32_t Bank_ParGen_Start = 0x68000;
inline constexpr std::uint32_t Protection_Address = 0x78000;
inline constexpr std::uint32_t Info_Block_Address = 0x78100;
inline constexpr std::uint32_t Program_Memory_Size = 0x80000; // 512 KiB

// External memory regions: the last address is inclusive for whole-region reads.
inline constexpr std::uint32_t PG_Start = 0x0;
inline constexpr std::uint32_t PG_Last = 0xFFFF;
inline constexpr std::uint32_t Var_Start = 0x10000;
inline constexpr std::uint32_t Var_Last = 0x1FFFF;
inline constexpr std::uint32_t External_Memory_Size = 0x20000;

inline constexpr std::size_t Block_Size = 128; // serial link; the CAN link uses 64
inline constexpr std::size_t Info_Block_Size = 12;

// Region kinds used by the update sequence and the link start operations.
enum class TRegion_Kind : int { Firmware = 0, ParGen = 1, CAN = 2, REG = 3 };

std::uint32_t Region_Start(TRegion_Kind kind);
// Bytes a file may have in the region of `kind`: up to the next region (the
// firmware up to the CAN bank, the parameter bank up to the protection word).
std::uint32_t Region_Size(TRegion_Kind kind);
// "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"; empty for the firmware.
std::string_view Bank_File_Name(TRegion_Kind kind);
// The three banks in the order they are written.
inline constexpr std::array<TRegion_Kind, 3> Bank_Order = {TRegion_Kind::ParGen, TRegion_Kind::CAN,
                                                           TRegion_Kind::REG};

// ---- Host lines ----------------------------------------------------------------

namespace code {
inline constexpr int Write_Block = 0x02;
inline constexpr int Read_Block = 0x03;
inline constexpr int Erase_External = 0x04;
inline constexpr int Write_Info = 0x0B;
inline constexpr int Jump = 0x41;
inline constexpr int Presence = 0x50; // CAN presence query
} // namespace code

// The text that sends the application into its boot loader, CR included.
inline constexpr std::string_view Boot_Entry_Line = "GO_TO_BOOTO\r";

// 14 characters: area (2), address (6), code (2), length (4), upper-case hex.
std::string Command_Text(TArea area, std::uint32_t address, int code, unsigned length);
// Command_Text + CR.
std::string Command_Line(TArea area, std::uint32_t address, int code, unsigned length);

// XOR of the data bytes.
std::uint8_t Xor_Checksum(Byte_View data);

// 2n + 16 characters: command text with length n, the data bytes, their XOR.
std::string Data_Text(TArea area, std::uint32_t address, int code, Byte_View data);
// Data_Text + CR.
std::string Data_Line(TArea area, std::uint32_t address, int code, Byte_View data);

// A host line as the boot loader reads it (simulator, tests). `text` is
// without its CR. Empty when the text is not a command or data line.
struct THost_Line {
    TArea area = TArea::Program;
    std::uint32_t address = 0;
    int code = 0;
    unsigned length = 0;
    bool has_data = false;   // a data line
    Bytes data;              // has_data: the n data bytes
    bool checksum_ok = true; // has_data: the XOR matched
};
std::optional<THost_Line> Parse_Host_Text(std::string_view text);

// ---- Answers -------------------------------------------------------------------

// Acknowledged when "O.K." appears before the first CR or LF.
bool Is_Acknowledged(std::string_view answer);

// A data answer: optional NUL first and last, hex digits of the data with any
// other characters skipped, the XOR as the last two characters.
struct TData_Answer {
    bool good = false;
    Bytes bytes;        // every completed byte, also when the checksum is wrong
    std::string reason; // why it is not good, for messages and tests
};
TData_Answer Decode_Data_Answer(std::string_view raw);

// What a boot loader sends for `data` over the serial link: NUL, two hex digits
// per byte, the XOR as two digits, NUL.
std::string Encode_Data_Answer(Byte_View data);
// The boot loader's positive acknowledgement line.
inline constexpr std::string_view Ack_Answer = "O.K.\r\n";

// First four bytes, most significant first; missing bytes read as 0.
std::uint32_t Protection_From_Bytes(Byte_View bytes);

// ---- Information block --------------------------------------------------------

// Written after a firmware image: start, end (exclusive), byte sum; each
// 32 bits, least significant byte first.
struct TInfo_Block {
    std::uint32_t start = Firmware_Start;
    std::uint32_t end = Firmware_Start;
    std::uint32_t sum = 0;

    void Add(Byte_View file_bytes); // end += count, sum += every byte
    std::array<std::uint8_t, Info_Block_Size> Bytes_LE() const;
    static TInfo_Block From_Bytes(Byte_View twelve);
};

} // namespace bootlink
