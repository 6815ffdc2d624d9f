/*
 * Starts and follows child processes, and answers small questions about paths, arguments and
 * files. A process handle here is simply the child's pid, and the functions that start a program
 * all go through Spawn. An ended child stays a zombie until waitpid collects it, which
 * Process_Running, Release_Process or Run_Captured does. Its status can be collected only once, so
 * the caller must take the exit code from the call that first finds the child ended.
 */
#include "Platform.h"

#include "CmdLine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

std::string Program_Folder() {
    std::error_code ec;
    // The link names the running executable itself, whatever the current folder; that folder is
    // only the fallback when the link cannot be read.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

std::string Program_File_Name(const std::string& base) {
    return base;
}

std::string Virtual_Ports_Folder() {
    return (std::filesystem::temp_directory_path() / "kolvex-ports").string();
}

namespace {

// Starts `program` with `args` after its own name; -1 when it cannot start.
pid_t Spawn(const std::string& program, std::vector<std::string> args,
            const posix_spawn_file_actions_t* files) {
    // The name goes in before any pointer is taken, because inserting moves the strings. For
    // "/opt/x" with {"a"} the child gets "/opt/x", "a" and the closing null.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number and not -1, so 0 is the only success; the program is
    // taken as a path, without a search of PATH.
    return posix_spawn(&pid, program.c_str(), files, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

} // namespace

long long Start_Process(const std::string& program, const std::string& parameters, bool hidden) {
    (void)hidden; // a program here decides itself whether it shows a window
    return Spawn(program, kolvex::Split_Command_Line(parameters), nullptr);
}

long long Start_Process_Logged(const std::string& program, const std::string& parameters,
                               bool hidden, const std::string& output_path) {
    (void)hidden;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The actions run in the order added, so descriptor 1 is already the file. Both outputs then
    // share one file position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const pid_t pid = Spawn(program, kolvex::Split_Command_Line(parameters), &files);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

bool Ask_Process_To_End(long long handle) {
    // Zero and negative pids would make kill signal whole groups of processes, so they are
    // refused.
    return handle > 0 && ::kill(pid_t(handle), SIGTERM) == 0;
}

bool Process_Running(long long handle, int* exit_code) {
    if (exit_code)
        *exit_code = -1;
    if (handle <= 0)
        return false;
    int status = 0;
    // WNOHANG returns 0 at once while the child runs. When it has ended, this call also collects
    // it, and a later call gets false with exit code -1.
    pid_t r = waitpid(pid_t(handle), &status, WNOHANG);
    // A child ended by SIGTERM (15) reports 143.
    if (r == pid_t(handle) && exit_code)
        *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r == 0;
}

void Release_Process(long long handle) {
    // This check also collects a child that has already ended, so no thread is needed for it.
    if (handle <= 0 || !Process_Running(handle))
        return;
    // A program left running is waited for in the background so that it does
    // not linger as a zombie once it ends.
    Start_Detached([pid = pid_t(handle)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
}

void Start_Detached(std::function<void()> job) {
    std::thread(std::move(job)).detach();
}

int Run_Captured(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out_path, const std::string& err_path) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const pid_t pid = Spawn(program, args, &files);
    posix_spawn_file_actions_destroy(&files);
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait, which is then simply taken up again; other errors give up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // Unlike Process_Running, an end by signal gives -1 here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Program_Arguments(int argc, char** argv) {
    // With argc at 0 both ends of the range are argv, so the list is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
}

std::vector<std::string> Utf8_Arguments(int argc, char** argv) {
    return Program_Arguments(argc, argv);
}

std::FILE* Open_File(const std::string& utf8_path, const char* mode) {
    return std::fopen(utf8_path.c_str(), mode);
}

void Release_Own_Console() {} // a terminal here is never made for one program

void Use_Utf8_Console() {} // terminals here take UTF-8 already

bool Is_Hidden(const std::string& utf8_path) {
    const std::string name = std::filesystem::path(utf8_path).filename().string();
    // The names "." and ".." are folder references, not hidden entries; ".config" counts as
    // hidden.
    return name.size() > 1 && name.front() == '.' && name != "..";
}

void Let_Others_Come_To_Front() {} // the window manager decides

} // namespace platform
