#pragma once
// A scratch project folder for tests, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

class TTemp_Project {
  public:
    TTemp_Project() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("kolvex_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TTemp_Project() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TTemp_Project(const TTemp_Project&) = delete;
    TTemp_Project& operator=(const TTemp_Project&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(std::string_view name) const { return (dir_ / name).string(); }

    void Put(std::string_view name, std::string_view bytes) const {
        std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Get(std::string_view name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Has(std::string_view name) const { return std::filesystem::exists(dir_ / name); }

  private:
    std::filesystem::path dir_;
};
