#pragma once
// The record of every run in the update log beside its project: what was
// asked, how each line ended, the digests of what was sent, the backup.
#include "UpdateFiles.h"

#include <chrono>
#include <string>
#include <string_view>

namespace bootlink {

class TBoot_Session;

// The steps field of a read's entry in the update log.
inline constexpr std::string_view Read_Steps_Word = "READ";

// An update's entry, when the session has a program name; `files` are the
// copies that were read and accepted, `time` the local time it began.
void Record_Run(TBoot_Session& session, const TUpdate_Files& files, const TUpdate_Request& request,
                std::chrono::steady_clock::time_point start, const std::string& time);
// A bank read's entry beside `folder`, when the session has a program name.
void Record_Read(TBoot_Session& session, const std::string& folder,
                 std::chrono::steady_clock::time_point start, const std::string& time);

} // namespace bootlink
