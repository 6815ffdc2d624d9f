// A project folder as every other reader of a whole project takes it (input:
// see Fuzz_Project.h): kolvex check, the compiler, the decoder behind kolvex
// explain and converter-sim's gateway, the comparison with a converter's
// banks, the decompiler and the mapping played in memory. What the check
// passes, the compiler compiles (only its capacity it knows alone); a
// project the check passes gives banks that every later reader takes, that
// compare equal with themselves, and that decompile into a project compiling
// to the same bytes; the played mapping answers what it says it answers.
#include <filesystem>

#include "Fuzz_Project.h"
#include "UBank_Differences.h"
#include "UDecompile.h"
#include "UGateway_Map.h"
#include "UProjectCheck.h"
#include "USavebincc.h"

namespace {

void Play(const TBank_Content& banks) {
    TGateway_Map map(banks, TGateway_Map::Clock::time_point{});
    TGateway_Map::Events events;
    auto now = TGateway_Map::Clock::time_point{};
    std::uint8_t fill = 0x11;
    for (const TBank_Frame& f : banks.Frames) {
        TCan_Frame frame;
        frame.id = f.CobID & (f.Bits_29 ? 0x1FFFFFFFu : 0x7FFu);
        frame.extended = f.Bits_29;
        frame.remote = !f.Receive;
        frame.length = f.Receive ? std::uint8_t(std::min<int>(f.Length, 8)) : 0;
        for (std::uint8_t i = 0; i < frame.length; ++i)
            frame.data[i] = fill++;
        now += std::chrono::milliseconds(700);
        map.Receive(frame, now, events);
        map.Tick(now, events);
    }
    for (const TBank_Register& reg : banks.Registers) {
        std::vector<std::uint16_t> values;
        if (reg.Receive) {
            fuzz::Require(map.Readable(reg.Address), "a receive register answers");
            fuzz::Require(map.Read(reg.Address, 1, false, values, events) && values.size() == 1,
                          "a receive register reads");
        } else {
            fuzz::Require(map.Writable(reg.Address), "a transmit register takes writes");
            events.clear();
            fuzz::Require(map.Write(reg.Address, {0x1234}, events), "a transmit register writes");
            for (const TGateway_Event& e : events) {
                if (e.Kind != TGateway_Event::TKind::Frame_Out)
                    continue;
                const bool known = std::any_of(
                    banks.Frames.begin(), banks.Frames.end(), [&](const TBank_Frame& f) {
                        // As the banks hold it: a row below an empty CobID
                        // may give an 11-bit record a wider identifier.
                        return !f.Receive && f.Bits_29 == e.Frame.extended && f.CobID == e.Frame.id;
                    });
                fuzz::Require(known, "a write sends only transmit frames of the mapping");
            }
        }
    }
    map.Tick(now + std::chrono::hours(24 * 365), events);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::Scratch_Project(
        "project", std::string_view(reinterpret_cast<const char*>(data), size));
    const TProject_Files files = Project_Files(dir);
    const std::vector<TProblem> problems = Check_Project(files);
    for (const TProblem& p : problems)
        (void)Problem_Text(p);
    TBank_Images images;
    const kolvex::Status compiled = Compile_Banks(files, images);
    if (!compiled) {
        fuzz::Require(Has_Errors(problems) ||
                          compiled.reason.find("more than the converter's") != std::string::npos,
                      "what the compiler refuses, the check refuses (bar its capacity)");
        return 0;
    }
    if (Has_Errors(problems))
        return 0;

    TBank_Content banks;
    fuzz::Require(bool(Decode_Banks(images, banks)), "a checked project's banks decode");
    TBank_Content mapping;
    fuzz::Require(bool(Load_Mapping(dir, mapping)), "explain and the gateway take the project");
    Play(mapping);

    fuzz::Require(bool(Write_Bank_Files(dir, images)), "the banks can be written");
    std::vector<std::string> differences;
    fuzz::Require(bool(Compare_Project_With_Banks(dir, Bank_Dir(dir), differences)) &&
                      differences.empty(),
                  "a project compares equal with its own banks");

    TProject_Content decompiled;
    fuzz::Require(bool(Decompile_Banks(banks, decompiled)), "a checked project's banks decompile");
    const std::string again = fuzz::Scratch_Dir() + "/decompiled";
    std::filesystem::remove_all(again);
    fuzz::Require(bool(Write_Project_Content(again, decompiled)),
                  "a decompiled project is written");
    TBank_Images recompiled;
    fuzz::Require(bool(Compile_Banks(Project_Files(again), recompiled)) &&
                      recompiled.ParGen == images.ParGen && recompiled.CAN == images.CAN &&
                      recompiled.REG == images.REG,
                  "the decompiled project compiles to the same bytes");
    return 0;
}
