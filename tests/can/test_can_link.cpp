// TUSB_CAN against the simulated adapter and converter over a pseudo-terminal.
#include "CanTestRig.h"
#include "Wait_For.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

using namespace can_test;
using bootlink::TRegion_Kind;
using kolvex::can::TUSB_CAN;

namespace {

// The connection may come up after Open_Port has returned, so tests wait here before the first
// command. A failed ASSERT leaves only this helper; the calling test goes on.
void Connect(TUSB_CAN& link) {
    link.Open_Port();
    ASSERT_TRUE(Wait_For([&] { return link.Connected.load() == 1; }, std::chrono::seconds(10)));
}

// Command returns to 0 when a transfer ends, whether well or badly. True therefore says only that
// the worker is idle; success has to be read from Error_Flag and Transfer_Failed.
bool Wait_Idle(TUSB_CAN& link, int seconds = 20) {
    return Wait_For([&] { return link.Command.load() == 0; }, std::chrono::seconds(seconds));
}

// The search goes upwards from 20000, so a converter at 50000 costs one silent rate first. Every
// rate the adapter was set to is checked as well as the boot requests, because a skipped rate must
// not even be selected.
TEST(CanLinkBoot, SearchFindsTheConverterAtItsRateAndNeverTries5000Or10000) {
    struct Case {
        std::uint32_t converter_rate;
        int found_index;
        std::vector<std::uint32_t> requests;
    } cases[] = {
        {20000, 3, {20000}},
        // one silent rate before it, waited for with the protocol's bound
        {50000, 4, {20000, 50000}},
    };
    for (const auto& c : cases) {
        TSim_Rig rig(c.converter_rate);
        ASSERT_EQ(rig.open_error, "");
        TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
        Connect(link);
        const auto result = link.Enter_Boot(0);
        EXPECT_EQ(result.port.reason, "");
        EXPECT_EQ(result.index, c.found_index);
        const auto trace = rig.server.Trace();
        EXPECT_EQ(trace.boot_requests_at, c.requests);
        for (std::uint32_t rate : trace.adapter_rates) {
            EXPECT_NE(rate, 5000u);
            EXPECT_NE(rate, 10000u);
        }
        // One presence query is counted in both cases, although the second one tries two rates.
        EXPECT_EQ(trace.presence_queries, 1);
    }
}

// The index comes back as it was given, so 1 stays 1 although it is sent at 250000.
TEST(CanLinkBoot, GivenIndexGoesStraightToItsRate) {
    struct Case {
        int index;
        std::uint32_t rate;
    } cases[] = {{8, 250000}, {1, 250000}, {11, 1000000}};
    for (const auto& c : cases) {
        TSim_Rig rig(c.rate);
        TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
        Connect(link);
        EXPECT_EQ(link.Enter_Boot(c.index).index, c.index);
        const auto trace = rig.server.Trace();
        // After the boot request the adapter is moved to 1000000, whatever the first rate was.
        // With index 11 the same rate is therefore set twice.
        EXPECT_EQ(trace.adapter_rates, (std::vector<std::uint32_t>{c.rate, 1000000}));
        EXPECT_EQ(trace.boot_requests_at, std::vector<std::uint32_t>{c.rate});
        EXPECT_EQ(trace.setup_lines, 5); // the rate line is counted apart
    }
}

// Silence is told apart from a port fault: the index is -1 but the port's reason stays empty. The
// packets add up as 3 + 1 + 2 * 3 = 10.
TEST(CanLinkBoot, ConverterAtAnotherRateIsNotFoundAfterTwoQueries) {
    TSim_Rig rig(125000);
    TUSB_CAN link(rig.server.Slave_Name(), Silent_Timing());
    Connect(link);
    const auto result = link.Enter_Boot(8);
    EXPECT_EQ(result.index, -1);
    EXPECT_EQ(result.port.reason, "");
    // 3 wake frames, the boot request, two presence queries of 2 frames + end frame.
    EXPECT_EQ(rig.server.Trace().packets, 10);
}

TEST(CanLinkBoot, PortThatDidNotOpenFailsWithTheSerialLayersError) {
    TUSB_CAN link("/nonexistent/can-adapter", Fast_Timing());
    link.Open_Port();
    // A port that fails to open gives no event to wait for, so the test lets the whole connecting
    // time pass before it checks that Connected is still 0.
    std::this_thread::sleep_for(link.Timing().connect_wait);
    EXPECT_EQ(link.Connected.load(), 0);
    const auto result = link.Enter_Boot(8);
    EXPECT_EQ(result.index, -1);
    EXPECT_NE(result.port.reason.find("Cannot write to /nonexistent/can-adapter"),
              std::string::npos);
}

// Writes `image` as firmware, optionally with one block refused once.
struct TWrite_Run {
    // The byte sum over the image and the address just past its last byte, as the link reports
    // them after the transfer.
    std::uint32_t info_sum, info_end;
    int blocks;
    // What the simulated converter holds from 0x8000 on, cut to the image's length.
    std::string memory;
};

// Runs a whole firmware write on a fresh rig, so that two runs can be compared without one leaving
// state for the other. The checks inside demand success even when a fault was injected, so only
// faults that a resend overcomes may be passed in.
TWrite_Run Write_Firmware(const std::string& image, std::vector<sim::TFault> faults) {
    TSim_Rig rig(250000, std::move(faults));
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    EXPECT_EQ(link.Enter_Boot(8).index, 8);
    const auto dir = Temp_Folder("fw");
    Write(dir / "fw.sim", image);
    const auto started = link.Write_File(TRegion_Kind::Firmware, (dir / "fw.sim").string());
    EXPECT_TRUE(started.ok());
    EXPECT_EQ(started.length, image.size());
    EXPECT_TRUE(Wait_Idle(link));
    EXPECT_EQ(link.Error_Flag.load(), 0); // a block that succeeded on its second try
    EXPECT_EQ(link.Transfer_Failed.load(), 0);
    // The converter is kept in a local object because the reference taken from Program() on the
    // next line must not outlive it.
    const sim::TConverter_Core converter = rig.Core();
    const auto& program = converter.Program();
    return {link.Info_Sum, link.Info_End, link.Block_Count,
            std::string(program.begin() + 0x8000, program.begin() + 0x8000 + image.size())};
}

// 200 bytes make three blocks of 64 and one of 8, so four blocks are expected. The fault refuses
// the second block once; sum and count must take in each block once, not each attempt.
TEST(CanLinkTransfer, InfoSumIsTheSameWhenABlockWasSentTwice) {
    const std::string image = Random_Bytes(200, 7);
    const TWrite_Run clean = Write_Firmware(image, {});
    const TWrite_Run resent = Write_Firmware(image, {{sim::TFault_Kind::No_Ack, 2, 1}});
    std::uint32_t sum = 0;
    // The loop variable is unsigned so that bytes from 0x80 upwards add their full value and do
    // not count as negative.
    for (unsigned char c : image)
        sum += c;
    EXPECT_EQ(clean.info_sum, sum);
    EXPECT_EQ(resent.info_sum, sum);
    EXPECT_EQ(clean.info_end, 0x8000u + 200);
    EXPECT_EQ(clean.blocks, 4);
    EXPECT_EQ(resent.blocks, 4);
    EXPECT_EQ(clean.memory, image);
    EXPECT_EQ(resent.memory, image);
}

// With 0 as its last value the fault does not wear off, unlike the 1 used above. Of the five
// blocks in 300 bytes only the first is taken: the count stays 1 and the address stays at the
// refused block, 0x8000 + 64.
TEST(CanLinkTransfer, BlockRefusedTenTimesEndsTheTransferAsFailed) {
    TSim_Rig rig(250000, {{sim::TFault_Kind::No_Ack, 2, 0}});
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    ASSERT_EQ(link.Enter_Boot(8).index, 8);
    const auto dir = Temp_Folder("refused");
    Write(dir / "fw.sim", Random_Bytes(300, 3));
    ASSERT_TRUE(link.Write_File(TRegion_Kind::Firmware, (dir / "fw.sim").string()).ok());
    ASSERT_TRUE(Wait_Idle(link));
    EXPECT_EQ(link.Error_Flag.load(), 1);
    EXPECT_EQ(link.Transfer_Failed.load(), 1);
    EXPECT_EQ(link.Block_Count.load(), 1);
    EXPECT_EQ(link.Address.load(), 0x8000u + 64);
}

TEST(CanLinkTransfer, ReadsSkipForeignReportsAndRetryBrokenOnes) {
    // Foreign reports in every answer and the second read's answer spoilt once.
    TSim_Rig rig(250000, {{sim::TFault_Kind::Bad_Checksum, 2, 1}}, true);
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    ASSERT_EQ(link.Enter_Boot(8).index, 8);
    ASSERT_TRUE(link.Read_Protection().ok());
    ASSERT_TRUE(Wait_Idle(link));
    // The spoilt answer was read again, and a retry that succeeds leaves no error behind.
    EXPECT_EQ(link.Error_Flag.load(), 0);
    EXPECT_EQ(link.Protection_Word.load(), Protection);

    const auto dir = Temp_Folder("read");
    const std::string image = Random_Bytes(130, 5);
    Write(dir / "bank.bin", image);
    ASSERT_TRUE(link.Write_File(TRegion_Kind::CAN, (dir / "bank.bin").string()).ok());
    ASSERT_TRUE(Wait_Idle(link));
    // The length asked for is rounded up to blocks of 64, so 130 bytes bring back three blocks, or
    // 192 bytes. Only the first 130 can be compared with the image.
    ASSERT_TRUE(link.Read_To_File(TRegion_Kind::CAN, 130, (dir / "back.b79").string()).ok());
    ASSERT_TRUE(Wait_Idle(link));
    EXPECT_EQ(link.Transfer_Failed.load(), 0);
    std::ifstream in(dir / "back.b79", std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(back.size(), 192u); // whole blocks
    EXPECT_EQ(back.substr(0, 130), image);
}

TEST(CanLinkTransfer, ProjectBlockWriteAndRead) {
    TSim_Rig rig;
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    ASSERT_EQ(link.Enter_Boot(8).index, 8);
    // The buffer is filled with 0xFF first, so bytes beyond the 16 of the project block are not
    // left over from earlier use.
    link.Small_Block.fill(0xFF);
    // Only nine values are listed; the language sets the other seven to zero, which completes the
    // 16-byte block.
    const std::uint8_t block[16] = {0x90, 0xD0, 0x03, 0, 0x40, 0x42, 0x0F, 0, 0x55};
    std::copy(std::begin(block), std::end(block), link.Small_Block.begin());
    ASSERT_TRUE(link.Write_Small(16, 0, 1).ok());
    ASSERT_TRUE(Wait_Idle(link));
    EXPECT_EQ(link.Error_Flag.load(), 0);
    ASSERT_TRUE(link.Read_Project_Block().ok());
    ASSERT_TRUE(Wait_Idle(link));
    EXPECT_EQ(link.Done_Flag.load(), 1);
    EXPECT_EQ(link.Error_Flag.load(), 0);
    const auto bytes = link.Project_Bytes();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), std::begin(block)));
    // A small write is limited to one block of 64 bytes. 65 is refused at the start, so there is
    // no transfer to wait for.
    EXPECT_EQ(link.Write_Small(65, 0, 1).code, bootlink::TStart_Result::File_Error);
}

