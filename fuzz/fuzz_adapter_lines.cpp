// What the USB-to-CAN adapter sends back: "PR=" reports carrying the boot
// loader's answers. Input: one byte, the number of data bytes expected, then
// the received text. A data field that decodes encodes back to its digits.
#include <algorithm>
#include <cctype>

#include "CanFraming.h"
#include "Fuzz_Support.h"

using namespace kolvex::can;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const std::size_t wanted = in.Byte();
    const std::string_view text = in.Rest();
    (void)Is_Acknowledged(text);
    (void)Presence_Answer_Ok(text);
    const TData_Answer answer = Decode_Data_Answer(text, wanted);
    fuzz::Require(answer.ok == (answer.bytes.size() == wanted),
                  "a data answer is good exactly when it gives every byte wanted");
    for (const TReport& report : Parse_Reports(text)) {
        fuzz::Require(report.data.size() <= 16, "a report's data is at most 16 characters");
        const auto chars = Decode_Data_Field(report.data);
        if (!chars)
            continue;
        std::string digits = report.data;
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        fuzz::Require(Encode_Data_Field(*chars) == digits,
                      "a decoded data field encodes back to its digits");
    }
    return 0;
}
