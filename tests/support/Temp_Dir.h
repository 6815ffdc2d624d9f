#pragma once
// The tests' one way to a folder of their own below the system's temporary
// folder. Names carry a token drawn once per test program and a counter, so
// programs and cases that run side by side never share a folder.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

// The token that tells this test program's paths from those of programs
// running beside it.
inline const std::string& Temp_Run_Token() {
    static const std::string run = std::to_string(std::random_device{}());
    return run;
}

// A path below the temporary folder that is this program's own: the same
// `stem` gives the same path throughout the program. Nothing is created.
inline std::filesystem::path Program_Temp_Path(std::string_view stem) {
    return std::filesystem::temp_directory_path() / (std::string(stem) + "-" + Temp_Run_Token());
}

// A path below the temporary folder that no other program or call is given;
// nothing is created there.
inline std::filesystem::path Unique_Temp_Path(std::string_view stem) {
    static std::atomic<unsigned> counter{0};
    return Program_Temp_Path(std::string(stem) + "-" + std::to_string(counter++));
}

// An empty folder of its own, removed with all it holds when it goes out of
// scope (owner rights are given back first, for tests that take them away).
class TTemp_Dir {
  public:
    explicit TTemp_Dir(std::string_view stem = "kolvex") : path_(Unique_Temp_Path(stem)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TTemp_Dir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TTemp_Dir(const TTemp_Dir&) = delete;
    TTemp_Dir& operator=(const TTemp_Dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }
    // Writes `bytes` to `name` in the folder, exactly, and returns its path.
    std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
        const auto p = path_ / name;
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

  private:
    std::filesystem::path path_;
};
