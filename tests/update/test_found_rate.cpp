// What the CAN update dialog learns from the record of a run it started: the
// rate a search found, or that a rate found before no longer answers. No windows.
#include "CmdLine.h"
#include "Temp_Dir.h"
#include "UFound_Rate.h"
#include "UpdateSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks how an updater's command line and the log it leaves become a decision about the CAN bit
// rate. Can_Run_Target turns the parameters into a port, a rate index and a log path;
// Rate_After_Run then reads that log and reports a found rate, a found rate gone silent, or no
// news. Update_Log_Rows supplies the row count that separates older entries from the run's own.
// The tests write real log files with Append_Update_Log below a temporary folder that is emptied
// for each test.
class FoundRate : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp = Program_Temp_Path("kolvex_found_rate");
        // Leftovers at this path would add rows to the logs and break the exact row counts
        // expected below.
        fs::remove_all(tmp);
        fs::create_directories(tmp);
    }
    void TearDown() override { fs::remove_all(tmp); }
    fs::path tmp;
};

TEST_F(FoundRate, TheRunIsReadAsTheUpdaterReadsItsCommandLine) {
    // The backup lies two levels below its project, so the log expected for a restore is
    // Plant/updates.log, not a file inside the backup.
    const fs::path backup = tmp / "Plant" / "backup" / "2026-01-02_100000";
    fs::create_directories(backup);
    std::ofstream(backup / "backup.txt") << "time: then\n";
    // The space in "Plant A" makes the path survive only if building and splitting the command
    // line agree on quoting. This folder is never created, so finding the log path must not depend
    // on it.
    const std::string project = (tmp / "Plant A").string(), log_a = project + "/updates.log";
    const std::string log_plant = (tmp / "Plant" / "updates.log").string();
    const struct {
        std::string parameters;
        std::string port;
        int rate;
        std::string log;
    } cases[] = {
        {kolvex::Build_Can_Command_Line("COM5", 0, true, true, true, true, "/k/MASTER", project,
                                        '/'),
         "COM5", 0, log_a},
        {"--no-backup " + kolvex::Build_Can_Command_Line("slcan:COM7", 8, false, false, true, true,
                                                         "/k/MASTER", project, '/'),
         "slcan:COM7", 8, log_a},
        {kolvex::Build_Can_Read_Banks_Command_Line("/dev/ttyUSB0", 0,
                                                   (tmp / "r" / "banks").string()),
         "/dev/ttyUSB0", 0, (tmp / "r" / "updates.log").string()},
        // A backup is logged beside its project's other runs.
        {kolvex::Build_Can_Restore_Command_Line("COM5", 7, "/k/MASTER", backup.string(), '/'),
         "COM5", 7, log_plant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        const auto target = Can_Run_Target(c.parameters);
        // Stops the test here, since the lines below dereference the result.
        ASSERT_TRUE(target);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->rate_index, c.rate);
        // Both paths are normalised as text, without touching the disk, so a redundant separator
        // or dot does not count as a difference.
        EXPECT_EQ(fs::path(target->log_file).lexically_normal(),
                  fs::path(c.log).lexically_normal());
    }
    // In turn: nothing at all, no rate, no folder, a rate that is not a number, and a mode flag
    // without operands.
    for (const char* no_run : {"", "COM5", "COM5 0", "COM5 fast /tmp/banks", "--read-banks"})
        EXPECT_FALSE(Can_Run_Target(no_run)) << no_run;
}

// One log entry. In the cases below exit 0 is success, 2 no answer, 3 a converter reached but
// refusing, and 8 a failed port.
struct TRow {
    const char* program;
    const char* port;
    const char* bit_rate;
    int exit;
};
constexpr const char* Can = "CAN_93817_Update";
constexpr const char* Usb = "USB_93817_Update";

