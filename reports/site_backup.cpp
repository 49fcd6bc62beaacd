// Running the automatic backup after a finalize and keeping the last backups.
#include "reports/site_backup.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "data/change_journal.h"
#include "platform/system/run_program.h"

namespace shiplog::reports {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupFolderPrefix = "shiplog-";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A folder this backup made: shiplog-YYYYMMDD-HHMMSS, with -N after it for a second one within
// the same second. Nothing else in the setting's folder is ever removed.
bool BackupFolderName(const std::string& name) {
  const std::string prefix = kBackupFolderPrefix;
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string stamp = name.substr(prefix.size());
  if ((stamp.size() != 15 && (stamp.size() < 17 || stamp.size() > 18 || stamp[15] != '-')) || stamp[8] != '-') {
    return false;
  }
  for (size_t i = 0; i < stamp.size(); ++i) {
    if (i == 8 || (i == 15 && stamp[i] == '-')) continue;
    if (!std::isdigit(static_cast<unsigned char>(stamp[i]))) return false;
  }
  return true;
}

// The tool's first complaint (its "shiplog-files: " taken off), else its last line.
std::string Complaint(const std::string& output) {
  std::string last;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line.rfind("shiplog-files: ", 0) == 0) return line.substr(15);
    if (!line.empty()) last = line;
  }
  return last.empty() ? "the backup failed" : last;
}

// `text` cut at blanks into lines of the warning box's width, after `lines`, up to five in all.
void AddWrapped(std::vector<std::string>& lines, std::string text) {
  while (!text.empty() && lines.size() < 5) {
    size_t cut = text.size() <= 38 ? text.size() : text.rfind(' ', 38);
    if (cut == std::string::npos || cut == 0) cut = std::min<size_t>(38, text.size());
    lines.push_back(text.substr(0, cut));
    text = Trim(text.substr(cut));
  }
}

constexpr const char* kJournalDaysName = "journal-days";

// A line of the setting file that is neither blank nor a # comment, trimmed; Name and Value
// only when it has its "=".
struct SettingLine {
  int Number = 0;
  bool Paired = false;
  std::string Name, Value;
};

// Calls `each` for every such line of `directory`'s setting file, in order, until it returns
// false. False when the file cannot be opened (missing or not readable).
bool ForEachSettingLine(const std::string& directory, const std::function<bool(const SettingLine&)>& each) {
  std::ifstream in(directory + "/" + kBackupSettingFileName);
  if (!in) return false;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    text = Trim(text);
    if (text.empty() || text[0] == '#') continue;
    SettingLine line;
    line.Number = number;
    const size_t eq = text.find('=');
    if (eq != std::string::npos) {
      line.Paired = true;
      line.Name = Trim(text.substr(0, eq));
      line.Value = Trim(text.substr(eq + 1));
    }
    if (!each(line)) break;
  }
  return true;
}

// `value` as a whole number from 1 to `most`; false for anything else.
bool ReadCount(const std::string& value, int most, int& out) {
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(value);
  if (n < 1 || n > most) return false;
  out = n;
  return true;
}

std::string Where(int number) {
  return std::string(kBackupSettingFileName) + " line " + std::to_string(number) + ": ";
}

}  // namespace

bool ReadBackupSetting(const std::string& directory, BackupSetting& setting, std::string& error) {
  setting = BackupSetting{};
  const bool opened = ForEachSettingLine(directory, [&](const SettingLine& line) {
    if (!line.Paired) {
      error = Where(line.Number) + "not NAME = VALUE";
    } else if (line.Name == "backup") {
      if (line.Value.empty() || line.Value[0] != '/') {
        error = Where(line.Number) + "the backup folder must be an absolute path";
      } else {
        setting.Folder = line.Value;
      }
    } else if (line.Name == "keep") {
      if (!ReadCount(line.Value, 999, setting.Keep)) error = Where(line.Number) + "keep must be a number from 1 to 999";
    } else if (line.Name != kJournalDaysName) {  // journal-days is the change journal's: ReadJournalKeeping
      error = Where(line.Number) + "unknown setting \"" + line.Name + "\"";
    }
    return error.empty();
  });
  if (!opened) {
    std::error_code ec;
    if (!fs::exists(directory + "/" + kBackupSettingFileName, ec)) return true;
    error = std::string(kBackupSettingFileName) + " cannot be read";
  }
  return error.empty();
}

