/*
 * Drives one conversation with the converter: a bring-up of the link with a protection check, then
 * transfers that are started and polled until the link goes idle, then the jump back to the
 * application. The link works through atomics that the loops here poll, pumping the sink's
 * messages and looking for a stop on every round. What was last shown is kept in `out`, which
 * later steps read back to leave a line unchanged. Begin comes first, as it resets `out` and
 * `sent`; after that `sent` is only read here, to word what reached the converter, so whoever runs
 * the transfers has to keep it up to date.
 */
#include "BootSession.h"

#include "IntText.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace bootlink {

TBoot_Session::TBoot_Session(TBoot_Link& link_to, TUpdate_Sink& sink_to, TUpdate_Params params_of)
    : link(link_to), sink(sink_to), params(std::move(params_of)) {}

// Stores the codes as well as showing them: callers pass out.firmware or out.project back in to
// keep a line as it is.
void TBoot_Session::Show(int init, int firmware, int project) {
    out.init = init;
    out.firmware = firmware;
    out.project = project;
    sink.Show_Status(init, firmware, project);
}

void TBoot_Session::Message(std::string_view text) {
    out.message = std::string(text);
    sink.Show_Message(out.message);
}

void TBoot_Session::Pause(milliseconds ms) {
    // The window stays alive meanwhile; a stop ends the pause.
    const auto until = std::chrono::steady_clock::now() + ms;
    // Messages are pumped before the stop is checked, so a stop raised by one of them ends the
    // pause in the same round. Even a pause of 0 ms pumps once.
    for (;;) {
        sink.Process_Messages();
        const auto now = std::chrono::steady_clock::now();
        if (Stopping() || now >= until)
            return;
        // Sleeps in short slices so that a stop is noticed within about one transfer_poll, and
        // never past the end of the pause.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, params.timing.transfer_poll));
    }
}

// Sets both flags afresh on each call; `interrupted` is only ever true together with `stopped`.
bool TBoot_Session::Note_Stop() {
    out.stopped = Stopping();
    out.interrupted = out.stopped && Interrupted();
    return out.stopped;
}

int Transfer_Percent(const TBoot_Link& link) {
    const std::int64_t start = link.Start_Address.load();
    const std::int64_t end = link.End_Address.load();
    const std::int64_t address = link.Address.load();
    if (address == start || end == start)
        return 0;
    // Signed 64-bit values let an address below the start come out negative and be clamped to 0.
    // Example: start 0x8000, end 0x10000, address 0xC000 gives 0x4000 * 100 / 0x8000 = 50.
    return int(std::clamp<std::int64_t>((address - start) * 100 / (end - start), 0, 100));
}

// The three values are loaded one after the other while the link may be moving on, so the count is
// held between 0 and the total; an empty or reversed range shows 0 of 0.
void TBoot_Session::Show_Transfer_Bytes() {
    const std::uint32_t start = link.Start_Address.load();
    const std::uint32_t end = link.End_Address.load();
    const std::uint32_t address = link.Address.load();
    const std::uint64_t total = end > start ? end - start : 0;
    sink.Show_Transfer(std::min<std::uint64_t>(address > start ? address - start : 0, total),
                       total);
}

bool TBoot_Session::Wait_For_Transfer() {
    // The progress tick: sets the bar and stops once the link is idle again.
    using clock = std::chrono::steady_clock;
    auto next_tick = clock::now() + params.timing.progress_tick;
    for (;;) {
        sink.Process_Messages();
        if (Stopping()) {
            // A transfer that has just ended by itself was whole: the stop
            // meets the pause after it, not the transfer.
            if (link.Command.load() == cmd::Idle)
                return true;
            link.Stop_Transfer();
            return false;
        }
        std::this_thread::sleep_for(params.timing.transfer_poll);
        if (clock::now() < next_tick)
            continue;
        // Steps from the planned time, not from now, so late wake-ups do not add up.
        next_tick += params.timing.progress_tick;
        sink.Show_Progress(Transfer_Percent(link));
        Show_Transfer_Bytes();
        sink.Process_Messages();
        // Idle is looked at only on a tick, after the bar was set: with a 500 ms tick, a transfer
        // that is done after 120 ms is noticed at about 500 ms.
        if (link.Command.load() == cmd::Idle)
            return true;
    }
}

