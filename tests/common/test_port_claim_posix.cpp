// The claim on a system with device paths: a port is claimed as the device it
// opens, its records sit where every user can take them, a removed record lets
// no second claim in, and a claim that cannot be checked is refused.
#include "PortClaim.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Claim_Port;
using platform::Extend_Claim;
using platform::TPort_Claim;

namespace {

std::string Unique(const std::string& base) {
    return base + "-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A pseudo-terminal: a real character device under /dev/pts.
struct TPty {
    int master = -1;
    std::string path; // /dev/pts/N
    TPty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = ::ptsname(master);
    }
    ~TPty() {
        if (master >= 0)
            ::close(master);
    }
};

// Claims recorded in a folder of this test, like the system's: every user may
// write it, only the owner of a file may remove it.
struct TClaim_Folder {
    fs::path dir = Unique_Temp_Path(Unique("claims"));
    std::string before = platform::Port_Claim_Folder();
    TClaim_Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 01777);
        platform::Set_Port_Claim_Folder(dir.string());
    }
    ~TClaim_Folder() {
        platform::Set_Port_Claim_Folder(before);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            files.push_back(e.path());
        return files;
    }
};

bool Cannot_Be_Checked(const kolvex::Status& s) {
    return !s.ok && s.reason.find("cannot be checked") != std::string::npos;
}

} // namespace

TEST(PortClaim, TheClaimsAreKeptInTheSystemsDeviceLockFolder) {
    EXPECT_EQ(platform::Port_Claim_Folder(), "/var/lock");
}

// "pts/3" opens /dev/pts/3, whatever the current folder: it is claimed there.
TEST(PortClaim, ABareNameIsClaimedAsTheDeviceItOpens) {
    TPty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string bare = pty.path.substr(5); // "pts/N"
    const fs::path dir = Unique_Temp_Path(Unique("cwd"));
    fs::create_directories(dir / "pts");
    // A file of that name below the current folder is not the device.
    std::ofstream(dir / bare) << "x";
    fs::create_symlink(pty.path, dir / "link");
    const std::string link = (dir / "link").string();
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    const struct {
        std::string first, second;
    } cases[] = {
        {bare, pty.path},
        {pty.path, bare},
        {"\\\\.\\" + bare, pty.path},
        {bare, "\\\\.\\" + bare},
        {link, bare},
        {bare, link},
        {bare, bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        TPort_Claim first, second;
        ASSERT_TRUE(Claim_Port(c.first, first).ok);
        const kolvex::Status s = Claim_Port(c.second, second);
        EXPECT_FALSE(s.ok);
        EXPECT_FALSE(second.Held());
        EXPECT_NE(s.reason.find("Another update is using port " + c.second), std::string::npos)
            << s.reason;
    }
    // The file below the current folder is a port of its own.
    TPort_Claim device, file;
    ASSERT_TRUE(Claim_Port(bare, device).ok);
    EXPECT_TRUE(Claim_Port("./" + bare, file).ok);
    fs::current_path(was);
    fs::remove_all(dir);
}

// A clean-up that removes the claim's files lets no second claim in; the
// holder's next check makes its file again.
TEST(PortClaim, ARemovedClaimFileLetsNoSecondClaimIn) {
    TClaim_Folder folder;
    TPty pty;
    ASSERT_FALSE(pty.path.empty());
    TPort_Claim first, second;
    ASSERT_TRUE(Claim_Port(pty.path, first).ok);
    const std::vector<fs::path> files = folder.Files();
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        long pid = 0;
        EXPECT_TRUE(in >> pid) << f;
        EXPECT_EQ(pid, long(::getpid())) << "the holder, as device locks name it";
        fs::remove(f);
    }
    const kolvex::Status s = Claim_Port(pty.path, second);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.reason.find("Another update is using port"), std::string::npos) << s.reason;
    ASSERT_TRUE(Extend_Claim(pty.path, first).ok) << "checked: still held, files made again";
    EXPECT_EQ(folder.Files().size(), files.size());
    EXPECT_FALSE(Claim_Port(pty.path, second).ok);
    first.Release();
    EXPECT_TRUE(folder.Files().empty()) << "nothing is left behind";
    EXPECT_TRUE(Claim_Port(pty.path, second).ok);
}

