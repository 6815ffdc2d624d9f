#pragma once
// The local calendar time of a moment, thread-safe on every system (the C
// library's std::localtime shares one buffer between threads). One
// implementation per platform (LocalTime_win.cpp, LocalTime_posix.cpp).
#include <ctime>

namespace platform {

std::tm Local_Time(std::time_t moment);

} // namespace platform
