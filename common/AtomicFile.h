#pragma once
// Whole-file replacement: the new content goes to a temporary file in the same
// folder and is renamed over the old one, so a crash never leaves half a file.
#include <filesystem>
#include <string>
#include <string_view>

namespace kolvex {

struct Status {
    bool ok = true;
    std::string reason; // readable, says which file and what failed
    static Status Ok() { return {}; }
    static Status Fail(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

Status Write_File_Atomic(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole file; fails with a readable reason when it cannot be opened.
Status Read_File(const std::filesystem::path& path, std::string& bytes);

} // namespace kolvex