// Not knowing whether another update holds the port is no reason to go on.
TEST(PortClaim, AClaimThatCannotBeCheckedIsRefused) {
    const std::string port = Unique_Temp_Path(Unique("port")).string();
    std::ofstream(port) << "x";
    const struct {
        const char* name;
        // Spoils the folder; `lock` is the claim's file there.
        void (*spoil)(const fs::path& folder, const fs::path& lock);
    } cases[] = {
        {"no claim folder", [](const fs::path& d, const fs::path&) { fs::remove_all(d); }},
        {"a file in the folder's place",
         [](const fs::path& d, const fs::path&) {
             fs::remove_all(d);
             std::ofstream(d) << "x";
         }},
        {"a FIFO in the claim file's place",
         [](const fs::path&, const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); }},
        {"a folder in the claim file's place",
         [](const fs::path&, const fs::path& f) { fs::create_directory(f); }},
        {"a link in the claim file's place",
         [](const fs::path& d, const fs::path& f) { fs::create_symlink(d / "elsewhere", f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClaim_Folder folder;
        fs::path lock;
        {
            TPort_Claim probe;
            ASSERT_TRUE(Claim_Port(port, probe).ok);
            ASSERT_FALSE(folder.Files().empty());
            lock = folder.Files().front();
        }
        c.spoil(folder.dir, lock);
        TPort_Claim claim;
        const kolvex::Status s = Claim_Port(port, claim);
        EXPECT_TRUE(Cannot_Be_Checked(s)) << s.reason;
        EXPECT_FALSE(claim.Held());
        EXPECT_NE(s.reason.find(port), std::string::npos) << s.reason;
    }
    // A held claim whose folder went away and whose files are gone cannot be
    // checked either.
    TClaim_Folder folder;
    TPort_Claim held;
    ASSERT_TRUE(Claim_Port(port, held).ok);
    fs::remove_all(folder.dir);
    EXPECT_TRUE(Cannot_Be_Checked(Extend_Claim(port, held)));
    fs::remove(port);
}

// A claim file that this user cannot open (another user's, left by a program
// that was killed) does not let the claim go ahead unchecked.
TEST(PortClaim, AClaimFileAnotherUserCannotOpenIsRefused) {
    TClaim_Folder folder;
    const std::string port = (folder.dir / "port").string();
    std::ofstream(port) << "x";
    ::chmod(port.c_str(), 0666);
    std::vector<fs::path> files;
    {
        TPort_Claim probe;
        ASSERT_TRUE(Claim_Port(port, probe).ok);
        files = folder.Files();
    }
    ASSERT_FALSE(files.empty());
    // The files of a holder that was killed, of a mode that lets no one else in.
    for (const fs::path& f : files) {
        std::ofstream(f) << "      1234\n";
        ::chmod(f.c_str(), 0);
    }
    if (::geteuid() != 0) {
        TPort_Claim claim;
        const kolvex::Status s = Claim_Port(port, claim);
        EXPECT_TRUE(Cannot_Be_Checked(s)) << s.reason;
        EXPECT_FALSE(claim.Held());
        return;
    }
    // Files of mode 0 stop no administrator: the claim is tried as another user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        TPort_Claim claim;
        const kolvex::Status s = Claim_Port(port, claim);
        ::_exit(s.ok ? 0 : Cannot_Be_Checked(s) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "0: went ahead unchecked, 4: another reason";
}

// A serial program that holds the device by the system's device lock (as
// terminals and Qt programs do) keeps an update out; a lock of a program that
// has ended, or of this program itself, does not.
TEST(PortClaim, AnotherProgramsDeviceLockIsRespected) {
    TPty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string bare = pty.path.substr(5);
    std::string name = bare;
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string lock = "/var/lock/LCK.." + name;
    if (fs::exists(lock))
        GTEST_SKIP() << lock << " exists already";
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    const struct {
        const char* name;
        long pid;
        bool refused;
    } cases[] = {
        {"a running program", long(other), true},
        {"this program", long(::getpid()), false},
        {"an ended program", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long pid = c.pid;
        if (pid == 0) {
            const pid_t ended = ::fork();
            if (ended == 0)
                ::_exit(0);
            ::waitpid(ended, nullptr, 0);
            pid = long(ended);
        }
        std::ofstream(lock) << "     " << pid << "\nprogram\nhost\n";
        EXPECT_EQ(platform::Port_Locked_Elsewhere(pty.path), c.refused);
        TPort_Claim claim;
        const kolvex::Status s = Claim_Port(bare, claim);
        EXPECT_EQ(!s.ok, c.refused) << s.reason;
        if (c.refused) {
            EXPECT_NE(s.reason.find("Another program is using port " + bare), std::string::npos)
                << s.reason;
        }
        fs::remove(lock);
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A converter back from the boot entry on the same USB socket under another
// number hangs off the same USB interface; another interface, another socket
// or a device not on USB does not.
TEST(PortClaim, TheUsbInterfaceOfADevice) {
    const fs::path sys = Unique_Temp_Path(Unique("sys"));
    fs::remove_all(sys);
    const fs::path hub = sys / "devices/pci0000:00/0000:00:14.0/usb1";
    const struct {
        const char* device; // major:minor
        const char* under;  // its folder below sys/devices
    } devices[] = {
        {"166:0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0"},
        {"166:1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM1"},
        {"188:0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0/tty/ttyUSB0"},
        {"188:1", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.1/ttyUSB1/tty/ttyUSB1"},
        {"4:64", "pci0000:00/0000:00:16.3/tty/ttyS0"},
        {"136:3", "virtual/tty/pts3"},
    };
    fs::create_directories(sys / "dev/char");
    for (const auto& d : devices) {
        fs::create_directories(sys / "devices" / d.under);
        fs::create_symlink(fs::path("../../devices") / d.under, sys / "dev/char" / d.device);
    }
    for (const char* usb : {"", "/1-2", "/1-3"})
        std::ofstream(hub.string() + usb + "/busnum") << "1\n";
    const auto of = [&](unsigned major_number, unsigned minor_number) {
        return platform::Usb_Interface_Of(sys.string(), major_number, minor_number);
    };
    const std::string acm = fs::canonical(hub / "1-2/1-2:1.0").string();
    const struct {
        unsigned major_number, minor_number;
        std::string interface;
    } cases[] = {
        {166, 0, acm},
        {166, 1, acm}, // the same socket under another number
        {188, 0, fs::canonical(hub / "1-3/1-3:1.0").string()},
        {188, 1, fs::canonical(hub / "1-3/1-3:1.1").string()}, // a dual adapter's second port
        {4, 64, ""},                                           // not on USB
        {136, 3, ""},                                          // a pseudo-terminal
        {200, 7, ""},                                          // no such device
    };
    for (const auto& c : cases)
        EXPECT_EQ(of(c.major_number, c.minor_number), c.interface)
            << c.major_number << ":" << c.minor_number;
    fs::remove_all(sys);
}
