// The way back from bank files: decompile, consistency checks, differences.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "UBank_Differences.h"
#include "UBank_Read.h"
#include "UDecompile.h"

namespace {

// Compiles the project in the folder of p and returns the three bank images. It returns a value,
// so it can only use EXPECT: an ASSERT needs a void function. After a failure the caller carries
// on with whatever images holds, and the reason is in the log.
TBank_Images Compile(const TTemp_Project& p) {
    TBank_Images images;
    kolvex::Status s = Compile_Banks(Project_Files(p.Folder()), images);
    EXPECT_TRUE(s) << s.reason;
    return images;
}

// Takes images rather than a project, so a test can spoil them between compiling and decoding.
// Like Compile, it notes a failure and still returns.
TBank_Content Decode(const TBank_Images& images) {
    TBank_Content c;
    kolvex::Status s = Decode_Banks(images, c);
    EXPECT_TRUE(s) << s.reason;
    return c;
}

// Compile -> decode -> decompile into a new folder -> compile again.
void Expect_Round_Trip(const TTemp_Project& p) {
    TBank_Images first = Compile(p);
    TProject_Content content;
    kolvex::Status s = Decompile_Banks(Decode(first), content);
    // An ASSERT in this helper leaves only the helper. The calling test goes on with its next
    // block, though it is already marked as failed.
    ASSERT_TRUE(s) << s.reason;
    TTemp_Project again;
    s = Write_Project_Content(again.Path("project"), content);
    ASSERT_TRUE(s) << s.reason;
    TBank_Images second;
    s = Compile_Banks(Project_Files(again.Path("project")), second);
    ASSERT_TRUE(s) << s.reason;
    EXPECT_EQ(second.ParGen, first.ParGen);
    EXPECT_EQ(second.CAN, first.CAN);
    EXPECT_EQ(second.REG, first.REG);
}

// Writes v with its lowest byte first: 125000 is 0x0001E848, so it is stored as 48 E8 01 00. The
// four bytes from at onwards must already exist in b, because nothing is resized.
void Set_U32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Makes a changed parameter image consistent again. The sum covers bytes 0 to 2043 and goes into
// bytes 2044 to 2047, which it leaves out of itself, so p must hold 2048 bytes. Call it after the
// last change to the image.
void Fix_Checksum(std::vector<std::uint8_t>& p) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i)
        sum += p[i];
    Set_U32(p, 2044, sum);
}

} // namespace

TEST(Decompile, RoundTripGivesTheSameBanks) {
    {
        // Each block has a project of its own, so the files put there for one case cannot leak
        // into the next.
        TTemp_Project p;
        Put_Worked_Example(p);
        Expect_Round_Trip(p);
    }
    {
        TTemp_Project p;
        Put_Largest_Project(p);
        Expect_Round_Trip(p);
    }
    {
        TTemp_Project p; // no files at all
        Expect_Round_Trip(p);
    }
    {
        // Odd but compilable values: a timeout whose product wraps, list
        // positions outside their lists, a 29-bit CobID with bit 30 set on a
        // receive frame.
        TTemp_Project p;
        p.Put(Name_ParGen, "<GeneralParameter><TimeOut_Data>5000000</TimeOut_Data>"
                           "<Par_Ser>-1</Par_Ser><BaudRateCAN>12</BaudRateCAN>"
                           "</GeneralParameter>");
        // 0x40000123 is 0x40000000, which is bit 30, plus 0x123. The largest 29-bit identifier is
        // 0x1FFFFFFF, so the extra bit lies above the identifier and must still survive the round
        // trip.
        p.Put(Name_RCobDef, "<COBID><row CobID=\"0x40000123\" Dimensin=\"3\" "
                            "Type=\"CAN 2.0B 29bits\" Cancel=\"Y\"/></COBID>");
        Expect_Round_Trip(p);
    }
}

