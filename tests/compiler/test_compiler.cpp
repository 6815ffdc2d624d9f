/*
 * Tests the compiler that turns a project's XML files into three binary banks: general parameters
 * (ParGen), frame records (CAN) and register records (REG). Most tests put small files into a
 * temporary project, run Compile_Banks and look at single bytes or words; some go on to
 * Write_Bank_Files, which puts the banks in the project's bin folder. ParGen has a fixed 2048
 * bytes and ends in a checksum, while CAN and REG grow by 8 bytes per record. Other tests cover
 * refusals, size limits and the agreement with the register editors and the project check.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../projectfiles/WorkedExample.h"
#include "UProjectCheck.h"
#include "USavebincc.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Reads a little-endian word; the caller makes sure that four bytes exist from at onwards.
std::uint32_t U32(const TBytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Wraps the given elements in the root element, so a case has to spell out just what it is about.
std::string ParGen_Xml(const std::string& elements) {
    return "<GeneralParameter>" + elements + "</GeneralParameter><!--SW_VERSION = 2.004-->";
}

std::string Cob_Xml(const std::string& rows) {
    return "<COBID>" + rows + "</COBID><!--SW_VERSION = 2.004-->";
}

// Uses EXPECT, so after a failed compilation the caller still gets the images and goes on. Tests
// that index into CAN or REG rely on the records being there.
TBank_Images Compile_Ok(const TTemp_Project& p) {
    TBank_Images images;
    kolvex::Status s = Compile_Banks(Project_Files(p.Folder()), images);
    EXPECT_TRUE(s) << s.reason;
    return images;
}

// The ParGen image with only the given 32-bit words set and its checksum.
TBytes ParGen_Image(const std::vector<std::pair<std::size_t, std::uint32_t>>& words) {
    // The first 2044 bytes are parameters, the last four the checksum. Words are given as byte
    // offset and value and stored lowest byte first.
    TBytes b(2048, 0);
    for (auto [at, v] : words)
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    // The checksum adds up single bytes, not words, and does not include itself.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i)
        sum += b[i];
    for (int i = 0; i < 4; ++i)
        b[2044 + std::size_t(i)] = std::uint8_t(sum >> (8 * i));
    return b;
}

} // namespace

TEST(Compiler, EmptyProjectGivesDefaultParametersAndEmptyTables) {
    TTemp_Project p;
    TBank_Images img = Compile_Ok(p);
    ASSERT_EQ(img.ParGen.size(), 2048u);
    // With no ParGen file the two CAN rates are 250000 (0x03D090) and the serial rate is 9600
    // (0x2580); the rest stays zero.
    const TBytes head = {0x90, 0xD0, 0x03, 0x00, 0x90, 0xD0, 0x03, 0x00, 0x80, 0x25, 0x00, 0x00};
    EXPECT_EQ(TBytes(img.ParGen.begin(), img.ParGen.begin() + 12), head);
    for (std::size_t i = 12; i < 2044; ++i)
        ASSERT_EQ(img.ParGen[i], 0) << "offset " << i;
    // Each 90 D0 03 adds up to 0x163, twice that is 0x2C6, and 80 25 adds 0xA5: 0x36B, stored as
    // 6B 03.
    EXPECT_EQ(TBytes(img.ParGen.begin() + 2044, img.ParGen.end()), (TBytes{0x6B, 0x03, 0, 0}));
    EXPECT_TRUE(img.CAN.empty());
    EXPECT_TRUE(img.REG.empty());

    ASSERT_TRUE(Write_Bank_Files(p.Folder(), img)); // creates bin
    EXPECT_EQ(p.Get("bin/bank_ParGen.bin").size(), 2048u);
    EXPECT_TRUE(p.Has("bin/bank_CAN.bin"));
    // An empty bank is still written, as a file of zero length.
    EXPECT_EQ(p.Get("bin/bank_CAN.bin").size(), 0u);
    EXPECT_EQ(p.Get("bin/bank_REG.bin").size(), 0u);
}

TEST(Compiler, ParGenWithoutElementsUsesTheElementDefaults) {
    TTemp_Project p;
    p.Put(Name_ParGen, ParGen_Xml(""));
    TBank_Images img = Compile_Ok(p);
    // A ParGen file that is there but has no elements gives other defaults than a missing one:
    // 1000000 in place of 250000, and a 1 at offsets 20 and 76.
    EXPECT_EQ(img.ParGen, ParGen_Image({{0, 1000000}, {4, 1000000}, {8, 9600}, {20, 1}, {76, 1}}));
    EXPECT_EQ(U32(img.ParGen, 2044), 0x1C9u);
}

TEST(Compiler, WorkedExample) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TBank_Images img = Compile_Ok(p);
    // A frame record is the id word, the length in byte 4 and flags in byte 5. The first is id
    // 0x181 with 8 bytes and flags 0x11. In the second, 0x80000201, the top bit marks a 29-bit id,
    // here 0x201 with 4 bytes.
    EXPECT_EQ(img.CAN, (TBytes{0x81, 0x01, 0x00, 0x00, 0x08, 0x11, 0x00, 0x00, //
                               0x01, 0x02, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00}));
    // A register record starts with the register number, 10 and 20 here. Byte 2 holds the frame's
    // place in the CAN bank counted from 0, byte 6 the byte positions and byte 7 the flags.
    EXPECT_EQ(img.REG, (TBytes{0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, //
                               0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF2, 0x08}));
    // Word i belongs at offset 4 * i, so the 2000 in place 12 is checked at offset 48.
    const std::uint32_t words[] = {250000, 250000, 115200, 2, 0, 5, 0, 0, 0, 0, 2, 2, 2000, 0};
    for (std::size_t i = 0; i < std::size(words); ++i)
        EXPECT_EQ(U32(img.ParGen, 4 * i), words[i]) << "offset " << 4 * i;
    for (std::size_t at = 56; at < 64; ++at)
        EXPECT_EQ(img.ParGen[at], 0);
    EXPECT_EQ(U32(img.ParGen, 64), 0u);
    EXPECT_EQ(U32(img.ParGen, 68), 0u);
    EXPECT_EQ(U32(img.ParGen, 72), 2000u);
    EXPECT_EQ(U32(img.ParGen, 76), 100u);
    EXPECT_EQ(U32(img.ParGen, 80), 1u);
    for (std::size_t at = 84; at < 2044; ++at)
        ASSERT_EQ(img.ParGen[at], 0) << "offset " << at;
    // The sum 0x5A7 covers every word checked above, so a stray byte elsewhere would change it as
    // well.
    EXPECT_EQ(TBytes(img.ParGen.begin() + 2044, img.ParGen.end()), (TBytes{0xA7, 0x05, 0, 0}));

    ASSERT_TRUE(Write_Bank_Files(p.Folder(), img));
    EXPECT_EQ(p.Get("bin/bank_CAN.bin"), std::string(img.CAN.begin(), img.CAN.end()));
    EXPECT_EQ(p.Get("bin/bank_REG.bin"), std::string(img.REG.begin(), img.REG.end()));
    EXPECT_EQ(p.Get("bin/bank_ParGen.bin"), std::string(img.ParGen.begin(), img.ParGen.end()));
}

// Small projects and what their records must hold.
TEST(Compiler, RecordRules) {
    // One project per case, written as the text of its files, and a function that looks into the
    // compiled banks.
    struct TCase {
        const char* what;
        std::string pargen, rcob, tcob, rinfo, tinfo; // empty: file absent
        std::function<void(const TBank_Images&)> expect;
    };
    const std::string rx1 = Cob_Xml("<row CobID=\"1\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                                    "Cancel=\"Y\"/>");
    const std::string rx3 = Cob_Xml("<row CobID=\"1\"/><row CobID=\"2\"/><row CobID=\"3\"/>");
    const std::string tx1 = Cob_Xml("<row CobID=\"5\" Dimensin=\"2\"/>");
    const TCase cases[] = {
        {"29-bit type in mixed case; leading blank is 11-bit", "",
         Cob_Xml("<row CobID=\"0x1FFFFFFF\" Type=\"CAN 2.0B 29bits\"/>"
                 "<row CobID=\"0x7FF\" Type=\" CAN 2.0B 29bits\"/>"),
         "", "", "",
         [](const TBank_Images& i) {
             // 0x1FFFFFFF with the 29-bit mark 0x80000000 gives 0x9FFFFFFF. The second row's type
             // starts with a blank, so it is not recognised and the mark stays off.
             EXPECT_EQ(U32(i.CAN, 0), 0x9FFFFFFFu);
             EXPECT_EQ(U32(i.CAN, 8), 0x7FFu);
         }},
        {"no timeout: Cancel gives no 0x10", ParGen_Xml("<TimeOut_Data>0</TimeOut_Data>"), rx1, "",
         "", "", [](const TBank_Images& i) { EXPECT_EQ(i.CAN[5], 0x01); }},
        {"timeout on: cancel in lower case counts", ParGen_Xml("<TimeOut_Data>$1</TimeOut_Data>"),
         Cob_Xml("<row CobID=\"1\" Cancel=\"y\"/>"), "", "", "",
         [](const TBank_Images& i) {
             // 0x01 is there for a receive frame; 0x10 is added for Cancel, and just when a
             // timeout is set.
             EXPECT_EQ(i.CAN[5], 0x11);
             // The $1 is read as 1 and stored as 1000.
             EXPECT_EQ(U32(i.ParGen, 48), 1000u);
         }},
        {"transmit RTR and missing attributes", "", "",
         Cob_Xml("<row CobID=\"0x10\" RTR=\"y\" Dimensin=\"x\"/><row/>"), "", "",
         [](const TBank_Images& i) {
             // RTR sets bit 30 of the id word, the 0x40 in byte 3. A length that is no number
             // becomes 0, and a row without attributes still takes up a record of zeros.
             EXPECT_EQ(i.CAN, (TBytes{0x10, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
             EXPECT_EQ(i.Transmit_Count, 2u);
         }},
        {"transmit mapping points past the receive frames", "", rx3, tx1, "",
         "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></TInfoCob>",
         [](const TBank_Images& i) {
             ASSERT_EQ(i.REG.size(), 8u);
             // Receive frames come first in the CAN bank. With three of them, transmit frame 1 is
             // the fourth record, which is place 3 counted from 0.
             EXPECT_EQ(i.REG[2], 3);
             EXPECT_EQ(i.REG[4], 3);
         }},
        {"mappings naming no frame make no record", "", rx1, "",
         "<RInfoCob><row Index=\"1\" NrPdo=\"0\"/><row Index=\"2\" NrPdo=\"abc\"/>"
         "<row Index=\"3\" NrPdo=\"2\"/><row Index=\"0x10\" NrPdo=\"1\" PosComp=\"136\"/>"
         "<row Index=\"5\" NrPdo=\"1\" PosComp=\"0\"/></RInfoCob>",
         "",
         [](const TBank_Images& i) {
             // Of five rows two are left: NrPdo 0, abc and 2 name none of the project's single
             // receive frame. The number of register records stands at offset 44.
             EXPECT_EQ(U32(i.ParGen, 44), 2u);
             EXPECT_EQ(i.REG,
                       (TBytes{0x10, 0, 0, 0, 0, 0, 0x77, 0x04, 5, 0, 0, 0, 0, 0, 0xFF, 0x04}));
         }},
        {"write on request: only Write_CAN_Frame 1 sends",
         ParGen_Xml("<Write_CAN_on_Req>1</Write_CAN_on_Req>"), "", tx1, "",
         "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"0\"/>"
         "<row Index=\"2\" NrPdo=\"1\" PosComp=\"18\"/>"
         "<row Index=\"3\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"1\"/></TInfoCob>",
         [](const TBank_Images& i) {
             ASSERT_EQ(i.REG.size(), 24u);
             // Flag bytes are 8 apart, at 7, 15 and 23. A missing Write_CAN_Frame counts like 0,
             // so just the third record has the send flag 0x08.
             EXPECT_EQ(i.REG[7], 0x00);
             EXPECT_EQ(i.REG[15], 0x00);
             EXPECT_EQ(i.REG[23], 0x08);
         }},
        {"write always: every transmit mapping sends", "", "", tx1, "",
         "<TInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\" Write_CAN_Frame=\"0\"/>"
         "<row Index=\"2\" NrPdo=\"1\" PosComp=\"18\"/></TInfoCob>",
         [](const TBank_Images& i) {
             // Without Write_CAN_on_Req the attribute has no say, and even a 0 sends.
             EXPECT_EQ(i.REG[7], 0x08);
             EXPECT_EQ(i.REG[15], 0x08);
         }},
        {"keep input registers, cancel after read",
         ParGen_Xml("<Cancel_Data>1</Cancel_Data>"
                    "<Can_Data_Inp_Reg>1</Can_Data_Inp_Reg>"),
         rx1, "", "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>", "",
         [](const TBank_Images& i) { EXPECT_EQ(i.REG[7], 0x02); }},
        {"mappings without their frame file are ignored", "", "", "",
         "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>",
         "<TInfoCob><row/></TInfoCob>", [](const TBank_Images& i) { EXPECT_TRUE(i.REG.empty()); }},
        {"list positions outside the lists take the default entry",
         ParGen_Xml("<BaudRateCAN>-1</BaudRateCAN><Baud_Ser>8</Baud_Ser><Par_Ser>7</Par_Ser>"), "",
         "", "", "",
         [](const TBank_Images& i) {
             // The serial list ends at position 7, so 8 is the first one outside it.
             EXPECT_EQ(U32(i.ParGen, 0), 1000000u);
             EXPECT_EQ(U32(i.ParGen, 8), 9600u);
             EXPECT_EQ(U32(i.ParGen, 12), 0u); // no parity number the converter does not know
         }},
        {"values that are not integers take their defaults",
         ParGen_Xml("<BaudRateCAN>3 </BaudRateCAN><TO_ModReg>x</TO_ModReg>"
                    "<IDDev_Ser>0x10</IDDev_Ser><Write_CAN_on_RTR> 1</Write_CAN_on_RTR>"),
         "", "", "", "",
         [](const TBank_Images& i) {
             // Position 3 would be 62500, but the blank after the 3 makes the text no integer, so
             // the default entry is taken. The leading blank in Write_CAN_on_RTR has the same
             // effect, while 0x10 is accepted as 16.
             EXPECT_EQ(U32(i.ParGen, 0), 1000000u);
             EXPECT_EQ(U32(i.ParGen, 76), 1u);
             EXPECT_EQ(U32(i.ParGen, 20), 16u);
             EXPECT_EQ(U32(i.ParGen, 80), 0u);
         }},
        {"a comment among the rows is a record too", "",
         Cob_Xml("<row CobID=\"1\"/><!--c--><row CobID=\"2\"/>"), "", "", "",
         [](const TBank_Images& i) {
             // The comment takes the middle place as a receive frame with id 0: its flag byte, at
             // 8 + 5 = 13, is still 0x01. Later frames move up by one, which matters to mappings
             // that count frames.
             EXPECT_EQ(i.Receive_Count, 3u);
             EXPECT_EQ(i.CAN[8], 0);
             EXPECT_EQ(i.CAN[13], 0x01);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTemp_Project p;
        const std::pair<const char*, const std::string*> files[] = {{Name_ParGen, &c.pargen},
                                                                    {Name_RCobDef, &c.rcob},
                                                                    {Name_TCobDef, &c.tcob},
                                                                    {Name_RInfoCob, &c.rinfo},
                                                                    {Name_TInfoCob, &c.tinfo}};
        // An absent file and an empty one are different things to the compiler, so an empty text
        // creates no file.
        for (auto [name, text] : files)
            if (!text->empty())
                p.Put(name, *text);
        TBank_Images img = Compile_Ok(p);
        c.expect(img);
    }
}

// The register editors show the byte choices the compiler packs, also for the
// malformed values the project check reports (before, a negative value gave
// the editor negative choices while the compiler took its lowest 8 bits).
TEST(Compiler, PosCompReadAsTheEditorsReadIt) {
    // The lowest 8 bits of PosComp count, and each half is stored less one with 0 as F. 18 is 0x12
    // and gives 0x01; 274 is 0x112 and -238 ends in 0x12 too, so both give the same byte. Text
    // that is no number acts as 0.
    struct TCase {
        const char* text;
        std::uint8_t bytes; // the register record's byte positions
        bool reported;      // by the project check
    };
    const TCase cases[] = {
        {"18", 0x01, false},  {"136", 0x77, false}, {"0", 0xFF, false},  {"3", 0xF2, false},
        {"255", 0xEE, true},  {"256", 0xFF, true},  {"274", 0x01, true}, {"-1", 0xEE, true},
        {"-238", 0x01, true}, {"abc", 0xFF, true},  {"", 0xFF, true},    {"0x12", 0x01, false},
    };
    // Turns an editor's choice back into the stored half byte: 0 becomes F, any other choice is
    // one less.
    auto choice = [](int c) { return c == 0 ? 0xF : c - 1; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TTemp_Project p;
        p.Put(Name_RCobDef, Cob_Xml("<row CobID=\"1\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                                    "Cancel=\"N\"/>"));
        p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"1\" NrPdo=\"1\" PosComp=\"" +
                                 std::string(c.text) + "\"/></RInfoCob>");
        const TBank_Images img = Compile_Ok(p);
        ASSERT_EQ(img.REG.size(), 8u);
        EXPECT_EQ(img.REG[6], c.bytes);

        // The same files are now read along the editors' path, independently of the compiled
        // image.
        const TProject_Files files = Project_Files(p.Folder());
        const TRegister_Map_Load m =
            Load_Register_Map(TDirection::Receive, files.File_RCobDef, files.File_RInfoCob);
        ASSERT_EQ(m.Frames.size(), 1u);
        ASSERT_EQ(m.Frames[0].Lista_Mod_Reg.size(), 1u);
        const TMod_Reg& reg = m.Frames[0].Lista_Mod_Reg[0];
        // For 18 the halves are 1 and 2, which become 0 and 1 and join to 0x01.
        EXPECT_EQ(choice(reg.HiPart) << 4 | choice(reg.LoPart), c.bytes);

        const std::vector<TProblem> problems = Check_Project(files);
        // A malformed value compiles without complaint, so the project check is where the user
        // learns of it.
        EXPECT_EQ(Has_Errors(problems), c.reported)
            << (problems.empty() ? std::string() : Problem_Text(problems[0]));
    }
}

TEST(Compiler, StopsWithReadableReason) {
    // One file that has to stop the compiler, and words that must appear in the reason.
    struct TCase {
        const char* file;
        std::string bytes;
        const char* words;
    };
    const TCase cases[] = {
        {Name_ParGen, "<GeneralParameter><BaudRateCAN>", "not well-formed"},
        {Name_RCobDef, "not xml", "not well-formed"},
        {Name_TCobDef, "<COBID></cobid>", "not well-formed"},
        {Name_RInfoCob, "<RInfoCob><row", "not well-formed"},
        {Name_RInfoCob, "<RInfoCob><row Index=\"1\" PosComp=\"18\"/></RInfoCob>",
         "register 1 in row 1"},
        {Name_RInfoCob, "<RInfoCob><row NrPdo=\"9\"/><row NrPdo=\"1\" PosComp=\"18\"/></RInfoCob>",
         "register without Index on the receive frame 1"},
        // Named by the frame the user sees, not by a file row.
        {Name_TInfoCob, "<TInfoCob><row NrPdo=\"1\" Index=\"7\"/></TInfoCob>",
         "register 7 on the transmit frame 2 (Motor)"},
        {Name_TInfoCob, "<TInfoCob><row NrPdo=\"1\" Index=\"abc\" PosComp=\"1\"/></TInfoCob>",
         "Index \"abc\" is not an integer"},
    };
    for (const TCase& c : cases) {
        TTemp_Project p;
        // Both directions get a valid frame first, because a mapping file is not read without its
        // frames. The case's own file is put last and may replace one of these. With one receive
        // frame, transmit frame 1 is shown to the user as frame 2.
        p.Put(Name_RCobDef, Cob_Xml("<row CobID=\"1\"/>"));
        p.Put(Name_TCobDef, Cob_Xml("<row CobID=\"2\" Mnemonic=\"Motor\"/>"));
        p.Put(c.file, c.bytes);
        TBank_Images img;
        // Filled beforehand to show that a failed compilation empties the banks rather than
        // leaving old content in them.
        img.CAN = {1, 2, 3};
        kolvex::Status s = Compile_Banks(Project_Files(p.Folder()), img);
        EXPECT_FALSE(s) << c.bytes;
        EXPECT_NE(s.reason.find(p.Path(c.file)), std::string::npos) << s.reason;
        EXPECT_NE(s.reason.find(c.words), std::string::npos) << s.reason;
        EXPECT_TRUE(img.ParGen.empty() && img.CAN.empty() && img.REG.empty());
        // Empty images must be refused before anything is created, so a failed compilation cannot
        // wipe good bank files.
        EXPECT_FALSE(Write_Bank_Files(p.Folder(), img)); // nothing to write
        EXPECT_FALSE(p.Has("bin"));
    }
}

TEST(Compiler, BrokenMapOfADirectionWithoutFramesIsNotRead) {
    TTemp_Project p;
    // The same text stops the compiler in the test above, where receive frames exist. Here there
    // are none, so it has to go unnoticed.
    p.Put(Name_RInfoCob, "<RInfoCob><row");
    Compile_Ok(p);
}

// The converter has room for 512 frame and 4096 register records.
TEST(Compiler, RefusesWhatDoesNotFit) {
    auto rows = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<row CobID=\"" + std::to_string(i) + "\" Dimensin=\"8\"/>";
        return Cob_Xml(s);
    };
    auto map = [](int n) {
        std::string s = "<RInfoCob>";
        for (int i = 0; i < n; ++i)
            s += "<row Index=\"" + std::to_string(i) + "\" NrPdo=\"1\" PosComp=\"18\"/>";
        return s + "</RInfoCob>";
    };
    {
        TTemp_Project p;
        // Both directions share the room for frames: 300 + 212 is exactly 512. At 8 bytes a
        // record, the full banks are 4096 and 32768 bytes.
        p.Put(Name_RCobDef, rows(300));
        p.Put(Name_TCobDef, rows(212));
        p.Put(Name_RInfoCob, map(4096));
        TBank_Images img = Compile_Ok(p);
        EXPECT_EQ(img.CAN.size(), 4096u);
        EXPECT_EQ(img.REG.size(), 32768u);
    }
    struct TCase {
        int rx, tx, regs;
        const char* words;
    };
    // Each case is one record too many: 300 + 213 = 513 over both directions, 513 in one
    // direction, and 4097 registers.
    for (TCase c : {TCase{300, 213, 0, "512 frame records"}, TCase{513, 0, 0, "512 frame records"},
                    TCase{1, 0, 4097, "4096 register records"}}) {
        TTemp_Project p;
        p.Put(Name_RCobDef, rows(c.rx));
        p.Put(Name_TCobDef, rows(c.tx));
        p.Put(Name_RInfoCob, map(c.regs));
        TBank_Images img;
        kolvex::Status s = Compile_Banks(Project_Files(p.Folder()), img);
        EXPECT_FALSE(s);
        EXPECT_NE(s.reason.find(c.words), std::string::npos) << s.reason;
    }
}

TEST(Compiler, NothingOfAnEarlierCompilationSurvives) {
    TTemp_Project full, empty;
    Put_Worked_Example(full);
    TBank_Images img = Compile_Ok(full);
    ASSERT_FALSE(img.CAN.empty());
    // Compile_Ok starts from fresh images, so anything left over would have to come from state
    // kept inside the compiler.
    img = Compile_Ok(empty);
    EXPECT_TRUE(img.CAN.empty());
    EXPECT_EQ(U32(img.ParGen, 0), 250000u);
}

TEST(Compiler, WriteFailureIsReported) {
    TTemp_Project p;
    // A plain file with the folder's name keeps the bin folder from being created.
    p.Put("bin", "a file where the folder should be");
    TBank_Images img = Compile_Ok(p);
    kolvex::Status s = Write_Bank_Files(p.Folder(), img);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("bin"), std::string::npos);
}

// The three bank files are replaced together: a failure on the last one leaves
// the previous three, never new frames with old registers.
TEST(Compiler, BankFilesAreReplacedTogether) {
    TTemp_Project p;
    p.Put("bin/bank_ParGen.bin", "old pargen");
    p.Put("bin/bank_CAN.bin", "old can");
    // A folder that is not empty stands where the last bank file should go, so it cannot be
    // replaced by a file while the other two could be.
    std::filesystem::create_directories(p.Dir() / "bin" / "bank_REG.bin" / "x");
    TBank_Images img = Compile_Ok(p);
    kolvex::Status s = Write_Bank_Files(p.Folder(), img);
    EXPECT_FALSE(s);
    EXPECT_NE(s.reason.find("bank_REG.bin"), std::string::npos) << s.reason;
    EXPECT_EQ(p.Get("bin/bank_ParGen.bin"), "old pargen");
    EXPECT_EQ(p.Get("bin/bank_CAN.bin"), "old can");
    std::filesystem::remove_all(p.Dir() / "bin" / "bank_REG.bin");
    // With the obstacle gone the same images are written, so the failed attempt left nothing
    // behind that blocks a retry.
    ASSERT_TRUE(Write_Bank_Files(p.Folder(), img));
    EXPECT_EQ(p.Get("bin/bank_ParGen.bin").size(), 2048u);
}

TEST(Compiler, BitRateTables) {
    const std::uint32_t can[] = {10000,  20000,  50000,  62500,  100000,
                                 125000, 250000, 500000, 800000, 1000000};
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(CAN_Bit_Rate(code), can[code]);
    // 10 is the first position past the table; it takes the default rate, as a negative one does
    // in the serial list.
    EXPECT_EQ(CAN_Bit_Rate(10), 1000000u);
    const std::uint32_t ser[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(Serial_Bit_Rate(code), ser[code]);
    EXPECT_EQ(Serial_Bit_Rate(-3), 9600u);
}

// Paths travel as UTF-8 text, also through the file system calls.
TEST(Compiler, ProjectFolderWithAccentedName) {
    TTemp_Project p;
    // The two bytes C3 A8 are one accented letter in UTF-8. Reading the project and writing its
    // banks both have to reach the same folder.
    const std::string dir = p.Folder() + "/Impianto \xC3\xA8";
    p.Put("Impianto \xC3\xA8/RCobDef.xml", "<COBID><row CobID=\"7\"/></COBID>");
    TBank_Images img;
    ASSERT_TRUE(Compile_Banks(Project_Files(dir), img));
    // One row gives one record of 8 bytes, which shows that the file was found: a missing one
    // would leave the bank empty without an error.
    EXPECT_EQ(img.CAN.size(), 8u);
    ASSERT_TRUE(Write_Bank_Files(dir, img));
    EXPECT_EQ(p.Get("Impianto \xC3\xA8/bin/bank_CAN.bin").size(), 8u);
}
