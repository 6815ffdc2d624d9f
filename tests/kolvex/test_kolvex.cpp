// Runs the built kolvex tool as a user would.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "Platform.h"
#include "UProjectFiles.h"
#include "build_config.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct TRun {
    int code = -1;
    std::string out, err;
};

// The build's kolvex, or an installed one in KOLVEX_PROGRAM_DIR (the
// installer check runs these tests against what it installed).
std::string Program_Dir() {
    // An empty variable counts as unset and falls back to the build's folder.
    const char* installed = std::getenv("KOLVEX_PROGRAM_DIR");
    return installed && *installed ? installed : KOLVEX_OUTPUT_DIR;
}

// Runs the program once with `args` and returns its exit code and both texts, with line ends made
// the same on every system.
TRun Kolvex(const std::vector<std::string>& args) {
    // One folder serves all calls, and each run reuses the same two files. The texts are therefore
    // copied into the result before returning, and two calls must not overlap.
    static TTemp_Project scratch;
    TRun r;
    r.code = platform::Run_Captured(Program_Dir() + "/" + platform::Program_File_Name("kolvex"),
                                    args, scratch.Path("out"), scratch.Path("err"));
    // Text output ends its lines the system's way (CR LF on Windows).
    auto lines = [](const std::string& text) {
        std::string out;
        // Drops a CR only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc". The length test comes
        // before text[i + 1], so a CR at the very end is kept without looking past it.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n')
                out += text[i];
        return out;
    };
    r.out = lines(scratch.Get("out"));
    r.err = lines(scratch.Get("err"));
    return r;
}

bool Contains(const std::string& text, const std::string& words) {
    return text.find(words) != std::string::npos;
}

// Builds a string from byte values. Zero bytes are kept, where a plain string literal would end at
// the first one.
std::string Bytes(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

} // namespace

// Compares the three bank files in bin with the worked example's known bytes. An ASSERT in here
// leaves just this function, so the calling test goes on after it.
void Expect_Worked_Example_Banks(const TTemp_Project& p) {
    EXPECT_EQ(p.Get("bin/bank_CAN.bin"), Bytes({0x81, 0x01, 0x00, 0x00, 0x08, 0x11, 0x00, 0x00,
                                                0x01, 0x02, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00}));
    EXPECT_EQ(p.Get("bin/bank_REG.bin"), Bytes({0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06,
                                                0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF2, 0x08}));
    // The size is asserted first because substr throws when its start lies beyond the end. The
    // bytes between the two compared pieces are covered by dump in the next test, which reports
    // the reserved bytes and the check value.
    std::string pargen = p.Get("bin/bank_ParGen.bin");
    ASSERT_EQ(pargen.size(), 2048u);
    EXPECT_EQ(pargen.substr(0, 12),
              Bytes({0x90, 0xD0, 0x03, 0, 0x90, 0xD0, 0x03, 0, 0x00, 0xC2, 0x01, 0x00}));
    EXPECT_EQ(pargen.substr(2044), Bytes({0xA7, 0x05, 0, 0}));
}

TEST(Kolvex, CompileWritesTheWorkedExample) {
    TTemp_Project p;
    Put_Worked_Example(p);
    // The exit code is asserted before the banks are compared, so a failed compile shows its own
    // message instead of a list of missing bytes.
    TRun r = Kolvex({"compile", p.Folder()});
    ASSERT_EQ(r.code, 0) << r.err;
    Expect_Worked_Example_Banks(p);

    // No --type is given: dump tells the kind of each bank from its file name. One call takes
    // several files.
    TRun d = Kolvex({"dump", p.Path("bin/bank_ParGen.bin"), p.Path("bin/bank_CAN.bin"),
                     p.Path("bin/bank_REG.bin")});
    ASSERT_EQ(d.code, 0) << d.err;
    // Each text is looked for separately, so the order and layout of the listing may change
    // without breaking the test. "0x000005A7" is the bank's last four bytes, A7 05 00 00, read low
    // byte first.
    for (const char* words :
         {"115200 bit/s", "2 (even)", "0x000005A7 (holds)", "2000 ms", "id 0x181 11-bit",
          "clear data on timeout", "id 0x00000201 29-bit", "register 20", "frame record 1",
          "high none", "low byte 3", "write sends the frame", "reserved bytes: all zero"})
        EXPECT_TRUE(Contains(d.out, words)) << words << "\n" << d.out;
}

