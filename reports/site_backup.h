// The automatic backup after a finalize: the station's BACKUP.CFG names the folder the site is
// backed up into, how many backups it keeps and how many days of the change journal the
// finalize keeps. The backup itself is shiplog-files backup, run beside the program; this file
// owns the setting, the run, the keeping of the last N and the one place the outcome is
// reported. It never stops a finalize and changes no site file.
#pragma once

#include <string>

#include "data/change_journal.h"
#include "data/record_access.h"
#include "tui/dialogs.h"

namespace shiplog::reports {

// The setting file, beside RECMAN.CFG in the station's data directory: lines "backup = /path"
// (an absolute folder; no backup without it), "keep = N" (1 to 999, default 14) and
// "journal-days = N" (1 to 3650, default 400: the change journal's entries older than that go at
// the finalize); blank lines and lines starting with # are skipped.
inline constexpr const char* kBackupSettingFileName = "BACKUP.CFG";
inline constexpr int kDefaultBackupsKept = 14;
inline constexpr int32_t kMaxJournalKeepDays = 3650;

struct BackupSetting {
  std::string Folder;  // empty: no automatic backup
  int Keep = kDefaultBackupsKept;
};

// The setting of `directory`; a missing file is no backup. False with `error` naming the line.
// The journal-days lines are ReadJournalKeeping's: their faults are not the backup's.
bool ReadBackupSetting(const std::string& directory, BackupSetting& setting, std::string& error);

// How many days of the change journal a finalize keeps, as the journal-days line of
// `directory`'s BACKUP.CFG says. Without the line (or the file) the default; a faulty line
// keeps the default too, with Problem naming the line. A file that cannot be read is the
// backup's fault to report (ReadBackupSetting), so it gives the default without a Problem.
struct JournalKeeping {
  int32_t Days = data::kDefaultJournalKeepDays;
  std::string Problem;
};
JournalKeeping ReadJournalKeeping(const std::string& directory);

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

// A faulty journal-days line said on screen (nothing when there is no Problem).
void ReportJournalKeepingProblem(tui::Dialogs& dialogs, const JournalKeeping& keeping);

}  // namespace shiplog::reports
