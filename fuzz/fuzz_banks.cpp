// The three bank files as read back from a converter. Input: the lengths of
// bank_ParGen.bin and bank_CAN.bin (16 bits each, least significant byte
// first), then the three files' bytes. A set the reader takes must decompile
// into a project that compiles to the very same bytes.
#include <filesystem>

#include "Fuzz_Support.h"
#include "UDecompile.h"
#include "USavebincc.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const std::size_t pargen_size = in.U16();
    const std::size_t can_size = in.U16();
    const std::string_view files[3] = {in.Take(pargen_size), in.Take(can_size), in.Rest()};
    const char* const names[3] = {Bank_ParGen_Name, Bank_CAN_Name, Bank_REG_Name};
    const std::string bin_dir = fuzz::Scratch_Dir() + "/bin";
    std::filesystem::create_directories(bin_dir);
    for (int k = 0; k < 3; ++k)
        fuzz::Scratch_File(std::string("bin/") + names[k], files[k]);

    TProject_Content project;
    if (!Decompile_Bank_Folder(bin_dir, project))
        return 0;
    const std::string project_dir = fuzz::Scratch_Dir() + "/project";
    std::filesystem::remove_all(project_dir);
    fuzz::Require(bool(Write_Project_Content(project_dir, project)),
                  "a decompiled project can be written");
    TBank_Images compiled;
    fuzz::Require(bool(Compile_Banks(Project_Files(project_dir), compiled)),
                  "a decompiled project compiles");
    fuzz::Require(compiled.ParGen == Bytes(files[0]), "bank_ParGen.bin compiles back the same");
    fuzz::Require(compiled.CAN == Bytes(files[1]), "bank_CAN.bin compiles back the same");
    fuzz::Require(compiled.REG == Bytes(files[2]), "bank_REG.bin compiles back the same");
    return 0;
}