// Folder names beyond ASCII (and beyond the Windows ANSI code page) reach the
// file system intact, from the command line to the bank files.
TEST(Kolvex, CompileInFoldersWithNonAsciiNames) {
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the "f" of the next part is one.
    for (const char* folder : {"Pr\xC3\xBC"
                               "fstand",
                               "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB4 "
                               "\xE6\xB5\x8B\xE8\xAF\x95"}) {
        TTemp_Project p(folder);
        Put_Worked_Example(p);
        TRun r = Kolvex({"compile", p.Folder()});
        ASSERT_EQ(r.code, 0) << folder << "\n" << r.err;
        Expect_Worked_Example_Banks(p);
    }
}

// A folder without any project file is valid input: the settings bank comes out at full size from
// default values and the register bank is empty.
TEST(Kolvex, CompileEmptyProjectCreatesBin) {
    TTemp_Project p;
    TRun r = Kolvex({"compile", p.Folder()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string pargen = p.Get("bin/bank_ParGen.bin");
    ASSERT_EQ(pargen.size(), 2048u);
    EXPECT_EQ(pargen.substr(0, 12),
              Bytes({0x90, 0xD0, 0x03, 0, 0x90, 0xD0, 0x03, 0, 0x80, 0x25, 0, 0}));
    EXPECT_EQ(pargen.substr(2044), Bytes({0x6B, 0x03, 0, 0}));
    EXPECT_TRUE(p.Has("bin/bank_CAN.bin"));
    EXPECT_EQ(p.Get("bin/bank_REG.bin"), "");
}

// A failed compilation leaves the bank files of the previous update alone.
TEST(Kolvex, CompileErrorWritesNothing) {
    TTemp_Project p;
    Put_Worked_Example(p);
    // Short "old" texts stand in for earlier banks, so any rewrite would show. The register bank
    // is left out on purpose: it must not appear either.
    p.Put("bin/bank_ParGen.bin", "old");
    p.Put("bin/bank_CAN.bin", "old");
    p.Put(Name_RInfoCob, "<RInfoCob>\n<row Index=\"1\" NrPdo=\"1\">\n</RInfoCob>");
    TRun r = Kolvex({"compile", p.Folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "RInfoCob.xml: not well-formed")) << r.err;
    EXPECT_TRUE(Contains(r.err, "line 3")) << r.err;
    EXPECT_EQ(p.Get("bin/bank_ParGen.bin"), "old");
    EXPECT_EQ(p.Get("bin/bank_CAN.bin"), "old");
    EXPECT_FALSE(p.Has("bin/bank_REG.bin"));
}

// A frame file that cannot be read stops both check and compile, by name.
TEST(Kolvex, UnreadableProjectFileIsAnErrorNotMissing) {
    TTemp_Project p;
    Put_Worked_Example(p);
    std::filesystem::remove(p.Dir() / Name_RCobDef);
#ifdef _WIN32 // links need a privilege there: a folder in the file's place
    std::filesystem::create_directory(p.Dir() / Name_RCobDef);
#else
    // A link that points to itself has a directory entry but cannot be opened. That sets it apart
    // from a missing file, which would count as an empty table.
    std::filesystem::create_symlink(p.Dir() / Name_RCobDef, p.Dir() / Name_RCobDef);
#endif
    p.Put("bin/bank_CAN.bin", "old");
    // check lists its findings on standard output, while compile reports the same trouble as a
    // failure on standard error.
    TRun r = Kolvex({"check", p.Folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.out, "RCobDef.xml: error:")) << r.out;
    r = Kolvex({"compile", p.Folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "RCobDef.xml")) << r.err;
    EXPECT_EQ(p.Get("bin/bank_CAN.bin"), "old");
}

// The import says what it skipped and why, on standard error; a file of which
// nothing can be read leaves the map alone.
TEST(Kolvex, ImportReportsSkippedLinesAndKeepsTheMapForNothing) {
    TTemp_Project p;
    Put_Worked_Example(p);
    const std::string map = p.Get(Name_RInfoCob);
    p.Put("in.csv", "h\r\n7;1;1;2;\r\n8;5;1;2;\r\n9;1;y;2;\r\n");
    TRun r = Kolvex({"import-csv", p.Folder(), "receive", p.Path("in.csv")});
    // Skipped lines do not make the import fail as long as one register could be read.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Line 3 skipped: there is no CAN frame 5")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Line 4 skipped: \"y\" is not a number")) << r.err;
    EXPECT_TRUE(Contains(r.out, "imported 1 register(s)")) << r.out;

    // Taken after the first import, so the second one is compared with the map it found and not
    // with the worked example's.
    const std::string now = p.Get(Name_RInfoCob);
    p.Put("none.csv", "h\r\n8;5;1;2;\r\n");
    r = Kolvex({"import-csv", p.Folder(), "receive", p.Path("none.csv")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "left as they were")) << r.err;
    EXPECT_EQ(p.Get(Name_RInfoCob), now);
    // Shows that the first import did change the map; without this, an import that writes nothing
    // at all would pass the comparison above.
    EXPECT_NE(now, map);
}

TEST(Kolvex, WrongUseIsExplained) {
    TTemp_Project p;
    struct TCase {
        std::vector<std::string> args;
        int code;
        const char* words;
    };
    // An existing but empty project folder, so that cases using it fail for their arguments and
    // not for a missing folder.
    const std::string dir = p.Folder();
    // Code 2 is for a command line that is wrong in itself, code 1 for a well-formed one whose
    // folder or file cannot be used. mystery.bin does not exist either, but its name gives no bank
    // type, and that is what gets reported.
    const TCase cases[] = {
        {{}, 2, "Usage: kolvex COMMAND"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"compile"}, 2, "missing argument"},
        {{"compile", dir, "more"}, 2, "too many arguments"},
        {{"compile", "--fast", dir}, 2, "unknown option \"--fast\""},
        {{"compile", p.Path("nothing")}, 1, "no project folder"},
        {{"check", p.Path("nothing")}, 1, "no project folder"},
        {{"export-csv", dir, "sideways"}, 2, "receive or transmit"},
        {{"import-csv", dir, "receive", p.Path("none.csv")}, 1, "no such file"},
        {{"dump", p.Path("bank_CAN.bin")}, 1, "no such file"},
        {{"dump", p.Path("mystery.bin")}, 1, "--type"},
        {{"dump", "--type", "wrong"}, 2, "--type needs"},
        {{"dump"}, 2, "missing argument"},
    };
    for (const TCase& c : cases) {
        TRun r = Kolvex(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(r.code, c.code) << line;
        EXPECT_TRUE(Contains(r.err, c.words)) << line << "\n" << r.err;
        // Explanations go to standard error alone, so output redirected to a file stays empty.
        EXPECT_EQ(r.out, "") << line;
    }
}

TEST(Kolvex, HelpOnEveryCommand) {
    TRun r = Kolvex({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.out, "backslash right before a closing quote")) << r.out;
    // For each listed command the general help must name it, and its own --help must work without
    // the arguments it otherwise requires. A new command is covered once it is added to this list.
    for (const char* cmd : {"compile", "dump", "check", "export-csv", "import-csv", "texts"}) {
        EXPECT_TRUE(Contains(r.out, cmd)) << cmd;
        TRun h = Kolvex({cmd, "--help"});
        EXPECT_EQ(h.code, 0) << cmd;
        EXPECT_TRUE(Contains(h.out, std::string("Usage: kolvex ") + cmd)) << h.out;
    }
}

TEST(Kolvex, DumpShowsBrokenBanks) {
    TTemp_Project p;
    // The empty project is enough here, since its settings bank has the full 2048 bytes.
    ASSERT_EQ(Kolvex({"compile", p.Folder()}).code, 0);
    std::string pargen = p.Get("bin/bank_ParGen.bin");
    // Byte 100 is a reserved one that was zero. Changing it without adjusting the check value
    // upsets both tests that dump makes.
    pargen[100] = 1;
    p.Put("bin/bank_ParGen.bin", pargen);
    TRun r = Kolvex({"dump", p.Path("bin/bank_ParGen.bin")});
    // A bank of the right size is still listed with its faults, so the exit code stays 0. The
    // wrong sizes below cannot be listed and give 1.
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.out, "does not hold")) << r.out;
    EXPECT_TRUE(Contains(r.out, "not zero at 100")) << r.out;

    // Seven bytes fit neither kind: frame records take 8 bytes each and a settings bank has 2048.
    // --type is needed because the name says nothing.
    p.Put("odd.bin", "1234567");
    r = Kolvex({"dump", "--type", "can", p.Path("odd.bin")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "not a whole number of 8-byte records")) << r.err;
    r = Kolvex({"dump", "--type", "pargen", p.Path("odd.bin")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "not 2048")) << r.err;
}

