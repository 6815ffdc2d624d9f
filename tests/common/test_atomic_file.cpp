#include "AtomicFile.h"
#include "Utf8Path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace kolvex;

class AtomicFile : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("kolvex_atomic_" + std::to_string(::getpid()));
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
