/*
 * Turns the positional words of a command line into an update request. Parse_Usb_Arguments takes
 * the port from position 0 and leaves the rest to Request_From_Args. Words are fetched through
 * Arg_Or_Empty, so a short command line yields cleared flags and empty paths instead of an error.
 */
#include "UpdateArgs.h"

#include <cctype>

namespace bootlink {

std::string Arg_Or_Empty(const std::vector<std::string>& args, std::size_t index) {
    return index < args.size() ? args[index] : std::string();
}

bool Keyword_Is(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size())
        return false;
    // Only `word` is raised, so a `keyword` holding a lower-case letter could never match. The
    // cast keeps toupper defined for bytes above 127.
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    return true;
}

TUpdate_Request Request_From_Args(const std::vector<std::string>& args, std::size_t first) {
    TUpdate_Request r;
    r.fw = Keyword_Is(Arg_Or_Empty(args, first), "FW");
    r.fr = r.fw && Keyword_Is(Arg_Or_Empty(args, first + 1), "FR");
    r.pw = Keyword_Is(Arg_Or_Empty(args, first + 2), "PW");
    r.pr = r.pw && Keyword_Is(Arg_Or_Empty(args, first + 3), "PR");
    r.firmware_file = Arg_Or_Empty(args, first + 4);
    r.bin_folder = Arg_Or_Empty(args, first + 5);
    return r;
}

TUsb_Arguments Parse_Usb_Arguments(const std::vector<std::string>& args) {
    TUsb_Arguments a;
    a.any = !args.empty();
    a.port = Arg_Or_Empty(args, 0);
    a.request = Request_From_Args(args, 1);
    return a;
}

} // namespace bootlink

#include "IntText.h"
#include "build_config.h"

namespace bootlink {
std::uint32_t Edition_Protection_Word() {
    return std::uint32_t(kolvex::Str_To_Int64_Def(KOLVEX_PROTECTION_WORD, 0));
}
} // namespace bootlink
