// Tarm_SER against converter-sim over a real pseudo-terminal through Qt Serial Port.
#include "SimHarness.h"
#include "USerial_Link.h"
#include "UpdateArgs.h"
#include "Wait_For.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace bootlink;
using namespace std::chrono_literals;

namespace {

// Counts its calls, so Start can compare them with the number of pumped steps in the link's
// timing.
struct TNo_Pump : TEvent_Pump {
    int calls = 0;
    void Process_Messages() override { ++calls; }
};

// Shortens three of the timing's fields for the tests. The others keep their defaults, among them
// boot_pumped_steps, which Start reads back from here as its expected count.
TSerial_Link_Timing Fast_Link() {
    TSerial_Link_Timing t;
    t.open_settle = 100ms;
    t.boot_step = 10ms;
    t.boot_quiet_steps = 20;
    return t;
}

// Polls the atomic Command until the transfer is over. Idle says nothing about success: a failed,
// reset or stopped transfer ends there too, so callers look at Error_Flag or Last_Transfer_Failed
// afterwards.
bool Wait_Idle(const TBoot_Link& link, std::chrono::milliseconds limit = 20s) {
    return Wait_For([&] { return link.Command.load() == cmd::Idle; }, limit);
}

// Builds the expected information block by adding the whole image exactly once, so a resent block
// that was summed twice would show as a difference.
std::string Info_Block_Of(const std::string& image) {
    TInfo_Block info;
    info.Add(Byte_View(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    const auto b = info.Bytes_LE();
    return std::string(b.begin(), b.end());
}

class ArmUsb : public testing::Test {
  protected:
    // An ASSERT here leaves only this function, not the test that called it. A caller that must
    // not go on without a link has to ask HasFatalFailure, as the loop in RetriesAreBounded does.
    void Start(QStringList faults = {}) {
        sim_ = std::make_unique<TSim>(faults);
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
        link_ = std::make_unique<Tarm_SER>(sim_->Port(), Fast_Link());
        TNo_Pump pump;
        const TBring_Up_Result r = link_->Bring_Up(pump);
        ASSERT_EQ(r.outcome, TBring_Up_Result::Ready) << r.reason;
        ASSERT_EQ(link_->Connected.load(), 1);
        EXPECT_EQ(pump.calls, Fast_Link().boot_pumped_steps);
    }
    // Writes `bytes` as the firmware and waits; returns the start result.
    TStart_Result Write_Firmware(const std::string& bytes) {
        sim_->Put("fw.sim", bytes);
        // Write_File only starts the transfer, so r tells whether it was accepted, not how it
        // ended. After a refused start the link is still idle and the wait ends at once.
        TStart_Result r = link_->Write_File(TRegion_Kind::Firmware, sim_->File("fw.sim"));
        EXPECT_TRUE(Wait_Idle(*link_));
        // The information block goes out unanswered at the end, and the
        // simulator takes it a moment later. The update sequence keeps its
        // step pause here too.
        std::this_thread::sleep_for(bootlink::Step_Pause);
        return r;
    }
    // The file comes back in whole blocks of 128 bytes, so the result can be longer than `length`;
    // callers cut it with substr before comparing.
    std::string Read_Back(TRegion_Kind kind, std::uint32_t length) {
        const auto r = link_->Read_To_File(kind, length, sim_->File("back.b79"));
        EXPECT_TRUE(r.ok()) << r.reason;
        EXPECT_TRUE(Wait_Idle(*link_));
        return TSim::Read(sim_->Path("back.b79"));
    }

    // The order matters: members are destroyed in reverse, so the link goes before the simulator
    // that holds the other end of its port.
    std::unique_ptr<TSim> sim_;
    std::unique_ptr<Tarm_SER> link_;
};

} // namespace

TEST_F(ArmUsb, FirmwareGoesOutInBlocksWithItsInformationBlock) {
    Start();
    // 257 is two full blocks plus one byte, the smallest size that needs a third, padded block.
    const std::string fw = Pattern(257, 1);
    const TStart_Result r = Write_Firmware(fw);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.length, 257u);
    EXPECT_EQ(link_->Block_Count.load(), 3); // the last holds one byte and 127 zeros
    EXPECT_EQ(link_->Error_Flag.load(), 0);
    EXPECT_EQ(link_->Start_Address.load(), 0x8000u);
    // One past the last byte of the file, 0x8101; the 127 padding zeros are not counted.
    EXPECT_EQ(link_->End_Address.load(), 0x8000u + 257);

    const std::string back = Read_Back(TRegion_Kind::Firmware, 257);
    ASSERT_EQ(back.size(), 384u); // whole blocks
    EXPECT_EQ(back.substr(0, 257), fw);
    EXPECT_EQ(back.substr(257), std::string(127, '\0'));

    link_->Close_Port();
    sim_->Stop();
    EXPECT_EQ(sim_->Dump("firmware.bin"), fw);
    const std::string info = sim_->Dump("info_block.bin");
    ASSERT_EQ(info.size(), 12u);
    const auto block = TInfo_Block::From_Bytes(
        Byte_View(reinterpret_cast<const std::uint8_t*>(info.data()), info.size()));
    EXPECT_EQ(block.start, 0x8000u);
    EXPECT_EQ(block.end, 0x8000u + 257);
    // The cast makes each byte count as 0 to 255. Where char is signed, bytes from 0x80 up would
    // otherwise be subtracted.
    EXPECT_EQ(block.sum, std::accumulate(fw.begin(), fw.end(), 0u,
                                         [](unsigned s, char c) { return s + std::uint8_t(c); }));
}

TEST_F(ArmUsb, EmptyFirmwareSendsOnlyTheInformationBlock) {
    Start();
    ASSERT_TRUE(Write_Firmware("").ok());
    EXPECT_EQ(link_->Block_Count.load(), 0);
    sim_->Stop();
    const std::string info = sim_->Dump("info_block.bin");
    // Three little-endian 32-bit words: start 0x8000, end 0x8000 and sum 0. With no bytes written,
    // end equals start. The list form keeps the zeros, at which a plain string literal would be
    // cut off.
    const std::string want = {0x00, char(0x80), 0, 0, 0x00, char(0x80), 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(info, want);
}

TEST_F(ArmUsb, BankRegionsAndStartResults) {
    Start();
    sim_->Put("bank.bin", Pattern(256, 2));
    const auto r = link_->Write_File(TRegion_Kind::CAN, sim_->File("bank.bin"));
    ASSERT_TRUE(r.ok());
    // Busy while the transfer runs; nothing changes.
    EXPECT_EQ(link_->Read_Protection().code, TStart_Result::Busy);
    EXPECT_EQ(link_->Write_File(TRegion_Kind::REG, sim_->File("bank.bin")).code,
              TStart_Result::Busy);
    ASSERT_TRUE(Wait_Idle(*link_));
    EXPECT_EQ(link_->Block_Count.load(), 2);
    // Still the address of the CAN bank: the refused REG write has not replaced it.
    EXPECT_EQ(link_->Start_Address.load(), 0x58000u);
    EXPECT_EQ(Read_Back(TRegion_Kind::CAN, 256), Pattern(256, 2));

    // A read-back that cannot be stored fails the transfer.
    ASSERT_TRUE(link_->Read_To_File(TRegion_Kind::CAN, 256, "/dev/full").ok());
    // /dev/full can be opened but refuses every write, so the start succeeds and the error appears
    // only once data is stored.
    ASSERT_TRUE(Wait_Idle(*link_));
    EXPECT_TRUE(link_->Last_Transfer_Failed());

    EXPECT_EQ(link_->Write_File(TRegion_Kind::REG, sim_->File("missing.bin")).code,
              TStart_Result::File_Error);
    EXPECT_EQ(link_->Read_To_File(TRegion_Kind::REG, 10, sim_->File("no/such/dir/x.b79")).code,
              TStart_Result::File_Error);
    EXPECT_EQ(link_->Command.load(), cmd::Idle);
}

TEST_F(ArmUsb, ProtectionWordAndClosedPort) {
    Start();
    ASSERT_TRUE(link_->Read_Protection().ok());
    ASSERT_TRUE(Wait_Idle(*link_));
    EXPECT_EQ(link_->Protection_Word.load(), Edition_Protection_Word());
    EXPECT_EQ(link_->Error_Flag.load(), 0);

    // A line on a closed port fails at once; the word then reads 0.
    link_->Close_Port();
    EXPECT_EQ(link_->Connected.load(), 0);
    // The start is accepted even though the port is closed; the failure shows in Error_Flag once
    // the link is idle again.
    ASSERT_TRUE(link_->Read_Protection().ok());
    ASSERT_TRUE(Wait_Idle(*link_, 1s));
    EXPECT_EQ(link_->Protection_Word.load(), 0u);
    EXPECT_EQ(link_->Error_Flag.load(), 1);
}

TEST_F(ArmUsb, ProtectionWordWithoutAnAnswer) {
    // Start still expects Ready with this fault: the boot entry does not notice the silence, the
    // first read does.
    Start({QStringLiteral("--fault"), QStringLiteral("no-boot")}); // the application stays silent
    ASSERT_TRUE(link_->Read_Protection().ok());
    EXPECT_EQ(link_->Protection_Word.load(), 0xFFFFFFFFu); // while the read runs
    ASSERT_TRUE(Wait_Idle(*link_, 2s));
    EXPECT_EQ(link_->Protection_Word.load(), 0u);
    EXPECT_EQ(link_->Error_Flag.load(), 1);
}

TEST_F(ArmUsb, ExternalMemory) {
    Start();
    sim_->Put("pg.bin", Pattern(300, 3));
    ASSERT_TRUE(link_->Write_External("PG", sim_->File("pg.bin")).ok());
    ASSERT_TRUE(Wait_Idle(*link_));
    ASSERT_TRUE(link_->Read_External("PG", 300, sim_->File("pg.b79")).ok());
    ASSERT_TRUE(Wait_Idle(*link_));
    // Counted anew for each transfer: 300 bytes make three blocks, and the write before would
    // otherwise have brought it to six.
    EXPECT_EQ(link_->Block_Count.load(), 3);
    const std::string back = TSim::Read(sim_->Path("pg.b79"));
    ASSERT_EQ(back.size(), 384u);
    EXPECT_EQ(back.substr(0, 300), Pattern(300, 3));

    ASSERT_TRUE(link_->Erase_External().ok());
    ASSERT_TRUE(Wait_Idle(*link_));
    EXPECT_EQ(link_->Error_Flag.load(), 0);
    ASSERT_TRUE(link_->Read_External("Var", 128, sim_->File("var.b79")).ok());
    ASSERT_TRUE(Wait_Idle(*link_));
    EXPECT_EQ(link_->Start_Address.load(), 0x10000u);
    EXPECT_EQ(TSim::Read(sim_->Path("var.b79")), std::string(128, char(0xFF)));
    // A whole-region read ends at the region's last address.
    ASSERT_TRUE(link_->Read_External("PG", 0, sim_->File("all.b79")).ok());
    // Inclusive here, unlike the firmware's end address, which lies one past the last byte. It is
    // read while the transfer is under way, before the stop below.
    EXPECT_EQ(link_->End_Address.load(), 0xFFFFu);
    link_->Stop_Transfer();
    EXPECT_EQ(link_->Command.load(), cmd::Idle);
}

// One refusal or one bad checksum is survived by resending; a block that keeps
// failing ends the transfer after Max_Block_Tries.
TEST_F(ArmUsb, RetriesAreBounded) {
    // `write` tells whether the fault strikes the write or the read-back. With "2:0" the second
    // block keeps failing, so only one block is counted; with plain "2" the resend gets through
    // and all three are.
    struct Case {
        const char* fault;
        bool write;
        bool failed;
        int blocks;
    } cases[] = {
        {"no-ack=2", true, false, 3},        {"no-ack=2:0", true, true, 1},
        {"bad-checksum=2", false, false, 3}, {"bad-checksum=2:0", false, true, 1},
        {"garbage", false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Start({QStringLiteral("--fault"), QString::fromLatin1(c.fault)});
        if (testing::Test::HasFatalFailure())
            return;
        const std::string fw = Pattern(300, 4);
        ASSERT_TRUE(Write_Firmware(fw).ok());
        if (c.write) {
            // Set even when the resend succeeded, so it marks that an error occurred;
            // Last_Transfer_Failed tells whether the transfer was lost.
            EXPECT_EQ(link_->Error_Flag.load(), 1);
            EXPECT_EQ(link_->Last_Transfer_Failed(), c.failed);
            EXPECT_EQ(link_->Block_Count.load(), c.blocks);
            if (!c.failed) {
                // Must come before Stop, as the read needs a running simulator, while the dump
                // below is written only when it ends.
                EXPECT_EQ(Read_Back(TRegion_Kind::Firmware, 300).substr(0, 300), fw);
                // A block sent twice is counted once in the information block.
                sim_->Stop();
                EXPECT_EQ(sim_->Dump("info_block.bin"), Info_Block_Of(fw));
            }
        } else {
            const std::string back = Read_Back(TRegion_Kind::Firmware, 300);
            EXPECT_EQ(link_->Last_Transfer_Failed(), c.failed);
            EXPECT_EQ(link_->Block_Count.load(), c.blocks);
            if (!c.failed) {
                EXPECT_EQ(back.substr(0, 300), fw);
            }
        }
        // The link goes first. Otherwise the next Start would replace the simulator while the old
        // link still had its port open.
        link_.reset();
        sim_.reset();
    }
}

TEST_F(ArmUsb, ResetAndStopEndATransferThatGetsNoAnswer) {
    Start({QStringLiteral("--fault"), QStringLiteral("silent-ack=1:0")});
    sim_->Put("fw.sim", Pattern(512, 5));
    ASSERT_TRUE(link_->Write_File(TRegion_Kind::Firmware, sim_->File("fw.sim")).ok());
    ASSERT_TRUE(sim_->Wait_For_Output("answer withheld", 10000, 1)); // the first line is out
    link_->Reset_Link();
    // The limit is far below the 11 s answer wait, so only the reset can have ended the transfer
    // in time.
    EXPECT_TRUE(Wait_Idle(*link_, 1s));
    EXPECT_EQ(link_->Block_Count.load(), 0);

    ASSERT_TRUE(link_->Write_File(TRegion_Kind::Firmware, sim_->File("fw.sim")).ok());
    // The log still holds the first transfer's line, so waiting for one would return before the
    // second transfer had sent anything.
    ASSERT_TRUE(sim_->Wait_For_Output("answer withheld", 10000, 2));
    const auto t0 = std::chrono::steady_clock::now();
    link_->Stop_Transfer();
    // No Wait_Idle here: the link must already be idle when Stop_Transfer returns.
    EXPECT_EQ(link_->Command.load(), cmd::Idle);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms); // no 11 s answer wait
}

// Needs no fixture, since no simulator runs: the path does not exist, and the reason must name the
// port for the user.
TEST(ArmUsbPort, PortThatCannotBeOpenedFailsTheBootEntry) {
    Tarm_SER link("/nonexistent/ttyKOLVEX", Fast_Link());
    TNo_Pump pump;
    const TBring_Up_Result r = link.Bring_Up(pump);
    EXPECT_EQ(r.outcome, TBring_Up_Result::Port_Error);
    EXPECT_NE(r.reason.find("ttyKOLVEX"), std::string::npos) << r.reason;
    EXPECT_EQ(link.Connected.load(), 0);
}
