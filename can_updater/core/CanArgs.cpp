/*
 * Reads the program's positional arguments into one structure, and fixes at build time which
 * edition it runs as. The bit rate field has a writer and a reader that share one suffix constant,
 * so the note that a search found the rate survives being written out and read back.
 */
#include "CanArgs.h"

#include "IntText.h"
#include "UpdateArgs.h"
#include "build_config.h"

#ifndef KOLVEX_CAN_EDITION
#define KOLVEX_CAN_EDITION 1
#endif
#ifndef KOLVEX_PROTECTION_WORD_2
// Unless the build sets a second word, edition 2 expects the same word as the first.
#define KOLVEX_PROTECTION_WORD_2 KOLVEX_PROTECTION_WORD
#endif

#include "CanFraming.h"

namespace kolvex::can {

std::string Bit_Rate_Field(int asked_index, int found_index) {
    if (asked_index != Search_Index)
        return std::to_string(Rate_Of_Index(asked_index));
    if (found_index < First_Search_Index || found_index > Last_Search_Index)
        return "search";
    return std::to_string(Rate_Of_Index(found_index)) + std::string(Searched_Suffix);
}

TLogged_Rate Parse_Bit_Rate_Field(std::string_view field) {
    TLogged_Rate r;
    // Only a field longer than the suffix is cut, which also keeps the subtraction from wrapping
    // below zero.
    if (field.size() > Searched_Suffix.size() &&
        field.substr(field.size() - Searched_Suffix.size()) == Searched_Suffix) {
        r.searched = true;
        field.remove_suffix(Searched_Suffix.size());
    }
    const auto rate = Parse_Int(field);
    if (rate && *rate > 0)
        r.index = Search_Index_Of_Rate(std::uint32_t(*rate));
    if (r.index < 0) // a suffix on what is no rate says nothing
        r.searched = false;
    return r;
}

TCan_Arguments Parse_Can_Arguments(const std::vector<std::string>& args) {
    TCan_Arguments a;
    a.any = !args.empty();
    a.port = bootlink::Arg_Or_Empty(args, 0);
    // A missing or unreadable rate must become -1 and not 0, because 0 asks for a search.
    a.rate_index = Str_To_Int_Def(bootlink::Arg_Or_Empty(args, 1), -1);
    a.request = bootlink::Request_From_Args(args, 2);
    return a;
}

TCan_Edition Edition(int number, std::uint32_t first_word, std::uint32_t second_word) {
    TCan_Edition e;
    e.number = number;
    e.title = number == 2 ? "QTM004 CAN Update" : "SW93817 CAN Update";
    e.expected_protection = number == 2 ? second_word : first_word;
    e.protection_group = number == 0;
    return e;
}

TCan_Edition Build_Edition() {
    return Edition(KOLVEX_CAN_EDITION, bootlink::Edition_Protection_Word(),
                   static_cast<std::uint32_t>(Str_To_Int64_Def(KOLVEX_PROTECTION_WORD_2, 0)));
}

} // namespace kolvex::can
