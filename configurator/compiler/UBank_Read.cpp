/*
 * Loads the three bank files into memory one after another and stops at the first failure, so the
 * images after it stay empty. The contents are not looked at here: a file that is too short passes
 * and is left to Decode_Banks.
 */
#include "UBank_Read.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kolvex::Status;

Status Read_One(const fs::path& dir, const char* name, std::size_t max,
                std::vector<std::uint8_t>& out) {
    fs::path path = dir / name;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st))
        return Status::Fail(std::string(name) + " not found in " + kolvex::Utf8_From_Path(dir));
    if (!fs::is_regular_file(st))
        return Status::Fail(kolvex::Utf8_From_Path(path) + " is not a regular file");
    // Checked before reading, so that an oversized file is refused without being loaded. The limit
    // is only an upper one; an empty file passes.
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > max)
        return Status::Fail(kolvex::Utf8_From_Path(path) + " holds " + std::to_string(size) +
                            " bytes, more than its region of " + std::to_string(max) + " bytes");
    std::string bytes;
    Status s = kolvex::Read_File(path, bytes);
    if (!s)
        return s;
    out.assign(bytes.begin(), bytes.end());
    return Status::Ok();
}

} // namespace

kolvex::Status Read_Bank_Files(const std::string& bin_dir, TBank_Images& images) {
    images = TBank_Images{};
    const fs::path dir = kolvex::Path_From_Utf8(bin_dir);
    Status s = Read_One(dir, Bank_ParGen_Name, ParGen_Image_Size, images.ParGen);
    if (s)
        s = Read_One(dir, Bank_CAN_Name, Max_CAN_Image, images.CAN);
    if (s)
        s = Read_One(dir, Bank_REG_Name, Max_REG_Image, images.REG);
    return s;
}
