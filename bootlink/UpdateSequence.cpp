#include "UpdateSequence.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "LocalTime.h"
#include "Sha256.h"
#include "UpdateLog.h"
#include "Utf8Path.h"
#include "build_config.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bootlink {

namespace fs = std::filesystem;

namespace {

struct TStatus_Entry {
    std::string_view text;
    TRgb colour;
};

constexpr TRgb Black{0, 0, 0}, Lime{0, 255, 0}, Red{255, 0, 0}, Gray{128, 128, 128},
    Green{0, 128, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0};

constexpr TStatus_Entry Other{"Error", Gray};

constexpr TStatus_Entry Not_Done{"Not Done", Gray};

constexpr std::array<TStatus_Entry, 17> Init_Table{{
    {"Waiting...", Black},
    {"OK", Lime},
    {"Device Not Found", Red},
    {"PROTECTION", Red},
    Other,
    Other,
    Other,
    Other,
    Other,
    Other,
    Not_Done,
    {"Port Error", Red},
    {"No Valid Answer", Red},
    {"Interrupted", Red},
    Other,
    Other,
    Other,
}};

constexpr std::array<TStatus_Entry, 17> Firmware_Table{{
    {"Not Used", Gray},
    {"Waiting...", Black},
    {"OK", Lime},
    {"Write in Progress...", Green},
    {"Read in Progress...", Blue},
    {"Error", Red},
    {"Error After Read", Red},
    {"File Firmware not found", Red},
    {"PROTECTION", Red},
    Other,
    Not_Done,
    {"File Too Large", Red},
    {"File Empty", Red},
    {"Interrupted", Red},
    Other,
    {"File Refused", Red},
    Other,
}};

constexpr std::array<TStatus_Entry, 17> Project_Table{{
    {"Not Used", Gray},
    {"Waiting...", Black},
    {"OK", Lime},
    {"Write in Progress...", Green},
    {"Read in Progress...", Blue},
    {"Error", Red},
    {"Error After Read", Red},
    {"File Project not found", Red},
    {"Erase Memory", Yellow},
    {"PROTECTION", Red},
    Not_Done,
    {"File Too Large", Red},
    Other,
    {"Interrupted", Red},
    {"Backup Failed", Red},
    {"File Refused", Red},
    {"No Configuration", Yellow},
}};

const TStatus_Entry& Entry(TStatus_Line line, int code) {
    if (code < 0 || code >= int(Init_Table.size()))
        return Other;
    switch (line) {
    case TStatus_Line::Init:
        return Init_Table[std::size_t(code)];
    case TStatus_Line::Firmware:
        return Firmware_Table[std::size_t(code)];
    case TStatus_Line::Project:
        return Project_Table[std::size_t(code)];
    }
    return Other;
}

bool Settled_Ok(int result) {
    return result == 0 || result == status::Ok;
}

int Failure_Exit_Code(int result) {
    switch (result) {
    case status::Error_After_Read:
        return exit_code::Readback_Differs;
    case status::File_Not_Found:
        return exit_code::File_Not_Found;
    case status::No_Configuration:
        return exit_code::No_Configuration;
    default:
        return exit_code::Write_Error;
    }
}

std::string Hex_Word(std::uint32_t word) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, word >>= 4)
        s[std::size_t(i)] = digits[word & 0xF];
    return s;
}

} // namespace

std::string_view Line_Name(TStatus_Line line) {
    switch (line) {
    case TStatus_Line::Init:
        return "INIT";
    case TStatus_Line::Firmware:
        return "FIRMWARE";
    case TStatus_Line::Project:
        return "PROJECT";
    }
    return {};
}

std::string_view Status_Text(TStatus_Line line, int code) {
    return Entry(line, code).text;
}
TRgb Status_Colour(TStatus_Line line, int code) {
    return Entry(line, code).colour;
}

TUpdate_Params TUpdate_Params::Usb(std::uint32_t expected_protection) {
    TUpdate_Params p;
    p.expected_protection = expected_protection;
    return p;
}

TUpdate_Params TUpdate_Params::Can(std::uint32_t expected_protection) {
    TUpdate_Params p;
    p.expected_protection = expected_protection;
    p.timing.protection_wait = Can_Protection_Wait;
    p.timing.progress_tick = Can_Progress_Tick;
    p.not_found_by_connected = false;
    p.info_block_by_sequence = true;
    p.jump = TJump_Policy::After_Failure_Or_Project;
    p.close_port_at_end = false;
    return p;
}

bool TUpdate_Outcome::Succeeded() const {
    return Exit_Code(*this) == exit_code::Ok;
}

int Exit_Code(const TUpdate_Outcome& o) {
    // Stopped by the user or by a signal alike.
    if (o.interrupted || o.stopped)
        return exit_code::Interrupted;
    if (o.port_error)
        return exit_code::Port_Error;
    if (o.backup_failed)
        return exit_code::Backup_Failed;
    if (o.files_checked_bad)
        return o.files_refused ? exit_code::File_Refused : exit_code::File_Not_Found;
    if (o.init == status::Init_Protection)
        return exit_code::Protection_Refused;
    if (o.init == status::Init_No_Valid_Answer)
        return exit_code::No_Valid_Answer;
    if (o.init != status::Ok_Or_Waiting)
        return exit_code::Device_Not_Found;
    if (o.fw_requested && o.firmware_result != status::Ok)
        return Failure_Exit_Code(o.firmware_result);
    if (o.pw_requested && o.project_result != status::Ok)
        return Failure_Exit_Code(o.project_result);
    return exit_code::Ok;
}

