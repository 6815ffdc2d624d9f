// The files an update sends, read once and checked before the converter is
// touched: what is refused (and that a pipe or a device is refused without
// being opened), the banks as a set, and a general-parameter bank as read
// from a converter.
#include "AtomicFile.h"
#include "BankLayout.h"
#include "Bank_Set.h"
#include "Platform.h"
#include "Sha256.h"
#include "Temp_Dir.h"
#include "UpdateFiles.h"
#include "UpdateSequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace bootlink;
namespace fs = std::filesystem;

namespace {

class Update_Files : public testing::Test {
  public:
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        Put("fw.sim", std::string(1000, 'F'));
        Put_Banks(test_banks::Set(3, 5));
        request_.fw = request_.pw = true;
        request_.firmware_file = (dir_ / "fw.sim").string();
        request_.bin_folder = (dir_ / "bin").string() + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_ / "bin", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
        return (dir_ / name).string();
    }
    void Put_Banks(const std::array<std::string, 3>& banks) {
        for (std::size_t i = 0; i < banks.size(); ++i)
            Put("bin/" + std::string(Bank_File_Name(Bank_Order[i])), banks[i]);
    }
    // One folder for the whole test: a test may tear down and set up again.
    const fs::path dir_ = Unique_Temp_Path("update-files");
    TUpdate_Request request_;
};

// Runs `check` on a thread of its own and says whether it ended within a
// bound far above what a refusal by the file's kind takes: a check that opens
// a pipe blocks in the open, one that reads /dev/zero never ends.
template <typename Check> bool Ends_Promptly(Check check) {
    auto job = std::make_shared<std::packaged_task<void()>>(std::move(check));
    auto done = job->get_future();
    platform::Start_Detached([job] { (*job)(); });
    return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

} // namespace

