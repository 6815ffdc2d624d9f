// The shell's window-free rules: version texts, project names and folders,
// the language list, the workspace and the bounded program wait.
#include "Interrupt.h"
#include "Linux_Only.h"
#include "Platform.h"
#include "Temp_Dir.h"
#include "UEarlier_Projects.h"
#include "UFolders.h"
#include "ULanguage_List.h"
#include "UProjects.h"
#include "UState.h"
#include "URun_Program.h"
#include "UUpdate_Memory.h"
#include "UVersion.h"
#include "UWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p) {
    std::ofstream(p) << "STR0 = x\n";
}

} // namespace

TEST(Version, ConvVersion) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"Ver. 2.004", 2004},
        {"2.010", 2010},
        {"Ver. 10.00", -1},
        {"Ver. 2.0", -1},
        {"", -1},
        {"Ver.  1.999 ", 1999},
        {"a b 2.004", -1},
        {"x.abc", -1},
        {"Ver. 2,004", 2004}, // the second character is skipped, whatever it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(Conv_Version(c.text), c.value) << c.text;
}

TEST(Version, NewerOnlyWhenBothVersionsReadAndOfferedIsHigher) {
    const struct {
        const char* answer;
        bool newer;
    } cases[] = {
        {"Ver. 2.005", true},
        {"Ver. 2.004", false},
        {"Ver. 1.999", false},
        {"  ver. 0.000 ", false},
        {"VER. 0.000", false},
        {"2.010", true},
        {"Ver. 10.00", false},
        {"Ver. 2.0", false},
        {"", false},
        {"\r\n Ver. 3.000\r\n", true},
        {"<html><body>404 Not Found</body></html>", false},
        {"<html> 9.999", true}, // an HTML page whose text after its first blank has the form d.ddd
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Newer_Version(c.answer, "2.004"), c.newer) << c.answer;
    EXPECT_FALSE(Is_Newer_Version("Ver. 9.999", "1.00"))
        << "an installed version that cannot be read";
}

TEST(Version, Urls) {
    EXPECT_EQ(Version_Url("http://h"), "http://h/home/download/GetversionSW.asp?nomesw=SW93817");
    EXPECT_EQ(Download_Url("http://h"), "http://h/Home/download/download.asp#HD93817");
    EXPECT_EQ(Home_Url("http://h"), "http://h/HOME/default.asp?frompg=SW93817");
}

// The project's seven paths: the five project files under the names the
// editors and the compiler use, the two frame lists beside them.
TEST(Projects, SetFilesNamesTheProjectFiles) {
    TKolvex_State s;
    s.Dir_Project = "/work/PROJECTS/Plant A";
    Set_Files(s);
    const std::string in = s.Dir_Project + platform::Path_Sep;
    EXPECT_EQ(s.File_ParGen, in + "ParGen.xml");
    EXPECT_EQ(s.File_RCobDef, in + "RCobDef.xml");
    EXPECT_EQ(s.File_TCobDef, in + "TCobDef.xml");
    EXPECT_EQ(s.File_RInfoCob, in + "RInfoCob.xml");
    EXPECT_EQ(s.File_TInfoCob, in + "TInfoCob.xml");
    EXPECT_EQ(s.File_Receive_NMEA, in + "Receive_NMEA_2000_Frames.xml");
    EXPECT_EQ(s.File_Transmit_NMEA, in + "Transmit_NMEA_2000_Frames.xml");
}

TEST(Projects, PortableFolderNames) {
    for (const char* ok :
         {"Plant_A", "a", "Plant A", " lead", "x.y", "CONSOLE", "LPT10", "COM", "COMA", "CONIN",
          "CONOUT", "COM\xC2\xB4", "LPT\xE2\x81\xB4", "Caf\xc3\xa9", "name-1"})
        EXPECT_TRUE(Valid_Project_Name(ok)) << ok;
    for (const char* bad : {"",
                            ".",
                            "..",
                            "a/b",
                            "a\\b",
                            "a:b",
                            "a*",
                            "a?",
                            "a\"b",
                            "a<b",
                            "a>b",
                            "a|b",
                            "tab\there",
                            "trail ",
                            "trail.",
                            "CON",
                            "con",
                            "Nul",
                            "COM1",
                            "lpt9",
                            "AUX.txt",
                            "PRN ",
                            "../x",
                            "COM0",
                            "lpt0",
                            "CONIN$",
                            "conout$",
                            "CONOUT$.log",
                            "COM\xC2\xB9",
                            "LPT\xC2\xB2",
                            "com\xC2\xB3.txt",
                            "LPT\xC2\xB3 "})
        EXPECT_FALSE(Valid_Project_Name(bad)) << bad;
}

