#include "Interrupt.h"

#include "Windows_Api.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> requested{false};
HANDLE cleaned_up = nullptr; // set when the watch ends

// Runs on a thread of its own. A console that closes, a log-off or a shutdown
// ends the program once this returns, so it waits for the cleanup first.
BOOL WINAPI On_Console_Event(DWORD event) {
    requested.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(cleaned_up, 4000); // the system allows about 5 s
    return TRUE;
}

} // namespace

TInterrupt_Watch::TInterrupt_Watch() {
    requested = false;
    cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(On_Console_Event, TRUE);
}

TInterrupt_Watch::~TInterrupt_Watch() {
    if (cleaned_up)
        SetEvent(cleaned_up);
    SetConsoleCtrlHandler(On_Console_Event, FALSE);
}

bool TInterrupt_Watch::Requested() const {
    return requested.load();
}

} // namespace platform