std::string Time_Stamp() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::tm t = platform::Local_Time(system_clock::to_time_t(now));
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string s;
    for (long long v : {t.tm_year + 1900LL, t.tm_mon + 1LL, 0LL + t.tm_mday, 0LL + t.tm_hour,
                        0LL + t.tm_min, 0LL + t.tm_sec, 0LL + ms})
        s += std::to_string(v);
    return s;
}

namespace {

// "2026-12-17 16:43:05", or for a folder name "2026-12-17_164305".
std::string Local_Time_Text(bool for_folder) {
    const std::tm t = platform::Local_Time(std::time(nullptr));
    char text[32];
    std::snprintf(text, sizeof text,
                  for_folder ? "%04d-%02d-%02d_%02d%02d%02d" : "%04d-%02d-%02d %02d:%02d:%02d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace

std::string Folder_Of(const std::string& file) {
    auto pos = file.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : file.substr(0, pos + 1);
}

std::string Readback_Name(const std::string& folder, const std::string& prefix) {
    return folder + prefix + Time_Stamp() + ".b79";
}

TCompare_Result Compare_Readback_Bytes(std::string_view source, const std::string& readback) {
    TCompare_Result r;
    {
        std::ifstream back(kolvex::Path_From_Utf8(readback), std::ios::binary);
        r.readable = bool(back);
        r.equal = r.readable;
        std::array<char, 200> b{};
        for (std::size_t at = 0; r.equal && at < source.size();) {
            const std::size_t n = std::min(b.size(), source.size() - at);
            back.read(b.data(), std::streamsize(n));
            const auto got = std::size_t(back.gcount());
            const auto a = source.begin() + std::ptrdiff_t(at);
            const auto parted = std::mismatch(a, a + std::ptrdiff_t(got), b.begin()).first;
            r.first_difference += std::uint64_t(parted - a);
            r.equal = got == n && parted == a + std::ptrdiff_t(n);
            at += n;
        }
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(kolvex::Path_From_Utf8(readback), ec);
    r.readback_size = ec ? 0 : std::uint64_t(size);
    std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
    return r;
}

TCompare_Result Compare_Readback(const std::string& source, const std::string& readback) {
    std::string bytes;
    if (!kolvex::Read_File(kolvex::Path_From_Utf8(source), bytes)) {
        TCompare_Result r;
        r.readable = false;
        std::error_code ec;
        std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
        return r;
    }
    return Compare_Readback_Bytes(bytes, readback);
}

bool Compare_Files(const std::string& source, const std::string& readback) {
    return Compare_Readback(source, readback).equal;
}

// ---- The sequence ---------------------------------------------------------------

TAutomatic_Update::TAutomatic_Update(TBoot_Link& link, TUpdate_Sink& sink, TUpdate_Params params)
    : link_(link), sink_(sink), params_(std::move(params)) {}

void TAutomatic_Update::Show(int init, int firmware, int project) {
    out_.init = init;
    out_.firmware = firmware;
    out_.project = project;
    sink_.Show_Status(init, firmware, project);
}

void TAutomatic_Update::Message(std::string_view text) {
    out_.message = std::string(text);
    sink_.Show_Message(out_.message);
}

void TAutomatic_Update::Pause(milliseconds ms) {
    // The window stays alive meanwhile; a stop ends the pause.
    const auto until = std::chrono::steady_clock::now() + ms;
    for (;;) {
        sink_.Process_Messages();
        const auto now = std::chrono::steady_clock::now();
        if (Stopping() || now >= until)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, params_.timing.transfer_poll));
    }
}

bool TAutomatic_Update::Note_Stop() {
    out_.stopped = Stopping();
    out_.interrupted = out_.stopped && Interrupted();
    return out_.stopped;
}

int Transfer_Percent(const TBoot_Link& link) {
    const std::int64_t start = link.Start_Address.load();
    const std::int64_t end = link.End_Address.load();
    const std::int64_t address = link.Address.load();
    if (address == start || end == start)
        return 0;
    return int(std::clamp<std::int64_t>((address - start) * 100 / (end - start), 0, 100));
}

void TAutomatic_Update::Show_Transfer_Bytes() {
    const std::uint32_t start = link_.Start_Address.load();
    const std::uint32_t end = link_.End_Address.load();
    const std::uint32_t address = link_.Address.load();
    const std::uint64_t total = end > start ? end - start : 0;
    sink_.Show_Transfer(std::min<std::uint64_t>(address > start ? address - start : 0, total),
                        total);
}

bool TAutomatic_Update::Wait_For_Transfer() {
    // The progress tick: sets the bar and stops once the link is idle again.
    using clock = std::chrono::steady_clock;
    auto next_tick = clock::now() + params_.timing.progress_tick;
    for (;;) {
        sink_.Process_Messages();
        if (Stopping()) {
            // A transfer that has just ended by itself was whole: the stop
            // meets the pause after it, not the transfer.
            if (link_.Command.load() == cmd::Idle)
                return true;
            link_.Stop_Transfer();
            return false;
        }
        std::this_thread::sleep_for(params_.timing.transfer_poll);
        if (clock::now() < next_tick)
            continue;
        next_tick += params_.timing.progress_tick;
        sink_.Show_Progress(Transfer_Percent(link_));
        Show_Transfer_Bytes();
        sink_.Process_Messages();
        if (link_.Command.load() == cmd::Idle)
            return true;
    }
}

template <typename Start>
bool TAutomatic_Update::Transfer(Start&& start, int code_on_start, bool firmware_line,
                                 int code_on_failure) {
    auto show_line = [&](int code) {
        if (firmware_line)
            Show(status::Ok_Or_Waiting, code, out_.project);
        else
            Show(status::Ok_Or_Waiting, out_.firmware, code);
    };
    if (Stopping())
        return false;
    refusal_.clear();
    const TStart_Result r = start();
    if (!r.ok()) {
        refusal_ = r.reason;
        show_line(code_on_failure);
        return false;
    }
    show_line(code_on_start);
    const bool ended = Wait_For_Transfer();
    // A transfer that gave up on a block, or that was stopped, is a failed
    // step: its line shows the failure and never turns to "OK" afterwards.
    if (link_.Last_Transfer_Failed() || !ended) {
        show_line(link_.Last_Transfer_Failed() ? code_on_failure : Stop_Code());
        return false;
    }
    return true;
}

TAutomatic_Update::TProtection TAutomatic_Update::Read_Protection_Once(bool& spoiled) {
    spoiled = false;
    const TStart_Result r = link_.Read_Protection();
    Pause(params_.timing.protection_wait);
    // Refused means no read happened: the word is stale and proves nothing.
    if (!r.ok()) {
        spoiled = true;
        return TProtection::No_Valid_Answer;
    }
    // The word counts only once the read has ended; how long that takes is
    // the link's answer time-out, not the pause above.
    const auto bound = std::chrono::steady_clock::now() + Protection_Read_Bound;
    while (link_.Command.load() != cmd::Idle && std::chrono::steady_clock::now() < bound) {
        sink_.Process_Messages();
        if (Stopping()) { // over CAN the read may take 11 s
            link_.Stop_Transfer();
            return TProtection::No_Valid_Answer;
        }
        std::this_thread::sleep_for(params_.timing.transfer_poll);
    }
    if (link_.Command.load() != cmd::Idle || link_.Error_Flag.load() != 0) {
        if (link_.Command.load() == cmd::Idle && link_.No_Answer.load() != 0)
            return TProtection::Not_Found;
        spoiled = true;
        return TProtection::No_Valid_Answer;
    }
    const std::uint32_t word = link_.Protection_Word.load();
    return word == params_.expected_protection || word == 0 ? TProtection::Accepted
                                                            : TProtection::Refused;
}

TAutomatic_Update::TProtection TAutomatic_Update::Check_Protection() {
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

std::string Address_Text(std::uint32_t address) {
    return "0x" + Hex_Word(address).substr(2); // the memory map needs six digits
}

// "the firmware region (0x008000-0x057FFF)", "the bank_CAN.bin region (...)".
std::string Region_Text(TRegion_Kind kind) {
    const std::uint32_t start = Region_Start(kind);
    const std::string name = kind == TRegion_Kind::Firmware ? std::string("firmware")
                                                            : std::string(Bank_File_Name(kind));
    return "the " + name + " region (" + Address_Text(start) + "-" +
           Address_Text(start + Region_Size(kind) - 1) + ")";
}

std::string File_Name_Of(const std::string& path) {
    return kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(path).filename());
}

} // namespace

int TAutomatic_Update::Readback_And_Compare(TRegion_Kind kind, const TSend_File& sent,
                                            const std::string& readback, bool firmware_line) {
    const std::string& source = sent.path;
    const std::uint64_t length = sent.bytes->size();
    sink_.Show_Progress(0);
    const std::string tail(firmware_line ? message::Boot_Loader_Kept : message::Project_Failed);
    const bool read =
        Transfer([&] { return link_.Read_To_File(kind, std::uint32_t(length), readback); },
                 status::Reading, firmware_line, status::Error_After_Read);
    if (!read) {
        std::error_code ec;
        // A partial read-back is of no use.
        std::filesystem::remove(kolvex::Path_From_Utf8(readback), ec);
        if (Stopping())
            return Stop_Code();
        // The write was acknowledged; only the read failed, and says where.
        const std::string why = refusal_.empty()
                                    ? "the converter's answers in " + Region_Text(kind) +
                                          " were spoiled " + std::to_string(Max_Block_Tries) +
                                          " times in a row at address " +
                                          Address_Text(link_.Address.load())
                                    : "the read could not start (" + refusal_ + ")";
        readback_failure_ = "Reading back " + File_Name_Of(source) + " failed: " + why + ". " +
                            std::string(message::Readback_Failed);
        return status::Error_After_Read;
    }
    // Compared with what was sent, not with the file as it may be now.
    const TCompare_Result c = Compare_Readback_Bytes(*sent.bytes, readback);
    if (c.equal)
        return status::Ok;
    if (!c.readable) {
        readback_failure_ = "The read-back of " + File_Name_Of(source) +
                            " could not be opened for the comparison. " + tail;
    } else {
        const std::uint32_t address = Region_Start(kind) + std::uint32_t(c.first_difference);
        readback_failure_ =
            "The read-back differs from " + File_Name_Of(source) + " in " + Region_Text(kind) +
            ": first difference at address " + Address_Text(address) + ", byte " +
            std::to_string(c.first_difference) + " of the file" +
            (c.first_difference >= c.readback_size ? " (the read-back ends there)" : "") + ". " +
            tail;
    }
    return status::Error_After_Read;
}

int TAutomatic_Update::Firmware_Step(const TUpdate_Request& req) {
    const TSend_File& image = files_.firmware;
    if (!image.bytes) { // refused by Files_Ok; a guard
        Show(status::Ok_Or_Waiting, status::File_Not_Found, out_.project);
        return status::File_Not_Found;
    }
    const bool written = Transfer(
        [&] {
            TStart_Result r = link_.Write_Bytes(TRegion_Kind::Firmware, image.bytes);
            if (r.ok())
                sent_[Part_Of(TRegion_Kind::Firmware)] = TSent::Partly;
            return r;
        },
        status::Writing, true);
    if (!written)
        return status::Error;
    sent_[Part_Of(TRegion_Kind::Firmware)] = TSent::Written;
    Pause(params_.timing.step_pause);
    if (Stopping()) { // nothing more is sent, not even the information block
        Show(status::Ok_Or_Waiting, Stop_Code(), out_.project);
        return status::Error;
    }
    if (params_.info_block_by_sequence) {
        if (!link_.Write_Info_Block(pump_).ok()) {
            Show(status::Ok_Or_Waiting, Stopping() ? Stop_Code() : status::Error, out_.project);
            return status::Error;
        }
        Pause(params_.timing.info_block_pause);
    }
    int f = status::Ok;
    if (req.fr)
        f = Readback_And_Compare(
            TRegion_Kind::Firmware, image,
            Readback_Name(Folder_Of(image.path), params_.firmware_readback_prefix), true);
    if (req.fr && f == status::Ok)
        sent_[Part_Of(TRegion_Kind::Firmware)] = TSent::Checked;
    Show(status::Ok_Or_Waiting, f, out_.project);
    return f;
}

int TAutomatic_Update::Project_Step(const TUpdate_Request& req) {
    sink_.Show_Progress(0);
    for (const TSend_File& bank : files_.banks) {
        if (!bank.bytes) { // refused by Files_Ok; a guard
            Show(status::Ok_Or_Waiting, out_.firmware, status::File_Not_Found);
            return status::File_Not_Found;
        }
    }
    int p = status::Ok;
    for (const TSend_File& bank : files_.banks) {
        const TRegion_Kind kind = bank.kind;
        const bool written = Transfer(
            [&] {
                TStart_Result r = link_.Write_Bytes(kind, bank.bytes);
                if (r.ok())
                    sent_[Part_Of(kind)] = TSent::Partly;
                return r;
            },
            status::Writing, false);
        if (!written)
            return status::Error; // the remaining banks are skipped
        sent_[Part_Of(kind)] = TSent::Written;
        Pause(params_.timing.step_pause);
        // Stopped in the pause: the line says so, never "OK" for banks not written.
        if (Stopping()) {
            Show(status::Ok_Or_Waiting, out_.firmware, Stop_Code());
            return Stop_Code();
        }
        p = status::Ok;
        if (req.pr)
            p = Readback_And_Compare(
                kind, bank, Readback_Name(req.bin_folder, params_.bank_readback_prefix), false);
        if (req.pr && p == status::Ok)
            sent_[Part_Of(kind)] = TSent::Checked;
        Show(status::Ok_Or_Waiting, out_.firmware, p);
        if (p != status::Ok)
            return p;
    }
    return p;
}

void TAutomatic_Update::End_Steps() {
    // A firmware write that failed leaves no application worth starting: the
    // converter stays in its boot loader, ready for another try. A stopped
    // update is left the same way.
    const bool firmware_failed = !Settled_Ok(out_.firmware_result);
    if (firmware_failed || out_.stopped) {
        if (params_.close_port_at_end || out_.stopped)
            link_.Close_Port();
        return;
    }
    if (params_.jump == TJump_Policy::Always) {
        Pause(params_.timing.end_pause);
        link_.Jump_Application();
        Pause(params_.timing.end_pause);
    } else if (out_.project_result == status::Ok || out_.project_result == status::File_Not_Found ||
               !out_.pw_requested) {
        // A firmware-only update that ended OK starts its new application as
        // every successful update does, rather than leaving the converter in
        // its boot loader while the closing line says it may be disconnected.
        Pause(params_.timing.step_pause);
        link_.Jump_Application();
    }
    if (params_.close_port_at_end)
        link_.Close_Port();
}

bool TAutomatic_Update::Files_Ok(const TUpdate_Request& req) {
    TFile_Check check = Check_Update_Files(req);
    // The read-back files are made after the boot entry; whether they can be
    // is known now.
    auto readback_folder = [&](bool asked, int& line, const std::string& folder,
                               const std::string& prefix) {
        if (!asked || line != status::Ok_Or_Waiting)
            return;
        if (const kolvex::Status s = Check_Readback_Folder(folder, prefix); !s) {
            line = status::File_Refused;
            check.refused = true;
            check.messages.push_back(s.reason);
        }
    };
    readback_folder(req.fr, check.firmware, Folder_Of(req.firmware_file),
                    params_.firmware_readback_prefix);
    readback_folder(req.pr, check.project, req.bin_folder, params_.bank_readback_prefix);
    files_ = std::move(check.files);
    if (check.Ok())
        return true;
    files_ = TUpdate_Files{}; // nothing is sent, nothing is recorded as sent
    out_.files_checked_bad = true;
    out_.files_refused = check.refused;
    out_.firmware_result = check.firmware == status::Ok_Or_Waiting ? 0 : check.firmware;
    out_.project_result = check.project == status::Ok_Or_Waiting ? 0 : check.project;
    Show(status::Not_Done,
         check.firmware == status::Ok_Or_Waiting ? status::Not_Done : check.firmware,
         check.project == status::Ok_Or_Waiting ? status::Not_Done : check.project);
    // One message, so the window's line shows every refused file at once.
    std::string text;
    for (const std::string& m : check.messages)
        text += m + "\n";
    Message(text + "Nothing was sent to the converter.");
    return false;
}

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

} // namespace