class Project_Dir : public ::testing::Test {
  protected:
    TTemp_Dir dir;
    TKolvex_State s;
    void SetUp() override { Prepare_Workspace(s, dir.str()); }
};

TEST_F(Project_Dir, WorkspaceFoldersAreCreated) {
    for (const char* name : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir.path() / name)) << name;
    EXPECT_EQ(s.Dir_Projects, (dir.path() / "PROJECTS").string());
    EXPECT_EQ(Settings_File(s), (dir.path() / "Kolvex.xml").string());
}

TEST_F(Project_Dir, CreateRefusalsInOrder) {
    fs::create_directory(dir.path() / "PROJECTS" / "Old");
    EXPECT_EQ(Create_Project(s, ""), 107);
    EXPECT_EQ(Create_Project(s, "Old"), 106);
    EXPECT_EQ(Create_Project(s, "a/b"), 105);
    EXPECT_EQ(Create_Project(s, ".."), 105);
    EXPECT_EQ(Create_Project(s, "CON"), 105);
    EXPECT_EQ(Create_Project(s, std::string(300, 'n')), 105) << "the file system refuses it";
    EXPECT_TRUE(s.Dir_Project.empty());
    EXPECT_TRUE(s.Project_Name.empty());
}

TEST_F(Project_Dir, CreateMakesFolderBinAndActive) {
    ASSERT_EQ(Create_Project(s, "Plant_A"), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "PROJECTS" / "Plant_A" / "bin"));
    EXPECT_EQ(s.Project_Name, "Plant_A");
    EXPECT_EQ(s.Dir_Project, (dir.path() / "PROJECTS" / "Plant_A").string());
    EXPECT_EQ(s.File_ParGen, (dir.path() / "PROJECTS" / "Plant_A" / "ParGen.xml").string());
    EXPECT_EQ(s.File_TInfoCob, (dir.path() / "PROJECTS" / "Plant_A" / "TInfoCob.xml").string());
    EXPECT_EQ(Active_Project_Name(s), "Plant_A");
}

TEST_F(Project_Dir, ListSkipsFilesAndSearchIgnoresCase) {
    fs::create_directory(dir.path() / "PROJECTS" / "plant_a");
    fs::create_directory(dir.path() / "PROJECTS" / "Other");
    Touch(dir.path() / "PROJECTS" / "readme.txt");
    auto sl = Load_Existing_Configuration(s.Dir_Projects);
    std::sort(sl.begin(), sl.end());
    ASSERT_EQ(sl, (std::vector<std::string>{"Other", "plant_a"}));
    EXPECT_EQ(Search_Open_Conf(sl, "PLANT_A"), 1);
    EXPECT_EQ(Search_Open_Conf(sl, "Plant_B"), -1);
    EXPECT_EQ(Search_Open_Conf(sl, ""), -1);
    EXPECT_TRUE(Load_Existing_Configuration((dir.path() / "missing").string()).empty());
}

TEST_F(Project_Dir, RestoreProjectKeepsOnlyExistingFolder) {
    fs::create_directory(dir.path() / "PROJECTS" / "Kept");
    s.Project_Name = "Kept";
    Restore_Project(s);
    EXPECT_EQ(s.Dir_Project, (dir.path() / "PROJECTS" / "Kept").string());
    s.Project_Name = "Deleted";
    Restore_Project(s);
    EXPECT_TRUE(s.Dir_Project.empty());
    EXPECT_TRUE(s.Project_Name.empty());
}

TEST_F(Project_Dir, RestoreProjectRefusesNamesLeavingProjects) {
    fs::create_directory(dir.path() / "PROJECTS" / "Kept");
    for (const char* name : {"../MASTER", "..", ".", "Kept/../../LANGUAGE", "Kept/"}) {
        s.Project_Name = name;
        Restore_Project(s);
        EXPECT_TRUE(s.Dir_Project.empty()) << name;
        EXPECT_TRUE(s.Project_Name.empty()) << name;
    }
}