JournalKeeping ReadJournalKeeping(const std::string& directory) {
  JournalKeeping keeping;
  ForEachSettingLine(directory, [&](const SettingLine& line) {
    if (!line.Paired || line.Name != kJournalDaysName) return true;
    if (!ReadCount(line.Value, kMaxJournalKeepDays, keeping.Days)) {
      keeping.Days = data::kDefaultJournalKeepDays;
      keeping.Problem = Where(line.Number) + kJournalDaysName + " must be a number from 1 to " +
                        std::to_string(kMaxJournalKeepDays);
      return false;
    }
    return true;
  });
  return keeping;
}

AutomaticBackup BackupAfterFinalize(const std::string& directory, const std::string& programDirectory) {
  AutomaticBackup result;
  BackupSetting setting;
  if (!ReadBackupSetting(directory, setting, result.Error)) {
    result.Configured = true;
    return result;
  }
  if (setting.Folder.empty()) return result;
  result.Configured = true;
  std::error_code ec;
  fs::create_directories(setting.Folder, ec);
  if (!fs::is_directory(setting.Folder, ec)) {
    result.Error = setting.Folder + ": no such folder";
    return result;
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string out = setting.Folder + "/" + kBackupFolderPrefix + stamp;
  for (int n = 2; fs::exists(out, ec) && n < 100; ++n) {
    out = setting.Folder + "/" + kBackupFolderPrefix + stamp + "-" + std::to_string(n);
  }
  result.Folder = out;
  const std::string program = (programDirectory.empty() ? sys::ProgramFolder() : programDirectory) + "/shiplog-files";
  std::string output;
  const int code = sys::RunProgram(program, {program, "backup", directory, out}, output);
  if (code != 0) {
    result.Error = code < 0 && output.empty() ? program + ": did not end" : Complaint(output);
    return result;
  }
  result.Done = true;

  // The last `keep` backups stay; older ones of this form go.
  std::vector<std::string> made;
  for (const fs::directory_entry& e : fs::directory_iterator(setting.Folder, ec)) {
    const std::string name = e.path().filename().string();
    if (BackupFolderName(name) && e.is_directory(ec) && !e.is_symlink(ec)) made.push_back(name);
  }
  // Oldest first: by the time stamp, then by the number after it (none is the first).
  auto order = [](const std::string& name) {
    const size_t stampEnd = std::char_traits<char>::length(kBackupFolderPrefix) + 15;
    const int n = name.size() > stampEnd + 1 ? std::stoi(name.substr(stampEnd + 1)) : 1;
    return std::make_pair(name.substr(0, stampEnd), n);
  };
  std::sort(made.begin(), made.end(), [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
  for (size_t i = 0; i + static_cast<size_t>(setting.Keep) < made.size(); ++i) {
    fs::remove_all(setting.Folder + "/" + made[i], ec);
  }
  return result;
}

void ReportBackupOutcome(tui::Dialogs& dialogs, data::RecordAccess& access, const AutomaticBackup& backup) {
  if (!backup.Configured) return;
  // The change journal keeps every automatic backup, made or not, with where it went.
  data::JournalChange(access, {data::ChangeKind::Backup, "", "",
                               backup.Done ? "done: " + backup.Folder
                                           : "failed: " + backup.Error + (backup.Folder.empty() ? "" : " (" + backup.Folder + ")")});
  if (backup.Done) return;
  // The complaint in lines of the box's width.
  std::vector<std::string> lines{"The backup after the finalize failed:"};
  AddWrapped(lines, backup.Error);
  lines.push_back("The day is closed; please back up");
  lines.push_back("the site by hand.");
  tui::WarningBox(dialogs, lines);
}

void ReportJournalKeepingProblem(tui::Dialogs& dialogs, const JournalKeeping& keeping) {
  if (keeping.Problem.empty()) return;
  std::vector<std::string> lines{"The change journal's setting is faulty:"};
  AddWrapped(lines, keeping.Problem);
  lines.push_back("The journal keeps its entries of the last");
  lines.push_back(std::to_string(keeping.Days) + " days.");
  tui::WarningBox(dialogs, lines);
}

}  // namespace shiplog::reports