std::string TAutomatic_Update::Sent_Summary(bool firmware_line) const {
    std::vector<std::string> written, partly, not_written;
    for (std::size_t i = firmware_line ? 0 : 1; i < (firmware_line ? 1u : sent_.size()); ++i) {
        const std::string name =
            i == 0 ? std::string("firmware image") : std::string(Bank_File_Name(TRegion_Kind(i)));
        switch (sent_[i]) {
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
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return " (" + text + ")";
}

std::string TAutomatic_Update::Stop_Message() const {
    if (out_.nothing_sent)
        return std::string(message::Interrupted_Untouched);
    std::string text(out_.interrupted ? message::Interrupted : message::Stopped);
    std::vector<std::string> written, partly, not_written;
    for (std::size_t i = 0; i < sent_.size(); ++i) {
        const std::string name = i == 0 ? std::string("the firmware image")
                                        : std::string(Bank_File_Name(TRegion_Kind(i)));
        if (sent_[i] == TSent::Written || sent_[i] == TSent::Checked)
            written.push_back(name);
        else if (sent_[i] == TSent::Partly)
            partly.push_back(name);
        else if (sent_[i] == TSent::Not_Sent)
            not_written.push_back(name);
    }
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

void TAutomatic_Update::Stop_Lines(int init) {
    // Every requested line that will not run says so.
    auto not_done = [](int code) {
        return code == status::Ok_Or_Waiting || code == status::Writing || code == status::Reading
                   ? status::Not_Done
                   : code;
    };
    Show(init, not_done(out_.firmware), not_done(out_.project));
}

void TAutomatic_Update::Begin(bool fw, bool pw) {
    out_ = TUpdate_Outcome{};
    files_ = TUpdate_Files{};
    out_.fw_requested = fw;
    out_.pw_requested = pw;
    sent_.fill(TSent::Not_Asked);
    if (fw)
        sent_[Part_Of(TRegion_Kind::Firmware)] = TSent::Not_Sent;
    for (TRegion_Kind kind : Bank_Order)
        if (pw)
            sent_[Part_Of(kind)] = TSent::Not_Sent;
    Show(status::Waiting, fw ? 1 : 0, pw ? 1 : 0);
}

bool TAutomatic_Update::Enter_Boot_Loader() {
    const TBring_Up_Result up = link_.Bring_Up(pump_);
    if (up.outcome == TBring_Up_Result::Port_Error) {
        out_.port_error = true;
        out_.error = up.reason;
        Stop_Lines(status::Init_Port_Error);
        Message(message::Port_Error);
        sink_.Show_Error(up.reason);
        return false;
    }
    const bool not_back =
        params_.not_found_by_connected && link_.Connected.load() == 0; // serial: port not back
    TProtection protection = TProtection::Not_Found;
    if (up.outcome == TBring_Up_Result::Ready && !not_back && !Stopping())
        protection = Check_Protection();
    if (Note_Stop()) {
        out_.nothing_sent = up.outcome == TBring_Up_Result::Stopped && up.nothing_sent;
        Stop_Lines(Stop_Code());
        link_.Close_Port();
        Message(Stop_Message());
        return false;
    }
    if (protection == TProtection::Accepted || protection == TProtection::Refused)
        out_.protection_word = "0x" + Hex_Word(link_.Protection_Word.load());
    switch (protection) {
    case TProtection::Accepted:
        break;
    case TProtection::Refused:
        // Nothing more is sent to a converter that is not ours.
        Show(status::Init_Protection, status::Firmware_Protection, status::Project_Protection);
        Message("The converter's protection word " + Hex_Word(link_.Protection_Word.load()) +
                " is not this edition's. Nothing was written.");
        return false;
    case TProtection::Not_Found:
    case TProtection::No_Valid_Answer:
        // Nothing is known about what answers there: nothing more is sent.
        Stop_Lines(protection == TProtection::Not_Found ? status::Init_Not_Found
                                                        : status::Init_No_Valid_Answer);
        Message(protection == TProtection::Not_Found ? message::Not_Found
                                                     : message::No_Valid_Answer);
        if (params_.close_port_at_end)
            link_.Close_Port();
        return false;
    }
    Show(status::Ok_Or_Waiting, out_.firmware, out_.project);
    Pause(params_.timing.step_pause);
    return true;
}

TUpdate_Outcome TAutomatic_Update::Run_Automatic_Update(const TUpdate_Request& request) {
    const auto start = std::chrono::steady_clock::now();
    const std::string time = Local_Time_Text(false);
    Run_Update(request);
    Record_Run(request, start, time);
    return out_;
}

TUpdate_Outcome TAutomatic_Update::Run_Update(const TUpdate_Request& request) {
    TUpdate_Request req = request;
    req.fr = req.fr && req.fw;
    req.pr = req.pr && req.pw;
    running_ = true;
    struct TDone {
        bool& running;
        ~TDone() { running = false; }
    } done{running_};
    Begin(req.fw, req.pw);
    readback_failure_.clear();

    // Everything the update needs is looked at before the boot loader is entered.
    if (!Files_Ok(req))
        return out_;
    if (!Enter_Boot_Loader())
        return out_;
    if (req.pw && req.backup && !Backup_Step(req) && !Stopping()) {
        // Nothing was written, so the application is still there to go back to.
        Pause(params_.timing.end_pause);
        link_.Jump_Application();
        Pause(params_.timing.end_pause);
        if (params_.close_port_at_end)
            link_.Close_Port();
        return out_;
    }

    if (req.fw)
        out_.firmware_result = Firmware_Step(req);
    Pause(params_.timing.step_pause);
    if (req.pw && Settled_Ok(out_.firmware_result) && !Stopping())
        out_.project_result = Project_Step(req);
    Note_Stop();
    End_Steps();
    Stop_Lines(status::Ok_Or_Waiting);
    if (out_.stopped)
        Message(Stop_Message());
    else if (!readback_failure_.empty())
        Message(readback_failure_);
    else if (!Settled_Ok(out_.firmware_result))
        Message(message::Firmware_Failed);
    else if (req.pw && out_.project_result != status::Ok)
        Message(message::Project_Failed);
    else
        Message(message::Finished);
    return out_;
}

int TAutomatic_Update::Run_Firmware_Step(const TUpdate_Request& request) {
    running_ = true;
    struct TDone {
        bool& running;
        ~TDone() { running = false; }
    } done{running_};
    out_ = TUpdate_Outcome{};
    out_.fw_requested = true;
    out_.init = status::Ok_Or_Waiting;
    out_.firmware = status::Ok_Or_Waiting;
    readback_failure_.clear();
    TUpdate_Request fw_only = request;
    fw_only.pw = fw_only.pr = false;
    if (!Files_Ok(fw_only))
        return out_.firmware_result;
    out_.firmware_result = Firmware_Step(request);
    Note_Stop();
    if (!out_.stopped && !readback_failure_.empty())
        Message(readback_failure_);
    return out_.firmware_result;
}

// ---- Reading the banks back ---------------------------------------------------------

namespace {

// How messages name a general-parameter bank read from the converter.
const std::string Read_ParGen_Name = "The converter's bank_ParGen.bin";

std::string With_Separator(const std::string& folder) {
    if (folder.empty())
        return "./";
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder : folder + "/";
}

} // namespace

bool TAutomatic_Update::Read_Region(TRegion_Kind kind, std::uint64_t length,
                                    const std::string& folder, std::string& bytes) {
    const std::string file = Readback_Name(folder, params_.bank_readback_prefix);
    sink_.Show_Progress(0);
    const bool read =
        Transfer([&] { return link_.Read_To_File(kind, std::uint32_t(length), file); },
                 status::Reading, false);
    std::string whole;
    const bool loaded = read && kolvex::Read_File(kolvex::Path_From_Utf8(file), whole).ok;
    std::error_code ec;
    std::filesystem::remove(kolvex::Path_From_Utf8(file), ec);
    // Whole blocks come back; the bank is as long as asked.
    if (!loaded || whole.size() < length)
        return false;
    whole.resize(std::size_t(length));
    bytes = std::move(whole);
    return true;
}

int TAutomatic_Update::Read_Banks_Step(const std::string& folder_in, std::string& why) {
    const std::string folder = With_Separator(folder_in);
    std::string pargen, can, reg;
    if (!Read_Region(TRegion_Kind::ParGen, ParGen_Image_Size, folder, pargen))
        return status::Error;
    // What is read is checked as what is written is: a spoiled read is a
    // failed one, an erased converter is said as such.
    const TParGen_Verdict verdict = Judge_ParGen(pargen, Read_ParGen_Name);
    if (verdict.state == TParGen_State::Blank) {
        why = "The converter holds no configuration yet: its general-parameter bank is erased.";
        return status::No_Configuration;
    }
    if (verdict.state == TParGen_State::Invalid) {
        why = verdict.why + " The read was spoiled or the converter's banks are damaged.";
        return status::Error;
    }
    if (!Read_Region(TRegion_Kind::CAN, verdict.lengths.can, folder, can) ||
        !Read_Region(TRegion_Kind::REG, verdict.lengths.reg, folder, reg))
        return status::Error;
    if (const auto problems = Bank_Set_Problems(pargen, can, reg, " as read"); !problems.empty()) {
        why = problems.front() + " The read was spoiled or the converter's banks are damaged.";
        return status::Error;
    }
    const std::filesystem::path dir = kolvex::Path_From_Utf8(folder_in);
    const kolvex::Status written = kolvex::Write_Files_Together({
        {dir / Bank_File_Name(TRegion_Kind::ParGen), pargen},
        {dir / Bank_File_Name(TRegion_Kind::CAN), can},
        {dir / Bank_File_Name(TRegion_Kind::REG), reg},
    });
    if (!written) {
        why = written.reason;
        return status::Error;
    }
    return status::Ok;
}

namespace {

// Makes `dir` with the folders above it that are missing; returns those it
// made, the deepest first.
std::vector<fs::path> Make_Folders(const fs::path& dir) {
    std::vector<fs::path> made;
    std::error_code ec;
    for (fs::path p = dir.lexically_normal(); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        made.push_back(p);
        if (p == p.parent_path())
            break;
    }
    fs::create_directories(dir, ec);
    return made;
}

// Removes the folders a failed run made, as long as they are empty.
void Remove_Made_Folders(const std::vector<fs::path>& made) {
    for (const fs::path& p : made) {
        std::error_code ec;
        if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec) || !fs::remove(p, ec))
            break;
    }
}

} // namespace

TUpdate_Outcome TAutomatic_Update::Run_Read_Banks(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    const std::string time = Local_Time_Text(false);
    Read_Banks(folder);
    Record_Read(folder, start, time);
    return out_;
}

void TAutomatic_Update::Read_Banks(const std::string& folder) {
    running_ = true;
    struct TDone {
        bool& running;
        ~TDone() { running = false; }
    } done{running_};
    Begin(false, true);
    sent_.fill(TSent::Not_Asked); // a read writes nothing

    // The folder is made before the converter is touched, so a read never ends
    // unwritable; a read that fails leaves no folder of its own behind.
    const fs::path dir = kolvex::Path_From_Utf8(folder);
    const std::vector<fs::path> made = folder.empty() ? std::vector<fs::path>{} : Make_Folders(dir);
    struct TCleanup {
        const TUpdate_Outcome& out;
        const std::vector<fs::path>& made;
        ~TCleanup() {
            if (Exit_Code(out) != exit_code::Ok)
                Remove_Made_Folders(made);
        }
    } cleanup{out_, made};
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(dir, ec)) {
        out_.files_checked_bad = true;
        out_.project_result = status::File_Not_Found;
        Show(status::Not_Done, status::Waiting, status::File_Not_Found);
        Message("Cannot use the folder \"" + folder +
                "\" for the bank files. Nothing was sent to the converter.");
        return;
    }
    if (!Enter_Boot_Loader())
        return;

    std::string why;
    out_.project_result = Read_Banks_Step(folder, why);
    if (Note_Stop()) {
        link_.Close_Port();
    } else {
        // Nothing was written, so the application is still there to go back to.
        Pause(params_.timing.end_pause);
        link_.Jump_Application();
        Pause(params_.timing.end_pause);
        if (params_.close_port_at_end)
            link_.Close_Port();
    }
    Show(status::Ok_Or_Waiting, status::Waiting, out_.stopped ? Stop_Code() : out_.project_result);
    if (out_.stopped)
        Message(Stop_Message());
    else if (out_.project_result == status::Ok)
        Message("Banks read into " + folder + ": bank_ParGen.bin, bank_CAN.bin, bank_REG.bin.");
    else
        Message(why.empty() ? std::string(message::Banks_Read_Failed)
                            : why + " No file was written. The converter was not changed.");
}