// A project made from a converter: its files are written before it becomes
// active, and a failed write leaves neither the folder nor a changed project.
TEST_F(Project_Dir, CreateWithFilesKeepsNothingOfAFailedWrite) {
    const fs::path projects = dir.path() / "PROJECTS";
    fs::create_directory(projects / "Old");
    Touch(projects / "Old" / "ParGen.xml");
    ASSERT_EQ(Create_Project(s, "Before"), 0);
    const TKolvex_State before = s;

    std::string written_into, why;
    const auto fail_after_a_file = [&](const std::string& dir) {
        written_into = dir;
        Touch(fs::path(dir) / "ParGen.xml");
        return kolvex::Status::Fail("RCobDef.xml: disk full");
    };
    EXPECT_EQ(Create_Project(s, "From converter", fail_after_a_file, why), Text_Project_Not_Filled);
    EXPECT_EQ(written_into, (projects / "From converter").string());
    EXPECT_EQ(why, "RCobDef.xml: disk full");
    EXPECT_FALSE(fs::exists(projects / "From converter"));
    EXPECT_EQ(s.Dir_Project, before.Dir_Project);
    EXPECT_EQ(s.File_ParGen, before.File_ParGen);

    // A refused name never reaches the writer, and an existing project is left alone.
    written_into.clear();
    EXPECT_EQ(Create_Project(s, "Old", fail_after_a_file, why), 106);
    EXPECT_TRUE(written_into.empty());
    EXPECT_TRUE(fs::exists(projects / "Old" / "ParGen.xml"));
    EXPECT_EQ(New_Project_Refusal(s, "Old"), 106);
    EXPECT_EQ(New_Project_Refusal(s, ""), 107);
    EXPECT_EQ(New_Project_Refusal(s, "a:b"), 105);
    EXPECT_EQ(New_Project_Refusal(s, "New"), 0);
    EXPECT_FALSE(fs::exists(projects / "New"));

    const auto write = [](const std::string& dir) {
        Touch(fs::path(dir) / "ParGen.xml");
        return kolvex::Status::Ok();
    };
    ASSERT_EQ(Create_Project(s, "From converter", write, why), 0);
    EXPECT_EQ(s.Project_Name, "From converter");
    EXPECT_TRUE(fs::exists(projects / "From converter" / "ParGen.xml"));
    EXPECT_TRUE(fs::is_directory(projects / "From converter" / "bin"));
}

TEST_F(Project_Dir, CreateInAFolderThatTakesNothingIsNotANameError) {
    fs::remove_all(dir.path() / "PROJECTS");
    EXPECT_EQ(Create_Project(s, "Plant_A"), Text_Projects_Not_Writable);
    EXPECT_TRUE(s.Dir_Project.empty());
}

TEST(Workspace, BesideTheProgramUnlessTheUserFolderHoldsOneOrTheProgramFolderTakesNothing) {
    struct TCase {
        const char* name;
        std::function<void(const fs::path& program, const fs::path& user)> arrange;
        bool in_user;
        bool moved;
    } cases[] = {
        {"writable program folder", [](auto&, auto&) {}, false, false},
        {"user folder holds settings",
         [](auto&, const fs::path& user) {
             fs::create_directories(user);
             std::ofstream(user / "Kolvex.xml") << "<Conf_Settings/>";
         },
         true, false},
        {"user folder holds projects",
         [](auto&, const fs::path& user) { fs::create_directories(user / "PROJECTS"); }, true,
         false},
        {"PROJECTS cannot be a folder beside the program",
         [](const fs::path& program, auto&) { std::ofstream(program / "PROJECTS") << "x"; }, true,
         true},
    };
    for (const auto& c : cases) {
        TTemp_Dir program, base;
        const fs::path user = base.path() / "Norvane" / "Kolvex";
        c.arrange(program.path(), user);
        TKolvex_State s;
        EXPECT_EQ(Prepare_Workspace(s, program.str(), user.string()), c.moved) << c.name;
        const fs::path ws = c.in_user ? user : program.path();
        EXPECT_EQ(s.Dir_Workspace, ws.string()) << c.name;
        EXPECT_EQ(s.Dir_Projects, (ws / "PROJECTS").string()) << c.name;
        EXPECT_TRUE(fs::is_directory(ws / "PROJECTS")) << c.name;
        EXPECT_EQ(Settings_File(s), (ws / "Kolvex.xml").string()) << c.name;
        EXPECT_EQ(s.Dir_Master, (program.path() / "MASTER").string()) << c.name;
        EXPECT_EQ(s.Dir_Language, (program.path() / "LANGUAGE").string()) << c.name;
        // The next start finds it there and says nothing.
        TKolvex_State next;
        EXPECT_FALSE(Prepare_Workspace(next, program.str(), user.string())) << c.name;
        EXPECT_EQ(next.Dir_Workspace, ws.string()) << c.name;
    }
}