// Every kind of bad file is refused before anything is sent, with the file
// named, the line's own code and the exit code's "missing" or "refused".
TEST_F(Update_Files, RefusedFilesAreNamedAndNothingIsKept) {
    struct Case {
        const char* name;
        std::function<void(Update_Files&, const fs::path&)> spoil;
        int firmware, project; // the lines' codes
        bool refused;          // not only missing
        const char* says;      // part of a message
    };
    const int ok = status::Ok_Or_Waiting;
    const auto put_banks = [](std::array<std::string, 3> banks) {
        return [banks](Update_Files& t, const fs::path&) { t.Put_Banks(banks); };
    };
    const auto banks = test_banks::Set(3, 5);
    std::string bad_sum = banks[0];
    bad_sum[100] = 1; // a reserved byte: the checksum no longer holds
    std::string registers_beyond = banks[2];
    Put_Register_Record(registers_beyond, 4, {7, 3, 3, 0x01, 0}); // frame record 3 of 0..2
    const Case cases[] = {
        {"all well", [](Update_Files&, const fs::path&) {}, ok, ok, false, nullptr},
        {"firmware missing", [](Update_Files&, const fs::path& d) { fs::remove(d / "fw.sim"); },
         status::File_Not_Found, ok, false, "fw.sim not found in "},
        {"firmware a folder",
         [](Update_Files&, const fs::path& d) {
             fs::remove(d / "fw.sim");
             fs::create_directory(d / "fw.sim");
         },
         status::File_Refused, ok, true, "fw.sim: is a folder"},
        {"empty bank_ParGen.bin", put_banks({"", banks[1], banks[2]}), ok, status::File_Refused,
         true, "bank_ParGen.bin has 0 bytes; a general-parameter bank has 2048 bytes"},
        {"short bank_ParGen.bin", put_banks({banks[0].substr(0, 300), banks[1], banks[2]}), ok,
         status::File_Refused, true, "bank_ParGen.bin has 300 bytes"},
        {"bank_ParGen.bin with a wrong checksum", put_banks({bad_sum, banks[1], banks[2]}), ok,
         status::File_Refused, true, "bank_ParGen.bin: its checksum does not hold"},
        {"erased bank_ParGen.bin",
         put_banks({std::string(ParGen_Image_Size, '\xFF'), banks[1], banks[2]}), ok,
         status::File_Refused, true, "bank_ParGen.bin is erased"},
        {"bank_ParGen.bin and bank_CAN.bin swapped", put_banks({banks[1], banks[0], banks[2]}), ok,
         status::File_Refused, true, "bank_ParGen.bin has 24 bytes"},
        {"bank_CAN.bin and bank_REG.bin swapped", put_banks({banks[0], banks[2], banks[1]}), ok,
         status::File_Refused, true, "bank_CAN.bin has 40 bytes, but bank_ParGen.bin counts 3"},
        {"swapped with equal counts",
         put_banks({test_banks::ParGen(4, 4), test_banks::Registers(4, 4), test_banks::Frames(4)}),
         ok, status::File_Refused, true, "are the bank files swapped?"},
        {"a register on no frame", put_banks({banks[0], banks[1], registers_beyond}), ok,
         status::File_Refused, true, "bank_REG.bin: register record 5 names no frame record"},
        {"bank_CAN.bin grown by one record",
         put_banks({banks[0], banks[1] + test_banks::Frames(1), banks[2]}), ok,
         status::File_Refused, true,
         "bank_CAN.bin has 32 bytes, but bank_ParGen.bin counts 3 "
         "frames (24 bytes)"},
        {"bank_REG.bin missing and bank_CAN.bin too large",
         [](Update_Files& t, const fs::path& d) {
             fs::remove(d / "bin" / "bank_REG.bin");
             t.Put("bin/bank_CAN.bin", std::string(32769, 'x'));
         },
         ok, status::File_Not_Found, false, "bank_REG.bin not found in "},
#ifndef _WIN32 // links need a privilege there
        {"a bank that is a link loop",
         [](Update_Files&, const fs::path& d) {
             fs::remove(d / "bin" / "bank_CAN.bin");
             fs::create_symlink("bank_CAN.bin", d / "bin" / "bank_CAN.bin");
         },
         ok, status::File_Refused, true, "bank_CAN.bin"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.spoil(*this, dir_);
        const TFile_Check check = Check_Update_Files(request_);
        EXPECT_EQ(check.firmware, c.firmware);
        EXPECT_EQ(check.project, c.project);
        EXPECT_EQ(check.refused, c.refused);
        EXPECT_EQ(check.Ok(), c.says == nullptr);
        if (c.says) {
            std::string all;
            for (const auto& m : check.messages)
                all += m + "\n";
            EXPECT_NE(all.find(c.says), std::string::npos) << all;
            // A refused request sends nothing and records no digest.
            EXPECT_FALSE(check.files.firmware.bytes);
            for (const TSend_File& b : check.files.banks) {
                EXPECT_FALSE(b.bytes);
                EXPECT_EQ(b.sha256, "");
            }
        } else {
            ASSERT_TRUE(check.files.firmware.bytes);
            EXPECT_EQ(*check.files.firmware.bytes, std::string(1000, 'F'));
            EXPECT_EQ(check.files.firmware.sha256, kolvex::Sha256_Hex(std::string(1000, 'F')));
            for (std::size_t i = 0; i < 3; ++i) {
                ASSERT_TRUE(check.files.banks[i].bytes);
                EXPECT_EQ(*check.files.banks[i].bytes, banks[i]);
                EXPECT_EQ(check.files.banks[i].kind, Bank_Order[i]);
            }
        }
    }
}

#ifndef _WIN32
// A pipe or a device as a firmware or bank path is refused by its kind,
// without being opened: opening a pipe blocks until a writer comes, and
// /dev/zero never ends. The refusal names it.
TEST_F(Update_Files, PipesAndDevicesAreRefusedWithoutBeingOpened) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        bool firmware;
    } cases[] = {
        {"firmware a FIFO", (dir_ / "fifo").string(), true},
        {"firmware /dev/zero", "/dev/zero", true},
        {"bank a FIFO", (dir_ / "fifo").string(), false},
        {"bank /dev/zero", "/dev/zero", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUpdate_Request req = request_;
        if (c.firmware) {
            req.firmware_file = c.path;
        } else {
            fs::remove(dir_ / "bin" / "bank_REG.bin");
            fs::create_symlink(c.path, dir_ / "bin" / "bank_REG.bin");
        }
        auto check = std::make_shared<TFile_Check>();
        ASSERT_TRUE(Ends_Promptly([req, check] { *check = Check_Update_Files(req); }))
            << "the check opened or read it";
        EXPECT_FALSE(check->Ok());
        EXPECT_TRUE(check->refused);
        EXPECT_EQ(c.firmware ? check->firmware : check->project, status::File_Refused);
        ASSERT_FALSE(check->messages.empty());
        EXPECT_NE(check->messages[0].find("not a regular file"), std::string::npos)
            << check->messages[0];
        TearDown();
        SetUp();
        ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    }
    std::string bytes;
    EXPECT_TRUE(Ends_Promptly(
        [&bytes] { EXPECT_FALSE(Load_For_Region("/dev/zero", TRegion_Kind::Firmware, bytes)); }));
}

// A file that cannot be read is refused before the converter is touched.
TEST_F(Update_Files, UnreadableFilesAreRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    fs::permissions(dir_ / "bin" / "bank_REG.bin", fs::perms::none);
    const TFile_Check check = Check_Update_Files(request_);
    EXPECT_EQ(check.project, status::File_Refused);
    ASSERT_EQ(check.messages.size(), 1u);
    EXPECT_NE(check.messages[0].find("bank_REG.bin"), std::string::npos);
}

