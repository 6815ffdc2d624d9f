// The boot protocol's text, answers and information block, and the pieces of
// the update sequence that need no link: status texts, read-back files,
// arguments and exit codes.
#include "BootProtocol.h"
#include "CmdLine.h"
#include "LocalTime.h"
#include "Temp_Dir.h"
#include "UpdateArgs.h"
#include "UpdateSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace bootlink;
namespace fs = std::filesystem;

// The expected lines fix the layout: two hex digits of area, six of address, two of command code
// and four of length, in upper case, then one carriage return. A read of 128 bytes at external
// address 0x1FF80 is therefore 01 01FF80 03 0080. The last case fills every digit of the address
// and length fields, so a field cut short would show.
TEST(BootProtocol, CommandLines) {
    struct Case {
        TArea area;
        std::uint32_t address;
        int code;
        unsigned length;
        const char* line;
    } cases[] = {
        {TArea::Program, 0x8000, code::Read_Block, 128, "00008000030080\r"},
        {TArea::Program, 0x78000, code::Jump, 0, "00078000410000\r"},
        {TArea::External, 0x0, code::Erase_External, 0, "01000000040000\r"},
        {TArea::External, 0x1FF80, code::Read_Block, 128, "0101FF80030080\r"},
        {TArea::Program, 0xABCDEF, 0x0B, 0xFFFF, "00ABCDEF0BFFFF\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Command_Line(c.area, c.address, c.code, c.length), c.line);
        // Command_Text is the same line without its carriage return, the form that Parse_Host_Text
        // is given below.
        EXPECT_EQ(Command_Text(c.area, c.address, c.code, c.length) + "\r", c.line);
    }
}

// The length field counts data bytes, not hex digits: three bytes give 0003. The checksum is 01
// xor 02 = 03, then 03 xor FF = FC; the header digits stay out of it.
TEST(BootProtocol, DataLineCarriesBytesAndXorOfDataOnly) {
    const Bytes data = {0x01, 0x02, 0xFF};
    EXPECT_EQ(Data_Line(TArea::Program, 0x8000, code::Write_Block, data), "00008000020003"
                                                                          "0102FF"
                                                                          "FC\r");
    // With one byte set among zeros, the XOR of the block is that byte, so the line must end in A5
    // whatever the other 127 positions do.
    Bytes block(128, 0);
    block[0] = 0xA5;
    const std::string line = Data_Line(TArea::Program, 0x68000, code::Write_Block, block);
    // 14 header digits, 256 data digits, 2 checksum digits and the carriage return make 273
    // characters.
    EXPECT_EQ(line.size(), 2 * 128 + 17u);
    EXPECT_EQ(line.substr(0, 14), "00068000020080");
    EXPECT_EQ(line.substr(line.size() - 3), "A5\r");
}

// Here 10 xor 20 xor 30 is 00, so the valid line ends in 00; the next line carries the same 00
// after the single byte AB, where it is wrong.
TEST(BootProtocol, HostLinesParseBack) {
    const Bytes data = {0x10, 0x20, 0x30};
    auto ok = Parse_Host_Text(Data_Text(TArea::External, 0x10000, code::Write_Block, data));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->area, TArea::External);
    EXPECT_EQ(ok->address, 0x10000u);
    EXPECT_TRUE(ok->has_data);
    EXPECT_TRUE(ok->checksum_ok);
    EXPECT_EQ(ok->data, data);

    auto bad = Parse_Host_Text("00008000020001"
                               "AB"
                               "00");
    // A wrong checksum does not make the parse fail. The line comes back with checksum_ok false,
    // so a caller has to look at both the result and the flag.
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->checksum_ok);

    // A line of just the 14 header digits is a command. Its length is then the amount asked for,
    // 0x80 = 128, with no data behind it.
    auto cmd = Parse_Host_Text("00078000030080");
    ASSERT_TRUE(cmd);
    EXPECT_FALSE(cmd->has_data);
    EXPECT_EQ(cmd->length, 128u);

    // These give no result at all: an empty text, a header one digit short, a header that
    // announces 128 bytes but is followed by only two digits, a character that is not hex, and an
    // area other than 00 or 01.
    for (const char* junk :
         {"", "0000800003008", "00008000030080AB", "0G008000030080", "02008000030080"})
        EXPECT_FALSE(Parse_Host_Text(junk)) << junk;
}