// The log a run leaves, read back the way the dialog reads it: only the rows
// from `first_row` on are the run's, and of those the last on its port.
TEST_F(FoundRate, TheRunsLastEntryOnItsPortDecides) {
    const TRate_Decision none{};
    const struct {
        const char* what;
        std::vector<TRow> rows;
        // Index of the run's first row, counted from 0: with one row in the log, 1 leaves the run
        // without an entry.
        std::size_t first_row;
        // Rate index given to the run: 0 searches, 7 stands for 125000.
        int asked;
        // Decides whether silence is news: the row "125000" with exit 2 gives Found_Rate_Silent
        // when true and nothing when false.
        bool asked_was_found;
        TRate_Decision expected;
    } cases[] = {
        {"a search found it",
         {{Can, "COM5", "125000 (searched)", 0}},
         0,
         0,
         false,
         {TRate_News::Found, 7}},
        {"reached, though its protection word was refused",
         {{Can, "COM5", "125000 (searched)", 3}},
         0,
         0,
         false,
         {TRate_News::Found, 7}},
        {"found, then nothing answered",
         {{Can, "COM5", "125000 (searched)", 2}},
         0,
         0,
         false,
         none},
        {"a search that found nothing", {{Can, "COM5", "search", 2}}, 0, 0, false, none},
        {"another port's run", {{Can, "COM6", "125000 (searched)", 0}}, 0, 0, false, none},
        {"an earlier run's find", {{Can, "COM5", "125000 (searched)", 0}}, 1, 0, false, none},
        {"the run's own last entry counts",
         {{Can, "COM5", "125000 (searched)", 0}, {Can, "COM5", "search", 2}},
         0,
         0,
         false,
         none},
        {"other runs after it do not hide it",
         {{Can, "COM5", "1000000 (searched)", 0},
          {Can, "COM6", "search", 2},
          {Usb, "COM5", "-", 0}},
         0,
         0,
         false,
         {TRate_News::Found, 11}},
        {"a USB run on the port is none",
         {{Usb, "COM5", "125000 (searched)", 0}},
         0,
         0,
         false,
         none},
        {"the updater left no entry", {}, 0, 0, false, none},
        {"a found rate no longer answers",
         {{Can, "COM5", "125000", 2}},
         0,
         7,
         true,
         {TRate_News::Found_Rate_Silent, 7}},
        {"a chosen rate that does not answer", {{Can, "COM5", "125000", 2}}, 0, 7, false, none},
        {"a found rate that answers", {{Can, "COM5", "125000", 0}}, 0, 7, true, none},
        {"a port that failed is no silent converter",
         {{Can, "COM5", "125000", 8}},
         0,
         7,
         true,
         none},
        {"an entry of another rate", {{Can, "COM5", "250000", 2}}, 0, 7, true, none},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, because appending to a shared log would mix the rows of
        // earlier cases into it.
        const fs::path record = tmp / ("run" + std::to_string(n++));
        fs::create_directories(record);
        for (const TRow& r : c.rows) {
            kolvex::TUpdate_Log_Entry e;
            // All rows carry the same time, so only their order in the file can tell which entry
            // is last.
            e.time = "2026-12-17 16:43:05";
            e.program = r.program;
            e.port = r.port;
            e.bit_rate = r.bit_rate;
            e.exit = r.exit;
            ASSERT_TRUE(kolvex::Append_Update_Log(record.string(), e));
        }
        const std::string log = (record / "updates.log").string();
        // The count covers entries only, so a count taken before a run is the index of that run's
        // first row. With no rows appended there is no file, and the count is 0.
        EXPECT_EQ(Update_Log_Rows(log), c.rows.size());
        EXPECT_EQ(Rate_After_Run({"COM5", c.asked, log}, c.first_row, c.asked_was_found),
                  c.expected);
    }
}

TEST_F(FoundRate, ALogThatCannotBeTrustedTellsNothing) {
    const std::string log = (tmp / "updates.log").string();
    EXPECT_EQ(Update_Log_Rows(log), 0u); // none yet
    const TCan_Run_Target target{"COM5", 0, log};
    EXPECT_EQ(Rate_After_Run(target, 0, false), TRate_Decision{});
    // Without the columns it needs, or shorter than before the run (replaced meanwhile).
    std::ofstream(log) << "time\tport\n2026\tCOM5\n";
    EXPECT_EQ(Rate_After_Run(target, 0, false), TRate_Decision{});
    // The next entry must start a new log; appended here, it would land under the short heading
    // written above.
    fs::remove(log);
    kolvex::TUpdate_Log_Entry e;
    e.program = Can;
    e.port = "COM5";
    e.bit_rate = "125000 (searched)";
    ASSERT_TRUE(kolvex::Append_Update_Log(tmp.string(), e));
    EXPECT_EQ(Rate_After_Run(target, 0, false), (TRate_Decision{TRate_News::Found, 7}));
    // The log holds one row but two are said to precede the run, so even a matching find is not
    // taken as the run's.
    EXPECT_EQ(Rate_After_Run(target, 2, false), TRate_Decision{});
}

} // namespace
