// Windows side of the platform seam.
#include "Platform.h"

#include "CmdLine.h"
#include "Interrupt.h"

#include "Windows_Api.h"
// shellapi.h and bcrypt.h need the types of windows.h.
#include <bcrypt.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <process.h>
#include <string>
#include <system_error>
#include <vector>

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif

namespace platform {

namespace {

// One argument as the C run-time and CommandLineToArgvW read it back:
// quoted, backslashes doubled only where a quote follows them.
std::wstring Quote_Argument(const std::wstring& arg) {
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

HANDLE Open_For_Child(const std::string& utf8_path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(Wide(utf8_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE To_Handle(long long handle) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

} // namespace

std::string Program_Folder() {
    // Long paths: grow the buffer until the whole name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t slash = buffer.find_last_of(L"\\/");
    return Utf8(slash == std::wstring::npos ? std::wstring() : buffer.substr(0, slash));
}

std::string Program_File_Name(const std::string& base) {
    return base + ".exe";
}

long long Start_Process(const std::string& program, const std::string& parameters, bool hidden) {
    const std::wstring file = Wide(program);
    // The parameters go over as they are: the updaters split them by the shared rule.
    std::wstring line = L"\"" + file + L"\"";
    if (!parameters.empty())
        line += L" " + Wide(parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(hidden ? SW_HIDE : SW_SHOWNORMAL);
    PROCESS_INFORMATION process{};
    // The updaters are console programs (for their batch mode): started from
    // here they get a console without a window, so none flashes up.
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    return static_cast<long long>(reinterpret_cast<intptr_t>(process.hProcess));
}

namespace {

// The stop events of the programs Start_Process_Logged started, by process handle.
std::mutex stop_events_lock;
std::map<long long, HANDLE> stop_events;

// An event with a name nobody can guess (128 random bits): only this program
// and the child it names it to can reach it. Null when none could be made.
HANDLE Create_Stop_Event(std::wstring& name) {
    unsigned char bits[16];
    if (BCryptGenRandom(nullptr, bits, sizeof(bits), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return nullptr;
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    name = L"Local\\kolvex-stop-";
    for (unsigned char b : bits) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (event && GetLastError() == ERROR_ALREADY_EXISTS) { // someone else's: not ours to use
        CloseHandle(event);
        return nullptr;
    }
    return event;
}

// This program's environment with `variable`=`value` in place of any earlier
// value, as CreateProcessW takes it (UTF-16, each entry closed, an empty one last).
std::wstring Environment_With(const std::wstring& variable, const std::wstring& value) {
    std::wstring block;
    const std::wstring prefix = variable + L"=";
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1)
            if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) != 0)
                block.append(entry, wcslen(entry) + 1);
        FreeEnvironmentStringsW(own);
    }
    block += prefix + value;
    block += L'\0';
    block += L'\0';
    return block;
}

} // namespace

long long Start_Process_Logged(const std::string& program, const std::string& parameters,
                               bool hidden, const std::string& output_path) {
    const std::wstring file = Wide(program);
    std::wstring line = L"\"" + file + L"\"";
    if (!parameters.empty())
        line += L" " + Wide(parameters);
    // A Ctrl+C can only be raised on a console the asking program joins, and
    // joining one means leaving its own: the child is told instead through an
    // event named in its environment, which its interrupt watch waits on.
    std::wstring event_name;
    HANDLE stop_event = Create_Stop_Event(event_name);
    if (!stop_event)
        return -1;
    std::wstring environment = Environment_With(Wide(Stop_Event_Variable), event_name);
    HANDLE out = Open_For_Child(output_path);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(stop_event);
        return -1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = WORD(hidden ? SW_HIDE : SW_SHOWNORMAL);
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    // A console of its own without a window, so none flashes up.
    const BOOL started = CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                        environment.data(), nullptr, &startup, &process);
    CloseHandle(out);
    if (!started) {
        CloseHandle(stop_event);
        return -1;
    }
    CloseHandle(process.hThread);
    const auto handle = static_cast<long long>(reinterpret_cast<intptr_t>(process.hProcess));
    const std::lock_guard lock(stop_events_lock);
    stop_events[handle] = stop_event;
    return handle;
}

bool Ask_Process_To_End(long long handle) {
    const std::lock_guard lock(stop_events_lock);
    const auto found = stop_events.find(handle);
    return found != stop_events.end() && SetEvent(found->second) != FALSE;
}

bool Process_Running(long long handle, int* exit_code) {
    if (exit_code)
        *exit_code = -1;
    if (handle < 0)
        return false;
    // Not the exit code: a program may end with code 259 (STILL_ACTIVE) and
    // would then look alive until the time-out.
    if (WaitForSingleObject(To_Handle(handle), 0) == WAIT_TIMEOUT)
        return true;
    DWORD code = 0;
    if (exit_code && GetExitCodeProcess(To_Handle(handle), &code))
        *exit_code = int(code);
    return false;
}

void Release_Process(long long handle) {
    if (handle < 0)
        return;
    {
        const std::lock_guard lock(stop_events_lock);
        const auto found = stop_events.find(handle);
        if (found != stop_events.end()) {
            CloseHandle(found->second);
            stop_events.erase(found);
        }
    }
    CloseHandle(To_Handle(handle));
}

namespace {

unsigned __stdcall Run_Job(void* job) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(job));
    (*owned)();
    return 0;
}

} // namespace

void Start_Detached(std::function<void()> job) {
    // The C run-time's thread start, so the job may use the C library.
    auto owned = std::make_unique<std::function<void()>>(std::move(job));
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, Run_Job, owned.get(), 0, nullptr);
    if (!thread)
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    owned.release();
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

int Run_Captured(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out_path, const std::string& err_path) {
    std::wstring line = Quote_Argument(Wide(program));
    for (const std::string& a : args)
        line += L" " + Quote_Argument(Wide(a));
    HANDLE out = Open_For_Child(out_path);
    HANDLE err = Open_For_Child(err_path);
    int code = -1;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
            DWORD exit_code = 0;
            if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &exit_code))
                code = int(exit_code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    return code;
}

