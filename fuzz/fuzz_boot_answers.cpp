// The boot loader's answers on the serial link (acknowledgement and data
// answers) and the host lines the simulated boot loader reads. A data answer
// that decodes, encoded again, decodes to the same bytes; a host line that
// parses, written again, parses to the same line.
#include "BootProtocol.h"
#include "Fuzz_Support.h"

using namespace bootlink;

namespace {

bool Same(const THost_Line& a, const THost_Line& b) {
    return a.area == b.area && a.address == b.address && a.code == b.code && a.length == b.length &&
           a.has_data == b.has_data && a.data == b.data && a.checksum_ok == b.checksum_ok;
}

void Check_Data_Answer(std::string_view text) {
    const TData_Answer answer = Decode_Data_Answer(text);
    if (!answer.good)
        return;
    const TData_Answer again = Decode_Data_Answer(Encode_Data_Answer(answer.bytes));
    fuzz::Require(again.good && again.bytes == answer.bytes,
                  "a decoded data answer encodes back to the same bytes");
    (void)Protection_From_Bytes(answer.bytes);
    if (answer.bytes.size() >= Info_Block_Size) {
        const TInfo_Block info = TInfo_Block::From_Bytes(answer.bytes);
        const auto bytes = info.Bytes_LE();
        fuzz::Require(std::equal(bytes.begin(), bytes.end(), answer.bytes.begin()),
                      "an information block gives back its bytes");
    }
}

void Check_Host_Line(std::string_view text) {
    const auto line = Parse_Host_Text(text);
    if (!line || (line->has_data && !line->checksum_ok))
        return;
    const std::string written =
        line->has_data ? Data_Text(line->area, line->address, line->code, line->data)
                       : Command_Text(line->area, line->address, line->code, line->length);
    const auto again = Parse_Host_Text(written);
    fuzz::Require(again && Same(*again, *line), "a host line written again parses the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const std::string_view text = in.Rest();
    (void)Is_Acknowledged(text);
    Check_Data_Answer(text);
    Check_Host_Line(text);
    return 0;
}