// ---- The backup before an update, and the record of every run --------------------------

namespace {

bool Is_Separator(char c) {
    return c == '/' || c == '\\';
}

std::string Without_Trailing_Separators(std::string folder) {
    while (folder.size() > 1 && Is_Separator(folder.back()))
        folder.pop_back();
    return folder;
}

std::string Last_Name(const std::string& folder) {
    const std::string f = Without_Trailing_Separators(folder);
    std::size_t at = f.size();
    while (at > 0 && !Is_Separator(f[at - 1]))
        --at;
    return f.substr(at);
}

} // namespace

std::string Record_Folder(const std::string& bin_folder) {
    const std::string bank_folder = Without_Trailing_Separators(bin_folder);
    const std::string parent = Folder_Of(bank_folder);
    std::error_code ec;
    if (Last_Name(parent) == Backup_Folder_Name &&
        fs::is_regular_file(kolvex::Path_From_Utf8(bank_folder) / Backup_Note_Name, ec))
        return Folder_Of(Without_Trailing_Separators(parent));
    return parent;
}

std::vector<std::string> Restorable_Backups(const std::string& record_folder) {
    std::vector<std::string> found;
    const fs::path base = kolvex::Path_From_Utf8(record_folder.empty() ? "." : record_folder) /
                          std::string(Backup_Folder_Name);
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        bool whole = it->is_directory(ec);
        for (TRegion_Kind kind : Bank_Order)
            whole = whole && fs::is_regular_file(it->path() / Bank_File_Name(kind), ec);
        if (whole)
            found.push_back(kolvex::Utf8_From_Path(it->path()));
    }
    // The folders are named by their time, so the newest sorts last.
    std::sort(found.rbegin(), found.rend());
    return found;
}

