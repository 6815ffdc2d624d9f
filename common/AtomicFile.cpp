#include "AtomicFile.h"

#include "FileSync.h"
#include "Replace_File.h"
#include "Utf8Path.h"

#include <algorithm>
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
fs::path Temp_Name(const fs::path& path, const char* kind) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%s%08llx", kind,
                  (unsigned long long)(rng() & 0xffffffffULL));
    fs::path name = path.filename();
    name += suffix;
    return path.parent_path() / name;
}

void Remove_Quietly(const fs::path& path) {
    std::error_code ignore;
    fs::remove(path, ignore);
}

// Writes `bytes` to the temporary file `tmp` and flushes it to the disk. The
// reason names `path`, the file the user knows.
Status Write_Temp(const fs::path& path, const fs::path& tmp, std::string_view bytes) {
    const std::string name = Utf8_From_Path(path);
    {
        // A stream opened from the path itself takes wide names on Windows.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return Status::Fail("cannot write " + name + ": " + std::strerror(errno));
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        const int err = errno;
        out.close();
        if (!out) {
            Remove_Quietly(tmp);
            return Status::Fail("cannot write " + name + ": " + std::strerror(err));
        }
    }
    if (Status s = platform::Sync_File(tmp); !s) {
        Remove_Quietly(tmp);
        return Status::Fail("cannot write " + name + " to the disk: " + s.reason);
    }
    return Status::Ok();
}

// Retried for a while when another program holds `path` open (Windows).
Status Replace(const fs::path& tmp, const fs::path& path) {
    const std::error_code ec = platform::Replace_File(tmp, path);
    if (ec)
        return Status::Fail("cannot replace " + Utf8_From_Path(path) + ": " + ec.message());
    return Status::Ok();
}

} // namespace

Status Write_File_Atomic(const fs::path& path, std::string_view bytes) {
    return Write_Files_Together({{path, bytes}});
}

Status Write_Files_Together(const std::vector<TFile_Content>& files) {
    for (const TFile_Content& f : files) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(f.Path, ec)))
            return Status::Fail("cannot replace " + Utf8_From_Path(f.Path) +
                                ": a folder stands there");
    }
    std::vector<fs::path> temps;
    for (const TFile_Content& f : files) {
        fs::path tmp = Temp_Name(f.Path, "tmp");
        Status s = Write_Temp(f.Path, tmp, f.Bytes);
        if (!s) {
            for (const fs::path& t : temps)
                Remove_Quietly(t);
            return s;
        }
        temps.push_back(tmp);
    }
    if (files.size() == 1) {
        Status s = Replace(temps[0], files[0].Path);
        if (!s)
            Remove_Quietly(temps[0]);
        else
            platform::Sync_Folder(files[0].Path.parent_path());
        return s;
    }
    // Each old file is set aside before its new one takes its name, so that a
    // failure half-way can put every old file back.
    struct TDone {
        fs::path path, old; // old is empty when there was no file before
    };
    std::vector<TDone> done;
    auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::error_code ec;
            if (it->old.empty())
                fs::remove(it->path, ec);
            else
                fs::rename(it->old, it->path, ec);
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& path = files[i].Path;
        TDone d{path, {}};
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path, ec))) {
            d.old = Temp_Name(path, "old");
            ec = platform::Replace_File(path, d.old);
            if (ec) {
                Status s =
                    Status::Fail("cannot replace " + Utf8_From_Path(path) + ": " + ec.message());
                undo();
                for (std::size_t j = i; j < temps.size(); ++j)
                    Remove_Quietly(temps[j]);
                return s;
            }
        }
        Status s = Replace(temps[i], path);
        if (!s) {
            if (!d.old.empty()) {
                std::error_code ignore;
                fs::rename(d.old, path, ignore);
            }
            undo();
            for (std::size_t j = i; j < temps.size(); ++j)
                Remove_Quietly(temps[j]);
            return s;
        }
        done.push_back(d);
    }
    for (const TDone& d : done)
        if (!d.old.empty())
            Remove_Quietly(d.old);
    for (const TFile_Content& f : files)
        platform::Sync_Folder(f.Path.parent_path());
    return Status::Ok();
}

TPath_Kind Path_Kind(const fs::path& path, std::string* reason) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    auto other = [&](const std::string& why) {
        if (reason)
            *reason = Utf8_From_Path(path) + ": " + why;
        return TPath_Kind::Other;
    };
    switch (st.type()) {
    case fs::file_type::not_found:
        return TPath_Kind::Missing;
    case fs::file_type::regular:
        return TPath_Kind::Regular;
    case fs::file_type::directory:
        return other("is a folder, not a file");
    case fs::file_type::none:
    case fs::file_type::unknown:
        return other(ec ? ec.message() : std::string("cannot be examined"));
    default:
        return other("is not a regular file (a pipe, a device or a socket)");
    }
}

Status Read_File(const fs::path& path, std::string& bytes, std::uintmax_t max_bytes) {
    std::string why;
    switch (Path_Kind(path, &why)) {
    case TPath_Kind::Missing:
        return Status::Fail("cannot open " + Utf8_From_Path(path) + ": no such file");
    case TPath_Kind::Other:
        return Status::Fail(why);
    case TPath_Kind::Regular:
        break;
    }
    if (max_bytes > 0) {
        std::error_code ec;
        std::uintmax_t size = fs::file_size(path, ec);
        if (!ec && size > max_bytes)
            return Status::Fail(Utf8_From_Path(path) + ": the file is too large (" +
                                std::to_string(size) + " bytes, at most " +
                                std::to_string(max_bytes) + ")");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::Fail("cannot open " + Utf8_From_Path(path) + ": " + std::strerror(errno));
    if (max_bytes == 0) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // The bound holds for the read too: a file that grows meanwhile is
        // read no further than one byte beyond it.
        bytes.clear();
        char chunk[65536];
        while (in && bytes.size() <= max_bytes) {
            const std::uintmax_t room = max_bytes + 1 - bytes.size();
            in.read(chunk, std::streamsize(std::min<std::uintmax_t>(sizeof chunk, room)));
            bytes.append(chunk, std::size_t(in.gcount()));
        }
        if (bytes.size() > max_bytes)
            return Status::Fail(Utf8_From_Path(path) + ": the file is too large (more than " +
                                std::to_string(max_bytes) + " bytes)");
    }
    if (in.bad())
        return Status::Fail("cannot read " + Utf8_From_Path(path));
    return Status::Ok();
}

Status Keep_Bad_Copy(const fs::path& path) {
    std::string bytes;
    if (Status s = Read_File(path, bytes); !s)
        return s;
    fs::path bad = path;
    bad += ".bad";
    return Write_File_Atomic(bad, bytes);
}

} // namespace kolvex