// The missing file is tried first, while the link is idle, since a busy link would answer Busy.
// The 640 bytes that follow are ten blocks, which keep the worker occupied while the next two
// starts are tried; a wait in between would let it finish.
TEST(CanLinkTransfer, StartsAreRefusedWhileBusyOrWithoutTheirFile) {
    TSim_Rig rig;
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    ASSERT_EQ(link.Enter_Boot(8).index, 8);
    EXPECT_EQ(link.Write_File(TRegion_Kind::Firmware, "/nonexistent/fw.sim").code,
              bootlink::TStart_Result::File_Error);
    const auto dir = Temp_Folder("busy");
    Write(dir / "fw.sim", Random_Bytes(640, 1));
    ASSERT_TRUE(link.Write_File(TRegion_Kind::Firmware, (dir / "fw.sim").string()).ok());
    EXPECT_EQ(link.Read_Protection().code, bootlink::TStart_Result::Busy);
    EXPECT_EQ(link.Read_To_File(TRegion_Kind::CAN, 64, (dir / "x").string()).code,
              bootlink::TStart_Result::Busy);
    link.Close_Port(); // ends the worker in the middle of the transfer
    // Closing in mid-transfer must also clear the command, or the link would look busy for good.
    EXPECT_EQ(link.Command.load(), 0);
}

TEST(CanLinkWorker, IdleWorkerSleeps) {
    TSim_Rig rig;
    TUSB_CAN link(rig.server.Slave_Name(), Fast_Timing());
    Connect(link);
    // Measures processor time of the whole process, all threads together, so the worker's share is
    // included without reaching into it.
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double before = cpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A worker that polled without sleeping would use about 500 ms here; the limit of 50 leaves a
    // tenth of that for other threads.
    EXPECT_LT(cpu() - before, 50.0) << "ms of CPU in 500 ms of waiting";
}

} // namespace
