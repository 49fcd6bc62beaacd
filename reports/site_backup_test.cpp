/*
 * Drives the backup setting and the whole finalize against throwaway directories, then checks what
 * was left on disk and said on screen. The plain tests write one BACKUP.CFG per case and call the
 * two readers directly, so that a fault in one reader's lines is shown not to disturb the other.
 * The fixture tests go through FinalizeDay: the log book is seeded, a desk is started on the site,
 * keys for an expected box are queued, and the outcome, the box lines, the backup folders and the
 * change journal are compared. The site directory lasts for a whole test, so history and record
 * numbers build up from one finalize to the next.
 */
#include "reports/site_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/dates.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "platform/system/station_identity.h"
#include "reports/day_close_test_support.h"
#include "reports/finalize.h"

namespace shiplog::reports {
namespace {

namespace fs = std::filesystem;
using testing::BoxLines;
using testing::Desk;
using testing::Entry;
using testing::ReadAll;
using testing::Refs;

TEST(SiteBackupSetting, ItsLinesAreReadOrNamedInTheError) {
  struct Case {
    const char* text;  // nullptr: no setting file
    // Decides which columns count: a true row has its folder and keep compared, a false row its
    // error text, so the "" and 0 in the false rows are fillers.
    bool ok;
    std::string folder;
    int keep;
    std::string error;
  } cases[] = {
      {nullptr, true, "", kDefaultBackupsKept, ""},
      {"# nightly\n\nbackup = /srv/backups\n", true, "/srv/backups", kDefaultBackupsKept, ""},
      {"backup=/b\r\nkeep = 3\r\n", true, "/b", 3, ""},
      {"backup = backups\n", false, "", 0, "BACKUP.CFG line 1: the backup folder must be an absolute path"},
      {"backup = /b\nkeep = 0\n", false, "", 0, "BACKUP.CFG line 2: keep must be a number from 1 to 999"},
      {"keep = 1000\n", false, "", 0, "BACKUP.CFG line 1: keep must be a number from 1 to 999"},
      {"keep = -1\n", false, "", 0, "BACKUP.CFG line 1: keep must be a number from 1 to 999"},
      {"folder = /b\n", false, "", 0, "BACKUP.CFG line 1: unknown setting \"folder\""},
      {"backup /b\n", false, "", 0, "BACKUP.CFG line 1: not NAME = VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    // A new directory per case, so the nullptr row really finds no file and no row reads its
    // predecessor's lines.
    sys::TempDir dir;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // reader opens the file.
    if (c.text) std::ofstream(dir.path() + "/BACKUP.CFG") << c.text;
    BackupSetting setting;
    std::string error;
    ASSERT_EQ(ReadBackupSetting(dir.path(), setting, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(setting.Folder, c.folder);
      EXPECT_EQ(setting.Keep, c.keep);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

// Gives each test a site and a backup folder side by side under one temporary directory, and a way
// to run one full day on that site. The tests write BACKUP.CFG themselves, before the finalize
// that is to read it.
class SiteBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = tmp_.path() + "/site";
    // Just the path: SetUp does not create the folder. The journal test names it uncreated and
    // still expects a finished backup, and the last test relies on its absence.
    backups_ = tmp_.path() + "/backups";
    fs::create_directories(site_);
    // 700 is where the pickup record number starts; the failure test counts on from it.
    testing::WriteShipperSettings(site_, 700, true, true);
  }
  // One day: a station starts, the day's entries are in the log book, the finalize closes it.
  FinalizeOutcome CloseDay(const std::vector<std::string>& refs, const std::string& script = "",
                           const std::string& programDirectory = SHIPLOG_BIN_DIR) {
    std::vector<data::ShipmentRecord> entries;
    for (const std::string& r : refs) entries.push_back(Entry(r));
    // The entries must be in the log book before the finalize, which turns them into history.
    // Calls on the same site add up: closing {"1", "2"}, then {"3"}, then {"4"} leaves four
    // history records.
    testing::SeedLog(site_, entries);
    Desk desk(site_);
    desk.Start();
    // Keys are queued before FinalizeDay because a box waits for its key inside that call. Days
    // that should show no box pass no script.
    if (!script.empty()) desk.terminal.PushScript(script);
    FinalizeOptions options;
    options.BackupDirectory = site_;
    options.BackupProgramDirectory = programDirectory;
    FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(100), options);
    // The lines are copied out here because the desk and its dialogs end with this call.
    boxes_ = BoxLines(desk.dialogs);
    return out;
  }
  std::vector<std::string> BackupFolders() {
    std::vector<std::string> names;
    // The iterator throws when the folder does not exist, so call this only once backups_ has been
    // made. Its order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(backups_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  sys::TempDir tmp_;
  std::string site_, backups_;
  std::vector<std::string> boxes_;
};

TEST_F(SiteBackupTest, EachClosedDayIsBackedUpAndTheLastOnesAreKept) {
  std::ofstream(site_ + "/BACKUP.CFG") << "backup = " << backups_ << "\nkeep = 2\n";
  fs::create_directories(backups_ + "/mine");  // not a backup of this form: never removed
  FinalizeOutcome first = CloseDay({"1", "2"});
  ASSERT_TRUE(first.Complete);
  ASSERT_TRUE(first.Backup.Done) << first.Backup.Error;
  // A backup that succeeds says nothing on screen.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(first.Backup.Folder, data::kHistoryFileName)),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(fs::exists(first.Backup.Folder + "/" + data::kLogFileName));  // the day is closed in it
  EXPECT_TRUE(fs::exists(first.Backup.Folder + "/BACKUP.MAN"));

  FinalizeOutcome second = CloseDay({"3"});
  FinalizeOutcome third = CloseDay({"4"});
  ASSERT_TRUE(second.Backup.Done && third.Backup.Done) << second.Backup.Error << third.Backup.Error;
  // With keep = 2 the third backup pushes out the oldest: first goes, second and third stay.
  EXPECT_FALSE(fs::exists(first.Backup.Folder));
  EXPECT_TRUE(fs::exists(second.Backup.Folder));
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(third.Backup.Folder, data::kHistoryFileName)),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(BackupFolders().size(), 3u);  // the last two and the operator's own
  EXPECT_TRUE(fs::exists(backups_ + "/mine"));
}

TEST_F(SiteBackupTest, ABackupThatFailsIsSaidAndTheDayStaysClosed) {
  std::ofstream(tmp_.path() + "/afile") << "x";
  struct Case {
    std::string setting;
    std::string said;
    std::string program = SHIPLOG_BIN_DIR;
  } cases[] = {
      {"backup = " + tmp_.path() + "/afile\n", tmp_.path() + "/afile: no such folder"},
      {"keep = many\n", "BACKUP.CFG line 1: keep must be a"},
      // The tool itself cannot do it: its own complaint is said.
      {"backup = " + backups_ + "\n", tmp_.path() + "/none/shiplog-files: cannot be run", tmp_.path() + "/none"},
  };
  // Serves as the reference number and as the count of days closed so far.
  int day = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(site_ + "/BACKUP.CFG", std::ios::trunc) << c.setting;
    FinalizeOutcome out = CloseDay({std::to_string(++day)}, "<Wait 100><Enter>", c.program);
    EXPECT_TRUE(out.Complete);
    EXPECT_FALSE(out.Backup.Done);
    // Must stop the test here: front() and back() below need at least one line.
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.front(), "The backup after the finalize failed:");
    std::string said;
    for (size_t i = 1; i + 2 < boxes_.size(); ++i) said += (said.empty() ? "" : " ") + boxes_[i];
    EXPECT_EQ(said.rfind(c.said.substr(0, 20), 0), 0u) << said;
    EXPECT_EQ(boxes_.back(), "the site by hand.");
    // The number moves on with each close although the backup failed: 701, 702, 703.
    EXPECT_EQ(testing::StoredSetup(site_).NextPickupRecordNo, 700 + day);
  }
}

// Every automatic backup, made or failed, is in the change journal with where it went.
TEST_F(SiteBackupTest, EachBackupIsJournaledMadeOrNot) {
  std::ofstream(tmp_.path() + "/afile") << "x";
  const struct {
    std::string setting;
    std::string details;  // how the journal entry's details begin
  } cases[] = {
      {"backup = " + backups_ + "\n", "done: " + backups_ + "/shiplog-"},
      {"backup = " + tmp_.path() + "/afile\n", "failed: " + tmp_.path() + "/afile: no such folder"},
  };
  int day = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(site_ + "/BACKUP.CFG", std::ios::trunc) << c.setting;
    testing::SeedLog(site_, {Entry(std::to_string(++day))});
    Desk desk(site_);
    sys::FixedStationIdentity identity;
    data::ChangeJournal journal(desk.access, identity);
    // Connected before the desk starts and the day is closed, so that the finalize has a journal
    // to write to.
    desk.access.Journal = &journal;
    desk.Start();
    desk.terminal.PushScript("<Wait 100><Enter>");
    FinalizeOptions options;
    options.BackupDirectory = site_;
    options.BackupProgramDirectory = SHIPLOG_BIN_DIR;
    ASSERT_TRUE(FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(100), options).Complete);
    // The entries are read back from the site's file, so the desk's record files are closed first.
    data::CloseAllRecordFiles(desk.access);
    const auto entries = ReadAll<data::ChangeJournalRecord>(site_, data::kChangeJournalFileName);
    // The day's entries: the backup's, then the finalize's (written once its outcome is whole).
    ASSERT_EQ(entries.size(), static_cast<size_t>(2 * day));
    // The last but one: index 0 of 2 entries after the first case, index 2 of 4 after the second,
    // as the journal is carried over.
    const data::ChangeJournalRecord& backup = entries[entries.size() - 2];
    EXPECT_EQ(TrimRight(FieldText(backup.JournalEvent)), "backup");
    // Compared as a beginning, since a made backup's folder name goes on with its time.
    EXPECT_EQ(TrimRight(FieldText(backup.Details)).rfind(c.details, 0), 0u) << FieldText(backup.Details);
    EXPECT_EQ(TrimRight(FieldText(entries.back().JournalEvent)), "finalize");
  }
}