TEST(Workspace, WritableFolderProbeLeavesNothingBehind) {
    TTemp_Dir d;
    EXPECT_TRUE(Folder_Writable(d.str()));
    EXPECT_TRUE(fs::is_empty(d.path()));
    EXPECT_FALSE(Folder_Writable((d.path() / "missing").string()));
}

TEST(Workspace, VersionCheckNeedsBothFlags) {
    TKolvex_State s;
    for (int i = 0; i < 4; ++i) {
        s.Enable_Internet = i & 1;
        s.Enable_Update = i & 2;
        EXPECT_EQ(Version_Check_Wanted(s), i == 3);
    }
}

TEST(Language_List, PagesAndSlots) {
    const struct {
        int count, page, pages, on_page;
    } cases[] = {{0, 1, 0, 0}, {6, 1, 1, 6},  {7, 1, 2, 6},
                 {7, 2, 2, 1}, {12, 2, 2, 6}, {13, 3, 3, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lang_Page_Count(c.count), c.pages) << c.count;
        EXPECT_EQ(Langs_On_Page(c.count, c.page), c.on_page) << c.count << "/" << c.page;
    }
}

TEST(Language_List, SortedIgnoringCaseWithoutReadOnlyFilesAndFolders) {
    TTemp_Dir dir;
    Touch(dir.path() / "Italiano.lng");
    Touch(dir.path() / "english.lng");
    Touch(dir.path() / "Zulu.lng");
    Touch(dir.path() / "notes.txt");
    Touch(dir.path() / "Locked.lng");
    fs::create_directory(dir.path() / "Folder.lng");
    fs::permissions(dir.path() / "Locked.lng",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(List_Language_Files(dir.str()),
              (std::vector<std::string>{"english.lng", "Italiano.lng", "Zulu.lng"}));
    EXPECT_EQ(Language_Of_File("Italiano.lng"), "Italiano");
}

TEST(Language_List, FlagFallsBackToDefaultThenNothing) {
    TTemp_Dir dir;
    EXPECT_EQ(Flag_Picture(dir.str(), "english"), "");
    Touch(dir.path() / "DefaultFlag.bmp");
    Touch(dir.path() / "Italiano.bmp");
    EXPECT_EQ(Flag_Picture(dir.str(), "Italiano"), (dir.path() / "Italiano.bmp").string());
    EXPECT_EQ(Flag_Picture(dir.str(), "english"), (dir.path() / "DefaultFlag.bmp").string());
}

// The test child (tests/support/test_child.cpp) plays the started program.
const std::string Child = KOLVEX_TEST_CHILD;

// Waits, bounded, until `p` exists.
bool Appears(const fs::path& p, std::chrono::seconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!fs::exists(p)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(Run_Program, WaitsForTheEndThenReturns) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    int idles = 0;
    Run_And_Wait(Child, "sleep 1000", false, Program_Wait_Ms, [&] { ++idles; });
    const auto waited = clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(30)) << "returned when the program ended";
    EXPECT_GT(idles, 10) << "the caller's windows get time while it waits";
}

TEST(Run_Program, TheExitCodeComesBack) {
    for (int code : {0, 2, 8})
        EXPECT_EQ(Run_And_Wait(Child, "exit " + std::to_string(code), true, Program_Wait_Ms, {}),
                  code);
}

TEST(Run_Program, MissingProgramReturnsAtOnce) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Run_And_Wait("/nonexistent/USB_93817_Update", "a b", false, Program_Wait_Ms, {}),
              Program_Not_Started);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(Run_Program, TimeOutLeavesTheProgramRunning) {
    TTemp_Dir dir;
    const fs::path stop = dir.path() / "stop";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Run_And_Wait(Child, "wait \"" + stop.string() + "\"", true, 500, {}),
              Program_Still_Running);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(480));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    ASSERT_TRUE(Appears(dir.path() / "stop.started", std::chrono::seconds(30)));
    EXPECT_FALSE(fs::exists(dir.path() / "stop.ended"));
    // Told to end only now: had the wait ended it, it could not answer.
    std::ofstream(stop) << "";
    EXPECT_TRUE(Appears(dir.path() / "stop.ended", std::chrono::seconds(30)))
        << "still running after the wait";
}