bool TAutomatic_Update::Backup_Step(const TUpdate_Request& req) {
    const std::string root = Record_Folder(req.bin_folder);
    const fs::path base =
        kolvex::Path_From_Utf8(root.empty() ? "." : root) / std::string(Backup_Folder_Name);
    const std::string stamp = Local_Time_Text(true);
    fs::path dir = base / stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(dir, ec); ++n)
        dir = base / (stamp + "_" + std::to_string(n));
    const std::vector<fs::path> made = Make_Folders(dir);
    const std::string folder = kolvex::Utf8_From_Path(dir);
    out_.backup = folder;
    auto fail = [&](const std::string& why) {
        Remove_Made_Folders(made);
        if (Note_Stop()) {
            out_.backup.clear(); // the record names no folder that is not there
            return false;
        }
        out_.backup_failed = true;
        out_.backup = "failed: " + why;
        Show(status::Ok_Or_Waiting, out_.fw_requested ? status::Not_Done : status::Waiting,
             status::Backup_Failed);
        Message(why + " " + std::string(message::Backup_Failed));
        return false;
    };
    if (!fs::is_directory(dir, ec))
        return fail("The backup folder " + folder + " could not be made.");

    Message("Keeping the converter's configuration in " + folder + " before it is written.");
    std::string note = "time: " + Local_Time_Text(false) + "\n";
    note += "program: " + params_.program + " " + KOLVEX_VERSION + "\n";
    note += "port: " + params_.port + "\n";
    if (const std::string rate = link_.Bit_Rate_Text(); !rate.empty())
        note += "bit rate: " + rate + "\n";
    note += "protection word: " + out_.protection_word + "\n";

    std::string pargen, can, reg;
    if (!Read_Region(TRegion_Kind::ParGen, ParGen_Image_Size, With_Separator(folder), pargen))
        return fail("The converter's general-parameter bank could not be read for the backup.");
    const TParGen_Verdict verdict = Judge_ParGen(pargen, Read_ParGen_Name);
    const TBank_Lengths& lengths = verdict.lengths;
    const std::string invalid = verdict.state == TParGen_State::Valid ? "" : verdict.why;
    std::vector<kolvex::TFile_Content> files;
    if (!invalid.empty()) {
        // A new converter: there is nothing to keep, and the update goes on.
        note += "configuration: none, the converter's banks hold no valid configuration (" +
                invalid + ")\n";
        out_.backup = folder + " (no valid configuration)";
    } else {
        if (!Read_Region(TRegion_Kind::CAN, lengths.can, With_Separator(folder), can) ||
            !Read_Region(TRegion_Kind::REG, lengths.reg, With_Separator(folder), reg))
            return fail("The converter's banks could not be read for the backup.");
        note += "configuration: bank_ParGen.bin, bank_CAN.bin, bank_REG.bin as read from the "
                "converter\n";
        files = {{dir / Bank_File_Name(TRegion_Kind::ParGen), pargen},
                 {dir / Bank_File_Name(TRegion_Kind::CAN), can},
                 {dir / Bank_File_Name(TRegion_Kind::REG), reg}};
    }
    files.push_back({dir / std::string(Backup_Note_Name), note});
    const kolvex::Status written = kolvex::Write_Files_Together(files);
    if (!written)
        return fail("The backup could not be written: " + written.reason);
    Show(status::Ok_Or_Waiting, out_.firmware, status::Ok_Or_Waiting);
    return true;
}

