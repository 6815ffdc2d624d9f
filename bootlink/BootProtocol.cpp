/*
 * Turns boot-loader commands and data into hexadecimal text and such text back into values, and
 * maps each region to its start, size and bank file name. A command is 14 digits; the data form
 * adds two digits per byte and an XOR checksum, and the line forms add a carriage return.
 * Parse_Host_Text refuses text that is out of form, whereas Decode_Data_Answer skips stray
 * characters and relies on the checksum. TInfo_Block gathers an end address and a byte sum piece
 * by piece and converts to and from its stored bytes.
 */
#include "BootProtocol.h"

#include <algorithm>

#include "BankLayout.h"
#include "IntText.h"
#include "LittleEndian.h"

namespace bootlink {

namespace {

// Upper-case hex digit value, or -1: the boot protocol knows no lower case.
int Digit_Value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds eight digits at most; the top ones of a longer text would be shifted out without an error.
// The callers here pass two to six. Empty text gives 0.
std::optional<std::uint32_t> Parse_Hex(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s) {
        int d = Digit_Value(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | std::uint32_t(d);
    }
    return v;
}

} // namespace

std::uint32_t Region_Start(TRegion_Kind kind) {
    switch (kind) {
    case TRegion_Kind::Firmware:
        return Firmware_Start;
    case TRegion_Kind::ParGen:
        return Bank_ParGen_Start;
    case TRegion_Kind::CAN:
        return Bank_CAN_Start;
    case TRegion_Kind::REG:
        return Bank_REG_Start;
    }
    return Firmware_Start;
}

// Every bank the compiler can make fits the region it is written into.
static_assert(Max_CAN_Image <= Bank_REG_Start - Bank_CAN_Start);
// Equal, not merely small enough: the largest REG image fills its region exactly, so changing one
// side alone stops the build.
static_assert(Max_REG_Image == Bank_ParGen_Start - Bank_REG_Start);
static_assert(ParGen_Image_Size <= Protection_Address - Bank_ParGen_Start);

// Each region ends where the next begins, in the order firmware, CAN, REG, ParGen, protection
// address. Moving one inner border therefore changes two sizes.
std::uint32_t Region_Size(TRegion_Kind kind) {
    switch (kind) {
    case TRegion_Kind::Firmware:
        return Bank_CAN_Start - Firmware_Start;
    case TRegion_Kind::CAN:
        return Bank_REG_Start - Bank_CAN_Start;
    case TRegion_Kind::REG:
        return Bank_ParGen_Start - Bank_REG_Start;
    case TRegion_Kind::ParGen:
        return Protection_Address - Bank_ParGen_Start;
    }
    return 0;
}

std::string_view Bank_File_Name(TRegion_Kind kind) {
    switch (kind) {
    case TRegion_Kind::ParGen:
        return Bank_ParGen_Name;
    case TRegion_Kind::CAN:
        return Bank_CAN_Name;
    case TRegion_Kind::REG:
        return Bank_REG_Name;
    case TRegion_Kind::Firmware:
        break;
    }
    // Firmware has no fixed bank file name, so callers get an empty view for it.
    return {};
}

// Fixed widths of 2, 6, 2 and 4 digits: area 1, address 0x8000, code 6 and length 256 give
// 01008000060100. The masks cut larger values so that they cannot shift the fields behind them.
std::string Command_Text(TArea area, std::uint32_t address, int code, unsigned length) {
    std::string s;
    // 14 digits, and one more for the carriage return that Command_Line adds.
    s.reserve(15);
    kolvex::Append_Hex(s, std::uint32_t(area), 2);
    kolvex::Append_Hex(s, address & 0xFFFFFF, 6);
    kolvex::Append_Hex(s, std::uint32_t(code) & 0xFF, 2);
    kolvex::Append_Hex(s, length & 0xFFFF, 4);
    return s;
}

std::string Command_Line(TArea area, std::uint32_t address, int code, unsigned length) {
    return Command_Text(area, address, code, length) + '\r';
}

std::uint8_t Xor_Checksum(Byte_View data) {
    std::uint8_t x = 0;
    for (auto b : data)
        x ^= b;
    return x;
}

// The checksum covers the data bytes alone, not the command in front: 12 34 is followed by 26. The
// length field has 16 bits, so the data must stay below 65536 bytes.
std::string Data_Text(TArea area, std::uint32_t address, int code, Byte_View data) {
    std::string s = Command_Text(area, address, code, unsigned(data.size()));
    s.reserve(s.size() + 2 * data.size() + 3);
    for (auto b : data)
        kolvex::Append_Hex(s, b, 2);
    kolvex::Append_Hex(s, Xor_Checksum(data), 2);
    return s;
}

std::string Data_Line(TArea area, std::uint32_t address, int code, Byte_View data) {
    return Data_Text(area, address, code, data) + '\r';
}

std::optional<THost_Line> Parse_Host_Text(std::string_view text) {
    if (text.size() < 14)
        return std::nullopt;
    auto area = Parse_Hex(text.substr(0, 2));
    auto address = Parse_Hex(text.substr(2, 6));
    auto code = Parse_Hex(text.substr(8, 2));
    auto length = Parse_Hex(text.substr(10, 4));
    if (!area || !address || !code || !length || *area > 1)
        return std::nullopt;
    THost_Line line;
    line.area = TArea(*area);
    line.address = *address;
    line.code = int(*code);
    line.length = *length;
    // A bare command keeps the length it was sent with, which need not be 0 although no data
    // follows.
    if (text.size() == 14)
        return line;
    // 14 digits of command, two per byte and two of checksum: length 3 needs 22 characters. This
    // exact match also keeps every substr below inside the text.
    if (text.size() != 16 + 2 * std::size_t(line.length))
        return std::nullopt;
    line.has_data = true;
    line.data.reserve(line.length);
    for (std::size_t i = 0; i < line.length; ++i) {
        auto b = Parse_Hex(text.substr(14 + 2 * i, 2));
        if (!b)
            return std::nullopt;
        line.data.push_back(std::uint8_t(*b));
    }
    auto sum = Parse_Hex(text.substr(text.size() - 2));
    if (!sum)
        return std::nullopt;
    // A wrong checksum does not refuse the line; it is only marked, and nullopt stays reserved for
    // text that is out of form.
    line.checksum_ok = *sum == Xor_Checksum(line.data);
    return line;
}

bool Is_Acknowledged(std::string_view answer) {
    // Only the first line counts. Without a line end the position is npos, and substr then takes
    // the whole answer.
    auto end = answer.find_first_of("\r\n");
    return answer.substr(0, end).find("O.K.") != std::string_view::npos;
}

TData_Answer Decode_Data_Answer(std::string_view raw) {
    TData_Answer out;
    // One NUL at each end is framing, as Encode_Data_Answer writes it, and is not part of the
    // digits.
    if (!raw.empty() && raw.back() == '\0')
        raw.remove_suffix(1);
    std::size_t first = (!raw.empty() && raw.front() == '\0') ? 1 : 0;
    if (raw.size() < first + 2) {
        out.reason = "answer too short";
        return out;
    }
    int hi = Digit_Value(raw[raw.size() - 2]);
    int lo = Digit_Value(raw[raw.size() - 1]);
    std::string_view body = raw.substr(first, raw.size() - 2 - first);
    std::uint8_t running = 0;
    int pending = -1;
    // Characters that are not digits are skipped even between the two digits of a byte, so "12 34"
    // gives 12 and 34 with a running checksum of 26.
    for (char c : body) {
        int d = Digit_Value(c);
        if (d < 0)
            continue;
        if (pending < 0) {
            pending = d;
            continue;
        }
        auto b = std::uint8_t((pending << 4) | d);
        out.bytes.push_back(b);
        running ^= b;
        pending = -1;
    }
    // The bytes are already in `out` at this point, even if the checksum proves wrong, so callers
    // have to look at `good` before using them.
    if (hi < 0 || lo < 0) {
        out.reason = "checksum is not two hexadecimal digits";
        return out;
    }
    auto received = std::uint8_t((hi << 4) | lo);
    if (received != running) {
        out.reason = "checksum " + kolvex::Hex_Text(received, 2) + ", computed " +
                     kolvex::Hex_Text(running, 2);
        return out;
    }
    out.good = true;
    return out;
}

std::string Encode_Data_Answer(Byte_View data) {
    std::string s;
    s.reserve(2 * data.size() + 4);
    s += '\0';
    for (auto b : data)
        kolvex::Append_Hex(s, b, 2);
    kolvex::Append_Hex(s, Xor_Checksum(data), 2);
    s += '\0';
    return s;
}

// The first byte becomes the highest, the opposite of the information block's order: 01 02 03 04
// gives 0x01020304. Missing bytes count as 0, so 01 02 gives 0x01020000, and bytes after the
// fourth are ignored.
std::uint32_t Protection_From_Bytes(Byte_View bytes) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i)
        w = (w << 8) | (i < bytes.size() ? bytes[i] : 0u);
    return w;
}

