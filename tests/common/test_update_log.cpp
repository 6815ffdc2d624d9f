/*
 * Checks the SHA-256 code and the update log that stores such digests. The hash is compared with
 * known values, then fed in pieces and from a file, which must agree with the one-call form. The
 * log tests append entries to updates.log in a folder of their own, read them back as columns and
 * rows, and print them as a table. Failures have to come back as a status or an empty result.
 */
#include "Sha256.h"
#include "Temp_Dir.h"
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace kolvex;

namespace {

TEST(Sha256, KnownVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths around the padding's edges (55, 56, 64 bytes).
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256_Hex(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Sha256, PiecesAndFilesGiveTheSameDigest) {
    const std::string data(100000, '\x5A');
    TSha256 h;
    // 777 is not a multiple of the 64-byte block, so the pieces straddle block edges at changing
    // offsets. The last one is shorter, 544 bytes, as substr stops at the end of the data.
    for (std::size_t at = 0; at < data.size(); at += 777)
        h.Add(std::string_view(data).substr(at, 777));
    const auto digest = h.Finish();
    std::string hex;
    for (auto b : digest) {
        // Two hex digits and the closing NUL; %02x keeps the leading zero of small bytes.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(hex, Sha256_Hex(data));
    const auto dir = Unique_Temp_Path("kolvex_sha_test");
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "f.bin", std::ios::binary) << data; }
    // The stream was a temporary, so it is already flushed and closed when the file is hashed.
    EXPECT_EQ(Sha256_Of_File((dir / "f.bin").string()), Sha256_Hex(data));
    EXPECT_FALSE(Sha256_Of_File((dir / "missing.bin").string()));
    std::filesystem::remove_all(dir);
}

// Gives each test a folder named after it, emptied before and removed afterwards, so no log lines
// carry over between tests or runs.
class UpdateLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = Unique_Temp_Path(std::string("kolvex_log_test_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(UpdateLogTest, OneLinePerRunUnderOneHeaderAndReadBack) {
    TUpdate_Log_Entry ok;
    ok.time = "2026-12-17 16:43:05";
    ok.program = "USB_93817_Update";
    ok.version = "2.004";
    ok.port = "/dev/tty\tACM0"; // a tab inside a field must not shift the columns
    ok.steps = "FW FR PW PR";
    ok.firmware_sha256 = std::string(64, 'a');
    ok.init = "OK";
    ok.firmware = "OK";
    ok.project = "OK";
    ok.protection = "0x93817A5C";
    ok.exit = 0;
    ok.seconds = 12.34;
    ok.backup = "backup/2026-12-17_164305";
    // Starts as a copy, so fields not set below, such as the digest, are the same in both rows.
    TUpdate_Log_Entry failed = ok;
    failed.program = "CAN_93817_Update";
    failed.bit_rate = "search";
    failed.init = "Device Not Found";
    failed.protection = "";
    failed.exit = 2;
    failed.backup = "line1\nline2";

    ASSERT_TRUE(Append_Update_Log(dir_.string(), ok));
    ASSERT_TRUE(Append_Update_Log(dir_.string(), failed));
    TUpdate_Log log;
    ASSERT_TRUE(Read_Update_Log((dir_ / "updates.log").string(), log));
    ASSERT_EQ(log.columns.size(), Update_Log_Columns.size());
    for (std::size_t i = 0; i < log.columns.size(); ++i)
        EXPECT_EQ(log.columns[i], Update_Log_Columns[i]);
    // A header repeated by the second append would show up here as an extra row.
    ASSERT_EQ(log.rows.size(), 2u);
    for (const auto& row : log.rows)
        EXPECT_EQ(row.size(), Update_Log_Columns.size());
    // Tabs separate the columns and newlines the rows, so both are replaced by a blank inside a
    // field. Otherwise the fields after it would shift or the row would split.
    EXPECT_EQ(log.rows[0][3], "/dev/tty ACM0");
    EXPECT_EQ(log.rows[0][4], "-"); // no bit rate over USB
    EXPECT_EQ(log.rows[0][14], "0");
    // Seconds are written with one decimal, 12.34 as 12.3.
    EXPECT_EQ(log.rows[0][15], "12.3");
    EXPECT_EQ(log.rows[1][1], "CAN_93817_Update");
    EXPECT_EQ(log.rows[1][10], "Device Not Found");
    // An empty field is written as a dash.
    EXPECT_EQ(log.rows[1][13], "-");
    EXPECT_EQ(log.rows[1][14], "2");
    EXPECT_EQ(log.rows[1][16], "line1 line2");

    const std::string table = Update_Log_Table(log, false);
    EXPECT_NE(table.find("aaaaaaaaaaaa "), std::string::npos);   // digests cut to 12
    EXPECT_NE(table.find("firmware_sha256"), std::string::npos); // the header is not
    // Together with the find of twelve letters and a blank above, this shows the cut is at exactly
    // 12.
    EXPECT_EQ(table.find(std::string(13, 'a')), std::string::npos);
    EXPECT_NE(Update_Log_Table(log, true).find(std::string(64, 'a')), std::string::npos);
    // Three lines, the columns lined up: "program" starts at one place in each.
    std::vector<std::string> lines;
    // Just text closed by a newline counts as a line, so the table has to end with one to give
    // three.
    for (std::size_t from = 0, end; (end = table.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(table.substr(from, end - from));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].find("USB_93817_Update"), lines[0].find("program"));
    EXPECT_EQ(lines[2].find("CAN_93817_Update"), lines[0].find("program"));
}

TEST_F(UpdateLogTest, UnwritableOrMissingLogIsSaidNotThrown) {
    // A folder where the log should be: the append fails with the file's name.
    std::filesystem::create_directories(dir_ / "updates.log");
    const Status s = Append_Update_Log(dir_.string(), TUpdate_Log_Entry{});
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("updates.log"), std::string::npos);
    TUpdate_Log log;
    EXPECT_FALSE(Read_Update_Log((dir_ / "none.log").string(), log));
    // A file of zero bytes has no header line, and reading it has to fail as for a missing file.
    std::ofstream(dir_ / "empty.log").close();
    EXPECT_FALSE(Read_Update_Log((dir_ / "empty.log").string(), log));
}

} // namespace
