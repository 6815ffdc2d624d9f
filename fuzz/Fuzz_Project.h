#pragma once
// One input as a project folder, for the targets that read a whole project:
// the five project files (ParGen.xml, RCobDef.xml, TCobDef.xml, RInfoCob.xml,
// TInfoCob.xml) in that order, separated by NUL bytes. An empty or absent
// part leaves its file out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "Fuzz_Support.h"
#include "UProjectFiles.h"

namespace fuzz {

// Replaces <Scratch_Dir()>/<name> with the project of `input`; its path.
inline std::string Scratch_Project(const std::string& name, std::string_view input) {
    const std::string dir = Scratch_Dir() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/bin");
    const char* const names[] = {Name_ParGen, Name_RCobDef, Name_TCobDef, Name_RInfoCob,
                                 Name_TInfoCob};
    for (const char* file : names) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        if (end > 0)
            Scratch_File(name + "/" + file, input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return dir;
}

} // namespace fuzz
