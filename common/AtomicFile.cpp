#include "AtomicFile.h"

#include "Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace kolvex {

namespace fs = std::filesystem;

namespace {

// Built as a path, never through narrow text: on Windows that would pass the
// name through the ANSI code page.
fs::path Temp_Name(const fs::path& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx", (unsigned long long)(rng() & 0xffffffffULL));
    fs::path name = path.filename();
    name += suffix;
    return name;
}

} // namespace

Status Write_File_Atomic(const fs::path& path, std::string_view bytes) {
    fs::path dir = path.parent_path();
    fs::path tmp = dir / Temp_Name(path);
    {
        // A stream opened from the path itself takes wide names on Windows.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return Status::Fail("cannot create " + Utf8_From_Path(tmp) + ": " +
                                std::strerror(errno));
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        const int err = errno;
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return Status::Fail("cannot write " + Utf8_From_Path(path) + ": " + std::strerror(err));
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return Status::Fail("cannot replace " + Utf8_From_Path(path) + ": " + ec.message());
    }
    return Status::Ok();
}

Status Read_File(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::Fail("cannot open " + Utf8_From_Path(path) + ": " + std::strerror(errno));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return Status::Fail("cannot read " + Utf8_From_Path(path));
    return Status::Ok();
}

} // namespace kolvex
