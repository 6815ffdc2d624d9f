#include "CanArgs.h"

#include "IntText.h"
#include "UpdateArgs.h"
#include "build_config.h"

#ifndef KOLVEX_CAN_EDITION
#define KOLVEX_CAN_EDITION 1
#endif
#ifndef KOLVEX_PROTECTION_WORD_2
#define KOLVEX_PROTECTION_WORD_2 KOLVEX_PROTECTION_WORD
#endif

#include "CanFraming.h"

namespace kolvex::can {

std::string Rate_Asked_Text(int rate_index) {
    return rate_index == Search_Index ? "search" : std::to_string(Rate_Of_Index(rate_index));
}

TCan_Arguments Parse_Can_Arguments(const std::vector<std::string>& args) {
    TCan_Arguments a;
    a.any = !args.empty();
    a.port = bootlink::Arg_Or_Empty(args, 0);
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
