#pragma once
// Reading the update programs' command-line words: positions 2 to 5 of the
// USB updater (3 to 6 of the CAN updater) are compared with their keyword in
// upper case; anything else means not requested; missing arguments read as empty.
#include "UpdateFiles.h"

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

// Argument `index` (0-based), or empty when missing.
std::string Arg_Or_Empty(const std::vector<std::string>& args, std::size_t index);

// True when `word` in upper case equals `keyword`.
bool Keyword_Is(std::string_view word, std::string_view keyword);

// The four option words starting at `first`, then the firmware file and the bin
// folder. FR is cleared without FW, PR without PW.
TUpdate_Request Request_From_Args(const std::vector<std::string>& args, std::size_t first);

// The USB updater's seven positional arguments.
struct TUsb_Arguments {
    std::string port;
    TUpdate_Request request;
    bool any = false; // started with arguments
};
TUsb_Arguments Parse_Usb_Arguments(const std::vector<std::string>& args);

} // namespace bootlink

namespace bootlink {
// The protection word this edition expects from the converter (a build setting).
std::uint32_t Edition_Protection_Word();
} // namespace bootlink
