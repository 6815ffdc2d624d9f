// The five project files. Input: one byte choosing the file (ParGen.xml,
// RCobDef.xml, TCobDef.xml, RInfoCob.xml, TInfoCob.xml), then its bytes.
// Whatever a reader takes, what the editors save from it must load back to
// the same values: saving once more gives the same bytes.
#include <functional>

#include "Fuzz_Support.h"
#include "UProjectFiles.h"

namespace {

// Reads the file at a path and gives the bytes its editor would save, or
// nothing when the reader took nothing from it.
using TRead_And_Build = std::function<std::optional<std::string>(const std::string&)>;

template <class TValue, class TRead, class TBuild>
TRead_And_Build Through(TRead read, TBuild build) {
    return [read, build](const std::string& path) -> std::optional<std::string> {
        TValue value{};
        if (read(path, value).State != TFile_State::Read)
            return std::nullopt;
        return build(value);
    };
}

TRead_And_Build Cob(TDirection dir) {
    return Through<std::vector<TCob_Row>>(Read_Cob_File, [dir](const std::vector<TCob_Row>& rows) {
        return Build_Cob_Xml(dir, rows);
    });
}

TRead_And_Build Info(TDirection dir) {
    return Through<std::vector<TInfo_Row>>(
        Read_Info_File,
        [dir](const std::vector<TInfo_Row>& rows) { return Build_Info_Xml(dir, rows); });
}

struct TFile_Kind {
    const char* name;
    TRead_And_Build read_and_build;
};

const TFile_Kind Kinds[] = {
    {Name_ParGen, Through<TParGen>(Read_ParGen, Build_ParGen_Xml)},
    {Name_RCobDef, Cob(TDirection::Receive)},
    {Name_TCobDef, Cob(TDirection::Transmit)},
    {Name_RInfoCob, Info(TDirection::Receive)},
    {Name_TInfoCob, Info(TDirection::Transmit)},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const TFile_Kind& kind = Kinds[in.Byte() % std::size(Kinds)];
    const auto saved = kind.read_and_build(fuzz::Scratch_File(kind.name, in.Rest()));
    if (!saved)
        return 0;
    const auto saved_again = kind.read_and_build(fuzz::Scratch_File(kind.name, *saved));
    fuzz::Require(saved_again.has_value(), "a saved project file reads back");
    fuzz::Require(*saved_again == *saved, "a saved project file loads back to the same values");
    return 0;
}
