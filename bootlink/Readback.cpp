/*
 * Builds time-stamped names for read-back files and checks such a file against the bytes sent.
 * Compare_Files and Compare_Readback end in Compare_Readback_Bytes, once the source has been
 * loaded whole into memory; the read-back itself is streamed in small blocks. A comparison uses
 * the file up, so its size is recorded in the result before the deletion.
 */
#include "Readback.h"

#include "AtomicFile.h"
#include "LocalTime.h"
#include "Utf8Path.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace bootlink {

std::string Time_Stamp() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::tm t = platform::Local_Time(system_clock::to_time_t(now));
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string s;
    // The LL terms give the braced list one element type, which the loop needs to deduce it.
    // 2026-01-02 03:04:05.006 becomes "2026123456".
    for (long long v : {t.tm_year + 1900LL, t.tm_mon + 1LL, 0LL + t.tm_mday, 0LL + t.tm_hour,
                        0LL + t.tm_min, 0LL + t.tm_sec, 0LL + ms})
        s += std::to_string(v);
    return s;
}

std::string Local_Time_Text(bool for_folder) {
    const std::tm t = platform::Local_Time(std::time(nullptr));
    char text[32];
    std::snprintf(text, sizeof text,
                  for_folder ? "%04d-%02d-%02d_%02d%02d%02d" : "%04d-%02d-%02d %02d:%02d:%02d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string Folder_Of(const std::string& file) {
    auto pos = file.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : file.substr(0, pos + 1);
}

std::string Readback_Name(const std::string& folder, const std::string& prefix) {
    return folder + prefix + Time_Stamp() + ".b79";
}

TCompare_Result Compare_Readback_Bytes(std::string_view source, const std::string& readback) {
    TCompare_Result r;
    {
        // The inner block closes the stream before the removal below, since Windows may refuse to
        // delete a file that is still open.
        std::ifstream back(kolvex::Path_From_Utf8(readback), std::ios::binary);
        r.readable = bool(back);
        r.equal = r.readable;
        std::array<char, 200> b{};
        for (std::size_t at = 0; r.equal && at < source.size();) {
            const std::size_t n = std::min(b.size(), source.size() - at);
            back.read(b.data(), std::streamsize(n));
            const auto got = std::size_t(back.gcount());
            const auto a = source.begin() + std::ptrdiff_t(at);
            const auto parted = std::mismatch(a, a + std::ptrdiff_t(got), b.begin()).first;
            // Whole matching blocks add their full length, the last one only its matching part: a
            // difference at offset 450 gives 200 + 200 + 50. When all matches, this ends at
            // source.size(). A short read compares just the bytes got, so the offset then stops at
            // the read-back's end.
            r.first_difference += std::uint64_t(parted - a);
            r.equal = got == n && parted == a + std::ptrdiff_t(n);
            at += n;
        }
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(kolvex::Path_From_Utf8(readback), ec);
    // A longer read-back still counts as equal; this size is what shows the surplus. It is 0 when
    // the size cannot be read.
    r.readback_size = ec ? 0 : std::uint64_t(size);
    std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
    return r;
}

TCompare_Result Compare_Readback(const std::string& source, const std::string& readback) {
    std::string bytes;
    if (!kolvex::Read_File(kolvex::Path_From_Utf8(source), bytes)) {
        // equal keeps its default of false, and the sizes stay 0 because the read-back is deleted
        // unexamined.
        TCompare_Result r;
        r.readable = false;
        std::error_code ec;
        std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
        return r;
    }
    return Compare_Readback_Bytes(bytes, readback);
}

bool Compare_Files(const std::string& source, const std::string& readback) {
    return Compare_Readback(source, readback).equal;
}

} // namespace bootlink