std::vector<std::string> Program_Arguments(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // The updaters split the raw command line by the shared rule, not by the
    // C runtime's, so a backslash before a quote stays a backslash.
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr)
        return {};
    const wchar_t* p = line;
    // The program name: a quoted stretch, or everything up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return kolvex::Split_Command_Line(Utf8(std::wstring(p)));
}

std::vector<std::string> Utf8_Arguments(int argc, char** argv) {
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return {};
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

void Release_Own_Console() {
    DWORD processes[2];
    // Alone on its console: the console was opened for this program, not by a user's shell.
    if (GetConsoleProcessList(processes, 2) == 1)
        FreeConsole();
}

namespace {
UINT Console_Code_Page_Before = 0;
void Restore_Console_Code_Page() {
    SetConsoleOutputCP(Console_Code_Page_Before);
}
} // namespace

void Use_Utf8_Console() {
    const UINT before = GetConsoleOutputCP();
    // No console (0), or UTF-8 already: nothing to change and to put back.
    if (before == 0 || before == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    // The console outlives this program: its shell gets its code page back.
    if (Console_Code_Page_Before == 0) {
        Console_Code_Page_Before = before;
        std::atexit(Restore_Console_Code_Page);
    }
}

std::FILE* Open_File(const std::string& utf8_path, const char* mode) {
    return _wfopen(Wide(utf8_path).c_str(), Wide(mode).c_str());
}

bool Is_Hidden(const std::string& utf8_path) {
    const DWORD attributes = GetFileAttributesW(Wide(utf8_path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

void Let_Others_Come_To_Front() {
    AllowSetForegroundWindow(ASFW_ANY);
}

} // namespace platform