// The limits are tried from both sides: 1 and 3650 are taken, 0 and 3651 are refused. A refused
// value is not clamped; Days falls back to the default.
TEST(SiteBackupSetting, TheJournalDaysLineIsReadOrItsFaultNamedAndTheDefaultHolds) {
  struct Case {
    const char* text;  // nullptr: no setting file
    int32_t days;
    std::string problem;
  } cases[] = {
      {nullptr, data::kDefaultJournalKeepDays, ""},
      {"backup = /b\n", data::kDefaultJournalKeepDays, ""},
      {"# a year and a month\njournal-days = 400\n", 400, ""},
      {"journal-days=1\r\n", 1, ""},
      {"journal-days = 3650\n", 3650, ""},
      {"backup = /b\njournal-days = 0\n", data::kDefaultJournalKeepDays,
       "BACKUP.CFG line 2: journal-days must be a number from 1 to 3650"},
      {"journal-days = 3651\n", data::kDefaultJournalKeepDays,
       "BACKUP.CFG line 1: journal-days must be a number from 1 to 3650"},
      {"journal-days = a year\n", data::kDefaultJournalKeepDays,
       "BACKUP.CFG line 1: journal-days must be a number from 1 to 3650"},
      {"journal-days =\n", data::kDefaultJournalKeepDays,
       "BACKUP.CFG line 1: journal-days must be a number from 1 to 3650"},
      // The backup's own faults are the backup's to say.
      {"keep = many\njournal-days = 30\n", 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    sys::TempDir dir;
    if (c.text) std::ofstream(dir.path() + "/BACKUP.CFG") << c.text;
    const JournalKeeping keeping = ReadJournalKeeping(dir.path());
    EXPECT_EQ(keeping.Days, c.days);
    EXPECT_EQ(keeping.Problem, c.problem);
  }
  // The journal's line is no fault of the backup's setting.
  sys::TempDir dir;
  std::ofstream(dir.path() + "/BACKUP.CFG") << "backup = /b\njournal-days = many\n";
  BackupSetting setting;
  std::string error;
  EXPECT_TRUE(ReadBackupSetting(dir.path(), setting, error)) << error;
  EXPECT_EQ(setting.Folder, "/b");
}

// The finalize prunes the change journal by the station's journal-days; a faulty line is said
// once and the default holds, and the backup beside it still runs.
TEST_F(SiteBackupTest, TheFinalizePrunesTheJournalByTheSetting) {
  // Ages count from this clock, not from the 07-04-2025 handed to FinalizeDay: the 450-day entry
  // is dated 09-26-2025, after that day, and is still pruned under the default.
  const int32_t today = DateToDays("12-20-2026");  // the desk's clock
  struct Case {
    std::string setting;
    // An entry exactly as old as the limit stays: the default of 400 drops 450 and keeps 400.
    std::vector<int32_t> left;  // the ages of the entries kept, the day's own (0) included
    std::string said;           // the box's first line, empty for none
  } cases[] = {
      {"", {400, 40, 0}, ""},
      {"journal-days = 30\n", {0}, ""},
      {"journal-days = 500\n", {450, 400, 40, 0}, ""},
      {"backup = " + backups_ + "\njournal-days = 0\n", {400, 40, 0}, "The change journal's setting is faulty:"},
  };
  int day = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(site_ + "/BACKUP.CFG", std::ios::trunc) << c.setting;
    // Each case starts with an empty journal; otherwise the previous case's entries would be
    // counted too. Removing a file that is not there is no error.
    fs::remove(site_ + "/" + data::kChangeJournalFileName);
    testing::SeedLog(site_, {Entry(std::to_string(++day))});
    Desk desk(site_);
    sys::FixedStationIdentity identity;
    data::ChangeJournal journal(desk.access, identity);
    desk.access.Journal = &journal;
    // Entries of 450, 400 and 40 days ago, then the day's own.
    for (int32_t age : {450, 400, 40}) {
      const std::string date = DaysToDate(today - age);
      // The date is MM-DD-YYYY, so the parts start at 0, 3 and 6. The stamp has to be set before
      // JournalChange, which dates the entry by it.
      identity.Stamp.Month = std::stoi(date.substr(0, 2));
      identity.Stamp.Day = std::stoi(date.substr(3, 2));
      identity.Stamp.Year = std::stoi(date.substr(6));
      ASSERT_EQ(data::JournalChange(desk.access, {data::ChangeKind::Reprint, "", "", std::to_string(age)}), 0);
    }
    // Back to today before the finalize; with the stamp still 40 days back, the day's own entries
    // would not be of age 0.
    identity.Stamp.Month = 12;
    identity.Stamp.Day = 20;
    identity.Stamp.Year = 2026;
    desk.Start();
    desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter>");
    FinalizeOptions options;
    options.BackupDirectory = site_;
    options.BackupProgramDirectory = SHIPLOG_BIN_DIR;
    const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(100), options);
    ASSERT_TRUE(out.Complete);
    const std::vector<std::string> box = BoxLines(desk.dialogs);
    data::CloseAllRecordFiles(desk.access);
    std::vector<int32_t> left;
    for (const data::ChangeJournalRecord& r : ReadAll<data::ChangeJournalRecord>(site_, data::kChangeJournalFileName)) {
      left.push_back(today - r.JournalDate);
    }
    // The day's own entries (the finalize's, the backup's) are of age 0: one is enough here.
    left.erase(std::unique(left.begin(), left.end()), left.end());
    // In the faulty case the file holds ages 400, 40, 0, 0, and dropping equal neighbours gives
    // 400, 40, 0.
    EXPECT_EQ(left, c.left);
    if (c.said.empty()) {
      EXPECT_TRUE(box.empty()) << (box.empty() ? "" : box.front());
    } else {
      EXPECT_TRUE(out.Backup.Done) << out.Backup.Error;  // the backup's own lines hold
      ASSERT_FALSE(box.empty());
      // The whole box is compared, wrapping included: its last lines name the 400 days that hold
      // in place of the refused 0.
      EXPECT_EQ(box, (std::vector<std::string>{c.said, "BACKUP.CFG line 2: journal-days must",
                                               "be a number from 1 to 3650",
                                               "The journal keeps its entries of the last", "400 days."}));
    }
  }
}

TEST_F(SiteBackupTest, WithoutTheSettingNothingIsBackedUp) {
  FinalizeOutcome out = CloseDay({"1"});
  EXPECT_TRUE(out.Complete);
  EXPECT_FALSE(out.Backup.Configured);
  EXPECT_TRUE(boxes_.empty());
  // Neither SetUp nor this test makes the folder, so finding it would mean a backup was tried.
  EXPECT_FALSE(fs::exists(backups_));
}

}  // namespace
}  // namespace shiplog::reports
