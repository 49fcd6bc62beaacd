// The automatic backup after a finalize: the station's BACKUP.CFG names the folder the site is
// backed up into and how many backups it keeps. The backup itself is shiplog-files backup, run
// beside the program; this file owns the setting, the run, the keeping of the last N and the
// one place the outcome is reported. It never stops a finalize and changes no site file.
#pragma once

#include <string>

#include "data/record_access.h"
#include "tui/dialogs.h"

namespace shiplog::reports {

// The setting file, beside RECMAN.CFG in the station's data directory: lines "backup = /path"
// (an absolute folder; no backup without it) and "keep = N" (1 to 999, default 14); blank lines
// and lines starting with # are skipped.
inline constexpr const char* kBackupSettingFileName = "BACKUP.CFG";
inline constexpr int kDefaultBackupsKept = 14;

struct BackupSetting {
  std::string Folder;  // empty: no automatic backup
  int Keep = kDefaultBackupsKept;
};

// The setting of `directory`; a missing file is no backup. False with `error` naming the line.
bool ReadBackupSetting(const std::string& directory, BackupSetting& setting, std::string& error);

struct AutomaticBackup {
  bool Configured = false;  // the setting names a folder (or cannot be read)
  bool Done = false;
  std::string Folder;       // the backup made (Done), or the one tried
  std::string Error;        // why it failed: the tool's first complaint, or the setting's fault
};

// Backs the site of `directory` up into a new folder shiplog-YYYYMMDD-HHMMSS (UTC) of the
// setting's folder with the shiplog-files of `programDirectory` (empty: the running program's
// own folder), then removes the oldest backup folders of that form beyond the setting's keep.
AutomaticBackup BackupAfterFinalize(const std::string& directory, const std::string& programDirectory);

// The one place the outcome of an automatic backup is reported: a failure is said on screen,
// and every backup, made or not, goes into the change journal with where it went.
void ReportBackupOutcome(tui::Dialogs& dialogs, data::RecordAccess& access, const AutomaticBackup& backup);

}  // namespace shiplog::reports
