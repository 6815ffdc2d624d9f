/*
 * Converts into a local structure; localtime_s takes the result first here.
 */
#include "LocalTime.h"

namespace platform {

std::tm Local_Time(std::time_t moment) {
    std::tm t{};
    localtime_s(&t, &moment);
    return t;
}

} // namespace platform
