/*
 * Decides whether the files of an update may be sent, and holds the bytes that will be.
 * Check_Update_Files loads each requested file through Load_Send_File, which ends in
 * Load_For_Limit, then has Bank_Set_Problems compare the three banks with one another. That
 * comparison rests on Judge_ParGen, because the general-parameter bank carries the counts that fix
 * the lengths of the other two. A failure travels as a TFile_Problem for the status code and as a
 * readable reason for the message; null `bytes` marks a file that was not accepted.
 */
#include "UpdateFiles.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "IntText.h"
#include "Readback.h"
#include "Sha256.h"
#include "Utf8Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace bootlink {

namespace fs = std::filesystem;

namespace {

std::string Size_Text(std::uint64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string Too_Large(const std::string& file, std::uint64_t size, std::uint64_t limit) {
    return file + " has " + Size_Text(size) + ", more than its memory region holds (" +
           Size_Text(limit) + "); it is not written.";
}

} // namespace

kolvex::Status Load_For_Limit(const std::string& file, std::uint64_t limit, bool empty_refused,
                              std::string& bytes, TFile_Problem* problem) {
    using kolvex::Status;
    // Cleared here and again on failure, so the caller finds either the whole file or nothing,
    // never old or partial data.
    bytes.clear();
    auto fail = [&](TFile_Problem p, std::string why) {
        if (problem)
            *problem = p;
        bytes.clear();
        return Status::Fail(std::move(why));
    };
    if (problem)
        *problem = TFile_Problem::None;
    const fs::path path = kolvex::Path_From_Utf8(file);
    std::string why;
    switch (kolvex::Path_Kind(path, &why)) {
    case kolvex::TPath_Kind::Missing: {
        // A path that ends in a separator has no file name, so the whole text is shown instead; a
        // bare name has no parent and is reported as being in ".".
        const std::string name = kolvex::Utf8_From_Path(path.filename());
        const std::string folder = kolvex::Utf8_From_Path(path.parent_path());
        return fail(TFile_Problem::Missing, (name.empty() ? file : name) + " not found in " +
                                                (folder.empty() ? std::string(".") : folder));
    }
    case kolvex::TPath_Kind::Other:
        // Told by its kind alone: a pipe or a device is never opened.
        return fail(TFile_Problem::Refused, why + "; it is not read or sent.");
    case kolvex::TPath_Kind::Regular:
        break;
    }
    std::error_code ec;
    // The length is checked before the read, so that an oversized file is refused with its true
    // size and without being loaded.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return fail(TFile_Problem::Refused,
                    "Cannot read the length of " + file + ": " + ec.message());
    if (size > limit)
        return fail(TFile_Problem::Too_Large, Too_Large(file, size, limit));
    std::string loaded;
    const kolvex::Status read = kolvex::Read_File(path, loaded, limit);
    if (!read) {
        // It grew past its region between the look at its length and the read.
        if (loaded.size() > limit)
            return fail(TFile_Problem::Too_Large,
                        file + " grew while it was read, beyond its memory region (" +
                            Size_Text(limit) + "); it is not written.");
        return fail(TFile_Problem::Refused, "Cannot read " + file + ": " + read.reason);
    }
    if (loaded.empty() && empty_refused)
        return fail(TFile_Problem::Empty,
                    "The firmware image " + file + " is empty (0 bytes); it is not written.");
    // Handed over only after the last check; an empty file gets this far when `empty_refused` is
    // false.
    bytes = std::move(loaded);
    return Status::Ok();
}

kolvex::Status Load_For_Region(const std::string& file, TRegion_Kind kind, std::string& bytes,
                               TFile_Problem* problem) {
    // An empty bank passes here on purpose of the rule for sets: with a count of 0 in the
    // general-parameter bank, a length of 0 is the right one. Bank_Set_Problems decides that
    // later.
    return Load_For_Limit(file, Region_Size(kind), kind == TRegion_Kind::Firmware, bytes, problem);
}