// A read's Stop asks the program to end (as Ctrl+C does) and the wait ends
// with it, long before the program would have ended by itself.
TEST(Run_Program, AWatchedProgramEndsWhenAskedTo) {
    KOLVEX_LINUX_ONLY("on Windows the request is an event that only a program watching for it "
                      "(as the updaters do) hears; AWatchingProgramEndsOnItsOwnPath covers it");
    TTemp_Dir dir;
    const auto t0 = std::chrono::steady_clock::now();
    int idles = 0;
    const int code = Run_And_Watch(
        Child, "sleep 60000", true, Program_Wait_Ms, [&] { ++idles; },
        (dir.path() / "out.txt").string(), [&] { return idles > 20; });
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    EXPECT_NE(code, Program_Still_Running);
    EXPECT_NE(code, Program_Not_Started);
    EXPECT_TRUE(fs::exists(dir.path() / "out.txt"));
}

// A program that watches for the request as the updaters do (SIGTERM; on
// Windows its starter's event) ends on its own path: it cleans up and ends
// with 10 long before its minute is out, and the asking program is not asked.
// A second program is stopped as the first: asking must leave nothing in the
// asking program that the programs it starts later inherit (on Windows an
// ignored Ctrl+C did).
TEST(Run_Program, AWatchingProgramEndsOnItsOwnPath) {
    TTemp_Dir dir;
    const platform::TInterrupt_Watch own;
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        const fs::path file = dir.path() / run;
        const auto t0 = std::chrono::steady_clock::now();
        const int code = Run_And_Watch(Child, "watch \"" + file.string() + "\"", true,
                                       Program_Wait_Ms, {}, (dir.path() / "out.txt").string(),
                                       [&] { return fs::exists(file.string() + ".started"); });
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(45));
        EXPECT_EQ(code, 10);
        EXPECT_TRUE(fs::exists(file.string() + ".ended")) << "not ended on its own path";
        EXPECT_FALSE(fs::exists(file.string() + ".work")) << "left its work behind";
    }
    EXPECT_FALSE(own.Requested());
    // The request's means stay the child's own.
    EXPECT_EQ(std::getenv(platform::Stop_Event_Variable), nullptr);
}

// Only a program started to be watched can be asked.
TEST(Run_Program, NothingToAskWithoutAProgram) {
    EXPECT_FALSE(platform::Ask_Process_To_End(-1));
}

