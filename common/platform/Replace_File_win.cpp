/*
 * Renames one file over another, trying again every 50 ms while the error is one an open handle
 * can cause, until Replace_Retry_Ms has passed.
 */
#include "Replace_File.h"

#include "Windows_Api.h"

#include <chrono>
#include <thread>

namespace platform {

std::error_code Replace_File(const std::filesystem::path& from, const std::filesystem::path& to) {
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + milliseconds(Replace_Retry_Ms);
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
            return {};
        const DWORD err = GetLastError();
        // Held open by another program: it usually lets go within moments.
        const bool held = err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION ||
                          err == ERROR_LOCK_VIOLATION;
        // The deadline is looked at only after a failed attempt, so even a limit of zero gives one
        // try.
        if (!held || steady_clock::now() >= give_up)
            return std::error_code(int(err), std::system_category());
        std::this_thread::sleep_for(milliseconds(50));
    }
}

} // namespace platform
