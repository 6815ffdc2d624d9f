// The bank layout against one known bank set, written out byte by byte: the
// worked example's bank_ParGen.bin (250000 bit/s CAN, 115200 bit/s serial,
// even parity, address 5, 2 frames, 2 registers, 2000 ms timeout on register
// 100, send on RTR; checksum 1447) and its records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BankLayout.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Builds the whole 2048-byte image, zero except for the head and the checksum. Numbers are stored
// low byte first: 0x90 0xD0 0x03 0x00 reads as 0x0003D090, 250000. The number after each row is
// the offset of its first byte, so the 0x05 in the second row sits at 12 + 8 = 20.
TBytes Worked_Example_ParGen() {
    TBytes b(2048, 0);
    const TBytes head = {
        0x90, 0xD0, 0x03, 0x00, 0x90, 0xD0, 0x03, 0x00, 0x00, 0xC2, 0x01, 0x00, // 0
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, // 12
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 24
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // 36
        0xD0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 48
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 60
        0xD0, 0x07, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 72
    };
    std::copy(head.begin(), head.end(), b.begin());
    // The checksum is the plain sum of the bytes before it: 1447 is 0x05A7, again low byte first.
    // A change to any value in the head needs these two bytes and the 1447 in the cases changed
    // with it.
    b[2044] = 0xA7;
    b[2045] = 0x05;
    return b;
}

// Two records of 8 bytes: a four-byte Id, the length, the flags and two zero bytes. The second Id
// reads 0x80000201, so the top bit marks a 29-bit Id and the rest is 0x201.
const TBytes Worked_Example_CAN = {0x81, 0x01, 0x00, 0x00, 0x08, 0x11, 0x00, 0x00,
                                   0x01, 0x02, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00};
// Two records of 8 bytes: three 16-bit numbers, one byte holding two data byte positions, one in
// each half, and the flags.
const TBytes Worked_Example_REG = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06,
                                   0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF2, 0x08};

} // namespace