// The search line of an updater's output, while the search runs.
TEST(Run_Program, TheSearchLineOfAnUpdatersOutput) {
    const struct {
        const char* output;
        const char* line;
    } cases[] = {
        {"", ""},
        {"INIT: Waiting...\nPROJECT: Waiting...\n", ""},
        {"INIT: Waiting...\nSearching... 20000 bit/s, 8 rates after it\n",
         "Searching... 20000 bit/s, 8 rates after it"},
        {"INIT: Waiting...\nSearching... 20000 bit/s, 8 rates after it\nSearching... 50000 "
         "bit/s, 7 rates after it\n",
         "Searching... 50000 bit/s, 7 rates after it"},
        // A line not yet whole is not shown.
        {"Searching... 20000 bit/s, 8 rates after it\nSearching... 500",
         "Searching... 20000 bit/s, 8 rates after it"},
        // The search has ended: found, or not.
        {"Searching... 250000 bit/s, 3 rates after it\nINIT: OK\n", ""},
        {"Searching... 1000000 bit/s, the last rate\nINIT: Device Not Found\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search_Line(c.output), c.line) << c.output;
}

// The updaters are console programs; started by the configurator they must
// not flash a console window.
TEST(Run_Program, ConsoleProgramOpensNoConsoleWindow) {
    TTemp_Dir dir;
    const fs::path report = dir.path() / "console";
    Run_And_Wait(Child, "console \"" + report.string() + "\"", false, Program_Wait_Ms, {});
    std::string seen;
    std::ifstream(report) >> seen;
    EXPECT_EQ(seen, "none");
}

// The port probe never holds up a window: a probe that blocks (as opening some
// virtual ports does) is given up after the bound with the ports found by
// then, and the caller's windows get time meanwhile. A probe that ends is not
// held to the bound. The cases do not race the probe's thread against the
// clock: a loaded machine may start it late.
TEST(Port_Probe, BoundedWithThePortsFoundSoFar) {
    using namespace std::chrono;
    struct TBlocked {
        std::atomic<bool> listed{false}, release{false};
    };
    auto blocked = std::make_shared<TBlocked>();
    const unsigned Never_Reached = 60000;
    const struct {
        const char* name;
        platform::TPort_Probe probe;
        unsigned limit_ms;
        std::vector<std::string> ports;
    } cases[] = {
        {"quick",
         [](const auto& found) {
             for (const char* p : {"COM1", "COM3", "COM12"})
                 found(p);
         },
         Never_Reached,
         {"COM1", "COM3", "COM12"}},
        {"blocks after two",
         [blocked](const auto& found) {
             found("COM1");
             found("COM2");
             blocked->listed = true;
             const auto end = steady_clock::now() + seconds(30);
             while (!blocked->release && steady_clock::now() < end)
                 std::this_thread::sleep_for(milliseconds(5));
             found("COM9"); // too late to be listed
         },
         300,
         {"COM1", "COM2"}},
        {"fails after one",
         [](const auto& found) {
             found("COM4");
             throw std::runtime_error("probe failed");
         },
         Never_Reached,
         {"COM4"}},
    };
    for (const auto& c : cases) {
        int idles_while_blocked = 0;
        const auto idle = [&] {
            // The first idle waits until the blocking probe has listed its two.
            const auto end = steady_clock::now() + seconds(30);
            while (c.limit_ms != Never_Reached && !blocked->listed && steady_clock::now() < end)
                std::this_thread::sleep_for(milliseconds(1));
            if (blocked->listed && !blocked->release)
                ++idles_while_blocked;
        };
        const auto t0 = steady_clock::now();
        EXPECT_EQ(platform::Probe_Bounded(c.probe, c.limit_ms, idle), c.ports) << c.name;
        const auto took = steady_clock::now() - t0;
        EXPECT_LT(took, seconds(20)) << c.name;
        if (c.limit_ms != Never_Reached) {
            EXPECT_GE(took, milliseconds(c.limit_ms)) << c.name;
            EXPECT_GE(idles_while_blocked, 1) << c.name << ": the windows get time while it waits";
        }
    }
    blocked->release = true; // the blocked probe ends by itself, after the test
}

// Every job started on a thread nobody waits for runs, also while many end
// as others start: the MinGW threads library lost such a thread now and then
// (its job never ran) or crashed in starting one.
TEST(Start_Detached, EveryJobRunsWhileOthersEnd) {
    constexpr int Jobs = 3000;
    struct TCount {
        std::mutex lock;
        std::condition_variable all_ran;
        int ran = 0;
    };
    auto count = std::make_shared<TCount>();
    for (int i = 0; i < Jobs; ++i) {
        platform::Start_Detached([count] {
            std::lock_guard<std::mutex> g(count->lock);
            if (++count->ran == Jobs)
                count->all_ran.notify_one();
        });
        // Uneven gaps, so that starts meet jobs at every stage of their end.
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(i % 500));
    }
    std::unique_lock<std::mutex> g(count->lock);
    EXPECT_TRUE(
        count->all_ran.wait_for(g, std::chrono::seconds(120), [&] { return count->ran == Jobs; }))
        << count->ran << " of " << Jobs << " jobs ran";
}

// The tools switch the console to UTF-8 and put its code page back when they
// end: the shell they were started from goes on with its own.
TEST(Console, CodePageIsPutBackAtTheEnd) {
    TTemp_Dir dir;
    const fs::path report = dir.path() / "code-page";
    ASSERT_EQ(platform::Run_Captured(Child, {"code-page", report.string()},
                                     (dir.path() / "out").string(), (dir.path() / "err").string()),
              0);
    std::ifstream in(report);
    const std::string seen{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#ifdef _WIN32
    EXPECT_EQ(seen, "before=850 during=65001 after=850");
#else
    EXPECT_EQ(seen, "before=0 during=0 after=0"); // terminals here have no code page
#endif
}

// The port and CAN rate the update dialogs last used, kept per project.
TEST(Update_Memory, KeepsThePortAndRateOfAProject) {
    TTemp_Dir temp;
    const fs::path dir = temp.path();
    const std::string project = dir.string();
    EXPECT_EQ(Read_Update_Memory(project), TUpdate_Memory{}); // none yet
    ASSERT_TRUE(Remember_Update_Choice(project, "COM5"));
    EXPECT_EQ(Read_Update_Memory(project), (TUpdate_Memory{"COM5", -1, ""}));
    ASSERT_TRUE(Remember_Update_Choice(project, "/dev/ttyUSB0", 7));
    EXPECT_EQ(Read_Update_Memory(project), (TUpdate_Memory{"/dev/ttyUSB0", 7, ""}));
    ASSERT_TRUE(Remember_Update_Choice(project, "COM3")); // the USB dialog keeps the CAN rate
    EXPECT_EQ(Read_Update_Memory(project), (TUpdate_Memory{"COM3", 7, ""}));
    EXPECT_FALSE(Remember_Update_Choice(project, "COM3\r\nport=COM9"));
    EXPECT_FALSE(Remember_Update_Choice("", "COM3"));
    EXPECT_EQ(Read_Update_Memory(project), (TUpdate_Memory{"COM3", 7, ""}));

    struct Case {
        const char* text;
        TUpdate_Memory read;
    };
    const Case cases[] = {
        {"port=COM 1\ncan_rate=3\n", {"COM 1", 3, ""}},
        {"can_rate=x\r\nport=\\\\.\\COM12\r\n", {"\\\\.\\COM12", -1, ""}},
        {"can_rate=-2\nother=1\n", {"", -1, ""}},
        {"can_rate=65\n", {"", -1, ""}},
        {"", {"", -1, ""}},
        {"port=COM3\r\ncan_rate=8\r\ncan_rate_found_on=COM4\r\n", {"COM3", 8, "COM4"}},
        {"can_rate_found_on=COM4\ncan_rate=0\n", {"", 0, ""}}, // a search finds no search
    };
    for (const Case& c : cases) {
        std::ofstream(dir / Update_Memory_File_Name, std::ios::binary) << c.text;
        EXPECT_EQ(Read_Update_Memory(project), c.read) << c.text;
    }
    fs::remove(dir / Update_Memory_File_Name);
    fs::create_directory(dir / Update_Memory_File_Name); // not a file: nothing read
    EXPECT_EQ(Read_Update_Memory(project), TUpdate_Memory{});
}

// A rate a search found stays marked as found only while it is started on
// the port it was found on; the USB dialog's port leaves the mark alone.
TEST(Update_Memory, ARateASearchFoundStaysFoundOnlyOnItsPortAndRate) {
    TTemp_Dir temp;
    const std::string project = temp.path().string();
    enum Step { Found, Chosen };
    const struct {
        Step step;
        const char* port;
        int rate;
        TUpdate_Memory after;
    } steps[] = {
        {Found, "COM4", 8, {"COM4", 8, "COM4"}},
        {Chosen, "COM4", 8, {"COM4", 8, "COM4"}},  // started again as found
        {Chosen, "COM3", -1, {"COM3", 8, "COM4"}}, // the USB dialog
        {Chosen, "COM4", 7, {"COM4", 7, ""}},      // another rate chosen
        {Found, "COM4", 9, {"COM4", 9, "COM4"}},
        {Chosen, "COM5", 9, {"COM5", 9, ""}}, // the same rate on another port
        {Found, "COM5", 3, {"COM5", 3, "COM5"}},
        {Chosen, "COM5", 0, {"COM5", 0, ""}}, // a search asked again
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.port) + " " + std::to_string(s.rate));
        ASSERT_TRUE(s.step == Found ? Remember_Found_Rate(project, s.port, s.rate)
                                    : Remember_Update_Choice(project, s.port, s.rate));
        EXPECT_EQ(Read_Update_Memory(project), s.after);
    }
    EXPECT_FALSE(Remember_Found_Rate(project, "COM5", 0));

    const TUpdate_Memory m{"COM4", 8, "COM4"};
    EXPECT_TRUE(Is_Found_Rate(m, "COM4", 8));
    EXPECT_FALSE(Is_Found_Rate(m, "COM5", 8));
    EXPECT_FALSE(Is_Found_Rate(m, "COM4", 9));
    EXPECT_FALSE(Is_Found_Rate(TUpdate_Memory{"COM4", 8, ""}, "COM4", 8));
}

