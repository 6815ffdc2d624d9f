#pragma once
// Typing aids of the register-map editors: the address and the bytes to offer
// for the next register of a run.
#include <string>
#include <string_view>
#include <utility>

#include "URegisterMap.h"

// The address after `typed`, written the way it was typed (decimal, "$",
// "x" or "0x" with the same number of digits at least); `typed` itself when it
// is no address or already the last one.
std::string Next_Address_Text(std::string_view typed);

// The bytes to offer for the next register of `frame` after one on (hi, lo):
// the first pair of bytes that no register of the frame uses, in the order
// hi and lo had (a lone byte: the first free byte on the same side); 0 where
// the frame has none free.
std::pair<int, int> Next_Free_Bytes(const TCAN_Frame& frame, int hi, int lo);

// The bytes to offer for a frame's first register not yet made: its first
// free pair (high, low), else its first free byte as a low byte; {0, 0} when
// the frame has no free byte.
std::pair<int, int> First_Free_Bytes(const TCAN_Frame& frame);

// The 0-based position of the first frame after `from` (going round to the
// start) whose bytes allow a register on a pair (`pair`) or on one byte;
// -1 when there is none.
int Next_Frame_With_Free_Bytes(const TLista_CAN_Frame& frames, int from, bool pair);