bool TBoot_Session::Transfer(const std::function<TStart_Result()>& start, int code_on_start,
                             bool firmware_line, int code_on_failure) {
    auto show_line = [&](int code) {
        if (firmware_line)
            Show(status::Ok_Or_Waiting, code, out.project);
        else
            Show(status::Ok_Or_Waiting, out.firmware, code);
    };
    // With a stop already pending nothing is started and both lines keep their codes.
    if (Stopping())
        return false;
    // Cleared before each start, so that a transfer that fails later is not explained by an older
    // refusal.
    refusal.clear();
    const TStart_Result r = start();
    if (!r.ok()) {
        refusal = r.reason;
        show_line(code_on_failure);
        return false;
    }
    show_line(code_on_start);
    const bool ended = Wait_For_Transfer();
    // A transfer that gave up on a block, or that was stopped, is a failed
    // step: its line shows the failure and never turns to "OK" afterwards.
    if (link.Last_Transfer_Failed() || !ended) {
        // A failure outranks a stop: when both happened, the line shows the failure code.
        show_line(link.Last_Transfer_Failed() ? code_on_failure : Stop_Code());
        return false;
    }
    return true;
}

// `spoiled` tells the caller whether another read is worth trying. It stays false for a stop, for
// silence and for a word that was read properly.
TBoot_Session::TProtection TBoot_Session::Read_Protection_Once(bool& spoiled) {
    spoiled = false;
    const TStart_Result r = link.Read_Protection();
    // Comes before the result is looked at, so a refused read is also followed by a wait before
    // the next try.
    Pause(params.timing.protection_wait);
    // Refused means no read happened: the word is stale and proves nothing.
    if (!r.ok()) {
        spoiled = true;
        return TProtection::No_Valid_Answer;
    }
    // The word counts only once the read has ended; how long that takes is
    // the link's answer time-out, not the pause above.
    const auto bound = std::chrono::steady_clock::now() + Protection_Read_Bound;
    while (link.Command.load() != cmd::Idle && std::chrono::steady_clock::now() < bound) {
        sink.Process_Messages();
        if (Stopping()) { // over CAN the read may take 11 s
            link.Stop_Transfer();
            return TProtection::No_Valid_Answer;
        }
        std::this_thread::sleep_for(params.timing.transfer_poll);
    }
    if (link.Command.load() != cmd::Idle || link.Error_Flag.load() != 0) {
        // An ended read without any answer means nobody is there. An error despite an answer, or a
        // read still running at the bound, counts as spoiled.
        if (link.Command.load() == cmd::Idle && link.No_Answer.load() != 0)
            return TProtection::Not_Found;
        spoiled = true;
        return TProtection::No_Valid_Answer;
    }
    const std::uint32_t word = link.Protection_Word.load();
    return Protection_Accepted(word, params.expected_protection) ? TProtection::Accepted
                                                                 : TProtection::Refused;
}

// With two tries, a spoiled read followed by a good one gives the good one's verdict; two spoiled
// reads give No_Valid_Answer.
TBoot_Session::TProtection TBoot_Session::Check_Protection() {
    TProtection result = TProtection::No_Valid_Answer;
    for (int attempt = 0; attempt < Protection_Read_Tries; ++attempt) {
        bool spoiled = false;
        result = Read_Protection_Once(spoiled);
        // Something answered, but not readably: one more read before refusing.
        if (!spoiled)
            break;
    }
    return result;
}

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

} // namespace

std::string TBoot_Session::Sent_Summary(bool firmware_line) const {
    std::vector<std::string> written, partly, not_written;
    // Part 0 is the firmware image, parts 1 to 3 are the banks, so the firmware line looks at one
    // entry and the project line at three. The index doubles as the TRegion_Kind value, which ties
    // the order of `sent` to that enum.
    for (std::size_t i = firmware_line ? 0 : 1; i < (firmware_line ? 1u : sent.size()); ++i) {
        const std::string name =
            i == 0 ? std::string("firmware image") : std::string(Bank_File_Name(TRegion_Kind(i)));
        switch (sent[i]) {
        case TSent::Written:
        case TSent::Checked:
            written.push_back(name);
            break;
        case TSent::Partly:
            partly.push_back(name);
            break;
        case TSent::Not_Sent:
            not_written.push_back(name);
            break;
        case TSent::Not_Asked:
            break;
        }
    }
    // Nothing of the line's files reached the converter, or all of them did.
    if (partly.empty() && (written.empty() || not_written.empty()))
        return {};
    std::vector<std::string> parts;
    if (!written.empty())
        parts.push_back("written: " + Joined(written));
    if (!partly.empty())
        parts.push_back("partly written: " + Joined(partly));
    if (!not_written.empty())
        parts.push_back("not written: " + Joined(not_written));
    std::string text;
    // Example: ParGen written, CAN partly, REG not sent gives " (written: bank_ParGen.bin; partly
    // written: bank_CAN.bin; not written: bank_REG.bin)". The leading space lets it follow a
    // line's text directly.
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return " (" + text + ")";
}