// May be called once per piece, in any split: 01 02 and then 03 move the end by 3 and the sum by
// 6, just as one call would.
void TInfo_Block::Add(Byte_View file_bytes) {
    end += std::uint32_t(file_bytes.size());
    for (auto b : file_bytes)
        sum += b;
}

// From_Bytes reads the same offsets, so the two have to change together. A start of 0x8000 is
// stored as 00 80 00 00.
std::array<std::uint8_t, Info_Block_Size> TInfo_Block::Bytes_LE() const {
    std::array<std::uint8_t, Info_Block_Size> a{};
    kolvex::Put_U32_LE(a, 0, start);
    kolvex::Put_U32_LE(a, 4, end);
    kolvex::Put_U32_LE(a, 8, sum);
    return a;
}

TInfo_Block TInfo_Block::From_Bytes(Byte_View twelve) {
    // A short answer reads as if the missing bytes were 0.
    std::array<std::uint8_t, Info_Block_Size> a{};
    // The smaller of both sizes is copied, so a longer answer cannot run past the array.
    std::copy_n(twelve.begin(), std::min(twelve.size(), a.size()), a.begin());
    return {kolvex::Get_U32_LE(a, 0), kolvex::Get_U32_LE(a, 4), kolvex::Get_U32_LE(a, 8)};
}

} // namespace bootlink