TEST(Decompile, WorkedExampleReadsAsTheEditorsWriteIt) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TProject_Content c;
    ASSERT_TRUE(Decompile_Banks(Decode(Compile(p)), c));
    // The parameters come back as the texts of the project file. BaudRateCAN is a position in a
    // list, not a rate: 6 stands for 250000 bit/s, as the difference test further down shows.
    EXPECT_EQ(c.ParGen.BaudRateCAN, "6");
    EXPECT_EQ(c.ParGen.TimeOut_Data, "2");
    EXPECT_EQ(c.ParGen.Baud_Ser, "7");
    EXPECT_EQ(c.ParGen.Cancel_Data, "1");
    EXPECT_EQ(c.ParGen.Can_Data_Inp_Reg, "0");
    ASSERT_EQ(c.Receive_Frames.size(), 1u);
    EXPECT_EQ(c.Receive_Frames[0], (TCob_Row{"0x181", "8", Type_11_Bits, "Y", "", ""}));
    ASSERT_EQ(c.Transmit_Frames.size(), 1u);
    // The 29-bit identifier is written with eight hex digits and the 11-bit one above with three,
    // so 0x201 in the two formats cannot be mistaken for each other.
    EXPECT_EQ(c.Transmit_Frames[0], (TCob_Row{"0x00000201", "4", Type_29_Bits, "", "N", ""}));
    ASSERT_EQ(c.Receive_Map.size(), 1u);
    // PosComp packs two byte numbers as 16 * high + low, counted from 1, with 0 for none. Here 18
    // = 16 * 1 + 2, so register 10 holds bytes 1/2 of the first receive frame.
    EXPECT_EQ(c.Receive_Map[0], (TInfo_Row{"10", "1", "18", std::nullopt}));
    // The example sends on every write, so the banks cannot say what the
    // register was set to: it gets what the editors give a new one.
    ASSERT_EQ(c.Transmit_Map.size(), 1u);
    // PosComp 3 = 16 * 0 + 3: the high half has no byte and the low half goes to byte 3 of the
    // frame.
    EXPECT_EQ(c.Transmit_Map[0], (TInfo_Row{"20", "1", "3", "0"}));
}

// With "write CAN on request" on, each transmit register keeps its own choice.
TEST(Decompile, SendOnWriteIsReadBackWhenTheBanksHoldIt) {
    TTemp_Project p;
    p.Put(Name_ParGen, "<GeneralParameter><Write_CAN_on_Req>1</Write_CAN_on_Req>"
                       "</GeneralParameter>");
    p.Put(Name_TCobDef, "<COBID><row CobID=\"0x201\" Dimensin=\"8\" RTR=\"N\" "
                        "Type=\"CAN 2.0A 11bits\"/></COBID>");
    p.Put(Name_TInfoCob, "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\" "
                         "Write_CAN_Frame=\"0\"/><row Index=\"2\" NrPdo=\"1\" PosComp=\"52\" "
                         "Write_CAN_Frame=\"1\"/></TInfoCob>");
    TProject_Content c;
    ASSERT_TRUE(Decompile_Banks(Decode(Compile(p)), c));
    EXPECT_EQ(c.ParGen.Write_CAN_on_Req, "1");
    ASSERT_EQ(c.Transmit_Map.size(), 2u);
    EXPECT_EQ(c.Transmit_Map[0].Write_CAN_Frame, "0");
    EXPECT_EQ(c.Transmit_Map[1].Write_CAN_Frame, "1");
    Expect_Round_Trip(p);
}

TEST(Decompile, RefusesWhatTheCompilerCannotHaveMade) {
    TTemp_Project p;
    Put_Worked_Example(p);
    const TBank_Images good = Compile(p);
    // The text in why must occur in the reason given by Decode_Banks, so a refusal on other
    // grounds does not pass. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    struct TCase {
        const char* why;
        void (*spoil)(TBank_Images&);
    };
    // Each change is meant to trip one check only. Changes to ParGen therefore end with
    // Fix_Checksum, or the checksum would be refused first; only the first case leaves it out, to
    // reach that very check. Where a value is stored twice, one case makes the copies disagree and
    // the next sets both alike, so that the value itself is judged: REG[4] = 1 breaks the match
    // with REG[2], while 7 in both names a record that does not exist. The worked example has two
    // frames, so a count of 3 is wrong.
    const TCase cases[] = {
        {"checksum", [](TBank_Images& b) { b.ParGen[100] = 1; }},
        {"reserved byte 100", [](TBank_Images& b) { b.ParGen[100] = 1, Fix_Checksum(b.ParGen); }},
        {"holds 2047 bytes", [](TBank_Images& b) { b.ParGen.pop_back(); }},
        {"copies of the CAN bit rate",
         [](TBank_Images& b) { Set_U32(b.ParGen, 4, 125000), Fix_Checksum(b.ParGen); }},
        {"CAN bit rate 123",
         [](TBank_Images& b) {
             // Both copies of the rate get 123. With only one changed, the check that compares
             // them would answer instead.
             Set_U32(b.ParGen, 0, 123), Set_U32(b.ParGen, 4, 123), Fix_Checksum(b.ParGen);
         }},
        {"counts 3 frames",
         [](TBank_Images& b) { Set_U32(b.ParGen, 40, 3), Fix_Checksum(b.ParGen); }},
        {"whole number of 8-byte records", [](TBank_Images& b) { b.CAN.push_back(0); }},
        {"follows a transmit frame", [](TBank_Images& b) { std::swap(b.CAN[5], b.CAN[13]); }},
        {"names two different frames", [](TBank_Images& b) { b.REG[4] = 1; }},
        {"names frame record 7", [](TBank_Images& b) { b.REG[2] = b.REG[4] = 7; }},
        {"has flags 0x40", [](TBank_Images& b) { b.REG[15] = 0x40; }},
        {"send on RTR", [](TBank_Images& b) { Set_U32(b.ParGen, 80, 2), Fix_Checksum(b.ParGen); }},
    };
    for (const TCase& c : cases) {
        // Every case spoils a fresh copy, so the changes do not add up from one case to the next.
        TBank_Images bad = good;
        c.spoil(bad);
        TBank_Content content;
        kolvex::Status s = Decode_Banks(bad, content);
        EXPECT_FALSE(s) << c.why;
        EXPECT_NE(s.reason.find(c.why), std::string::npos) << c.why << ": " << s.reason;
    }
}

