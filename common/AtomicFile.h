#pragma once
// Whole-file replacement: the new content goes to a temporary file in the same
// folder, is flushed to the disk and renamed over the old one, so a crash never
// leaves half a file. Messages always name the user's file, never the
// temporary one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

namespace kolvex {

Status Write_File_Atomic(const std::filesystem::path& path, std::string_view bytes);

struct TFile_Content {
    std::filesystem::path Path;
    std::string_view Bytes;
};

// Replaces several files as one: every new content is written and flushed
// first, and only then are the files replaced. When anything fails, every file
// keeps its previous content (a file that did not exist stays absent).
Status Write_Files_Together(const std::vector<TFile_Content>& files);

// Reads a whole file; fails with a readable reason when it cannot be opened.
// Only regular files are read: a folder, a pipe or a device is refused before
// it is opened, so it can neither block nor fill the memory. With max_bytes,
// a larger file is refused before it is read.
Status Read_File(const std::filesystem::path& path, std::string& bytes,
                 std::uintmax_t max_bytes = 0);

// What stands at `path`: nothing (or a dangling link), a regular file, or
// something that is not a readable regular file (the reason says what).
enum class TPath_Kind { Missing, Regular, Other };
TPath_Kind Path_Kind(const std::filesystem::path& path, std::string* reason = nullptr);

// Keeps a copy of a file that could not be read as path + ".bad", before the
// file is replaced; an older ".bad" copy is replaced.
Status Keep_Bad_Copy(const std::filesystem::path& path);

} // namespace kolvex
