#include "Fuzz_Support.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fuzz {

namespace {

// Gone with the process when it ends normally; a crash leaves it for the
// finding to be looked at.
struct TScratch {
    std::string dir = (std::filesystem::temp_directory_path() / "kolvex-fuzz-XXXXXX").string();
    TScratch() { Require(mkdtemp(dir.data()) != nullptr, "a scratch folder can be made"); }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

} // namespace

const std::string& Scratch_Dir() {
    static const TScratch scratch;
    return scratch.dir;
}

std::string Scratch_File(const std::string& name, std::string_view bytes) {
    const std::string path = Scratch_Dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Require(out.good(), "a scratch file can be written");
    return path;
}

} // namespace fuzz