TEST(BankLayout, ParGenFieldsOfAKnownBank) {
    const TBytes b = Worked_Example_ParGen();
    // A wrong size ends the test here, before a field is read from the image.
    ASSERT_EQ(b.size(), ParGen_Image_Size);
    const TParGen_Record g = Get_ParGen_Record(b);
    const struct {
        const char* field;
        std::uint32_t got, want;
    } cases[] = {
        {"CAN_Rate", g.CAN_Rate, 250000},
        {"CAN_Rate_Copy", g.CAN_Rate_Copy, 250000},
        {"Serial_Rate", g.Serial_Rate, 115200},
        {"Parity", g.Parity, 2},
        {"Device_Address", g.Device_Address, 5},
        {"Frame_Count", g.Frame_Count, 2},
        {"Register_Count", g.Register_Count, 2},
        {"Timeout_Ms", g.Timeout_Ms, 2000},
        {"Timeout_Ms_Copy", g.Timeout_Ms_Copy, 2000},
        {"Timeout_Register", g.Timeout_Register, 100},
        {"Send_On_RTR", g.Send_On_RTR, 1},
        {"stored checksum", ParGen_Stored_Checksum(b), 1447},
        {"checksum of the bytes", ParGen_Checksum(b), 1447},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.field;

    // Writing the fields back into a blank image gives the known bytes.
    TBytes again(ParGen_Image_Size, 0);
    // The image starts as zeros and the known bank has a checksum, so this call has to write the
    // checksum as well as the fields for the two to match.
    Put_ParGen_Record(again, g);
    EXPECT_EQ(again, b);
}

TEST(BankLayout, ReservedBytesAreThoseOutsideTheFields) {
    // Each reserved byte adds one. The total alone would not notice a field that moved, so the
    // offsets below pin the edges of each gap.
    std::size_t reserved = 0;
    for (std::size_t at = 0; at < ParGen_Image_Size; ++at)
        reserved += ParGen_Reserved(at);
    // 2044 bytes before the checksum, 11 fields of 4 bytes.
    EXPECT_EQ(reserved, 2044u - 44u);
    // First or last bytes of the gaps: 16 follows the fields at 0 to 15, and 39 comes just before
    // those at 40 to 51.
    for (std::size_t at : {16u, 24u, 39u, 52u, 71u, 84u, 2043u})
        EXPECT_TRUE(ParGen_Reserved(at)) << at;
    // The checksum at 2044 to 2047 counts as not reserved, although it is not one of the 11
    // fields.
    for (std::size_t at : {0u, 15u, 20u, 23u, 40u, 51u, 72u, 83u, 2044u, 2047u})
        EXPECT_FALSE(ParGen_Reserved(at)) << at;
}

TEST(BankLayout, RecordsOfAKnownBank) {
    const TFrame_Record rx = Get_Frame_Record(Worked_Example_CAN, 0);
    const TFrame_Record tx = Get_Frame_Record(Worked_Example_CAN, 1);
    EXPECT_EQ(rx.Id, 0x181u);
    EXPECT_EQ(rx.Length, 8);
    // The stored byte is 0x11, so both flags must be there and no other bit.
    EXPECT_EQ(rx.Flags, Frame_Flag_Receive | Frame_Flag_Cancel_On_Timeout);
    EXPECT_EQ(tx.Id, 0x201u | Frame_Id_29_Bits);
    EXPECT_EQ(tx.Length, 4);
    EXPECT_EQ(tx.Flags, 0);

    const TRegister_Record r0 = Get_Register_Record(Worked_Example_REG, 0);
    const TRegister_Record r1 = Get_Register_Record(Worked_Example_REG, 1);
    EXPECT_EQ(r0.Index, 10);
    EXPECT_EQ(r0.Record, 0);
    EXPECT_EQ(r0.Record_Copy, 0);
    EXPECT_EQ(High_Position(r0.Bytes), 0); // data byte 1
    EXPECT_EQ(Low_Position(r0.Bytes), 1);  // data byte 2
    EXPECT_EQ(r0.Flags, Reg_Flag_Cancel_After_Read | Reg_Flag_Cancel_Input_Reg);
    EXPECT_EQ(r1.Index, 20);
    EXPECT_EQ(r1.Record, 1);
    EXPECT_EQ(r1.Record_Copy, 1);
    // The stored byte is 0xF2: the high half, 0xF, means that no data byte is used, and the low
    // half is position 2.
    EXPECT_EQ(High_Position(r1.Bytes), No_Byte);
    EXPECT_EQ(Low_Position(r1.Bytes), 2);
    EXPECT_EQ(r1.Flags, Reg_Flag_Send_Frame);

    // Blank buffers, so the comparisons below also show that the bytes outside the fields stay
    // zero.
    TBytes can(2 * Record_Size, 0), reg(2 * Record_Size, 0);
    Put_Frame_Record(can, 0, rx);
    Put_Frame_Record(can, 1, tx);
    Put_Register_Record(reg, 0, r0);
    Put_Register_Record(reg, 1, r1);
    EXPECT_EQ(can, Worked_Example_CAN);
    EXPECT_EQ(reg, Worked_Example_REG);
    EXPECT_EQ(Byte_Positions(No_Byte, 2), 0xF2);
}

// The names the converter, the updaters' messages and the backup note use.
TEST(BankLayout, BankNamesInTheConvertersOrder) {
    EXPECT_STREQ(Bank_Names[0], "bank_ParGen.bin");
    EXPECT_STREQ(Bank_Names[1], "bank_CAN.bin");
    EXPECT_STREQ(Bank_Names[2], "bank_REG.bin");
    EXPECT_EQ(Bank_Names_Listed(), "bank_ParGen.bin, bank_CAN.bin, bank_REG.bin");
}
