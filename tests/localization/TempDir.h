/*
 * Creates a randomly named folder under the system temp directory, writes files into it for a
 * test, and deletes everything when the object goes out of scope.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

class TTemp_Dir {
  public:
    TTemp_Dir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("kolvex_loc_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TTemp_Dir() {
        // With an error_code a failed removal does not throw, which would end the program from a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        auto p = path_ / name;
        // Binary mode keeps "\r\n" as given; the temporary stream closes here, so the file is
        // complete on return.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

  private:
    std::filesystem::path path_;
};
