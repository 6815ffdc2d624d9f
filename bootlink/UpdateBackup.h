#pragma once
// Backups of the converter's banks, kept before an update writes them, and
// the folder that holds them beside the update log.
#include "UpdateFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootlink {

class TBoot_Session;

// The folder that holds the bank folder: there the update log and the
// backups are kept. A backup's own folder (.../backup/<date-time>/) counts as
// its project's, so that restoring it logs and backs up beside the others.
std::string Record_Folder(const std::string& bin_folder);
inline constexpr std::string_view Backup_Folder_Name = "backup";
inline constexpr std::string_view Backup_Note_Name = "backup.txt";
// The backups in `record_folder`/backup that hold the three bank files (what
// a restore can write), newest first: their folders' paths.
std::vector<std::string> Restorable_Backups(const std::string& record_folder);

// Reads the converter's banks into a new backup folder with its note; false
// when the update must stop (out.backup says where, or why there is none).
bool Backup_Banks(TBoot_Session& session, const TUpdate_Request& request);

} // namespace bootlink
