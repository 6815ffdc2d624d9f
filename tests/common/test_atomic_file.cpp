#include "AtomicFile.h"
#include "Temp_Dir.h"
#include "Utf8Path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kolvex;

class AtomicFile : public ::testing::Test {
  protected:
    fs::path dir = Unique_Temp_Path("kolvex_atomic");
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
    fs::path f = dir / "a.xml";
    ASSERT_TRUE(Write_File_Atomic(f, "old content that is longer"));
    ASSERT_TRUE(Write_File_Atomic(f, std::string("new\0x", 5)));
    std::string got;
    ASSERT_TRUE(Read_File(f, got));
    EXPECT_EQ(got, std::string("new\0x", 5));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, FailureKeepsTheOldFileAndSaysWhere) {
    Status s = Write_File_Atomic(dir / "missing" / "a.xml", "x");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.reason.find("missing"), std::string::npos);
    std::string got;
    EXPECT_FALSE(Read_File(dir / "nothing.bin", got).ok);
}

// Names are UTF-8 text everywhere; on Windows the narrow forms of a path would
// read them in the ANSI code page instead.
TEST_F(AtomicFile, NamesBeyondAsciiStayUtf8) {
    const std::string name = "M\xC3\xBCller \xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82";
    const fs::path f = dir / Path_From_Utf8(name + ".xml");
    ASSERT_TRUE(Write_File_Atomic(f, "x"));
    std::string got;
    ASSERT_TRUE(Read_File(f, got));
    EXPECT_EQ(got, "x");
    EXPECT_EQ(Utf8_From_Path(f.filename()), name + ".xml");
    const Status s = Write_File_Atomic(dir / Path_From_Utf8(name) / "a.xml", "x");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.reason.find(name), std::string::npos) << s.reason;
}

// Every message names the user's file, never the temporary one beside it.
TEST_F(AtomicFile, MessagesNameTheUsersFile) {
    Status s = Write_File_Atomic(dir / "missing" / "x.csv", "x");
    ASSERT_FALSE(s.ok);
    EXPECT_NE(s.reason.find("x.csv:"), std::string::npos) << s.reason;
    EXPECT_EQ(s.reason.find(".tmp"), std::string::npos) << s.reason;
}

// Several files change together or not at all: here the last one cannot take
// its name (a folder stands there), so the first ones keep their old content;
// the same when the last one cannot even be written.
TEST_F(AtomicFile, FilesWrittenTogetherAllKeepTheirOldContentOnFailure) {
    ASSERT_TRUE(Write_File_Atomic(dir / "a.bin", "old a"));
    ASSERT_TRUE(Write_File_Atomic(dir / "b.bin", "old b"));
    fs::create_directories(dir / "c.bin" / "inside");
    Status s = Write_Files_Together(
        {{dir / "a.bin", "new a"}, {dir / "b.bin", "new b"}, {dir / "c.bin", "new c"}});
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.reason.find("c.bin"), std::string::npos) << s.reason;
    std::string got;
    ASSERT_TRUE(Read_File(dir / "a.bin", got));
    EXPECT_EQ(got, "old a");
    ASSERT_TRUE(Read_File(dir / "b.bin", got));
    EXPECT_EQ(got, "old b");
    // Nothing else is left behind: no temporary and no set-aside copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

    s = Write_Files_Together({{dir / "a.bin", "new a"}, {dir / "no" / "c.bin", "new c"}});
    EXPECT_FALSE(s.ok);
    ASSERT_TRUE(Read_File(dir / "a.bin", got));
    EXPECT_EQ(got, "old a");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

    fs::remove_all(dir / "c.bin");
    ASSERT_TRUE(Write_Files_Together(
        {{dir / "a.bin", "new a"}, {dir / "b.bin", "new b"}, {dir / "c.bin", "new c"}}));
    ASSERT_TRUE(Read_File(dir / "c.bin", got));
    EXPECT_EQ(got, "new c");
    ASSERT_TRUE(Read_File(dir / "a.bin", got));
    EXPECT_EQ(got, "new a");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// Only regular files are read: a pipe would block, a device would fill the memory.
TEST_F(AtomicFile, OnlyRegularFilesAreRead) {
    fs::create_directories(dir / "folder");
    std::vector<fs::path> cases = {dir / "folder"};
#ifndef _WIN32 // pipes, devices and link loops as files exist here
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "loop", dir / "loop");
    cases.insert(cases.end(), {dir / "fifo", "/dev/zero", dir / "loop"});
#endif
    for (const fs::path& p : cases) {
        std::string got;
        Status s = Read_File(p, got);
        EXPECT_FALSE(s.ok) << p;
        EXPECT_NE(s.reason.find(p.filename().string()), std::string::npos) << s.reason;
        EXPECT_EQ(Path_Kind(p), TPath_Kind::Other) << p;
    }
    EXPECT_EQ(Path_Kind(dir / "none"), TPath_Kind::Missing);
    ASSERT_TRUE(Write_File_Atomic(dir / "big", std::string(100, 'x')));
    std::string got;
    EXPECT_FALSE(Read_File(dir / "big", got, 99).ok);
    EXPECT_TRUE(Read_File(dir / "big", got, 100).ok);
}

// Virus scanners hold a freshly written file open for a moment; on Windows that
// stops the replacement, which is then tried again for a while.
TEST_F(AtomicFile, TargetHeldOpenForAMomentIsStillReplaced) {
    const fs::path f = dir / "held.xml";
    ASSERT_TRUE(Write_File_Atomic(f, "old"));
    auto holder = std::make_unique<std::ifstream>(f, std::ios::binary);
    ASSERT_TRUE(holder->is_open());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.reset();
    });
    const Status s = Write_File_Atomic(f, "new");
    release.join();
    ASSERT_TRUE(s.ok) << s.reason;
    std::string got;
    ASSERT_TRUE(Read_File(f, got));
    EXPECT_EQ(got, "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Held open throughout: where that stops a replacement, the write fails in the
// end, names the file and leaves the old content and no temporary file.
TEST_F(AtomicFile, TargetHeldOpenThroughoutFailsCleanly) {
    const fs::path f = dir / "held.xml";
    ASSERT_TRUE(Write_File_Atomic(f, "old"));
    std::ifstream holder(f, std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    const Status s = Write_File_Atomic(f, "new");
    holder.close();
    std::string got;
    ASSERT_TRUE(Read_File(f, got));
    if (s.ok) {
        EXPECT_EQ(got, "new"); // an open file does not stop a rename here
    } else {
        EXPECT_EQ(got, "old");
        EXPECT_NE(s.reason.find("held.xml"), std::string::npos) << s.reason;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
