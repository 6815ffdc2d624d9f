/*
 * Builds a per-byte picture of a frame from its register list and turns it into text, marks and
 * colours. Make_Byte_Strip works in three passes: it sizes the strip, places the two halves of
 * each register, then sums up. The helpers below it keep no state.
 */
#include "UByte_Strip.h"

#include <algorithm>

namespace {

// Highest byte a position field can name.
constexpr int Max_Strip_Bytes = 15;

// Light, well-told-apart fills; black text reads on each of them.
constexpr const char* Palette[] = {"#8ecae6", "#b5e48c", "#ffd166", "#cdb4db",
                                   "#f4a261", "#90e0ef", "#e9c46a", "#a8dadc",
                                   "#f7aef8", "#c7f9cc", "#ffc8dd", "#d4a373"};

} // namespace

TByte_Strip Make_Byte_Strip(const TCAN_Frame& frame) {
    TByte_Strip s;
    s.Num_Byte = std::clamp(frame.Num_Byte, 0, Max_Strip_Bytes);
    int last = s.Num_Byte;
    // A loaded register may name a byte past the frame's length, and the strip grows to show it.
    // With Num_Byte 6 and a LoPart of 8, last becomes 8 and bytes 7 and 8 are marked Beyond.
    for (const TMod_Reg& r : frame.Lista_Mod_Reg)
        for (int b : {r.HiPart, r.LoPart})
            if (b >= 1 && b <= Max_Strip_Bytes)
                last = std::max(last, b);
    s.Bytes.resize(std::size_t(last));
    for (int i = 0; i < last; ++i) {
        s.Bytes[std::size_t(i)].Byte = i + 1;
        s.Bytes[std::size_t(i)].Beyond = i + 1 > s.Num_Byte;
    }
    for (std::size_t k = 0; k < frame.Lista_Mod_Reg.size(); ++k) {
        const TMod_Reg& r = frame.Lista_Mod_Reg[k];
        for (auto [b, use] : {std::pair{r.HiPart, TByte_Use::High}, {r.LoPart, TByte_Use::Low}}) {
            if (b < 1 || b > last)
                continue;
            TStrip_Byte& byte = s.Bytes[std::size_t(b - 1)];
            // The first taker sets the use; a later one turns it into Clash, which then stays.
            byte.Use = byte.Use == TByte_Use::Free ? use : TByte_Use::Clash;
            // A register on both halves of one byte is listed once.
            if (byte.Regs.empty() || byte.Regs.back() != int(k))
                byte.Regs.push_back(int(k));
        }
    }
    for (const TStrip_Byte& b : s.Bytes) {
        if (!b.Beyond && b.Use != TByte_Use::Free)
            ++s.Used;
        if (b.Use == TByte_Use::Clash)
            s.Clash = true;
    }
    return s;
}

std::string Strip_Used_Text(const TByte_Strip& strip) {
    return std::to_string(strip.Used) + "/" + std::to_string(strip.Num_Byte);
}

const char* Register_Colour(int reg_pos) {
    // The second modulo keeps a negative position inside the table: with 12 colours, 13 gives 1
    // and -1 gives 11.
    constexpr int n = int(sizeof Palette / sizeof Palette[0]);
    return Palette[((reg_pos % n) + n) % n];
}

const char* Byte_Use_Mark(TByte_Use use) {
    switch (use) {
    case TByte_Use::High:
        return "H";
    case TByte_Use::Low:
        return "L";
    case TByte_Use::Clash:
        return "!";
    case TByte_Use::Free:
        break;
    }
    return "";
}
