#pragma once
// A session with the converter's boot loader, as every run has one: the boot
// entry and protection check, transfers waited for with the window kept alive,
// the stop (by the window or a request to end the program), the status lines
// and messages shown, and the way back to the application. The update, the
// bank read and the backup are composed on it.
#include "BootLink.h"
#include "UpdateMessages.h"
#include "UpdateParams.h"
#include "UpdateSink.h"
#include "UpdateStatus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bootlink {

// The progress bar's value for the link's running transfer: 0 at its start or
// for an empty region, else the part done in whole percents (at most 100).
int Transfer_Percent(const TBoot_Link& link);

class TBoot_Session {
  public:
    TBoot_Session(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params);
    TBoot_Session(const TBoot_Session&) = delete;
    TBoot_Session& operator=(const TBoot_Session&) = delete;

    TBoot_Link& link;
    TUpdate_Sink& sink;
    const TUpdate_Params params;
    TUpdate_Outcome out;
    // The last refused start's reason.
    std::string refusal;

    // How far each file of the request reached the converter, for what a
    // stopped run says: firmware image, then the banks in their order.
    enum class TSent { Not_Asked, Not_Sent, Partly, Written, Checked };
    std::array<TSent, 4> sent{};
    static std::size_t Part_Of(TRegion_Kind kind) { return std::size_t(kind); }

    // Marks the session running for as long as it lives.
    class TRunning {
      public:
        explicit TRunning(TBoot_Session& s) : s_(s) { s_.running_ = true; }
        ~TRunning() { s_.running_ = false; }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;

      private:
        TBoot_Session& s_;
    };
    bool Running() const { return running_; }
    void Request_Stop() { stop_requested_ = true; }
    bool Interrupted() const { return params.interrupted && params.interrupted(); }
    bool Stopping() const { return stop_requested_ || Interrupted(); }
    // The code a line shows when the run stops, by the user or a signal.
    static int Stop_Code() { return status::Interrupted; }
    // Settles out.stopped and out.interrupted; true when stopping.
    bool Note_Stop();
    // What a stopped run tells: how it was stopped and what of the request
    // was and was not written.
    std::string Stop_Message() const;
    // The "(written: ...; not written: ...)" of a line's record; empty when
    // the line's files were all or none written.
    std::string Sent_Summary(bool firmware_line) const;

    void Show(int init, int firmware, int project);
    void Message(std::string_view text);
    // Keeps the window alive (the sink's messages); ends early on a stop.
    void Pause(milliseconds ms);
    // A fresh outcome for a run that asks for firmware and/or banks.
    void Begin(bool fw, bool pw);
    // Every requested line that will not run says so; INIT shows `init`.
    void Stop_Lines(int init);
    // Bring-up and protection check; false when the run ends there.
    bool Enter_Boot_Loader();
    // Starts a transfer and waits for it; false when refused, failed or
    // stopped. A refused or failed one shows `code_on_failure` on its line
    // (why it was refused: refusal), a stopped one "Interrupted".
    bool Transfer(const std::function<TStart_Result()>& start, int code_on_start,
                  bool firmware_line, int code_on_failure = status::Error);
    // The application is started again after a run that wrote nothing (or
    // all of it): pause, jump, pause, and the port closed where the program
    // closes it.
    void Back_To_Application();
    // What the link's own waits get: the sink's messages and this session's stop.
    TEvent_Pump& Pump() { return pump_; }

  private:
    enum class TProtection { Accepted, Refused, Not_Found, No_Valid_Answer };
    TProtection Check_Protection();
    // One protection read, waited for until the link is idle again.
    TProtection Read_Protection_Once(bool& spoiled);
    // True when the transfer ended by itself (whole, or failed); false when
    // a stop ended it.
    bool Wait_For_Transfer();
    void Show_Transfer_Bytes();

    bool stop_requested_ = false;
    bool running_ = false;

    // A stop ends a bit-rate search in Bring_Up at once.
    class TStop_Pump : public TEvent_Pump {
      public:
        explicit TStop_Pump(const TBoot_Session& s) : s_(s) {}
        void Process_Messages() override { s_.sink.Process_Messages(); }
        bool Stop_Requested() const override { return s_.Stopping(); }

      private:
        const TBoot_Session& s_;
    };
    TStop_Pump pump_{*this};
};

} // namespace bootlink
