/*
 * Checks the text that carries an update's choices to the updater as one command line. The
 * builders turn a port, the chosen steps and the folders into that line, and Split_Command_Line
 * takes it apart again, so most tests build a line, split it and compare the arguments. The
 * updater finds its arguments by place, which is why a step that is not wanted still leaves a NO
 * and an empty port still leaves an empty argument. Splitting and quoting have to agree: a change
 * to one needs the other checked.
 */
#include "CmdLine.h"

#include <gtest/gtest.h>

using namespace kolvex;

// The four words have fixed places. Item 0 asks for both pairs, 1 for the first and 2 for the
// second, and without read_back the second word of a pair becomes NO. The blank at the end lets
// the next argument follow directly; no choice (-1) gives no words at all.
TEST(CmdLine, UsbOptionWordsForEveryChoice) {
    struct Case {
        int item;
        bool read_back;
        const char* words;
    } cases[] = {
        {0, true, "FW FR PW PR "},
        {0, false, "FW NO PW NO "},
        {1, true, "FW FR NO NO "},
        {1, false, "FW NO NO NO "},
        {2, true, "NO NO PW PR "},
        {2, false, "NO NO PW NO "},
        {-1, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Update_Options(c.item, c.read_back), c.words) << c.item << c.read_back;
}

TEST(CmdLine, UsbLineAsTheDialogBuildsIt) {
    std::string line = Build_Usb_Command_Line("\\\\.\\COM3", 0, false, "C:\\Kolvex\\MASTER",
                                              "C:\\Kolvex\\PROJECTS\\Plant A", '\\');
    EXPECT_EQ(line, "\\\\.\\COM3 FW NO PW NO \"C:\\Kolvex\\MASTER\\sim93817.sim\" "
                    "\"C:\\Kolvex\\PROJECTS\\Plant A\\bin\\\"");
    // No port chosen: the updater still gets the bare prefix as its first argument.
    auto args = Split_Command_Line(Build_Usb_Command_Line("\\\\.\\", 2, true, "M", "P", '\\'));
    // The port, four words, the image's path and the bin folder.
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0], "\\\\.\\");
    EXPECT_EQ(args[6], "P\\bin\\");
}

TEST(CmdLine, CanLineAsTheDialogBuildsIt) {
    // The four flags become the four words in order, so false, false, true, true gives NO NO PW
    // PR. The 7 is the rate index, passed on as a number and not as a rate.
    std::string line = Build_Can_Command_Line("COM5", 7, false, false, true, true, "C:\\K\\MASTER",
                                              "C:\\K\\PROJECTS\\x", '\\');
    EXPECT_EQ(line,
              "COM5 7 NO NO PW PR \"C:\\K\\MASTER\\sim93817.sim\" \"C:\\K\\PROJECTS\\x\\bin\\\"");
    auto args = Split_Command_Line(line);
    // One more than on the USB line: the rate index follows the port and moves the words along by
    // one.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[1], "7");
    EXPECT_EQ(args[7], "C:\\K\\PROJECTS\\x\\bin\\");
}

// Blanks separate arguments outside quotes, and quotes may open or close inside a word. A
// backslash is an ordinary character even before a quote, unlike in the usual Windows rule, so a
// quoted folder may end in one: "C:\dir with blank\bin\" closes at its last quote. An empty pair
// of quotes is an empty argument, and a quote left open runs to the end of the line.
TEST(CmdLine, SplittingRule) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"C:\\dir with blank\\bin\\\" next", {"C:\\dir with blank\\bin\\", "next"}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"\"\" a", {"", "a"}},
        {"\"unterminated blank", {"unterminated blank"}},
        {"/home/u/p q/bin/", {"/home/u/p", "q/bin/"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split_Command_Line(c.line), c.args) << c.line;
}