TEST(Kolvex, CheckListsEveryProblem) {
    TTemp_Project p;
    Put_Worked_Example(p);
    // The untouched example must give no findings, so those counted further down come from the
    // files replaced below.
    TRun r = Kolvex({"check", p.Folder()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "0 error(s), 0 warning(s)"));

    // Row 1 has two errors: 0x800 is one above the highest 11-bit identifier, 0x7FF, and a frame
    // carries at most 8 data bytes. Row 2 is valid, so the map can refer to it.
    p.Put(Name_RCobDef, "<COBID><row CobID=\"0x800\" Dimensin=\"9\" Type=\"CAN 2.0A 11bits\"/>"
                        "<row CobID=\"1\" Dimensin=\"2\" Type=\"CAN 2.0A 11bits\"/></COBID>");
    // PosComp 0 means neither byte is mapped, which is just a warning. NrPdo counts frames from 1,
    // so 3 points past the two rows above. Together with the frame errors that makes 3 errors and
    // 1 warning.
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"2\" PosComp=\"0\"/>"
                         "<row Index=\"$A\" NrPdo=\"3\" PosComp=\"18\"/></RInfoCob>");
    r = Kolvex({"check", p.Folder()});
    EXPECT_EQ(r.code, 1);
    for (const char* words : {"RCobDef.xml row 1 (frame 0x800): error: CobID \"0x800\"",
                              "RCobDef.xml row 1 (frame 0x800): error: Dimension \"9\"",
                              "RInfoCob.xml row 1 (frame 1, register 10): warning: both the high "
                              "and the low byte are None",
                              "RInfoCob.xml row 2 (register $A): error: NrPdo \"3\" names no frame",
                              "3 error(s), 1 warning(s)"})
        EXPECT_TRUE(Contains(r.out, words)) << words << "\n" << r.out;
}