// The mark "O.K." may stand anywhere in the first line, and that line need not be ended. It must
// be complete and in capitals. A carriage return or a line feed ends the search, so a leading line
// feed leaves an empty first line and hides the mark after it.
TEST(BootProtocol, AcknowledgementOnlyBeforeFirstLineEnd) {
    struct Case {
        std::string_view answer;
        bool ok;
    } cases[] = {
        {"O.K.\r\n", true},
        {"boot O.K. ready", true},
        {"#*O.K.\r\n", true},
        {"ERR\r\n", false},
        {"ERR\rO.K.\r\n", false},
        {"\nO.K.", false},
        {"", false},
        {"O.K", false},
        {"o.k.\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Acknowledged(c.answer), c.ok) << c.answer;
}

TEST(BootProtocol, DataAnswerDecoding) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes, which a plain C string would end at. The literals are
    // split because an escape takes up following octal digits: "\0" written together with "0A"
    // would lose the first 0 of the data.
    struct Case {
        std::string raw;
        bool good;
        Bytes bytes;
    } cases[] = {
        {"\0"s
         "0A1B"
         "11"
         "\0"s,
         true,
         {0x0A, 0x1B}},                 // framed by NUL
        {"0A1B11", true, {0x0A, 0x1B}}, // without NUL
        {"\0"s
         "0A1B11",
         true,
         {0x0A, 0x1B}},                    // leading NUL only
        {"0A1B11\0"s, true, {0x0A, 0x1B}}, // trailing NUL only
        {"\0"s
         "0#A 1,B"
         "11"
         "\0"s,
         true,
         {0x0A, 0x1B}}, // junk skipped, pairs kept
        {"\0"s
         "0a1B"
         "11"
         "\0"s,
         false,
         {0x01}}, // lower case is no digit
        {"\0"s
         "0A1B"
         "12"
         "\0"s,
         false,
         {0x0A, 0x1B}}, // wrong checksum, bytes kept
        {"\0"s
         "0A1B"
         "1x"
         "\0"s,
         false,
         {0x0A, 0x1B}}, // checksum not hex
        {"\0"s
         "1"
         "\0"s,
         false,
         {}}, // too short
        {"", false, {}},
        {"\0"s
         "0A1"
         "0A"
         "\0"s,
         true,
         {0x0A}}, // odd digit left over
    };
    // The last two characters before any closing NUL are the checksum; the rest is read as digit
    // pairs with other characters skipped. In "0a1B11" the small a is skipped, so 0 and 1 pair up
    // as 01 and B is left over; the checksum 11 does not match 01, and the answer is bad with {01}
    // kept.
    for (const auto& c : cases) {
        const TData_Answer a = Decode_Data_Answer(c.raw);
        EXPECT_EQ(a.good, c.good) << testing::PrintToString(c.raw);
        EXPECT_EQ(a.bytes, c.bytes) << testing::PrintToString(c.raw);
        // A reason is present exactly when the answer is bad, so callers can show it without a
        // check of their own.
        EXPECT_EQ(a.reason.empty(), c.good);
    }
}

TEST(BootProtocol, EncodedAnswerOfAWholeBlockDecodes) {
    Bytes block(128);
    // The step 37 is odd, so the 128 values modulo 256 are all different, and a lost or swapped
    // byte would change the decoded block.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 37 + 5);
    const std::string raw = Encode_Data_Answer(block);
    // 256 data digits, 2 checksum digits and a NUL at each end.
    EXPECT_EQ(raw.size(), 260u);
    EXPECT_GE(raw.size(), 257u); // what the serial link waits for
    const TData_Answer a = Decode_Data_Answer(raw);
    EXPECT_TRUE(a.good);
    EXPECT_EQ(a.bytes, block);
}

TEST(BootProtocol, InformationBlock) {
    // The end address is exclusive: with nothing added it equals the start, and each byte added
    // moves it by one.
    TInfo_Block empty;
    EXPECT_EQ(empty.start, 0x8000u);
    EXPECT_EQ(empty.end, 0x8000u);
    EXPECT_EQ(empty.sum, 0u);

    // Add continues from the previous call, so an image can be fed in pieces. Four bytes in two
    // calls bring the end to 0x8004 and the plain byte sum to 255 + 255 + 1 + 2 = 513, or 0x201.
    TInfo_Block info;
    const Bytes a = {0xFF, 0xFF, 0x01};
    info.Add(a);
    info.Add(Bytes{0x02});
    EXPECT_EQ(info.end, 0x8004u);
    EXPECT_EQ(info.sum, 0xFFu + 0xFF + 1 + 2);
    const auto le = info.Bytes_LE();
    // Start, end and sum take four bytes each, least significant first; the sum 0x201 is therefore
    // 01 02 00 00.
    const std::array<std::uint8_t, 12> want = {0x00, 0x80, 0,    0,    0x04, 0x80,
                                               0,    0,    0x01, 0x02, 0,    0};
    EXPECT_EQ(le, want);
    const TInfo_Block back = TInfo_Block::From_Bytes(le);
    EXPECT_EQ(back.end, info.end);
    EXPECT_EQ(back.sum, info.sum);
}

// This order is the opposite of the information block's. Only the first four bytes count, and
// missing ones read as zero at the low end, so a lone 0x12 becomes 0x12000000 and an empty answer
// gives 0.
TEST(BootProtocol, ProtectionWordIsMostSignificantFirst) {
    EXPECT_EQ(Protection_From_Bytes(Bytes{0x93, 0x81, 0x7A, 0x5C, 0xFF}), 0x93817A5Cu);
    EXPECT_EQ(Protection_From_Bytes(Bytes{}), 0u);
    EXPECT_EQ(Protection_From_Bytes(Bytes{0x12}), 0x12000000u);
}

// Bank_Order does not follow the addresses: ParGen at 0x68000 comes first, then CAN at 0x58000,
// then REG at 0x60000. Code that walks the banks must not assume rising addresses.
TEST(BootProtocol, RegionsAndBankNames) {
    EXPECT_EQ(Region_Start(TRegion_Kind::Firmware), 0x8000u);
    EXPECT_EQ(Region_Start(TRegion_Kind::ParGen), 0x68000u);
    EXPECT_EQ(Region_Start(TRegion_Kind::CAN), 0x58000u);
    EXPECT_EQ(Region_Start(TRegion_Kind::REG), 0x60000u);
    EXPECT_EQ(Bank_File_Name(Bank_Order[0]), "bank_ParGen.bin");
    EXPECT_EQ(Bank_File_Name(Bank_Order[1]), "bank_CAN.bin");
    EXPECT_EQ(Bank_File_Name(Bank_Order[2]), "bank_REG.bin");
}

// A code has a meaning only together with its line: 3 is "PROTECTION" for Init but "Write in
// Progress..." for Firmware, and 8 is "PROTECTION" for Firmware but "Erase Memory" for Project. A
// code that a line does not know, such as -1, falls back to "Error" in grey, while the real error
// code 5 of Firmware is red.
TEST(StatusPanelTable, TextsAndColours) {
    struct Case {
        TStatus_Line line;
        int code;
        const char* text;
        TRgb colour;
    } cases[] = {
        {TStatus_Line::Init, 0, "Waiting...", {0, 0, 0}},
        {TStatus_Line::Init, 1, "OK", {0, 255, 0}},
        {TStatus_Line::Init, 2, "Device Not Found", {255, 0, 0}},
        {TStatus_Line::Init, 3, "PROTECTION", {255, 0, 0}},
        {TStatus_Line::Init, 5, "Error", {128, 128, 128}},
        {TStatus_Line::Firmware, 0, "Not Used", {128, 128, 128}},
        {TStatus_Line::Firmware, 3, "Write in Progress...", {0, 128, 0}},
        {TStatus_Line::Firmware, 4, "Read in Progress...", {0, 0, 255}},
        {TStatus_Line::Firmware, 5, "Error", {255, 0, 0}},
        {TStatus_Line::Firmware, 6, "Error After Read", {255, 0, 0}},
        {TStatus_Line::Firmware, 7, "File Firmware not found", {255, 0, 0}},
        {TStatus_Line::Firmware, 8, "PROTECTION", {255, 0, 0}},
        {TStatus_Line::Firmware, 9, "Error", {128, 128, 128}},
        {TStatus_Line::Project, 7, "File Project not found", {255, 0, 0}},
        {TStatus_Line::Project, 8, "Erase Memory", {255, 255, 0}},
        {TStatus_Line::Project, 9, "PROTECTION", {255, 0, 0}},
        {TStatus_Line::Project, 10, "Not Done", {128, 128, 128}},
        {TStatus_Line::Init, 10, "Not Done", {128, 128, 128}},
        {TStatus_Line::Init, 11, "Port Error", {255, 0, 0}},
        {TStatus_Line::Init, 12, "No Valid Answer", {255, 0, 0}},
        {TStatus_Line::Firmware, 11, "File Too Large", {255, 0, 0}},
        {TStatus_Line::Firmware, 12, "File Empty", {255, 0, 0}},
        {TStatus_Line::Project, 11, "File Too Large", {255, 0, 0}},
        {TStatus_Line::Init, 13, "Interrupted", {255, 0, 0}},
        {TStatus_Line::Firmware, 13, "Interrupted", {255, 0, 0}},
        {TStatus_Line::Project, 13, "Interrupted", {255, 0, 0}},
        {TStatus_Line::Project, 14, "Backup Failed", {255, 0, 0}},
        {TStatus_Line::Init, 14, "Error", {128, 128, 128}},
        {TStatus_Line::Firmware, 14, "Error", {128, 128, 128}},
        {TStatus_Line::Firmware, 15, "File Refused", {255, 0, 0}},
        {TStatus_Line::Project, 15, "File Refused", {255, 0, 0}},
        {TStatus_Line::Project, 16, "No Configuration", {255, 255, 0}},
        {TStatus_Line::Init, 15, "Error", {128, 128, 128}},
        {TStatus_Line::Firmware, 16, "Error", {128, 128, 128}},
        {TStatus_Line::Project, 17, "Error", {128, 128, 128}},
        {TStatus_Line::Project, -1, "Error", {128, 128, 128}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Status_Text(c.line, c.code), c.text) << Line_Name(c.line) << " " << c.code;
        EXPECT_EQ(Status_Colour(c.line, c.code), c.colour) << Line_Name(c.line) << " " << c.code;
    }
}

// Gives each test a folder named after it, emptied before use so that files from an interrupted
// run cannot affect the result, and removed afterwards.
class Files : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = Unique_Temp_Path(std::string("bootlink-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Put(const std::string& name, const std::string& bytes) {
        const auto p = (dir_ / name).string();
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

// The source's length decides. A read-back of 450 + 62 = 512 bytes is equal, because what follows
// the source's end is ignored, while one of 449 bytes differs at offset 449.
TEST_F(Files, CompareFilesDeletesTheReadBackInEveryOutcome) {
    const std::string src(450, 'a'); // more than two 200-byte chunks
    std::string second_chunk = src;
    // Offset 237 is 37 bytes into the second chunk, so the reported position must include the
    // chunks already compared.
    second_chunk[237] = 'z';
    // first: where the read-back parts from the source (its end when shorter)
    struct Case {
        const char* name;
        std::string readback;
        bool exists;
        bool equal;
        std::uint64_t first;
    } cases[] = {
        {"same", src, true, true, 450},
        {"longer", src + std::string(62, '\0'), true, true, 450},
        {"shorter", src.substr(0, 449), true, false, 449},
        {"differs late", src.substr(0, 449) + "b", true, false, 449},
        {"differs in the second chunk", second_chunk, true, false, 237},
        {"differs at once", "b" + src.substr(1), true, false, 0},
        {"missing", "", false, false, 0},
    };
    const std::string source = Put("source.bin", src);
    for (const auto& c : cases) {
        const std::string rb = (dir_ / "x.b79").string();
        if (c.exists)
            Put("x.b79", c.readback);
        const TCompare_Result r = Compare_Readback(source, rb);
        EXPECT_EQ(r.equal, c.equal) << c.name;
        EXPECT_EQ(r.readable, c.exists) << c.name;
        // For a missing read-back only the flags are checked; the position and size are left open.
        if (c.exists) {
            EXPECT_EQ(r.first_difference, c.first) << c.name;
            EXPECT_EQ(r.readback_size, c.readback.size()) << c.name;
        }
        EXPECT_FALSE(fs::exists(rb)) << c.name;
        EXPECT_TRUE(fs::exists(source)) << c.name;
        // The first comparison has deleted the read-back, so it is written again before
        // Compare_Files is tried on the same case.
        if (c.exists)
            Put("x.b79", c.readback);
        EXPECT_EQ(Compare_Files(source, rb), c.equal) << c.name;
        EXPECT_FALSE(fs::exists(rb)) << c.name;
        EXPECT_TRUE(fs::exists(source)) << c.name;
    }
    // Two empty files count as equal; an empty read-back is not the same as a missing one.
    Put("empty.bin", "");
    Put("y.b79", "");
    EXPECT_TRUE(Compare_Files((dir_ / "empty.bin").string(), (dir_ / "y.b79").string()));
}

// Folder_Of keeps the closing separator, of either kind, so a file name can be appended directly;
// a bare name gives an empty folder.
TEST(ReadbackFiles, NameIsFolderPrefixStampAndExtension) {
    EXPECT_EQ(Folder_Of("C:\\Kolvex\\MASTER\\sim93817.sim"), "C:\\Kolvex\\MASTER\\");
    EXPECT_EQ(Folder_Of("/opt/kolvex/MASTER/sim93817.sim"), "/opt/kolvex/MASTER/");
    EXPECT_EQ(Folder_Of("sim93817.sim"), "");
    const std::string name = Readback_Name("/p/bin/", "ParGen_");
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(/p/bin/ParGen_20[0-9]{2}[1-9][0-9]*\.b79)")))
        << name;
    const std::string stamp = Time_Stamp();
    EXPECT_NE(stamp.front(), '0');
    // A four-digit year and six more fields of at least one digit each: the fields are not padded
    // with zeros, so the length varies.
    EXPECT_GE(stamp.size(), 4u + 1 + 1 + 1 + 1 + 1 + 1);
    // Calendar month and day, not the C library's month from 0 (unless the day
    // turned in between).
    const std::tm today = platform::Local_Time(std::time(nullptr));
    // Without padding, 5 March adds just "35" after the year. tm_year counts from 1900 and tm_mon
    // from 0, hence the two corrections.
    const std::string date = std::to_string(today.tm_year + 1900) +
                             std::to_string(today.tm_mon + 1) + std::to_string(today.tm_mday);
    EXPECT_EQ(Time_Stamp().substr(0, date.size()), date);
}

// Arguments go by position: port, FW, FR, PW, PR, firmware file, bin folder. A keyword counts only
// as a whole word in its own place, in either case. A read-back needs its write: "NO FR" leaves fr
// false, and so does "FWX FR". Missing arguments at the end leave the request's texts empty.
TEST(UpdateArguments, KeywordsAndPositions) {
    struct Case {
        const char* line;
        bool fw, fr, pw, pr;
        const char* firmware;
        const char* bin;
    } cases[] = {
        {R"(\\.\COM3 FW FR PW PR "C:\K\MASTER\sim93817.sim" "C:\K\PROJECTS\a b\bin\")", true, true,
         true, true, R"(C:\K\MASTER\sim93817.sim)", R"(C:\K\PROJECTS\a b\bin\)"},
        {"COM3 fw fr pw pr f b", true, true, true, true, "f", "b"},
        {"COM3 NO FR PW NO f b", false, false, true, false, "f", "b"},
        {"COM3 FW NO NO PR f b", true, false, false, false, "f", "b"},
        {"COM3 FW", true, false, false, false, "", ""},
        {"COM3 FWX FR PWW PR f b", false, false, false, false, "f", "b"},
    };
    for (const auto& c : cases) {
        // The first line ends in a backslash and a quote. The splitter must keep that backslash as
        // part of the folder and let the quote close the argument, or the folder would come out
        // wrong.
        const TUsb_Arguments a = Parse_Usb_Arguments(kolvex::Split_Command_Line(c.line));
        EXPECT_TRUE(a.any);
        EXPECT_EQ(a.request.fw, c.fw) << c.line;
        EXPECT_EQ(a.request.fr, c.fr) << c.line;
        EXPECT_EQ(a.request.pw, c.pw) << c.line;
        EXPECT_EQ(a.request.pr, c.pr) << c.line;
        EXPECT_EQ(a.request.firmware_file, c.firmware) << c.line;
        EXPECT_EQ(a.request.bin_folder, c.bin) << c.line;
    }
    EXPECT_FALSE(Parse_Usb_Arguments({}).any);
    EXPECT_EQ(Parse_Usb_Arguments({R"(\\.\COM7)"}).port, R"(\\.\COM7)");
}

TEST(UpdateOutcome, ExitCodes) {
    // The arguments follow the order of the steps. An init of 1 is the only one here that leads on
    // to the step results, and 2 is a step's success.
    auto outcome = [](int init, bool fw, int f, bool pw, int p, bool port_error = false) {
        TUpdate_Outcome o;
        o.init = init;
        o.fw_requested = fw;
        o.firmware_result = f;
        o.pw_requested = pw;
        o.project_result = p;
        o.port_error = port_error;
        return o;
    };
    // The cases also fix which cause wins. A firmware result of 7, 5 or 6 is reported even though
    // the requested project step still stands at 0, which would itself be a write error. A step
    // that was not requested may stay at 0 without harm.
    struct Case {
        TUpdate_Outcome o;
        int code;
    } cases[] = {
        {outcome(1, true, 2, true, 2), exit_code::Ok},
        {outcome(1, true, 2, false, 0), exit_code::Ok},
        {outcome(0, true, 1, true, 1, true), exit_code::Port_Error},
        {outcome(2, true, 0, true, 0), exit_code::Device_Not_Found},
        {outcome(3, true, 0, true, 0), exit_code::Protection_Refused},
        {outcome(1, true, 7, true, 0), exit_code::File_Not_Found},
        {outcome(1, false, 0, true, 7), exit_code::File_Not_Found},
        {outcome(1, true, 5, true, 0), exit_code::Write_Error},
        {outcome(1, true, 2, true, 5), exit_code::Write_Error},
        {outcome(1, true, 6, true, 0), exit_code::Readback_Differs},
        {outcome(1, true, 2, true, 6), exit_code::Readback_Differs},
        {outcome(1, true, 0, true, 0), exit_code::Write_Error}, // requested, never settled
        {[&] {
             auto o = outcome(1, true, 0, true, 14);
             // With this flag the code is Backup_Failed although the requested firmware step
             // stands at 0, so the flag has to be considered before the unsettled steps.
             o.backup_failed = true; // nothing written: neither step ran
             return o;
         }(),
         exit_code::Backup_Failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Exit_Code(c.o), c.code);
        // Succeeded and Exit_Code must agree in every case, since one may be shown to the user
        // while the other goes to the calling program.
        EXPECT_EQ(c.o.Succeeded(), c.code == exit_code::Ok);
    }
}