TEST(CmdLine, JoinIsTheInverseOfSplit) {
    // The empty argument and the one with a blank come back only if joining quotes them.
    std::vector<std::string> args{"/dev/pts/3", "FW", "", "a b", "/x y/bin/"};
    EXPECT_EQ(Split_Command_Line(Join_Command_Line(args)), args);
}

TEST(CmdLine, PortThatWouldNotSplitAsOneArgumentIsQuoted) {
    // On systems whose device form of "no port" is empty, the later arguments must keep their
    // places.
    auto usb = Split_Command_Line(Build_Usb_Command_Line("", 0, true, "/m", "/p", '/'));
    // Without quotes the empty port would vanish: six arguments would be left, with FW in the
    // port's place.
    ASSERT_EQ(usb.size(), 7u);
    EXPECT_EQ(usb[0], "");
    EXPECT_EQ(usb[1], "FW");
    auto can = Split_Command_Line(Build_Can_Command_Line("/dev/serial/by-id/usb can 0", 0, true,
                                                         true, true, true, "/m", "/p", '/'));
    ASSERT_EQ(can.size(), 8u);
    EXPECT_EQ(can[0], "/dev/serial/by-id/usb can 0");
    EXPECT_EQ(can[1], "0");
}

TEST(CmdLine, ReadBanksLinesKeepPortAndFolderWhole) {
    // A folder with blanks, and one in the Windows spelling: each stays one argument.
    for (const std::string folder : {"/tmp/kolvex banks", "C:\\Users\\A B\\Temp\\k-1"}) {
        // The folder arrives exactly as given; unlike the bin folder of an update, it gets no
        // separator at its end.
        EXPECT_EQ(Split_Command_Line(Build_Usb_Read_Banks_Command_Line("\\\\.\\COM3", folder)),
                  (std::vector<std::string>{"--read-banks", "\\\\.\\COM3", folder}));
        EXPECT_EQ(Split_Command_Line(Build_Can_Read_Banks_Command_Line("COM5", 7, folder)),
                  (std::vector<std::string>{"--read-banks", "COM5", "7", folder}));
    }
    EXPECT_EQ(Split_Command_Line(Build_Usb_Read_Banks_Command_Line("", "/f")),
              (std::vector<std::string>{"--read-banks", "", "/f"}));
}

// Restoring a backup is an update of its banks alone: the same words and
// quoting as an update, the backup folder in the bin folder's place; a
// backup left out puts --no-backup before the port.
TEST(CmdLine, RestoreCommandLinesSplitIntoTheUpdatersArguments) {
    using namespace kolvex;
    // A folder without a separator at its end gets one, and one that has it already, as
    // /k/P/backup/b/, does not get a second.
    const struct {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {Build_Usb_Restore_Command_Line(R"(\\.\COM3)", R"(C:\K\MASTER)",
                                        R"(C:\K\PROJECTS\P 1\backup\2026-12-17_164305)", '\\'),
         {R"(\\.\COM3)", "NO", "NO", "PW", "PR", R"(C:\K\MASTER\sim93817.sim)",
          R"(C:\K\PROJECTS\P 1\backup\2026-12-17_164305\)"}},
        {Build_Can_Restore_Command_Line("slcan:COM7", 8, "/k/MASTER", "/k/P/backup/b/", '/'),
         {"slcan:COM7", "8", "NO", "NO", "PW", "PR", "/k/MASTER/sim93817.sim", "/k/P/backup/b/"}},
        {Backup_Flag(false) + Build_Usb_Restore_Command_Line("/dev/ttyACM0", "/m", "/p/backup/b",
                                                             '/'),
         {"--no-backup", "/dev/ttyACM0", "NO", "NO", "PW", "PR", "/m/sim93817.sim",
          "/p/backup/b/"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split_Command_Line(c.line), c.args) << c.line;
    // With a backup the flag is empty, so it can be put before any line unconditionally. The flag
    // for no backup brings its own blank, as the case above joins it straight to the port.
    EXPECT_EQ(Backup_Flag(true), "");
}
