/*
 * Reads a fixed list of Modbus registers in a loop on one thread and publishes the results under
 * mutex_. Run alone touches the libmodbus context, and it holds no lock during a request, so
 * callers do not wait for the network to get a snapshot. A cycle connects if needed, sends a
 * queued write, reads the blocks with another look for a write before each, then pauses. The other
 * methods exchange data with Run through the locked members, and wake_ cuts a pause short for a
 * stop or a write.
 */
#include "UModbus_Poller.h"

#include "PortName.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

// Sorting and removing duplicates first makes neighbours adjacent, so one pass is enough. {7, 5,
// 6, 6, 10} gives {5, 3} and {10, 1}; with a max of 2 it gives {5, 2}, {7, 1} and {10, 1}.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Read_Blocks(std::vector<std::uint16_t> a,
                                                                 std::uint16_t max) {
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    std::vector<std::pair<std::uint16_t, std::uint16_t>> blocks;
    for (std::uint16_t at : a) {
        if (!blocks.empty() && blocks.back().second < max &&
            std::uint32_t(blocks.back().first) + blocks.back().second == at)
            ++blocks.back().second;
        else
            blocks.push_back({at, 1});
    }
    return blocks;
}

// states_ takes its size from the member addresses_, as the parameter has been moved from. This
// relies on addresses_ being declared before states_ in the class.
TModbus_Poller::TModbus_Poller(TMonitor_Link link, std::vector<std::uint16_t> addresses)
    : link_(std::move(link)), addresses_(std::move(addresses)), states_(addresses_.size()) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
TModbus_Poller::~TModbus_Poller() {
    Stop();
}

// A second call while the thread exists does nothing. After Stop it may start again, and the
// states of the earlier run are kept until new reads replace them.
void TModbus_Poller::Start() {
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void TModbus_Poller::Stop() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between Wait's test and
        // its sleep. The lock is released before the join because Run needs it to finish.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::vector<TRegister_State> TModbus_Poller::States() const {
    std::lock_guard lock(mutex_);
    return states_;
}

std::string TModbus_Poller::Link_Error() const {
    std::lock_guard lock(mutex_);
    return link_error_;
}

unsigned TModbus_Poller::Cycles() const {
    std::lock_guard lock(mutex_);
    return cycles_;
}

void TModbus_Poller::Write(std::uint16_t address, std::uint16_t value) {
    {
        std::lock_guard lock(mutex_);
        // There is one slot, not a queue: a second write before the thread takes the first
        // replaces it.
        write_ = {address, value};
    }
    wake_.notify_all();
}

// No value means no write has finished since the last call; an empty text means one succeeded.
std::optional<std::string> TModbus_Poller::Take_Write_Result() {
    std::lock_guard lock(mutex_);
    auto r = write_result_;
    write_result_.reset();
    return r;
}

bool TModbus_Poller::Wait(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // The condition also covers a stop or write that came before the wait began, so neither has to
    // sit out the pause.
    wake_.wait_for(lock, pause, [this] { return stop_ || write_.has_value(); });
    return !stop_;
}

namespace {

// Closes before freeing, since modbus_free releases the memory but does not close the connection.
struct TFree {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};

std::string Error_Text(int error) {
    if (error == ETIMEDOUT)
        return "no answer";
    return modbus_strerror(error);
}

} // namespace

