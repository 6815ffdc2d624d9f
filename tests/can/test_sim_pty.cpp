// The simulator's pseudo-terminal never hands a host a device that an update
// still claims (a number freed by another simulator while its updater or link
// was ending), and a dropped port comes back under another number while the
// dropped one stays taken.
#include "PortClaim.h"
#include "SimPty.h"

#include <gtest/gtest.h>

#include <set>

TEST(SimPty, ANumberAnUpdateStillClaimsIsNeverHandedOut) {
    std::set<std::string> claimed_paths;
    std::vector<platform::TPort_Claim> stragglers(3);
    for (auto& claim : stragglers) {
        sim::TPty gone;
        ASSERT_TRUE(gone.Open());
        ASSERT_TRUE(platform::Claim_Port(gone.path(), claim));
        claimed_paths.insert(gone.path());
    } // each number is free again, its claim is not
    sim::TPty next;
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(claimed_paths.count(next.path()), 0u) << next.path();
    platform::TPort_Claim host;
    EXPECT_TRUE(platform::Claim_Port(next.path(), host));
}

TEST(SimPty, ADroppedPortComesBackUnderAnotherNumber) {
    sim::TPty pty;
    ASSERT_TRUE(pty.Open());
    const std::string first = pty.path();
    pty.Drop();
    EXPECT_EQ(pty.fd(), -1);
    ASSERT_TRUE(pty.Open());
    EXPECT_NE(pty.path(), first) << "the dropped number is still taken";
}