kolvex::TUpdate_Log_Entry TAutomatic_Update::Log_Entry(std::chrono::steady_clock::time_point start,
                                                       const std::string& time) const {
    kolvex::TUpdate_Log_Entry e;
    e.time = time;
    e.program = params_.program;
    e.version = KOLVEX_VERSION;
    e.port = params_.port;
    e.bit_rate = link_.Bit_Rate_Text();
    e.init = std::string(Status_Text(TStatus_Line::Init, out_.init));
    e.firmware = std::string(Status_Text(TStatus_Line::Firmware, out_.firmware));
    e.project = std::string(Status_Text(TStatus_Line::Project, out_.project));
    if (out_.stopped) { // what of the request reached the converter
        e.firmware += Sent_Summary(true);
        e.project += Sent_Summary(false);
    }
    e.protection = out_.protection_word;
    e.exit = Exit_Code(out_);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return e;
}

void TAutomatic_Update::Append_Record(const std::string& record_folder,
                                      const kolvex::TUpdate_Log_Entry& entry) {
    // The record never fails the run; a record that cannot be kept is said.
    const kolvex::Status logged = kolvex::Append_Update_Log(record_folder, entry);
    if (!logged)
        Message(out_.message + " " + logged.reason);
}

void TAutomatic_Update::Record_Run(const TUpdate_Request& req,
                                   std::chrono::steady_clock::time_point start,
                                   const std::string& time) {
    if (params_.program.empty())
        return;
    const bool fr = req.fr && req.fw, pr = req.pr && req.pw;
    kolvex::TUpdate_Log_Entry e = Log_Entry(start, time);
    for (auto [asked, word] : {std::pair{req.fw, "FW"}, std::pair{fr, "FR"},
                               std::pair{req.pw, "PW"}, std::pair{pr, "PR"}})
        if (asked)
            e.steps += (e.steps.empty() ? "" : " ") + std::string(word);
    // The digests of the copies that were read and accepted (empty for a
    // refused file): never a file read again after the run.
    e.firmware_sha256 = files_.firmware.sha256;
    e.pargen_sha256 = files_.Bank(TRegion_Kind::ParGen).sha256;
    e.can_sha256 = files_.Bank(TRegion_Kind::CAN).sha256;
    e.reg_sha256 = files_.Bank(TRegion_Kind::REG).sha256;
    e.backup = !req.pw ? "" : !req.backup ? "off" : out_.backup.empty() ? "not made" : out_.backup;
    Append_Record(Record_Folder(req.bin_folder), e);
}

void TAutomatic_Update::Record_Read(const std::string& folder,
                                    std::chrono::steady_clock::time_point start,
                                    const std::string& time) {
    if (params_.program.empty() || folder.empty())
        return;
    // A read that failed removed the folders it made: its record makes none again.
    const std::string root = Record_Folder(folder);
    std::error_code ec;
    if (!fs::is_directory(kolvex::Path_From_Utf8(root.empty() ? "." : root), ec))
        return;
    kolvex::TUpdate_Log_Entry e = Log_Entry(start, time);
    e.steps = std::string(Read_Steps_Word);
    Append_Record(root, e);
}

} // namespace bootlink