kolvex::Status Check_File_For_Limit(const std::string& file, std::uint64_t limit,
                                    bool empty_refused) {
    // The file is really read and then dropped, so this check gives the same verdict and reason as
    // a load.
    std::string bytes;
    return Load_For_Limit(file, limit, empty_refused, bytes);
}

kolvex::Status Check_File_For_Region(const std::string& file, TRegion_Kind kind) {
    return Check_File_For_Limit(file, Region_Size(kind), kind == TRegion_Kind::Firmware);
}

// ---- The banks as a set ----------------------------------------------------------------

TBank_Lengths Bank_Lengths_From_ParGen(std::string_view pargen) {
    TBank_Lengths l;
    // Only the counts are needed, and they come before the rest.
    if (pargen.size() < pargen_at::Register_Count + 4) {
        l.error = "The general-parameter bank is too short (" + Size_Text(pargen.size()) + ").";
        return l;
    }
    // The counts are widened to 64 bits before they are multiplied. In 32 bits a huge count could
    // wrap to a small length and slip past the region checks below.
    const std::uint64_t frames = kolvex::Get_U32_LE(pargen, pargen_at::Frame_Count);
    const std::uint64_t registers = kolvex::Get_U32_LE(pargen, pargen_at::Register_Count);
    // The lengths stay set even when a count is too large, so a caller must look at `error` before
    // using them.
    l.can = frames * Record_Size;
    l.reg = registers * Record_Size;
    if (l.can > Region_Size(TRegion_Kind::CAN))
        l.error = "The general-parameter bank counts " + std::to_string(frames) +
                  " frames, more than the frame bank's region holds (" +
                  std::to_string(Region_Size(TRegion_Kind::CAN) / Record_Size) + ").";
    else if (l.reg > Region_Size(TRegion_Kind::REG))
        l.error = "The general-parameter bank counts " + std::to_string(registers) +
                  " registers, more than the register bank's region holds (" +
                  std::to_string(Region_Size(TRegion_Kind::REG) / Record_Size) + ").";
    return l;
}

TParGen_Verdict Judge_ParGen(std::string_view pargen, const std::string& source) {
    // The verdict starts as Invalid, so each early return only has to fill `why`, and only the
    // last step can make it Valid.
    TParGen_Verdict v;
    // The size comes first: all_of is true for an empty range, so an empty bank would otherwise
    // pass for erased memory.
    if (pargen.size() != ParGen_Image_Size) {
        v.why = source + " has " + Size_Text(pargen.size()) + "; a general-parameter bank has " +
                Size_Text(ParGen_Image_Size) + ".";
        return v;
    }
    // Erased memory holds one value throughout; no configuration was ever written.
    if (std::all_of(pargen.begin(), pargen.end(), [](char c) { return std::uint8_t(c) == 0xFF; }) ||
        std::all_of(pargen.begin(), pargen.end(), [](char c) { return c == '\0'; })) {
        v.state = TParGen_State::Blank;
        v.why = source + " is erased: the converter holds no configuration yet.";
        return v;
    }
    // Computed only after the test for erased memory, so that a blank bank is reported as blank
    // whatever its checksum comes to.
    const std::uint32_t sum = ParGen_Checksum(pargen);
    const std::uint32_t stored = ParGen_Stored_Checksum(pargen);
    if (sum != stored) {
        v.why = source + ": its checksum does not hold (stored " + kolvex::Hex_0x(stored, 8) +
                ", the bytes sum to " + kolvex::Hex_0x(sum, 8) + ").";
        return v;
    }
    v.lengths = Bank_Lengths_From_ParGen(pargen);
    if (!v.lengths.error.empty()) {
        v.why = source + ": " + v.lengths.error;
        return v;
    }
    v.state = TParGen_State::Valid;
    return v;
}

