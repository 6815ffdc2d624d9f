#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace kolvex {

namespace fs = std::filesystem;

namespace {

std::string Temp_Name(const fs::path& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx", (unsigned long long)(rng() & 0xffffffffULL));
    return path.filename().string() + suffix;
}

} // namespace

Status Write_File_Atomic(const fs::path& path, std::string_view bytes) {
    fs::path dir = path.parent_path();
    fs::path tmp = dir / Temp_Name(path);
    {
        std::FILE* f = std::fopen(tmp.string().c_str(), "wb");
        if (!f)
            return Status::Fail("cannot create " + tmp.string() + ": " + std::strerror(errno));
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fflush(f) == 0 && ok;
        int err = errno;
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return Status::Fail("cannot write " + path.string() + ": " + std::strerror(err));
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return Status::Fail("cannot replace " + path.string() + ": " + ec.message());
    }
    return Status::Ok();
}

Status Read_File(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::Fail("cannot open " + path.string() + ": " + std::strerror(errno));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return Status::Fail("cannot read " + path.string());
    return Status::Ok();
}

} // namespace kolvex
