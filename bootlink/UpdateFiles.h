#pragma once
// The files an update sends, read into memory once before the converter is
// touched: checked there (only regular files, length, region, the banks as a
// set), sent from that copy, compared with it on read-back and hashed from it
// for the update log. What is checked is what is sent, even when a file on
// disk changes during the run. Both updaters, window and batch, go through it.
#include "BootProtocol.h"
#include "Status.h"
#include "UpdateStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

struct TUpdate_Request {
    bool fw = false, fr = false, pw = false, pr = false;
    std::string firmware_file; // full path
    std::string bin_folder;    // ends with a separator; bank names are appended as they are
    // With pw: keep the converter's banks in backup/<date-time>/ of the
    // record folder before anything is written.
    bool backup = false;
};

// Why a file is not sent.
enum class TFile_Problem { None, Missing, Empty, Too_Large, Refused };

// One file of an update as it was read.
struct TSend_File {
    TRegion_Kind kind = TRegion_Kind::Firmware;
    std::string path;
    // The bytes to send; null when the file was not read or was refused.
    std::shared_ptr<const std::string> bytes;
    std::string sha256; // of `bytes`; empty when none
    TFile_Problem problem = TFile_Problem::None;
};

// Reads `file` whole for a region of `limit` bytes. Only a regular file is
// opened (a pipe or a device is refused before it is opened, so it can neither
// block nor fill the memory), and no more than `limit` + 1 bytes are read, so
// a file that grows meanwhile is refused too. The reason names the file.
kolvex::Status Load_For_Limit(const std::string& file, std::uint64_t limit, bool empty_refused,
                              std::string& bytes, TFile_Problem* problem = nullptr);
// The same for the region of `kind`; a firmware image may not be empty.
kolvex::Status Load_For_Region(const std::string& file, TRegion_Kind kind, std::string& bytes,
                               TFile_Problem* problem = nullptr);

// Lengths of bank_CAN.bin and bank_REG.bin as `pargen` says they are; `error`
// says why they cannot be believed (bank too short, a count beyond its region).
struct TBank_Lengths {
    std::uint64_t can = 0, reg = 0;
    std::string error;
};
TBank_Lengths Bank_Lengths_From_ParGen(std::string_view pargen);

// What a general-parameter bank says about the banks beside it: a
// configuration, none at all (erased memory: every byte 0xFF, or every byte
// 0), or nothing to believe (`why`: length, checksum, counts).
enum class TParGen_State { Valid, Blank, Invalid };
struct TParGen_Verdict {
    TParGen_State state = TParGen_State::Invalid;
    TBank_Lengths lengths;
    std::string why;
};
// `source` names the bank in `why` ("bank_ParGen.bin", "... as read").
TParGen_Verdict Judge_ParGen(std::string_view pargen, const std::string& source);

// Whether three banks make one configuration the converter can use, as the
// compiler writes them: bank_ParGen.bin whole with its checksum, the other
// two as long as it counts, each register on a frame record that exists and
// every reserved frame byte 0 (swapped files fail here). One readable line per
// problem, naming the file; empty when they hold together.
std::vector<std::string> Bank_Set_Problems(std::string_view pargen, std::string_view can,
                                           std::string_view reg, const std::string& suffix = "");

// The files of a request, read once: with fw the firmware image, with pw the
// three banks in Bank_Order.
struct TUpdate_Files {
    TSend_File firmware;
    std::array<TSend_File, 3> banks;
    // The bank of `kind` (not the firmware).
    const TSend_File& Bank(TRegion_Kind kind) const;
};

// Whether a read-back file can be made in `folder` now: one is created and
// removed again. The reason names the folder.
kolvex::Status Check_Readback_Folder(const std::string& folder, const std::string& prefix);

// ---- Checks before the converter is touched ------------------------------------------

// What the files of a request look like before anything is sent, read once
// (Load_For_Region): each file that will be written is a regular file, the
// firmware image is not empty, every file fits its region, and the banks hold
// together (Bank_Set_Problems). Lines: the FIRMWARE and PROJECT codes to show (0 or
// 1 when that part is fine); messages: one readable line per problem.
struct TFile_Check {
    int firmware = status::Waiting, project = status::Waiting;
    bool refused = false; // a file refused (not only missing)
    std::vector<std::string> messages;
    // The copies to send; each refused or missing file has its problem.
    TUpdate_Files files;
    bool Ok() const { return messages.empty(); }
};
TFile_Check Check_Update_Files(const TUpdate_Request& request);
// One file against the region of `kind`: fails with the readable reason when it
// may not be written (missing, not a regular file, empty firmware, too large).
kolvex::Status Check_File_For_Region(const std::string& file, TRegion_Kind kind);
// The same for a region of `limit` bytes; `empty_refused` for a firmware image.
kolvex::Status Check_File_For_Limit(const std::string& file, std::uint64_t limit,
                                    bool empty_refused);

} // namespace bootlink
