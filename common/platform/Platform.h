#pragma once
// The few things that differ between Windows and other systems. Each function
// has one implementation per platform (Platform_win.cpp, Platform_posix.cpp).
#include "PortName.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
inline constexpr char Path_Sep = '\\';
#else
inline constexpr char Path_Sep = '/';
#endif

// Folder of the running executable, without a trailing separator.
std::string Program_Folder();

// File name of a program installed beside this one ("X.exe" on Windows, "X" elsewhere).
std::string Program_File_Name(const std::string& base);

// Runs `job` on a thread of its own that nobody waits for; `job` must not
// throw. On Windows the thread is the system's own: the MinGW threads
// library now and then loses or crashes a detached thread that ends while it
// is being detached.
void Start_Detached(std::function<void()> job);

// The bounded wait of a port probe (Desktop.h's List_Serial_Ports): `probe`
// runs on a thread of its own and reports each port it finds through its argument.
using TPort_Probe = std::function<void(const std::function<void(const std::string&)>& found)>;
std::vector<std::string> Probe_Bounded(TPort_Probe probe, unsigned limit_ms,
                                       const std::function<void()>& idle);

#ifndef _WIN32
// Where pseudo-terminal ports publish a symbolic link to be listed with the
// real ports (the system does not enumerate pseudo-terminals).
std::string Virtual_Ports_Folder();
#endif

// Starts `program` with the command-line text `parameters` (split by the
// shared rule where the system takes an argument list), shown normally or
// hidden. A console program opens no console window. Returns a handle, or -1
// when it could not be started.
long long Start_Process(const std::string& program, const std::string& parameters, bool hidden);
// True while the process is still running. Once it has ended, `exit_code`
// (when given) receives its exit code; a program ended by a signal reports
// 128 + the signal's number, as shells do.
bool Process_Running(long long handle, int* exit_code = nullptr);
// Releases the handle; the process goes on by itself.
void Release_Process(long long handle);
// Start_Process with the program's standard output and error going to the
// file `output_path` (UTF-8 name, made anew), which the caller may read while
// the program runs.
long long Start_Process_Logged(const std::string& program, const std::string& parameters,
                               bool hidden, const std::string& output_path);
// Asks a program started by Start_Process_Logged to end as Ctrl+C does (the
// updaters then stop their transfer, clean up and end on their own path);
// nothing is forced. SIGTERM; on Windows the event its TInterrupt_Watch
// waits on (Interrupt.h), which only the program watching for it hears.
// False when the request could not be made.
bool Ask_Process_To_End(long long handle);

// Runs `program` with `args` (each one argument, as the system's usual rule
// reads them back), with its standard output and error going to the files
// `out_path` and `err_path` (UTF-8 names), and waits for its end. Returns its
// exit code, or -1 when it could not be started or did not end by itself.
// For scripted runs of the command-line tools.
int Run_Captured(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out_path, const std::string& err_path);

// The arguments of this program as the update programs read them: on Windows
// the raw command line after the program name, split by kolvex::Split_Command_Line;
// elsewhere argv[1..] as given.
std::vector<std::string> Program_Arguments(int argc, char** argv);

// The arguments of a command-line tool as UTF-8, split by the system's usual
// rule: on Windows from the wide command line (argv holds them in the ANSI
// code page), elsewhere argv[1..] as given.
std::vector<std::string> Utf8_Arguments(int argc, char** argv);

// std::fopen for a UTF-8 path: Windows reads narrow names in its ANSI code
// page, so there the name goes over as UTF-16.
std::FILE* Open_File(const std::string& utf8_path, const char* mode);

// A window program that is built as a console program (so scripts can wait for
// its batch mode and read its output) gives up a console window that was made
// just for it, when it was started from a desktop rather than a console.
void Release_Own_Console();

// Text this program prints is UTF-8; a Windows console shows it as such only
// when told so. The console's code page is put back when the program ends.
void Use_Utf8_Console();

// True for a file or folder the system hides from the user: the hidden
// attribute on Windows, a name beginning with a point elsewhere.
bool Is_Hidden(const std::string& utf8_path);

// Lets the program this one is about to call bring its window to the front:
// Windows gives the foreground only to the program the user last worked
// with, which is this one. Elsewhere nothing needs to be done.
void Let_Others_Come_To_Front();

} // namespace platform