TEST(Kolvex, CheckReportsTheCompilersLimits) {
    TTemp_Project p;
    std::string rows;
    // 513 frames, identifiers 0 to 512, are one more than the 512 records allowed. Each row is
    // valid by itself, so the limit is the one thing to report.
    for (int i = 0; i < 513; ++i)
        rows +=
            "<row CobID=\"" + std::to_string(i) + "\" Dimensin=\"8\" Type=\"CAN 2.0B 29bits\"/>";
    p.Put(Name_RCobDef, "<COBID>" + rows + "</COBID>");
    TRun r = Kolvex({"check", p.Folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.out, "512 frame records")) << r.out;
    r = Kolvex({"compile", p.Folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "512 frame records")) << r.err;
    // The limit is found before anything is created, so not even the bin folder appears.
    EXPECT_FALSE(p.Has("bin"));
}

TEST(Kolvex, CsvExportAndImport) {
    TTemp_Project p;
    Put_Worked_Example(p);
    // Without a file name the export goes into the project folder under the map's own name; the
    // receive export below names its file.
    TRun r = Kolvex({"export-csv", p.Folder(), "transmit"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The single PosComp value is split into two columns: 3 is high byte 0 and low byte 3. The
    // transmit table has a fifth column for sending on a write, which the receive table lacks.
    EXPECT_EQ(p.Get("TInfoCob.csv"),
              "Index MODBUS;Index CAN Frame;High Byte;Low Byte;Send CAN;\r\n20;1;0;3;1;\r\n");
    r = Kolvex({"export-csv", p.Folder(), "receive", p.Path("mine.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(p.Get("mine.csv"),
              "Index MODBUS;Index CAN Frame;High Byte;Low Byte;\r\n10;1;1;2;\r\n");

    // $64 is hexadecimal for register 100, and bytes 1 and 2 become PosComp 16 * 1 + 2 = 18. The
    // short line for register 5 is accepted, while register 9 is left out because it names frame 2
    // and the project has one receive frame.
    p.Put("in.csv", "header\r\n$64;1;1;2;\r\n5;1;2\r\n9;2;1;1;\r\n");
    r = Kolvex({"import-csv", p.Folder(), "receive", p.Path("in.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole file is compared, so the attribute order and the closing version comment are part
    // of what is checked. The import replaces the old map: register 10 is gone.
    EXPECT_EQ(p.Get(Name_RInfoCob), "<RInfoCob><row Index=\"100\" NrPdo=\"1\" PosComp=\"18\"/>"
                                    "<row Index=\"5\" NrPdo=\"1\" PosComp=\"2\"/></RInfoCob>"
                                    "<!--SW_VERSION = 2.004-->");
    EXPECT_TRUE(Contains(r.out, "imported 2 register(s)")) << r.out;
}

TEST(Kolvex, ImportOfHugeCsvAndOfABrokenMap) {
    TTemp_Project p;
    Put_Worked_Example(p);
    std::string csv = "h\r\n";
    // 60000 distinct registers, all on frame 1, with the low byte going through 0 (none) to 8.
    for (int i = 0; i < 60000; ++i)
        csv += std::to_string(i) + ";1;0;" + std::to_string(i % 9) + ";0;\r\n";
    p.Put("big.csv", csv);
    // The map is cut off in the middle of a tag. The import must still succeed, and it keeps the
    // unreadable text beside the new map in a file ending in .bad.
    p.Put(Name_TInfoCob, "<TInfoCob><row");
    TRun r = Kolvex({"import-csv", p.Folder(), "transmit", p.Path("big.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(p.Get(std::string(Name_TInfoCob) + ".bad"), "<TInfoCob><row");
    std::string map = p.Get(Name_TInfoCob);
    // rfind with position 0 can match at the start of the text and nowhere else, so this checks
    // how the file begins without searching all of it.
    EXPECT_EQ(
        map.rfind("<TInfoCob><row Index=\"0\" NrPdo=\"1\" PosComp=\"0\" Write_CAN_Frame=\"0\"/>",
                  0),
        0u);
    // Exported back, then compiled: more registers than the converter holds.
    r = Kolvex({"compile", p.Folder()});
    // The import sets no limit on the number of registers; the compiler does, at 4096 records.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "4096 register records")) << r.err;
}

TEST(Kolvex, TextsPrintsTheTable) {
    TRun r = Kolvex({"texts"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("0 \"", 0), 0u);
    // The line break in front makes sure that 1499 is a whole entry number at the start of a line
    // and not the end of a longer one.
    EXPECT_TRUE(Contains(r.out, "\n1499 \""));
}

// Banks read back from a converter become a project that compiles to them again.
TEST(Kolvex, DecompileAndDiffFromTheCommandLine) {
    TTemp_Project p;
    Put_Worked_Example(p);
    ASSERT_EQ(Kolvex({"compile", p.Folder()}).code, 0);
    TRun r = Kolvex({"decompile", p.Path("bin"), p.Path("back")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "1 receive and 1 transmit frame(s)")) << r.out;
    ASSERT_EQ(Kolvex({"compile", p.Path("back")}).code, 0);
    for (const char* bank : {"bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"})
        EXPECT_EQ(p.Get(std::string("back/bin/") + bank), p.Get(std::string("bin/") + bank))
            << bank;

    // diff takes the project first and the bank folder second. It ends with 0 when they agree, 1
    // when they differ and 2 when it cannot compare, as the last case shows.
    r = Kolvex({"diff", p.Path("back"), p.Path("bin")});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "the same configuration")) << r.out;

    // The settings file now holds the device address alone. Settings it leaves out may differ as
    // well, so the test looks for the one line about the address.
    p.Put("back/" + std::string(Name_ParGen),
          "<GeneralParameter><IDDev_Ser>9</IDDev_Ser></GeneralParameter>");
    r = Kolvex({"diff", p.Path("back"), p.Path("bin")});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(Contains(r.out, "device address: 9 in the project, 5 in the banks")) << r.out;

    // A second decompile into the same folder would overwrite the project.
    r = Kolvex({"decompile", p.Path("bin"), p.Path("back")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "exists already")) << r.err;
    r = Kolvex({"diff", p.Path("back"), p.Path("nothing")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Contains(r.err, "bank_ParGen.bin not found")) << r.err;
}

// A project folder and its bank folder explain alike.
TEST(Kolvex, ExplainTellsWhatAFrameOrAWriteDoes) {
    TTemp_Project p;
    Put_Worked_Example(p);
    // Compiled up front because each case runs twice, on the project folder and on its bin folder.
    ASSERT_EQ(Kolvex({"compile", p.Folder()}).code, 0);
    struct TCase {
        std::vector<std::string> args;
        int code;
        std::string expected; // in the output, or on stderr for a failure
    };
    // 385 is 0x181 in decimal. A frame with the single byte 11 gives 0x1100, the missing low byte
    // counting as 0. With --29-bit the same number is another identifier and matches nothing. A
    // write of 0x1234 sends just 34, as register 20 maps its low byte alone. The refused values
    // lie just outside their range: 65536 needs 17 bits, "112" is half a byte short and 0x20000000
    // is one above the highest 29-bit identifier.
    const TCase cases[] = {
        {{"--frame", "0x181", "1122334455667788"},
         0,
         "frame in  0x181 [8] 11 22 33 44 55 66 77 88\n"
         "register 10 (40011) = 4386 (0x1122): frame 0x181 bytes 1/2\n"},
        {{"--frame", "385", "1122"}, 0, "register 10 (40011) = 4386 (0x1122)"},
        {{"--frame", "0x181", "11"}, 0, "register 10 (40011) = 4352 (0x1100)"},
        {{"--frame", "0x181", "1122", "--29-bit"}, 0, "no receive frame has this identifier"},
        {{"--write", "20=0x1234", "20=7"},
         0,
         "write register 20 = 4660\n"
         "frame out 0x00000201 [4] 00 00 34 00: sent on the write of register 20\n"
         "write register 20 = 7\n"
         "frame out 0x00000201 [4] 00 00 07 00: sent on the write of register 20\n"},
        {{"--rtr", "0x201"}, 0, "for no transmit frame"},
        {{"--rtr", "0x201", "--29-bit"},
         0,
         "frame out 0x00000201 [4] 00 00 00 00: answer to the remote request"},
        {{"--write", "10=1"}, 1, "register 10 is no transmit register"},
        {{"--write", "20=65536"}, 2, "is no REG=VALUE"},
        {{"--frame", "0x181", "112"}, 2, "is no frame data"},
        {{"--frame", "0x20000000", "11"}, 2, "is no CAN identifier"},
        {{"--frame", "0x181"}, 2, "needs ID and HEXDATA"},
        {{}, 2, "give --frame, --rtr or --write"},
    };
    for (const std::string& dir : {p.Folder(), p.Path("bin")}) {
        for (const TCase& c : cases) {
            std::vector<std::string> args = {"explain", dir};
            args.insert(args.end(), c.args.begin(), c.args.end());
            // Names the arguments in every failure of this round, since all cases share the same
            // checks.
            SCOPED_TRACE(testing::PrintToString(args));
            TRun r = Kolvex(args);
            EXPECT_EQ(r.code, c.code) << r.err;
            // A failing command explains itself on standard error and a successful one answers on
            // standard output, so the code picks the stream to search.
            EXPECT_TRUE(Contains(c.code ? r.err : r.out, c.expected)) << r.out << r.err;
        }
    }
}

// Whether a register's write sends its frame is one reading for every
// reader: the report's "Send CAN frame on Modbus Write", the compiled flag and
// explain agree (and the gateway, GatewayMap.WriteSendsTheFrameByTheOne...).
TEST(Kolvex, SendOnWriteIsOneReadingEverywhere) {
    // With Write_CAN_on_Req "0" every write sends, whatever the attribute says. With "1" the
    // attribute decides and must be exactly "1": a missing one, "0" and even "01" do not send.
    const struct {
        const char* on_request;
        const char* write; // the Write_CAN_Frame attribute, nullptr for none
        bool sends;
    } cases[] = {
        {"0", nullptr, true}, {"0", "0", true},   {"0", "1", true}, {"1", nullptr, false},
        {"1", "0", false},    {"1", "1", true},   {"1", "01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.on_request) + " / " + (c.write ? c.write : "(none)"));
        TTemp_Project p;
        // The complete example goes in first, then the settings and the transmit map are replaced,
        // so the frame tables stay valid in each case.
        Put_Worked_Example(p);
        TParGen g;
        g.Write_CAN_on_Req = c.on_request;
        p.Put(Name_ParGen, Build_ParGen_Xml(g));
        p.Put(Name_TInfoCob, std::string("<TInfoCob><row Index=\"20\" NrPdo=\"1\" PosComp=\"3\"") +
                                 (c.write ? std::string(" Write_CAN_Frame=\"") + c.write + "\""
                                          : std::string()) +
                                 "/></TInfoCob>");
        ASSERT_EQ(Kolvex({"report", p.Folder(), "--html", p.Path("report.html")}).code, 0);
        const std::string html = p.Get("report.html");
        // The search is narrowed in steps: first to the transmit section, then to a cell holding
        // exactly 20, then to the end of that table row. A "True" elsewhere in the report cannot
        // pass for this register's.
        const std::size_t tx = html.find("Transmit CAN Frames");
        ASSERT_NE(tx, std::string::npos);
        const std::size_t cell = html.find(">20<", tx);
        ASSERT_NE(cell, std::string::npos);
        const std::string row = html.substr(cell, html.find("</tr>", cell) - cell);
        EXPECT_TRUE(Contains(row, c.sends ? "True" : "False")) << row;
        // The opposite word must be absent too, or a row showing both would pass.
        EXPECT_FALSE(Contains(row, c.sends ? "False" : "True")) << row;

        ASSERT_EQ(Kolvex({"compile", p.Folder()}).code, 0);
        // Two records of 8 bytes, the receive register first. The last byte of the second belongs
        // to register 20 and is 0x08 when its write sends the frame. The size is asserted before
        // that byte is read.
        const std::string reg = p.Get("bin/bank_REG.bin");
        ASSERT_EQ(reg.size(), 16u);
        EXPECT_EQ(reg[15], c.sends ? '\x08' : '\x00');

        const TRun r = Kolvex({"explain", p.Folder(), "--write", "20=7"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Contains(r.out, "frame out"), c.sends) << r.out;
    }
}

// A list position of ParGen.xml that names no entry of its list means the
// list's default entry to every reader: the report shows it, the check warns
// (and passes), the compiler builds it and explain plays it, exactly as if the
// default position were written; the last entry stays itself.
TEST(Kolvex, ListPositionsOutsideTheirListsTakeTheDefaultEverywhere) {
    // One selectable setting: the member that holds it, its XML name, the number of entries and
    // the default position. Valid positions run from 0 to count - 1.
    struct TList {
        std::string TParGen::*field;
        const char* name;
        int count, def;
    };
    const TList lists[] = {{&TParGen::BaudRateCAN, "BaudRateCAN", 10, 9},
                           {&TParGen::Baud_Ser, "Baud_Ser", 8, 3},
                           {&TParGen::Par_Ser, "Par_Ser", 3, 0}};
    // Cuts the settings section out of the report, from its heading up to the next one or the end
    // of the page. It gives an empty string if the heading is missing.
    auto settings_part = [](const std::string& html) {
        const std::string start = "<h2>Communication settings</h2>";
        const std::size_t from = html.find(start);
        const std::size_t to = from == std::string::npos ? from : html.find("<h2>", from + 1);
        return from == std::string::npos ? std::string() : html.substr(from, to - from);
    };
    // Everything the four commands say about a project whose ParGen.xml holds `g`.
    struct TSeen {
        int report_code, check_code, compile_code, explain_code;
        std::string settings, check, pargen_bank, explain;
    };
    // Runs all four commands on a fresh copy of the worked example with the given settings, so two
    // calls share no files and their results can be compared directly.
    auto seen = [&](const TParGen& g) {
        TTemp_Project p;
        Put_Worked_Example(p);
        p.Put(Name_ParGen, Build_ParGen_Xml(g));
        TSeen s;
        TRun r = Kolvex({"report", p.Folder(), "--html", p.Path("report.html")});
        s.report_code = r.code;
        s.settings = settings_part(p.Get("report.html"));
        r = Kolvex({"check", p.Folder()});
        s.check_code = r.code;
        s.check = r.out;
        r = Kolvex({"compile", p.Folder()});
        s.compile_code = r.code;
        s.pargen_bank = p.Get("bin/bank_ParGen.bin");
        r = Kolvex({"explain", p.Folder(), "--write", "20=0x1234"});
        s.explain_code = r.code;
        s.explain = r.out;
        return s;
    };
    for (const TList& l : lists) {
        // Below the list, just past its end, far beyond it, and the last valid entry.
        for (int pos : {-1, l.count, 100, l.count - 1}) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(pos));
            TParGen odd, plain;
            odd.*l.field = std::to_string(pos);
            // The position that should take effect. For Baud_Ser, with 8 entries and default 3,
            // the positions -1, 8 and 100 become 3, while 7 stays 7.
            const int taken = pos == l.count - 1 ? pos : l.def;
            plain.*l.field = std::to_string(taken);
            const TSeen a = seen(odd), b = seen(plain);
            EXPECT_EQ(a.report_code, 0);
            // Without this, two reports that both lack the section would compare as equal.
            ASSERT_FALSE(a.settings.empty());
            EXPECT_EQ(a.settings, b.settings);
            EXPECT_EQ(a.check_code, 0) << a.check;
            const std::string warning = std::string("ParGen.xml: warning: ") + l.name + " \"" +
                                        std::to_string(pos) + "\" is not a list position";
            // The warning must appear for a replaced position and must be absent for a valid one.
            EXPECT_EQ(Contains(a.check, warning), pos != taken) << a.check;
            EXPECT_EQ(a.compile_code, 0);
            ASSERT_EQ(a.pargen_bank.size(), 2048u);
            EXPECT_EQ(a.pargen_bank, b.pargen_bank);
            EXPECT_EQ(a.explain_code, 0);
            EXPECT_EQ(a.explain, b.explain);
        }
    }
}

#ifdef _WIN32
// The program tells Windows that it takes paths beyond 260 characters.
TEST(Kolvex, CarriesTheLongPathManifest) {
    // make_preferred turns the forward slashes into backslashes before the path goes to the
    // Windows call.
    const std::wstring exe =
        kolvex::Path_From_Utf8(Program_Dir() + "/kolvex.exe").make_preferred().wstring();
    // Loaded as a data file, the program is mapped for reading its resources and none of its code
    // runs.
    HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    // 24 is the resource type of manifests and 1 the number under which a program carries its own.
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(r, nullptr) << "no manifest";
    const char* text = static_cast<const char*>(LockResource(LoadResource(m, r)));
    // Resource text has no closing zero, so its length is taken from the resource. The copy is
    // made while the module is still loaded, as the pointer is not valid after FreeLibrary.
    const std::string manifest(text, SizeofResource(m, r));
    EXPECT_TRUE(Contains(manifest, "<ws2:longPathAware>true</ws2:longPathAware>")) << manifest;
    FreeLibrary(m);
}

// Each program carries its icon and its version information, as Explorer,
// the taskbar and the title bars show them.
TEST(Kolvex, ProgramsCarryTheirIconAndVersion) {
    for (const char* name :
         {"configurator", "USB_93817_Update", "CAN_93817_Update", "kolvex", "kolvex-pdf"}) {
        const std::wstring exe =
            kolvex::Path_From_Utf8(Program_Dir() + "/" + name + ".exe").make_preferred().wstring();
        HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m, nullptr) << name;
        // 14 is the resource type of icon groups, which is how an icon with its several sizes is
        // stored.
        EXPECT_NE(FindResourceW(m, L"IDI_ICON1", MAKEINTRESOURCEW(14)), nullptr)
            << name << ": no icon";
        FreeLibrary(m);
        DWORD ignored = 0;
        // A size of 0 means that the file has no version block. The second argument must be
        // passed, but Windows just sets it to zero.
        const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
        ASSERT_GT(size, 0u) << name << ": no version information";
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data())) << name;
        // Looks up one text of the version block. The pointer it gets leads into `info`, so the
        // text is copied out as UTF-8. A missing entry gives an empty string, which then fails the
        // comparison under its own name.
        auto value = [&](const wchar_t* key) {
            // 040904b0 is the block's language and character set in hex: US English (0409) and
            // Unicode (04b0). Texts stored under another pair would not be found.
            const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
            wchar_t* text = nullptr;
            UINT length = 0;
            if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&text),
                                &length) ||
                !text)
                return std::string();
            return kolvex::Utf8_From_Path(std::filesystem::path(std::wstring(text)));
        };
        EXPECT_EQ(value(L"FileVersion"), KOLVEX_VERSION) << name;
        EXPECT_EQ(value(L"CompanyName"), "Norvane") << name;
        EXPECT_EQ(value(L"ProductName"), "Kolvex Configurator") << name;
        EXPECT_EQ(value(L"OriginalFilename"), std::string(name) + ".exe") << name;
        EXPECT_FALSE(value(L"FileDescription").empty()) << name;
    }
}
#endif
