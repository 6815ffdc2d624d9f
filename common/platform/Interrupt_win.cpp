#include "Interrupt.h"

#include "Windows_Api.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> requested{false};
HANDLE cleaned_up = nullptr;  // set when the watch ends
HANDLE stop_waiter = nullptr; // the thread that waits for the starter's stop event

// Runs on a thread of its own. A console that closes, a log-off or a shutdown
// ends the program once this returns, so it waits for the cleanup first.
BOOL WINAPI On_Console_Event(DWORD event) {
    requested.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(cleaned_up, 4000); // the system allows about 5 s
    return TRUE;
}

// Until the stop event (owned by the thread) or the watch's end.
DWORD WINAPI Wait_For_Stop(void* stop_event) {
    const HANDLE events[] = {static_cast<HANDLE>(stop_event), cleaned_up};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0)
        requested.store(true);
    CloseHandle(events[0]);
    return 0;
}

// The event the starting program named, when it named one that exists; only
// waited on, never set here.
HANDLE Open_Stop_Event() {
    wchar_t name[128];
    const DWORD n = GetEnvironmentVariableW(Wide(Stop_Event_Variable).c_str(), name, 128);
    if (n == 0 || n >= 128)
        return nullptr;
    return OpenEventW(SYNCHRONIZE, FALSE, name);
}

} // namespace

TInterrupt_Watch::TInterrupt_Watch() {
    requested = false;
    cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(On_Console_Event, TRUE);
    if (HANDLE stop_event = cleaned_up ? Open_Stop_Event() : nullptr) {
        stop_waiter = CreateThread(nullptr, 0, Wait_For_Stop, stop_event, 0, nullptr);
        if (!stop_waiter)
            CloseHandle(stop_event);
    }
}

TInterrupt_Watch::~TInterrupt_Watch() {
    if (cleaned_up)
        SetEvent(cleaned_up);
    if (stop_waiter) {
        WaitForSingleObject(stop_waiter, INFINITE);
        CloseHandle(stop_waiter);
        stop_waiter = nullptr;
    }
    SetConsoleCtrlHandler(On_Console_Event, FALSE);
}

bool TInterrupt_Watch::Requested() const {
    return requested.load();
}

} // namespace platform