// A converter written by an earlier compiler may hold a parity number outside
// the list: its banks are read as found, but no project compiles back to them.
TEST(Decompile, ParityOutsideTheListIsReadButNotDecompiled) {
    TTemp_Project p;
    Put_Worked_Example(p);
    for (std::uint32_t parity : {3u, 100u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(parity);
        TBank_Images images = Compile(p);
        // Parity is the 32-bit value at offset 12. The checksum is put right afterwards, so the
        // decoder has no other ground to refuse the image.
        Set_U32(images.ParGen, 12, parity), Fix_Checksum(images.ParGen);
        TBank_Content content;
        ASSERT_TRUE(Decode_Banks(images, content));
        EXPECT_EQ(content.Parity, parity);
        TProject_Content project;
        kolvex::Status s = Decompile_Banks(content, project);
        EXPECT_FALSE(s);
        // std::to_string on an unsigned value gives 4294967295 for 0xFFFFFFFF, so the reason has
        // to print the parity unsigned and not as -1.
        EXPECT_NE(s.reason.find("parity " + std::to_string(parity)), std::string::npos) << s.reason;
    }
}

TEST(Decompile, ReadingNamesTheMissingOrOversizedFile) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TBank_Images images = Compile(p);
    ASSERT_TRUE(Write_Bank_Files(p.Folder(), images));
    TBank_Images read;
    // Write_Bank_Files is given the project folder and puts the files into its bin folder, whereas
    // Read_Bank_Files is given the bin folder itself.
    ASSERT_TRUE(Read_Bank_Files(p.Path("bin"), read));
    EXPECT_EQ(read.REG, images.REG);

    // 4097 is one byte more than the region of 4096, the smallest size that must be refused.
    p.Put("bin/bank_CAN.bin", std::string(4097, '\0'));
    kolvex::Status s = Read_Bank_Files(p.Path("bin"), read);
    EXPECT_NE(s.reason.find("bank_CAN.bin holds 4097 bytes, more than its region of 4096"),
              std::string::npos)
        << s.reason;
    std::filesystem::remove(p.Path("bin/bank_REG.bin"));
    std::filesystem::remove(p.Path("bin/bank_CAN.bin"));
    // Both files are gone, yet the reason is expected to name bank_CAN.bin, so that file has to be
    // looked for before bank_REG.bin.
    s = Read_Bank_Files(p.Path("bin"), read);
    EXPECT_NE(s.reason.find("bank_CAN.bin not found in"), std::string::npos) << s.reason;
}

TEST(Decompile, NeverOverwritesAProject) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TProject_Content c;
    ASSERT_TRUE(Decompile_Banks(Decode(Compile(p)), c));
    // The text is kept from before the write, because a refusal that came after some files had
    // been replaced would still return a failed status.
    const std::string before = p.Get(Name_TInfoCob);
    kolvex::Status s = Write_Project_Content(p.Folder(), c);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("exists already"), std::string::npos) << s.reason;
    EXPECT_EQ(p.Get(Name_TInfoCob), before);
}

