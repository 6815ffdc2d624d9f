#pragma once
// An in-memory serial port for the link engine: the test scripts what the
// other end does (answers, another node's endless frames, silence, a device
// that goes away, a write that never leaves) and sees every write.
#include "SerialPort.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// A port name of this process only: a link claims its port for the whole
// machine (as /dev/NAME), and test runs side by side must never meet.
inline std::string Fake_Port_Name(const std::string& base) {
    return base + "-" + std::to_string(::getpid());
}

struct TFake_Wire {
    std::mutex m;
    bool open_ok = true;
    bool open = false;
    int opens = 0;
    std::vector<std::string> written;
    std::string input; // bytes waiting for the link
    // The other end's answer to what the link wrote; empty: silence.
    std::function<std::string(const std::string&)> answer;
    // Sent again and again, every chatter_every, whatever the link does.
    std::string chatter;
    std::chrono::milliseconds chatter_every{10};
    std::chrono::steady_clock::time_point last_chatter{};
    // The device goes away after this many writes (the last one still left).
    int vanish_after_writes = -1;
    // Writes never leave the port (a wedged driver); they end on the stop request.
    bool wedged = false;
    // Every write the link began, wedged ones included.
    int write_calls = 0;

    int Writes() {
        std::lock_guard lk(m);
        return int(written.size());
    }
    int Write_Calls() {
        std::lock_guard lk(m);
        return write_calls;
    }
    void Chatter() {
        if (chatter.empty() || !open)
            return;
        const auto now = std::chrono::steady_clock::now();
        while (now - last_chatter >= chatter_every) {
            input += chatter;
            last_chatter = last_chatter == std::chrono::steady_clock::time_point{}
                               ? now
                               : last_chatter + chatter_every;
        }
    }
};

class TFake_Port : public bootlink::TSerial_Port {
  public:
    explicit TFake_Port(std::shared_ptr<TFake_Wire> wire) : w_(std::move(wire)) {}

    bool Open(const std::string&, const bootlink::TPort_Settings&) override {
        std::lock_guard lk(w_->m);
        ++w_->opens;
        w_->open = w_->open_ok;
        return w_->open;
    }
    void Close() override {
        std::lock_guard lk(w_->m);
        w_->open = false;
    }
    bool Is_Open() const override {
        std::lock_guard lk(w_->m);
        return w_->open;
    }
    bool Write(std::string_view bytes, const std::atomic<bool>& stop) override {
        {
            std::lock_guard lk(w_->m);
            if (!w_->open)
                return false;
            ++w_->write_calls;
            if (!w_->wedged) {
                w_->written.emplace_back(bytes);
                if (w_->vanish_after_writes >= 0 &&
                    int(w_->written.size()) >= w_->vanish_after_writes)
                    w_->open = false;
                if (w_->answer)
                    w_->input += w_->answer(std::string(bytes));
                return true;
            }
        }
        while (!stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    std::size_t Bytes_Waiting() override {
        std::lock_guard lk(w_->m);
        if (!w_->open)
            return 0;
        w_->Chatter();
        return w_->input.size();
    }
    bool Wait_Readable(std::chrono::milliseconds max) override {
        const auto until = std::chrono::steady_clock::now() + max;
        for (;;) {
            if (Bytes_Waiting() > 0)
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string Read_All() override {
        std::lock_guard lk(w_->m);
        if (!w_->open)
            return {};
        w_->Chatter();
        return std::exchange(w_->input, {});
    }
    void Discard_Input() override {
        std::lock_guard lk(w_->m);
        w_->input.clear();
    }
    std::string Error_Text() const override { return "the device went away"; }

  private:
    std::shared_ptr<TFake_Wire> w_;
};

inline std::function<std::unique_ptr<bootlink::TSerial_Port>()>
Fake_Factory(std::shared_ptr<TFake_Wire> wire) {
    return [wire] { return std::make_unique<TFake_Port>(wire); };
}