std::vector<std::string> Bank_Set_Problems(std::string_view pargen, std::string_view can,
                                           std::string_view reg, const std::string& suffix) {
    const std::string pargen_name = std::string(Bank_ParGen_Name) + suffix;
    const std::string can_name = std::string(Bank_CAN_Name) + suffix;
    const std::string reg_name = std::string(Bank_REG_Name) + suffix;
    std::vector<std::string> problems;
    const TParGen_Verdict v = Judge_ParGen(pargen, pargen_name);
    if (v.state != TParGen_State::Valid) {
        problems.push_back(v.state == TParGen_State::Blank
                               ? pargen_name + " is erased (every byte the same); it is not a "
                                               "general-parameter bank."
                               : v.why);
        return problems; // without its counts the other two cannot be judged
    }
    // Turns the lengths back into counts; the division is exact because Bank_Lengths_From_ParGen
    // multiplied by the same Record_Size.
    const std::uint64_t frames = v.lengths.can / Record_Size;
    const std::uint64_t registers = v.lengths.reg / Record_Size;
    auto length = [&](const std::string& name, std::string_view bytes, std::uint64_t want,
                      std::uint64_t count, const char* what) {
        if (bytes.size() == want)
            return true;
        problems.push_back(name + " has " + Size_Text(bytes.size()) + ", but " + pargen_name +
                           " counts " + std::to_string(count) + " " + what + " (" +
                           Size_Text(want) + ").");
        return false;
    };
    // Both results are taken before they are tested, so that wrong lengths in both files are
    // reported in one go.
    const bool can_ok = length(can_name, can, v.lengths.can, frames, "frames");
    const bool reg_ok = length(reg_name, reg, v.lengths.reg, registers, "registers");
    // The loops below index records by the counts, which stay inside the banks only when both
    // lengths match.
    if (!can_ok || !reg_ok)
        return problems;
    // Stops at the first bad record, since swapped files would otherwise give a line for nearly
    // every one. Records are counted from 1 in the message, so index 0 is shown as record 1.
    for (std::size_t n = 0; n < frames; ++n)
        if (Get_Frame_Record(can, n).Reserved != 0) {
            problems.push_back(can_name + ": frame record " + std::to_string(n + 1) +
                               " is not a frame record (its reserved bytes are not 0); are the "
                               "bank files swapped?");
            break;
        }
    for (std::size_t n = 0; n < registers; ++n) {
        const TRegister_Record r = Get_Register_Record(reg, n);
        // Record is a 0-based index into the frame bank: with 3 frames, 0 to 2 are accepted and 3
        // is refused. With no frames, any register fails. The two stored copies must also agree.
        if (r.Record != r.Record_Copy || r.Record >= frames) {
            problems.push_back(reg_name + ": register record " + std::to_string(n + 1) +
                               " names no frame record of " + can_name +
                               "; are the bank files swapped?");
            break;
        }
    }
    return problems;
}

const TSend_File& TUpdate_Files::Bank(TRegion_Kind kind) const {
    // Static, so the returned reference outlives the call. Its `bytes` are null, which is how a
    // caller tells that the bank was not requested or not accepted.
    static const TSend_File none;
    for (const TSend_File& b : banks)
        if (b.bytes && b.kind == kind)
            return b;
    return none;
}

kolvex::Status Check_Readback_Folder(const std::string& folder, const std::string& prefix) {
    const std::string probe = Readback_Name(folder, prefix);
    // Cleared first, so that an error left by an earlier call is not given as the reason here.
    errno = 0;
    // The stream is a temporary that closes at the end of this statement; Windows would not remove
    // the probe while it is still open.
    const bool made = std::ofstream(kolvex::Path_From_Utf8(probe), std::ios::binary).good();
    // Saved at once, because later library calls may change errno.
    const int error = errno;
    std::error_code ec;
    if (!made)
        return kolvex::Status::Fail("The read-back file cannot be created in " +
                                    (folder.empty() ? std::string(".") : folder) +
                                    (error ? " (" + std::string(std::strerror(error)) + ")" : "") +
                                    ".");
    // The result of the removal is not looked at: the check asks only whether the file can be
    // created.
    fs::remove(kolvex::Path_From_Utf8(probe), ec);
    return kolvex::Status::Ok();
}

// ---- Checks before the converter is touched ---------------------------------------------

