// Stands in for an update program on the Wine road: runs the real one with
// --batch before its arguments, so the run ends by itself and leaves its
// output and exit code. The rest of the command line goes on exactly as the
// configurator wrote it, so the real program meets the configurator's quoting.
// "<own name>.road" beside it holds three lines: the real program, the file
// for its output, the file for its exit code.
#include <windows.h>

#include <fstream>
#include <string>

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

// The command line after the program name, blanks before it included.
std::wstring Arguments_Text() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    return p;
}

std::wstring Own_Path() {
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path;
}

} // namespace

int main() {
    std::wstring config = Own_Path();
    config = config.substr(0, config.rfind(L'.')) + L".road";
    std::ifstream in(config.c_str());
    std::string real, log, rc;
    if (!std::getline(in, real) || !std::getline(in, log) || !std::getline(in, rc))
        return 90;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(Wide(log).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 91;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = out;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + Wide(real) + L"\" --batch" + Arguments_Text();
    PROCESS_INFORMATION process{};
    DWORD code = 92;
    if (CreateProcessW(Wide(real).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    std::ofstream(Wide(rc).c_str(), std::ios::binary) << code << "\n";
    return int(code);
}
