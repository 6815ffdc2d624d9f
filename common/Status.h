#pragma once
// The result of an operation that can fail with a reason the user may read.
#include <string>
#include <utility>

namespace kolvex {

struct Status {
    bool ok = true;
    std::string reason; // readable: says what failed, and on which file or port
    static Status Ok() { return {}; }
    static Status Fail(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

} // namespace kolvex