std::string TBoot_Session::Stop_Message() const {
    if (out.nothing_sent)
        return std::string(message::Interrupted_Untouched);
    std::string text(out.interrupted ? message::Interrupted : message::Stopped);
    std::vector<std::string> written, partly, not_written;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string name = i == 0 ? std::string("the firmware image")
                                        : std::string(Bank_File_Name(TRegion_Kind(i)));
        if (sent[i] == TSent::Written || sent[i] == TSent::Checked)
            written.push_back(name);
        else if (sent[i] == TSent::Partly)
            partly.push_back(name);
        else if (sent[i] == TSent::Not_Sent)
            not_written.push_back(name);
    }
    // When no file was requested, all parts are Not_Asked and the bare stop text is enough;
    // "Nothing was written." is added only if some file was waiting.
    if (written.empty() && partly.empty())
        return not_written.empty() ? text : text + " Nothing was written.";
    if (!written.empty())
        text += " Written: " + Joined(written) + ".";
    if (!partly.empty())
        text += " Partly written: " + Joined(partly) + ".";
    if (!not_written.empty())
        text += " Not written: " + Joined(not_written) + ".";
    return text;
}

void TBoot_Session::Stop_Lines(int init) {
    // Every requested line that will not run says so.
    auto not_done = [](int code) {
        // Only a line still waiting or busy becomes Not_Done; one that already shows another
        // result keeps it.
        return code == status::Ok_Or_Waiting || code == status::Writing || code == status::Reading
                   ? status::Not_Done
                   : code;
    };
    Show(init, not_done(out.firmware), not_done(out.project));
}

// `out` is replaced before Show, which writes the first codes into it. An earlier stop request is
// not cleared here, so it also ends the new run.
void TBoot_Session::Begin(bool fw, bool pw) {
    out = TUpdate_Outcome{};
    out.fw_requested = fw;
    out.pw_requested = pw;
    sent.fill(TSent::Not_Asked);
    if (fw)
        sent[Part_Of(TRegion_Kind::Firmware)] = TSent::Not_Sent;
    for (TRegion_Kind kind : Bank_Order)
        if (pw)
            sent[Part_Of(kind)] = TSent::Not_Sent;
    Show(status::Waiting, fw ? 1 : 0, pw ? 1 : 0);
}

bool TBoot_Session::Enter_Boot_Loader() {
    const TBring_Up_Result up = link.Bring_Up(pump_);
    // Checked before the stop, so a port error is reported as such even when a stop is pending.
    if (up.outcome == TBring_Up_Result::Port_Error) {
        out.port_error = true;
        out.error = up.reason;
        Stop_Lines(status::Init_Port_Error);
        Message(message::Port_Error);
        sink.Show_Error(up.reason);
        return false;
    }
    const bool not_back =
        params.not_found_by_connected && link.Connected.load() == 0; // serial: port not back
    // Stays Not_Found when the bring-up did not end Ready or the port is not back; no protection
    // read is tried then.
    TProtection protection = TProtection::Not_Found;
    if (up.outcome == TBring_Up_Result::Ready && !not_back && !Stopping())
        protection = Check_Protection();
    // Must come before the verdict is used: a stop during the check returns No_Valid_Answer, which
    // would otherwise be shown as a bad answer from the converter.
    if (Note_Stop()) {
        out.nothing_sent = up.outcome == TBring_Up_Result::Stopped && up.nothing_sent;
        Stop_Lines(Stop_Code());
        link.Close_Port();
        Message(Stop_Message());
        return false;
    }
    // Recorded only for these two verdicts, because with the others the link's word does not come
    // from a completed read.
    if (protection == TProtection::Accepted || protection == TProtection::Refused)
        out.protection_word = kolvex::Hex_0x(link.Protection_Word.load(), 8);
    switch (protection) {
    case TProtection::Accepted:
        break;
    case TProtection::Refused:
        // Nothing more is sent to a converter that is not ours.
        Show(status::Init_Protection, status::Firmware_Protection, status::Project_Protection);
        Message("The converter's protection word " +
                kolvex::Hex_Text(link.Protection_Word.load(), 8) +
                " is not this edition's. Nothing was written.");
        return false;
    case TProtection::Not_Found:
    case TProtection::No_Valid_Answer:
        // Nothing is known about what answers there: nothing more is sent.
        Stop_Lines(protection == TProtection::Not_Found ? status::Init_Not_Found
                                                        : status::Init_No_Valid_Answer);
        Message(protection == TProtection::Not_Found ? message::Not_Found
                                                     : message::No_Valid_Answer);
        if (params.close_port_at_end)
            link.Close_Port();
        return false;
    }
    Show(status::Ok_Or_Waiting, out.firmware, out.project);
    Pause(params.timing.step_pause);
    return true;
}

// A stop shortens the pauses but does not skip the jump. The port is closed only after the second
// pause, so the jump has had time to go out.
void TBoot_Session::Back_To_Application() {
    Pause(params.timing.end_pause);
    link.Jump_Application();
    Pause(params.timing.end_pause);
    if (params.close_port_at_end)
        link.Close_Port();
}

} // namespace bootlink
