// converter-sim: a stand-in converter for tests, demos and users without a
// device. The mode picks the transport; the boot loader is the same.
#include "SimModes.h"

#include "IntText.h"
#include "build_config.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace sim {

namespace {

// The signal handler sets this flag and Stop_Requested reads it; volatile sig_atomic_t is a type
// that a handler may store to while the main code is running.
volatile std::sig_atomic_t stop_flag = 0;

void On_Signal(int) {
    stop_flag = 1;
}

// The list is a function-local static, built on the first call, so a TSim_Mode_Registration
// constructed before main finds it ready in whatever order static objects are set up.
std::vector<TSim_Mode>& Modes() {
    static std::vector<TSim_Mode> modes;
    return modes;
}

void Print_Help() {
    std::cout << "Usage: converter-sim MODE --link PATH [options]\n\n"
                 "Plays a converter on a pseudo-terminal and serves its boot protocol.\n"
                 "PATH becomes a symbolic link to the device; the program prints it.\n\nModes:\n";
    for (const auto& m : Sim_Modes())
        std::cout << "  " << m.name << "\n" << m.help;
    std::cout
        << "\nOptions:\n"
           "  --link PATH          symbolic link to create (an older link is replaced)\n"
           "  --protection WORD    protection word in memory (default " KOLVEX_PROTECTION_WORD ")\n"
           "  --dump-dir DIR       on exit and after each jump, write firmware.bin,\n"
           "                       bank_ParGen.bin, bank_CAN.bin, bank_REG.bin, info_block.bin\n"
           "  --fault SPEC         misbehave on purpose; may be given more than once:\n"
        << Fault_Help
        << "  --once               end after the jump to the application\n"
           "  --drop-ms MS         how long the port is away at the boot entry (default 1000)\n"
           "  --help               this text\n";
}

// Returns the exit status 2 along with the message, so main can end with "return Fail(...)".
int Fail(const std::string& why) {
    std::cerr << "converter-sim: " << why << "\n";
    return 2;
}

} // namespace

TSim_Mode_Registration::TSim_Mode_Registration(TSim_Mode mode) {
    Modes().push_back(mode);
}
const std::vector<TSim_Mode>& Sim_Modes() {
    return Modes();
}
bool Stop_Requested() {
    return stop_flag != 0;
}

// Only a symbolic link is replaced; a regular file or a folder at the path is refused.
// symlink_status looks at the link itself and not at its target, so a dangling link left by an
// earlier run is still recognised and removed.
kolvex::Status Publish_Link(const std::string& link, const std::string& target) {
    namespace fs = std::filesystem;
    using kolvex::Status;
    std::error_code ec;
    const auto st = fs::symlink_status(link, ec);
    if (fs::exists(st) && !fs::is_symlink(st))
        return Status::Fail(link + " exists and is not a symbolic link; not replacing it");
    if (fs::is_symlink(st))
        fs::remove(link, ec);
    // The calls share ec and each one sets it anew, so only the result of create_symlink is
    // reported. A failed removal or a missing folder shows up there, as a link that cannot be
    // made.
    fs::create_directories(fs::path(link).parent_path(), ec);
    fs::create_symlink(target, link, ec);
    if (ec)
        return Status::Fail("cannot create " + link + ": " + ec.message());
    return Status::Ok();
}

void Remove_Link(const std::string& link) {
    // The type is tested again, so an ordinary file that has taken the link's place is left alone.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)))
        std::filesystem::remove(link, ec);
}

void Dump_If_Asked(const TConverter_Core& core, const TSim_Options& options) {
    if (options.dump_dir.empty())
        return;
    // An empty string from Dump counts as success; a failure is only printed and the run goes on.
    const std::string why = core.Dump(options.dump_dir);
    if (!why.empty())
        std::cerr << "converter-sim: dump failed: " << why << "\n";
}

} // namespace sim

int main(int argc, char** argv) {
    using namespace sim;
    std::vector<std::string> args(argv + 1, argv + argc);
    TSim_Options o;
    o.protection = std::uint32_t(kolvex::Str_To_Int64_Def(KOLVEX_PROTECTION_WORD, 0));
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it; at the end of the
        // list it returns false and changes nothing. The value may look like an option: "--link
        // --once" makes "--once" the path.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            Print_Help();
            return 0;
        } else if (a == "--link") {
            if (!value(o.link))
                return Fail("--link needs a path");
        } else if (a == "--protection") {
            // The range is tested on the 64-bit value before the cast, so 0x100000000 is refused
            // instead of being cut to 0.
            auto w = value(v) ? kolvex::Parse_Int64(v) : std::nullopt;
            if (!w || *w < 0 || *w > 0xFFFFFFFFll)
                return Fail("--protection needs a 32-bit number (decimal or 0x...)");
            o.protection = std::uint32_t(*w);
        } else if (a == "--dump-dir") {
            if (!value(o.dump_dir))
                return Fail("--dump-dir needs a folder");
        } else if (a == "--fault") {
            TFault f{};
            if (!value(v))
                return Fail("--fault needs a value");
            if (kolvex::Status s = Parse_Fault(v, f); !s)
                return Fail(s.reason);
            o.faults.push_back(f);
        } else if (a == "--once") {
            o.once = true;
        } else if (a == "--drop-ms") {
            auto ms = value(v) ? kolvex::Parse_Int(v) : std::nullopt;
            if (!ms || *ms < 0)
                return Fail("--drop-ms needs a number of milliseconds");
            o.drop_ms = *ms;
        } else if (o.mode.empty() && !a.starts_with("-")) {
            o.mode = a;
        } else {
            // Further bare words and options not known here are collected instead of refused; they
            // reach the mode inside o.
            o.extra.push_back(a);
        }
    }
    if (o.mode.empty()) {
        Print_Help();
        return 2;
    }
    for (const auto& m : Sim_Modes()) {
        if (o.mode != m.name)
            continue;
        // This can be tested only once the mode is found, because the mode says whether it needs a
        // link.
        if (m.needs_link && o.link.empty())
            return Fail("--link PATH is required");
        // From here on a signal only sets the flag and no longer ends the process by itself, so a
        // running mode has to poll Stop_Requested.
        std::signal(SIGINT, On_Signal);
        std::signal(SIGTERM, On_Signal);
        return m.run(o);
    }
    return Fail("unknown mode \"" + o.mode + "\" (see --help)");
}
