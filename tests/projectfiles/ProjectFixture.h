#pragma once
// A scratch project folder for tests, removed afterwards. Names are UTF-8 and
// become paths through the project's own conversion, as in the programs.
#include "Temp_Dir.h"
#include "Utf8Path.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

class TTemp_Project {
  public:
    // `folder`: the project folder's own name inside the scratch folder
    // (a name beyond ASCII shows whether paths survive the trip).
    explicit TTemp_Project(std::string_view folder = {}) {
        top_ = Unique_Temp_Path("kolvex_test");
        dir_ = folder.empty() ? top_ : top_ / kolvex::Path_From_Utf8(folder);
        std::filesystem::create_directories(dir_);
    }
    ~TTemp_Project() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }
    TTemp_Project(const TTemp_Project&) = delete;
    TTemp_Project& operator=(const TTemp_Project&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    // The folder, and a file in it, as UTF-8 text.
    std::string Folder() const { return kolvex::Utf8_From_Path(dir_); }
    std::string Path(std::string_view name) const { return kolvex::Utf8_From_Path(At(name)); }

    void Put(std::string_view name, std::string_view bytes) const {
        std::filesystem::path p = At(name);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Get(std::string_view name) const {
        std::ifstream in(At(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Has(std::string_view name) const { return std::filesystem::exists(At(name)); }

  private:
    std::filesystem::path At(std::string_view name) const {
        return dir_ / kolvex::Path_From_Utf8(name);
    }
    std::filesystem::path top_;
    std::filesystem::path dir_;
};