// The read-back file's folder is tried before the boot entry.
TEST_F(Update_Files, ReadbackFolderIsTriedBeforehand) {
    EXPECT_TRUE(Check_Readback_Folder((dir_ / "bin").string() + "/", "ParGen_"));
    EXPECT_TRUE(
        fs::is_empty(dir_ / "bin") ||
        std::none_of(fs::directory_iterator(dir_ / "bin"), fs::directory_iterator(),
                     [](const fs::directory_entry& e) { return e.path().extension() == ".b79"; }));
    const kolvex::Status gone = Check_Readback_Folder((dir_ / "no-such").string() + "/", "USB");
    EXPECT_FALSE(gone);
    EXPECT_NE(gone.reason.find("no-such"), std::string::npos) << gone.reason;
}
#endif

// A file is read no further than its region allows, even when it grows while
// it is read.
TEST_F(Update_Files, ReadsAreBoundedByTheRegion) {
    std::string bytes;
    Put("big", std::string(Region_Size(TRegion_Kind::CAN) + 1, 'x'));
    TFile_Problem problem = TFile_Problem::None;
    const kolvex::Status s =
        Load_For_Region((dir_ / "big").string(), TRegion_Kind::CAN, bytes, &problem);
    EXPECT_FALSE(s);
    EXPECT_EQ(problem, TFile_Problem::Too_Large);
    EXPECT_TRUE(bytes.empty());
    // The read's own bound, for a file that grew after its length was taken.
    std::string read;
    const kolvex::Status bounded = kolvex::Read_File(dir_ / "big", read, 1000);
    EXPECT_FALSE(bounded);
    EXPECT_LE(read.size(), 1001u);
    Put("fits", std::string(1000, 'y'));
    EXPECT_TRUE(kolvex::Read_File(dir_ / "fits", read, 1000));
    EXPECT_EQ(read, std::string(1000, 'y'));
}

// A general-parameter bank as read from a converter: a configuration, an
// erased one (no configuration yet), or a spoiled read.
TEST(ParGenVerdict, ValidBlankOrInvalid) {
    std::string good = test_banks::ParGen(3, 5);
    std::string spoiled = good;
    spoiled[7] ^= 0x10;
    std::string beyond = test_banks::ParGen(5000, 1);
    struct Case {
        const char* name;
        std::string pargen;
        TParGen_State state;
        const char* says;
    } cases[] = {
        {"valid", good, TParGen_State::Valid, ""},
        {"erased", std::string(ParGen_Image_Size, '\xFF'), TParGen_State::Blank, "erased"},
        {"zeroed", std::string(ParGen_Image_Size, '\0'), TParGen_State::Blank, "erased"},
        {"one bit spoiled", spoiled, TParGen_State::Invalid, "checksum does not hold"},
        {"erased but one byte", std::string(2047, '\xFF') + "A", TParGen_State::Invalid,
         "checksum"},
        {"counts beyond the regions", beyond, TParGen_State::Invalid, "5000 frames"},
        {"short", good.substr(0, 2000), TParGen_State::Invalid, "has 2000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TParGen_Verdict v = Judge_ParGen(c.pargen, "P");
        EXPECT_EQ(v.state, c.state);
        EXPECT_NE(v.why.find(c.says), std::string::npos) << v.why;
        if (c.state == TParGen_State::Valid) {
            EXPECT_EQ(v.lengths.can, 24u);
            EXPECT_EQ(v.lengths.reg, 40u);
        }
    }
}

TEST(BankSet, TheCompilersBanksHoldTogether) {
    for (auto [frames, registers] :
         {std::pair{0u, 0u}, std::pair{1u, 0u}, std::pair{3u, 5u}, std::pair{512u, 4096u}}) {
        const auto b = test_banks::Set(frames, registers);
        EXPECT_TRUE(Bank_Set_Problems(b[0], b[1], b[2]).empty()) << frames << " " << registers;
    }
}

// The bytes a read-back is compared with are the bytes sent.
TEST(CompareReadbackBytes, AgainstTheCopy) {
    const fs::path rb = Unique_Temp_Path("rb-compare").concat(".b79");
    struct Case {
        const char* name;
        std::string sent, readback;
        bool equal;
        std::uint64_t first;
    } cases[] = {
        {"same, whole blocks", "abc", std::string("abc") + std::string(125, '\0'), true, 3},
        {"differs", "abc", "abd", false, 2},
        {"short", "abcdef", "abc", false, 3},
        {"nothing sent", "", "", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(rb, std::ios::binary | std::ios::trunc) << c.readback;
        const TCompare_Result r = Compare_Readback_Bytes(c.sent, rb.string());
        EXPECT_EQ(r.equal, c.equal);
        EXPECT_EQ(r.first_difference, c.first);
        EXPECT_FALSE(fs::exists(rb));
    }
}