void TModbus_Poller::Run() {
    const auto blocks = Read_Blocks(addresses_);
    // Where each address is shown (an address may be on several rows).
    std::map<std::uint16_t, std::vector<std::size_t>> rows;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        rows[addresses_[i]].push_back(i);
    std::vector<bool> single(blocks.size(), false); // read one by one after a refusal
    std::unique_ptr<modbus_t, TFree> ctx;
    // Large enough for the longest block, because Read_Blocks has the same Max_Block as its
    // default limit.
    std::vector<std::uint16_t> values(Max_Block);
    auto fail = [&](std::uint16_t first, std::uint16_t count, const std::string& why) {
        std::lock_guard lock(mutex_);
        // Counts in 32 bits: for a block ending at 65535 a 16-bit counter would wrap to 0 and the
        // loop would not end. Only the error is set; the last value and its time stay.
        for (std::uint32_t a = first; a < std::uint32_t(first) + count; ++a)
            for (std::size_t i : rows[std::uint16_t(a)])
                states_[i].error = why;
    };
    auto take = [&](std::uint16_t first, std::uint16_t count) {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        for (std::uint16_t k = 0; k < count; ++k)
            for (std::size_t i : rows[std::uint16_t(first + k)]) {
                TRegister_State& s = states_[i];
                // A register without a value differs from any number, so its first read counts as
                // a change. An equal value leaves the time alone, which lets the shown age grow.
                if (s.value != values[k]) {
                    s.value = values[k];
                    s.changed = now;
                }
                s.error.clear();
            }
    };
    // One read; false when the link itself failed (not a refusal).
    auto read = [&](std::uint16_t first, std::uint16_t count, bool& refused) {
        const int n = link_.input_registers
                          ? modbus_read_input_registers(ctx.get(), first, count, values.data())
                          : modbus_read_registers(ctx.get(), first, count, values.data());
        refused = false;
        if (n == count) {
            take(first, count);
            return true;
        }
        // Kept at once, before another library call can overwrite errno.
        const int error = errno;
        refused = error > MODBUS_ENOBASE && error < MODBUS_ENOBASE + 20;
        fail(first, count, Error_Text(error));
        // After a timeout or a damaged answer the cycle goes on with the next registers. Other
        // failures, refusals aside, return false and end this cycle's reads.
        return refused || error == ETIMEDOUT || error == EMBBADCRC || error == EMBBADDATA;
    };
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
        }
        if (!ctx) {
            modbus_t* made =
                link_.tcp
                    ? modbus_new_tcp_pi(link_.host.c_str(), std::to_string(link_.port).c_str())
                    : modbus_new_rtu(platform::Port_Device_Form(link_.serial_port).c_str(),
                                     link_.baud, link_.parity, 8, 1);
            std::string why;
            if (!made) {
                why = Error_Text(errno);
            } else {
                // Owned from here on, so a failed connect below frees it through reset.
                ctx.reset(made);
                const auto ms = std::uint32_t(Link_Timeout.count());
                // libmodbus takes seconds and microseconds apart: 1000 ms is 1 and 0, 1500 ms
                // would be 1 and 500000.
                modbus_set_response_timeout(made, ms / 1000, (ms % 1000) * 1000);
                modbus_set_slave(made, link_.slave);
                if (modbus_connect(made) != 0) {
                    // The reason is taken before reset, as closing the context may change errno.
                    why = Error_Text(errno);
                    ctx.reset();
                }
            }
            {
                std::lock_guard lock(mutex_);
                // Also runs after a successful connect, where the empty text clears the earlier
                // reason.
                link_error_ = why;
            }
            if (!ctx) {
                if (!Wait(Reconnect_Pause))
                    return;
                continue;
            }
        }
        // A write waits at most for the read in progress.
        auto write_if_asked = [&] {
            std::optional<std::pair<std::uint16_t, std::uint16_t>> write;
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return false;
                // Takes the request and empties the slot in one step under the lock; the sending
                // below runs without it.
                write.swap(write_);
            }
            if (write) {
                const int n = modbus_write_register(ctx.get(), write->first, write->second);
                const std::string why = n == 1 ? std::string() : Error_Text(errno);
                std::lock_guard lock(mutex_);
                write_result_ = why;
            }
            return true;
        };
        bool link_ok = write_if_asked();
        if (!link_ok)
            return;
        for (std::size_t b = 0; b < blocks.size() && link_ok; ++b) {
            if (!write_if_asked())
                return;
            const auto [first, count] = blocks[b];
            bool refused = false;
            if (!single[b]) {
                link_ok = read(first, count, refused);
                // The mark stays until Run ends, so later cycles skip the block read and go
                // straight to single registers. A block of one has nothing to split.
                single[b] = refused && count > 1;
            }
            // A refused block may hold addresses the slave does not answer:
            // each register on its own shows which.
            for (std::uint16_t k = 0; single[b] && k < count && link_ok; ++k)
                link_ok = read(std::uint16_t(first + k), 1, refused);
        }
        if (!link_ok) {
            // TCP: connect again; RTU: the line stays, the next cycle tries again.
            if (link_.tcp)
                ctx.reset();
        }
        {
            std::lock_guard lock(mutex_);
            // Counts a cycle cut short by a link failure too, but not a failed attempt to connect.
            ++cycles_;
        }
        if (!Wait(Cycle_Pause))
            return;
    }
}