// A refused name is told which rule it breaks.
TEST(Projects, TheBrokenRuleOfANameIsNamed) {
    struct Case {
        std::string name;
        int rule;
        std::string detail;
    };
    const Case cases[] = {
        {"Plant A", 0, ""},
        {".", Text_Name_Dots, ""},
        {"..", Text_Name_Dots, ""},
        {"a:b", Text_Name_Character, "\":\""},
        {"a\tb", Text_Name_Character, "0x09"},
        {"Plant.", Text_Name_Trailing, ""},
        {"Plant ", Text_Name_Trailing, ""},
        {"com1.txt", Text_Name_Reserved, "com1.txt"},
        {"NUL", Text_Name_Reserved, "NUL"},
    };
    for (const Case& c : cases) {
        std::string detail;
        EXPECT_EQ(Project_Name_Rule(c.name, &detail), c.rule) << c.name;
        EXPECT_EQ(detail, c.detail) << c.name;
        EXPECT_EQ(Valid_Project_Name(c.name), c.rule == 0) << c.name;
    }
}

// Projects an earlier installation left in its own folder: what is offered,
// once, and what a Yes copies (never replacing, never moving).
namespace {

struct Earlier_Projects : ::testing::Test {
    TTemp_Dir program, user, earlier;
    TKolvex_State s;
    void SetUp() override {
        // A configurator whose workspace moved to the user's folder.
        Prepare_Workspace(s, program.str());
        s.Dir_Workspace = user.str();
        s.Dir_Projects = (user.path() / "PROJECTS").string();
        fs::create_directories(s.Dir_Projects);
    }
    void Project(const fs::path& projects, const std::string& name, const std::string& pargen) {
        fs::create_directories(projects / name / "bin");
        std::ofstream(projects / name / "ParGen.xml") << pargen;
        std::ofstream(projects / name / "bin" / "bank_CAN.bin") << "banks";
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

} // namespace

TEST_F(Earlier_Projects, WhatIsOffered) {
    const fs::path old = earlier.path() / "PROJECTS";
    Project(old, "Plant A", "<a/>");
    Project(old, "plant b", "<b/>");
    std::ofstream(old / "notes.txt") << "a file, no project";
    Project(s.Dir_Projects, "PLANT B", "<mine/>");
    const TEarlier_Projects e = Find_Earlier_Projects(s, earlier.str());
    EXPECT_EQ(e.Dir_Projects, old.string());
    EXPECT_EQ(e.To_Bring, std::vector<std::string>{"Plant A"});
    EXPECT_EQ(e.Same_Name, std::vector<std::string>{"plant b"});
    EXPECT_TRUE(e.Offer());

    // Nothing is offered for no folder, a folder without PROJECTS, an empty
    // PROJECTS, this workspace itself, or projects all present here.
    TTemp_Dir bare, empty;
    fs::create_directories(empty.path() / "PROJECTS");
    for (const std::string& folder : {std::string(), bare.str(), empty.str(), user.str()})
        EXPECT_FALSE(Find_Earlier_Projects(s, folder).Offer()) << folder;
    TTemp_Dir same;
    Project(same.path() / "PROJECTS", "Plant B", "<b/>");
    EXPECT_FALSE(Find_Earlier_Projects(s, same.str()).Offer());
}

TEST_F(Earlier_Projects, AskedOnceWhateverTheAnswer) {
    Project(earlier.path() / "PROJECTS", "Plant A", "<a/>");
    const TEarlier_Projects e = Find_Earlier_Projects(s, earlier.str());
    ASSERT_TRUE(e.Offer());
    Remember_Earlier_Asked(s, e);
    EXPECT_FALSE(Find_Earlier_Projects(s, earlier.str()).Offer());
    // Another earlier folder is still asked about.
    TTemp_Dir other;
    Project(other.path() / "PROJECTS", "Plant Z", "<z/>");
    EXPECT_TRUE(Find_Earlier_Projects(s, other.str()).Offer());
    EXPECT_TRUE(fs::exists(Earlier_Asked_File(s)));
}

TEST_F(Earlier_Projects, YesCopiesAndLeavesTheOriginals) {
    const fs::path old = earlier.path() / "PROJECTS";
    Project(old, "Plant A", "<a/>");
    Project(old, "Plant C", "<c/>");
    const TEarlier_Projects e = Find_Earlier_Projects(s, earlier.str());
    ASSERT_EQ(e.To_Bring.size(), 2u);
    // A folder of that name appears here before the copy: it is not replaced.
    Project(s.Dir_Projects, "plant c", "<mine/>");
    const TBrought b = Bring_Earlier_Projects(s, e);
    EXPECT_EQ(b.Copied, std::vector<std::string>{"Plant A"});
    ASSERT_EQ(b.Failed.size(), 1u) << (b.Failed.empty() ? "" : b.Failed[0]);
    EXPECT_EQ(b.Failed[0].rfind("Plant C: ", 0), 0u) << b.Failed[0];
    const fs::path here = s.Dir_Projects;
    EXPECT_EQ(Read(here / "Plant A" / "ParGen.xml"), "<a/>");
    EXPECT_EQ(Read(here / "Plant A" / "bin" / "bank_CAN.bin"), "banks");
    EXPECT_EQ(Read(here / "plant c" / "ParGen.xml"), "<mine/>");
    EXPECT_EQ(Read(old / "Plant A" / "ParGen.xml"), "<a/>") << "the original stays";
    EXPECT_EQ(Read(old / "Plant C" / "ParGen.xml"), "<c/>");
    // Once brought, nothing is left to offer.
    EXPECT_FALSE(Find_Earlier_Projects(s, earlier.str()).Offer());
}
