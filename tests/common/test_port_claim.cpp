// One program per serial port: a claim is keyed on the device, so every name
// of one port meets the same claim, and it lasts until it is let go.
#include "PortClaim.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using platform::Claim_Port;
using platform::TPort_Claim;

namespace {

// A name of this test only, so parallel runs never meet.
std::string Unique(const std::string& base) {
    return base + "-" + std::to_string(std::hash<std::string>{}(fs::current_path().string())) +
           "-" + testing::UnitTest::GetInstance()->current_test_info()->name();
}

} // namespace

TEST(PortClaim, EveryNameOfOnePortMeetsTheSameClaim) {
    // Drawn: a claim holds for the whole machine, and runs side by side must not meet.
    const std::string com = "COM" + std::to_string(1000 + std::random_device{}() % 900000);
    const struct {
        std::string first, second;
        bool refused;
    } cases[] = {
        {com, com, true},
        {com, "\\\\.\\" + com, true},
        {"\\\\.\\" + com, com, true},
        {com, com + "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        TPort_Claim first, second;
        ASSERT_TRUE(Claim_Port(c.first, first).ok);
        EXPECT_TRUE(first.Held());
        const kolvex::Status s = Claim_Port(c.second, second);
        EXPECT_EQ(!s.ok, c.refused);
        EXPECT_EQ(second.Held(), !c.refused);
        if (c.refused) {
            EXPECT_NE(s.reason.find("Another update is using port " + c.second), std::string::npos)
                << s.reason;
        }
    }
}

TEST(PortClaim, LastsUntilLetGo) {
    const std::string port = Unique("port");
    TPort_Claim other;
    {
        TPort_Claim claim;
        ASSERT_TRUE(Claim_Port(port, claim).ok);
        EXPECT_FALSE(Claim_Port(port, other).ok);
        claim.Release();
        EXPECT_FALSE(claim.Held());
        ASSERT_TRUE(Claim_Port(port, other).ok);
        EXPECT_FALSE(Claim_Port(port, claim).ok);
        // Moved, it is still one claim.
        TPort_Claim moved = std::move(other);
        EXPECT_TRUE(moved.Held());
        EXPECT_FALSE(Claim_Port(port, claim).ok);
    } // the moved claim ends here
    TPort_Claim again;
    EXPECT_TRUE(Claim_Port(port, again).ok);
}

// A symbolic link and what it points to are one port.
TEST(PortClaim, ALinkAndItsTargetAreOnePort) {
    if (!platform::Claim_Follows_Links)
        GTEST_SKIP() << "ports here are named only by their two forms";
    const fs::path dir = Unique_Temp_Path(Unique("claim"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "device") << "x";
    std::error_code ec;
    fs::create_symlink(dir / "device", dir / "link", ec);
    if (ec) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    TPort_Claim by_link, by_device;
    ASSERT_TRUE(Claim_Port((dir / "link").string(), by_link).ok);
    EXPECT_FALSE(Claim_Port((dir / "device").string(), by_device).ok);
    by_link.Release();
    ASSERT_TRUE(Claim_Port((dir / "device").string(), by_device).ok);
    EXPECT_FALSE(Claim_Port((dir / "link").string(), by_link).ok);
    by_device.Release();
    // The link away for a while and back to another device (a port in the
    // boot entry's pause): its name is still held.
    TPort_Claim held, second;
    ASSERT_TRUE(Claim_Port((dir / "link").string(), held).ok);
    fs::remove(dir / "link");
    EXPECT_FALSE(Claim_Port((dir / "link").string(), second).ok);
    std::ofstream(dir / "device2") << "y";
    fs::create_symlink(dir / "device2", dir / "link");
    EXPECT_FALSE(Claim_Port((dir / "link").string(), second).ok);
    held.Release();
    EXPECT_TRUE(Claim_Port((dir / "link").string(), second).ok);
    fs::remove_all(dir);
}

// A link back from the boot entry to another device: once the updater has
// extended its claim, that device is held too, under each of its names; an
// extension that meets another program's claim is refused, says that the port
// was taken, and keeps the rest.
TEST(PortClaim, AnExtendedClaimFollowsTheDeviceALinkComesBackTo) {
    if (!platform::Claim_Follows_Links)
        GTEST_SKIP() << "a COM port comes back under its own name";
    const fs::path dir = Unique_Temp_Path(Unique("extend"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "device") << "x";
    std::ofstream(dir / "device2") << "y";
    std::ofstream(dir / "device3") << "z";
    std::error_code ec;
    fs::create_symlink(dir / "device", dir / "link", ec);
    if (ec) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    const std::string link = (dir / "link").string();
    TPort_Claim updater, other;
    ASSERT_TRUE(Claim_Port(link, updater).ok);
    fs::remove(dir / "link");
    fs::create_symlink(dir / "device2", dir / "link");
    ASSERT_TRUE(platform::Extend_Claim(link, updater).ok);
    EXPECT_FALSE(Claim_Port((dir / "device2").string(), other).ok);
    EXPECT_FALSE(Claim_Port((dir / "device").string(), other).ok) << "the old device stays held";
    ASSERT_TRUE(platform::Extend_Claim(link, updater).ok) << "extending twice changes nothing";

    ASSERT_TRUE(Claim_Port((dir / "device3").string(), other).ok);
    fs::remove(dir / "link");
    fs::create_symlink(dir / "device3", dir / "link");
    const kolvex::Status s = platform::Extend_Claim(link, updater);
    EXPECT_FALSE(s.ok);
    // Held before, so another program took it meanwhile: said so, not "in use".
    EXPECT_NE(s.reason.find("Port " + link + " was taken by another program"), std::string::npos)
        << s.reason;
    EXPECT_TRUE(updater.Held());
    TPort_Claim third;
    EXPECT_FALSE(Claim_Port((dir / "device2").string(), third).ok);
    updater.Release();
    other.Release();
    EXPECT_TRUE(Claim_Port((dir / "device2").string(), third).ok);
    fs::remove_all(dir);
}