TEST(Diff, NamesParametersFramesAndRegistersAsTheUserKnowsThem) {
    // The first argument of Describe_Differences is worded as the project and the second as the
    // banks, so a plays the project and b the banks.
    TTemp_Project a, b;
    for (const TTemp_Project* p : {&a, &b})
        p->Put(Name_RCobDef,
               "<COBID><row CobID=\"0x281\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/>"
               "<row CobID=\"0x282\" Dimensin=\"4\" Type=\"CAN 2.0A 11bits\"/></COBID>");
    a.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>6</BaudRateCAN></GeneralParameter>");
    b.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>5</BaudRateCAN></GeneralParameter>");
    // 16 * 8 + 7 = bytes 8/7; 16 * 3 + 4 = bytes 3/4
    a.Put(Name_RInfoCob, "<RInfoCob><row Index=\"200\" NrPdo=\"1\" PosComp=\"135\"/>"
                         "<row Index=\"5\" NrPdo=\"2\" PosComp=\"16\"/></RInfoCob>");
    b.Put(Name_RInfoCob, "<RInfoCob><row Index=\"200\" NrPdo=\"2\" PosComp=\"52\"/></RInfoCob>");
    std::vector<std::string> lines = Describe_Differences(Decode(Compile(a)), Decode(Compile(b)));
    // Registers are listed by address although a gives 200 before 5, and frames are named by
    // identifier, not by row number. Only groups with a difference get a heading. PosComp 16 = 16
    // * 1 + 0 shows as bytes 1/-.
    const std::vector<std::string> expected = {
        "parameters:",
        "  CAN bit rate: 250000 bit/s in the project, 125000 bit/s in the banks",
        "receive:",
        "  register 5: frame 0x282 bytes 1/- in the project, not in the banks",
        "  register 200: frame 0x281 bytes 8/7 in the project, frame 0x282 bytes 3/4 in the banks",
    };
    EXPECT_EQ(lines, expected);

    b.Put(Name_RCobDef, "<COBID><row CobID=\"0x281\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/>"
                        "<row CobID=\"0x282\" Dimensin=\"6\" Type=\"CAN 2.0A 11bits\"/>"
                        "<row CobID=\"0x300\" Dimensin=\"2\" Type=\"CAN 2.0B 29bits\"/></COBID>");
    lines = Describe_Differences(Decode(Compile(a)), Decode(Compile(b)));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3],
              "  frame 0x282: length 4, 11-bit in the project, length 6, 11-bit in the banks");
    EXPECT_EQ(lines[4], "  frame 0x00000300: not in the project, length 2, 29-bit in the banks");
}

TEST(Diff, SameContentIsEqualAndAnotherOrderIsSaid) {
    TTemp_Project a, b;
    Put_Worked_Example(a);
    Put_Worked_Example(b);
    EXPECT_TRUE(Describe_Differences(Decode(Compile(a)), Decode(Compile(b))).empty());
    const std::string frames =
        "<COBID><row CobID=\"0x1\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/>"
        "<row CobID=\"0x2\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/></COBID>";
    // Both projects map the same registers to the same bytes and only the rows are swapped.
    // Compared address by address nothing differs, but the images are not the same, hence the
    // single line about order.
    a.Put(Name_RCobDef, frames);
    b.Put(Name_RCobDef, frames);
    a.Put(Name_RInfoCob, "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/>"
                         "<row Index=\"2\" NrPdo=\"2\" PosComp=\"18\"/></RInfoCob>");
    b.Put(Name_RInfoCob, "<RInfoCob><row Index=\"2\" NrPdo=\"2\" PosComp=\"18\"/>"
                         "<row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>");
    EXPECT_EQ(
        Describe_Differences(Decode(Compile(a)), Decode(Compile(b))),
        std::vector<std::string>{"order: the same frames and registers stand in another order"});
}

// A window gives the words from its text table; without one they are English.
TEST(Diff, WordsComeFromTheTextTableWhenGiven) {
    TTemp_Project a, b;
    a.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>6</BaudRateCAN></GeneralParameter>");
    b.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>5</BaudRateCAN></GeneralParameter>");
    b.Put(Name_RCobDef, "<COBID><row CobID=\"0x281\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\"/>"
                        "</COBID>");
    // Ten filler entries stand before the words, so word w is at index 10 + w and the last
    // argument passes that 10. A lookup that forgot the offset would show "?" in the output.
    std::vector<std::string> table(10, "?");
    // Every word prints its own number and its three places. A place that gets no argument stays
    // as %n, so the expected lines show both which word was used and what was put into it.
    for (int w = 0; w < int(TDiff_Word::Count); ++w)
        table.push_back("<" + std::to_string(w) + ":%1:%2:%3>");
    const std::vector<std::string> lines =
        Describe_Differences(Decode(Compile(a)), Decode(Compile(b)), &table, 10);
    // Words nest: in the second line, word 3 takes the parameter name (word 8) and the two rates,
    // each wrapped in word 17. The colon ending a heading is added outside the word.
    const std::vector<std::string> expected = {
        "<0:%1:%2:%3>:",
        "  <3:<8:%1:%2:%3>:<17:250000:%2:%3>:<17:125000:%2:%3>>",
        "<1:%1:%2:%3>:",
        "  <36:<25:0x281:%2:%3>:<5:%1:%2:%3>:<6:<27:8:%2:%3><29:%1:%2:%3>:%2:%3>>",
    };
    EXPECT_EQ(lines, expected);
}
