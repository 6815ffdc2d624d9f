// The updaters' exit codes: one entry per code, and the --help lines built
// from them exactly as the programs have always printed them.
#include "ExitCodes.h"

#include <gtest/gtest.h>

#include <set>

using namespace kolvex::updater;

// The codes must run up from 0 without a gap, in the order of the table, and no code or name may
// appear twice.
TEST(ExitCodes, OneEntryPerCodeInOrder) {
    std::set<int> codes;
    std::set<std::string_view> names;
    int expected = 0;
    // Taken by reference, because the lookup below is compared by address: Find_Exit_Code must
    // return the table's own entry, and a copy made here would never match.
    for (const TExit_Code& e : Exit_Codes) {
        EXPECT_EQ(e.code, expected++) << e.name;
        // insert reports false in second when the value was in the set already, which is how a
        // duplicate shows.
        EXPECT_TRUE(codes.insert(e.code).second) << e.code;
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_EQ(Find_Exit_Code(e.code), &e);
    }
    EXPECT_EQ(Find_Exit_Code(-1), nullptr);
    // One past the last code. Adding an entry with code 13 makes this line fail, so it has to move
    // along with the table.
    EXPECT_EQ(Find_Exit_Code(13), nullptr);
}

// The table's test does not look at the constants. Here each is held against a number written out,
// so that reordering or inserting a constant cannot quietly change what a program returns.
TEST(ExitCodes, NamedCodesKeepTheirNumbers) {
    static constexpr struct {
        int constant, number;
    } cases[] = {
        {exit_code::Ok, 0},
        {exit_code::Usage, 1},
        {exit_code::Device_Not_Found, 2},
        {exit_code::Protection_Refused, 3},
        {exit_code::No_Valid_Answer, 4},
        {exit_code::Write_Error, 5},
        {exit_code::Readback_Differs, 6},
        {exit_code::File_Not_Found, 7},
        {exit_code::Port_Error, 8},
        {exit_code::File_Refused, 9},
        {exit_code::Interrupted, 10},
        {exit_code::Backup_Failed, 11},
        {exit_code::No_Configuration, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.constant, c.number);
}

// Compares the whole text, blanks and line ends included. Each code is set right in three columns
// and followed by two blanks, and further lines start under the text, five columns in. The literal
// opens directly at code 0 and ends with a line end. The text stops at 11: code 12 has a constant
// but no line here, so a new line in the help needs the same line added here.
TEST(ExitCodes, HelpLinesAreUnchanged) {
    EXPECT_EQ(Exit_Codes_Help(),
              R"(  0  every requested step ended "OK"; the converter may be disconnected
  1  wrong arguments (neither FW nor PW requested; --read-banks without a
     port and a folder; --json without --batch or --read-banks)
  2  device not found: nothing answered on the port (wrong port, nothing
     attached, the converter stayed in its application or is silent)
  3  protection refused: the converter's protection word was read and is not
     this edition's
  4  the answer to the protection read was spoiled twice
  5  write error (a transfer was refused or a block failed 10 times in a row);
     with --read-banks also a read that failed, banks that count more
     records than their regions hold, or bank files that cannot be written
  6  "Error After Read": the read-back differs from the file (the closing
     message names the region and the first differing address), or the
     written data could not be read back (answers spoiled 10 times in a row;
     the write was acknowledged and may well be right)
  7  file not found (firmware image or a bank file; with --read-banks a
     folder that cannot be made); the converter untouched
  8  the serial port cannot be opened or written, or another update is
     using it (by any of its names); then nothing was sent
  9  a file refused: the firmware image is empty, or a file is larger than its
     region; the converter untouched
 10  interrupted by Ctrl+C or a request to end the program (SIGTERM, SIGHUP,
     a console that closes): the running step's line shows "Interrupted", the
     transfer is stopped, nothing more is sent, the read-back files of the run
     are removed (with --read-banks also a folder it made) and the port is
     let go; the closing message and the update log say what was and was not
     written; the converter may stay in its boot loader. Before the boot entry
     nothing at all is sent. A closed output (a reader that went away) ends
     nothing: the update goes on to its end
 11  the backup before the banks failed (they could not be read, or the
     backup folder could not be made or written): nothing was written and the
     converter was sent back to its application
)");
}
