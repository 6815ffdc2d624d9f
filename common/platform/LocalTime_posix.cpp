/*
 * Converts into the caller's own structure, so threads share no buffer.
 */
#include "LocalTime.h"

namespace platform {

std::tm Local_Time(std::time_t moment) {
    std::tm t{};
    localtime_r(&moment, &t);
    return t;
}

} // namespace platform
