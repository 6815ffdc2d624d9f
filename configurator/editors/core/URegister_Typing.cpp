/*
 * Works out what to offer when registers are entered one after another: the next address, and free
 * byte positions in a CAN frame. Next_Free_Bytes marks the bytes in use and searches the gaps; the
 * two functions after it call it with sample positions such as (1, 2) to say which shape they
 * want. Byte positions count from 1 with 0 for none, frame positions from 0 with -1 for none.
 */
#include "URegister_Typing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "URegister_Addresses.h"

std::string Next_Address_Text(std::string_view typed) {
    std::int64_t value = Mod_Address(typed);
    if (value < 0 || value >= 65535)
        return std::string(typed);
    // The digits are what follows the blanks, the sign and a "$", "x" or "0x".
    std::size_t at = typed.find_first_not_of(' ');
    if (at < typed.size() && typed[at] == '+')
        ++at;
    bool hex = false;
    if (at < typed.size() && typed[at] == '$') {
        hex = true;
        ++at;
    } else if (at + 1 < typed.size() && typed[at] == '0' && (typed[at + 1] | 0x20) == 'x') {
        hex = true;
        at += 2;
    } else if (at < typed.size() && (typed[at] | 0x20) == 'x') {
        hex = true;
        ++at;
    }
    std::string_view digits = typed.substr(at);
    // Without a letter a to f in the typed digits, new hex letters come out upper case: "0x9"
    // gives "0xA".
    bool lower = digits.find_first_of("abcdef") != std::string_view::npos;
    std::string next;
    std::int64_t v = value + 1;
    do {
        int d = int(v % (hex ? 16 : 10));
        next.insert(next.begin(), char(d < 10 ? '0' + d : (lower ? 'a' : 'A') + d - 10));
        v /= hex ? 16 : 10;
    } while (v > 0);
    // Restores leading zeros: "0x00FF" becomes 256, written "100", then padded to "0x0100".
    if (next.size() < digits.size())
        next.insert(0, digits.size() - next.size(), '0');
    return std::string(typed.substr(0, at)) + next;
}

std::pair<int, int> Next_Free_Bytes(const TCAN_Frame& frame, int hi, int lo) {
    const int last = std::clamp(frame.Num_Byte, 0, 15);
    std::vector<bool> used(std::size_t(last) + 2, false);
    for (const TMod_Reg& reg : frame.Lista_Mod_Reg)
        for (int b : {reg.HiPart, reg.LoPart})
            if (b >= 1 && b <= last)
                used[std::size_t(b)] = true;
    if (hi > 0 && lo > 0) {
        // With bytes 1, 2 and 4 used in an 8-byte frame, (1, 2) gives (5, 6) and (2, 1) gives (6,
        // 5).
        for (int b = 1; b + 1 <= last; ++b)
            if (!used[std::size_t(b)] && !used[std::size_t(b + 1)])
                return hi < lo ? std::pair{b, b + 1} : std::pair{b + 1, b};
        return {0, 0};
    }
    if (hi > 0 || lo > 0) {
        for (int b = 1; b <= last; ++b)
            if (!used[std::size_t(b)])
                return hi > 0 ? std::pair{b, 0} : std::pair{0, b};
    }
    return {0, 0};
}

std::pair<int, int> First_Free_Bytes(const TCAN_Frame& frame) {
    auto pair = Next_Free_Bytes(frame, 1, 2);
    if (pair.first > 0)
        return pair;
    return Next_Free_Bytes(frame, 0, 1);
}

int Next_Frame_With_Free_Bytes(const TLista_CAN_Frame& frames, int from, bool pair) {
    const int n = int(frames.size());
    for (int step = 1; step <= n; ++step) {
        // A negative `from` starts at frame 0. The last step comes back to `from` itself, which
        // counts as no other frame.
        const int f = ((from < 0 ? -1 : from) + step) % n;
        auto [hi, lo] = pair ? Next_Free_Bytes(frames[std::size_t(f)], 1, 2)
                             : First_Free_Bytes(frames[std::size_t(f)]);
        if (hi > 0 || lo > 0)
            return f == from ? -1 : f;
    }
    return -1;
}
