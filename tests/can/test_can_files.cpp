// CAN_93817_Update --batch against converter-sim: the CAN road reads its
// files once and checks them before the boot request as the USB road does
// (one core for both), and --read-banks checks what it read.
#include "CanTestRig.h"
#include "UCanBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using namespace can_test;
namespace exit_code = bootlink::exit_code;
namespace fs = std::filesystem;

// A FIFO or a device as the image or a bank: refused by its kind before the
// boot request, never opened; nothing reaches the bus.
TEST(CanFiles, PipesAndDevicesAreRefusedBeforeTheBootRequest) {
    struct Case {
        const char* name;
        bool bank;
    } cases[] = {{"image a FIFO", false}, {"bank /dev/zero", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSim_Rig rig;
        ASSERT_EQ(rig.open_error, "");
        const TUpdate_Folder f =
            Make_Update_Folder(std::string("files-") + c.name, {100, 0, 24, 40}, 3);
        std::string firmware = f.Firmware_Path();
        if (c.bank) {
            fs::remove(f.dir / "bin" / "bank_REG.bin");
            fs::create_symlink("/dev/zero", f.dir / "bin" / "bank_REG.bin");
        } else {
            firmware = (f.dir / "fifo").string();
            ASSERT_EQ(::mkfifo(firmware.c_str(), 0600), 0);
        }
        std::ostringstream out, err;
        const int exit = kolvex::can::Run_Can_Batch(
            {rig.server.Slave_Name(), "8", "FW", "FR", "PW", "PR", firmware, f.Bin()}, out, err,
            Fast_Timing());
        EXPECT_EQ(exit, exit_code::File_Refused) << out.str() << err.str();
        EXPECT_NE((out.str() + err.str()).find("not a regular file"), std::string::npos)
            << out.str() << err.str();
        EXPECT_TRUE(rig.server.Trace().boot_requests_at.empty());
        EXPECT_EQ(rig.server.Trace().packets, 0);
        fs::remove_all(f.dir);
    }
}

// A bank that grows while the update runs is written as it was checked.
TEST(CanFiles, ABankThatGrowsDuringTheRunIsSentAsItWasChecked) {
    TSim_Rig rig;
    ASSERT_EQ(rig.open_error, "");
    const TUpdate_Folder f = Make_Update_Folder("files-grows", {100, 0, 24, 40}, 5);
    std::atomic<bool> done{false};
    std::thread grow([&] {
        // Once the converter is in its boot loader the files were read long ago.
        Wait_For([&] { return done.load() || !rig.server.Trace().boot_requests_at.empty(); },
                 std::chrono::seconds(60));
        const auto bigger = test_banks::Set(200, 300, 9);
        Write(f.dir / "bin" / "bank_CAN.bin", bigger[1]);
        Write(f.dir / "bin" / "bank_REG.bin", bigger[2]);
    });
    std::ostringstream out, err;
    const int exit = kolvex::can::Run_Can_Batch({"--no-backup", rig.server.Slave_Name(), "8", "NO",
                                                 "NO", "PW", "PR", f.Firmware_Path(), f.Bin()},
                                                out, err, Fast_Timing());
    done = true;
    grow.join();
    EXPECT_EQ(exit, exit_code::Ok) << out.str() << err.str();
    EXPECT_TRUE(
        As_String(rig.Core().Bank_Image(bootlink::TRegion_Kind::CAN)).substr(0, f.can.size()) ==
        f.can);
    // Nothing beyond the bank's checked length was written.
    EXPECT_EQ(As_String(rig.Core().Bank_Image(bootlink::TRegion_Kind::CAN)).size(),
              (f.can.size() + 63) / 64 * 64);
    fs::remove_all(f.dir);
}

// --read-banks over CAN, whose answers carry no checksum: a spoiled read of
// the general-parameter bank is a failed read with no file, and a converter
// never configured ends with its own exit code.
TEST(CanFiles, ReadBanksChecksWhatItRead) {
    struct Case {
        const char* name;
        std::vector<sim::TFault> faults;
        bool load;
        int exit;
    } cases[] = {
        {"spoiled read",
         {{sim::TFault_Kind::Readback_Differs, 0, 0, 0x68000}},
         true,
         exit_code::Write_Error},
        {"never configured", {}, false, exit_code::No_Configuration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSim_Rig rig(250000, c.faults);
        ASSERT_EQ(rig.open_error, "");
        const TUpdate_Folder f =
            Make_Update_Folder(std::string("files-read-") + c.name, {100, 0, 24, 40}, 7);
        std::ostringstream out, err;
        if (c.load) {
            ASSERT_EQ(kolvex::can::Run_Can_Batch({rig.server.Slave_Name(), "8", "NO", "NO", "PW",
                                                  "NO", f.Firmware_Path(), f.Bin()},
                                                 out, err, Fast_Timing()),
                      exit_code::Ok)
                << out.str() << err.str();
        }
        const fs::path folder = f.dir / "read";
        std::ostringstream rout, rerr;
        EXPECT_EQ(kolvex::can::Run_Can_Batch(
                      {"--read-banks", rig.server.Slave_Name(), "8", folder.string()}, rout, rerr,
                      Fast_Timing()),
                  c.exit)
            << rout.str() << rerr.str();
        EXPECT_FALSE(fs::exists(folder / "bank_ParGen.bin"));
        fs::remove_all(f.dir);
    }
}