namespace {

int Line_Code(TFile_Problem p) {
    switch (p) {
    case TFile_Problem::None:
        return status::Ok_Or_Waiting;
    case TFile_Problem::Missing:
        return status::File_Not_Found;
    case TFile_Problem::Empty:
        return status::File_Empty;
    case TFile_Problem::Too_Large:
        return status::File_Too_Large;
    case TFile_Problem::Refused:
        break;
    }
    // Reached for Refused, and for a value outside the enumeration.
    return status::File_Refused;
}

TSend_File Load_Send_File(const std::string& path, TRegion_Kind kind, std::string& why) {
    TSend_File f;
    f.kind = kind;
    f.path = path;
    std::string bytes;
    // On failure the problem is already in `f` and `bytes` stays null; `why` is written only then.
    const kolvex::Status s = Load_For_Region(path, kind, bytes, &f.problem);
    if (!s) {
        why = s.reason;
        return f;
    }
    // Hashed only once accepted, from the very bytes that will be sent.
    f.sha256 = kolvex::Sha256_Hex(bytes);
    f.bytes = std::make_shared<const std::string>(std::move(bytes));
    return f;
}

} // namespace

TFile_Check Check_Update_Files(const TUpdate_Request& req) {
    TFile_Check c;
    // A part that was not requested keeps Waiting, which the tests at the end do not count as a
    // refusal.
    c.firmware = req.fw ? status::Ok_Or_Waiting : status::Waiting;
    c.project = req.pw ? status::Ok_Or_Waiting : status::Waiting;
    if (req.fw) {
        std::string why;
        c.files.firmware = Load_Send_File(req.firmware_file, TRegion_Kind::Firmware, why);
        if (!c.files.firmware.bytes) {
            c.firmware = Line_Code(c.files.firmware.problem);
            c.messages.push_back(why);
        }
    }
    if (req.pw) {
        bool all_read = true;
        for (std::size_t i = 0; i < Bank_Order.size(); ++i) {
            const TRegion_Kind kind = Bank_Order[i];
            std::string why;
            // Slot i belongs to Bank_Order[i]; the call to Bank_Set_Problems below relies on that
            // order being ParGen, CAN, REG.
            TSend_File& bank = c.files.banks[i];
            bank = Load_Send_File(req.bin_folder + std::string(Bank_File_Name(kind)), kind, why);
            if (bank.bytes)
                continue;
            // The loop goes on after a failure so that each bad bank gets its message. If ParGen
            // is too large and CAN is missing, the code changes to File_Not_Found and then stays
            // there.
            all_read = false;
            // Not found is the stronger word for the line when both occur.
            if (c.project != status::File_Not_Found)
                c.project = Line_Code(bank.problem);
            c.messages.push_back(why);
        }
        // The banks are compared only when all three were read, as the call dereferences each
        // `bytes`.
        if (all_read) {
            const auto problems = Bank_Set_Problems(
                *c.files.banks[0].bytes, *c.files.banks[1].bytes, *c.files.banks[2].bytes);
            for (const std::string& p : problems)
                c.messages.push_back(p + " The banks are not written.");
            if (!problems.empty()) {
                c.project = status::File_Refused;
                // The banks are refused as a set, even when the problem names just one of them.
                for (TSend_File& bank : c.files.banks) {
                    bank.problem = TFile_Problem::Refused;
                    bank.bytes.reset();
                    bank.sha256.clear();
                }
            }
        }
    }
    // One problem drops both parts, including a firmware image that loaded well. The fresh
    // TUpdate_Files has null `bytes` and problem None, so the reason remains only in the codes and
    // messages.
    if (!c.Ok()) // nothing is sent, so nothing was accepted
        c.files = TUpdate_Files{};
    // A part whose code is File_Not_Found does not count as refused; a missing firmware image
    // alone leaves this false, while an empty one makes it true.
    c.refused = (c.firmware != status::Ok_Or_Waiting && c.firmware != status::Waiting &&
                 c.firmware != status::File_Not_Found) ||
                (c.project != status::Ok_Or_Waiting && c.project != status::Waiting &&
                 c.project != status::File_Not_Found);
    return c;
}

} // namespace bootlink
