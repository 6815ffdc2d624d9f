// Register maps from outside: an imported CSV exchange file or register lines
// pasted from a spreadsheet. Input: one byte (bit 0 transmit, bit 1 pasted),
// then the text. The count reported is what was added, every line is taken
// or named (a file's first line is its header), and the map exported as CSV
// imports back to the same registers.
#include "Fuzz_Support.h"
#include "URegister_Csv.h"

#include <algorithm>
#include <cstdint>

namespace {

// Frames of every length a register can be mapped onto, one with a register.
TLista_CAN_Frame Sample_Map() {
    TLista_CAN_Frame frames;
    for (int length : {8, 4, 1}) {
        TCAN_Frame frame;
        frame.Cob_ID = std::to_string(0x180 + length);
        frame.Num_Byte = length;
        frames.push_back(frame);
    }
    frames[0].Lista_Mod_Reg.push_back({"100", 1, 2, 0});
    return frames;
}

// The lines that hold more than blanks, as the import cuts them (CR LF, LF
// or CR); with `skip_first` the first line is left out.
std::size_t Lines_With_Text(std::string_view text, bool skip_first) {
    std::size_t n = 0, line_no = 0;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n')
            ++next;
        text.remove_prefix(next);
        if (++line_no == 1 && skip_first)
            continue;
        // Blanks are what the import trims: every byte up to ' '.
        if (std::any_of(line.begin(), line.end(), [](char c) { return std::uint8_t(c) > ' '; }))
            ++n;
    }
    return n;
}

std::size_t Register_Count(const TLista_CAN_Frame& frames) {
    std::size_t n = 0;
    for (const TCAN_Frame& f : frames)
        n += f.Lista_Mod_Reg.size();
    return n;
}

TLista_CAN_Frame Without_Registers(TLista_CAN_Frame frames) {
    for (TCAN_Frame& f : frames)
        f.Lista_Mod_Reg.clear();
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const std::uint8_t how = in.Byte();
    const TDirection dir = (how & 1) ? TDirection::Transmit : TDirection::Receive;
    const bool pasted = how & 2;
    const std::string_view text = in.Rest();

    const TLista_CAN_Frame before = Sample_Map();
    TLista_CAN_Frame frames = before;
    const TCsv_Import_Report report =
        pasted ? Paste_Register_Text(text, dir, frames) : Import_Csv_Text(text, dir, frames);
    // A pasted first line taken as titles is named; a file's is its header.
    const bool titles = pasted && !report.Title_Line.empty();
    fuzz::Require(report.Imported + report.Skipped.size() + (titles ? 1 : 0) ==
                      Lines_With_Text(text, !pasted),
                  "no line is dropped without a word");
    if (report.Imported == 0) {
        fuzz::Require(frames == before, "a text with no register taken leaves the map as it was");
        return 0;
    }
    const std::size_t kept = pasted ? Register_Count(before) : 0;
    fuzz::Require(Register_Count(frames) == kept + report.Imported,
                  "the count reported is the registers added");

    TLista_CAN_Frame reimported = Without_Registers(frames);
    const TCsv_Import_Report again = Import_Csv_Text(Build_Csv(dir, frames), dir, reimported);
    fuzz::Require(again.Skipped.empty(), "an exported map imports without a skipped line");
    fuzz::Require(reimported == frames, "an exported map imports back to the same registers");
    return 0;
}
