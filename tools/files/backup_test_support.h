// What a site restored from a backup must hold when the backup was taken while a station kept
// entering packages, finalizing days and importing charts: every record file passes check, no
// package is both in the log book and in the history, every closed day holds all its entries,
// one bill and one pickup number for each day closed, and no finalize left pending; and the
// run that takes such backups while a forked station works. Shared by the backup tests of both
// engines. Tests only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/bill_record.h"
#include "data/chart_files.h"
#include "data/finalize_journal.h"
#include "platform/system/file_system.h"
#include "reports/day_close_test_support.h"
#include "reports/finalize.h"
#include "tools/files/files_tool.h"
#include "tools/files/files_test_support.h"

namespace shiplog::files::testing {

// `restored` is the site a restore of backup number `backup` made. The station began on pickup
// record 899 with three entries in its log book, which the first day closed with its own
// `perDay`; each later day closes `perDay` entries.
inline void ExpectARestoredSiteOfWholeDays(const std::string& restored, int perDay, int backup) {
  for (const char* name : {data::kLogFileName, data::kHistoryFileName, data::kBillFileName}) {
    if (!std::filesystem::exists(restored + "/" + name)) continue;
    RunResult check = RunFilesTool({"check", restored + "/" + name});
    EXPECT_EQ(check.code, kExitOk) << name << check.out;
  }
  const auto log = reports::testing::ReadAll<data::ShipmentRecord>(restored, data::kLogFileName);
  const auto history = reports::testing::ReadAll<data::ShipmentRecord>(restored, data::kHistoryFileName);
  const auto bills = reports::testing::ReadAll<data::BillRecord>(restored, data::kBillFileName);
  const std::vector<std::string> logRefs = reports::testing::Refs(log);
  const std::set<std::string> inLog(logRefs.begin(), logRefs.end());
  std::map<int32_t, int> perDayFound;
  for (const data::ShipmentRecord& h : history) {
    EXPECT_EQ(inLog.count(TrimRight(FieldText(h.ReferenceNo))), 0u) << "in both: " << FieldText(h.ReferenceNo);
    const int32_t day = h.PickupRecordNo;  // a copy: the packed field is not aligned for a reference
    ++perDayFound[day];
  }
  for (const auto& [day, count] : perDayFound) {
    if (day == 899) continue;
    // The first day also closes the three entries the site's log book held before.
    EXPECT_EQ(count, day == 900 ? perDay + 3 : perDay) << "day " << day << " in backup " << backup;
  }
  EXPECT_EQ(bills.size(), perDayFound.size() - 1) << backup;
  EXPECT_EQ(reports::testing::StoredSetup(restored).NextPickupRecordNo, 900 + int32_t(perDayFound.size() - 1));
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(restored);
  data::FinalizeJournal journal{};
  bool pending = true;
  EXPECT_EQ(data::ReadFinalizeJournal(*files, journal, pending), 0);
  EXPECT_FALSE(pending) << backup;
}

// A desk of the entering station, with the file system it stands on when that is not the
// desk's own (a database site's); no Desk when it could not be opened.
struct StationDesk {
  std::unique_ptr<sys::FileSystem> Files;
  std::unique_ptr<reports::testing::Desk> Desk;
};

// Gives `station` a zone chart (a first desk opened with `open` makes the missing chart files)
// and exports it to scratch/zones.csv; then forks a station that, day after day, opens a desk
// with `open`, enters the day's packages, closes the day and imports that chart into `station`
// (waiting for any backup under way), while
// this process backs the site up with `backup` into scratch/bN, restores each backup into
// scratch/rN and checks it with ExpectARestoredSiteOfWholeDays, until the station is done.
// At least two backups must have been taken, and the station must have met no failure.
inline void ExpectBackupsWhileAStationWorksToRestoreToWholeDays(
    const std::string& station, const std::string& scratch, const std::function<StationDesk()>& open,
    const std::function<RunResult(const std::string&)>& backup) {
  constexpr int kRounds = 12, kPerDay = 15;
  const std::string zones = scratch + "/zones.csv";
  {
    StationDesk first = open();
    ASSERT_TRUE(first.Desk);
    first.Desk->Start();
    ASSERT_EQ(data::WriteZoneChart(first.Desk->charts), 0);
  }
  {
    RunResult e = RunFilesTool({"export-zones", station});
    ASSERT_EQ(e.code, kExitOk) << e.err;
    std::ofstream(zones) << e.out;
  }
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[0]);
    int failures = 0;
    StationDesk held;
    try {
      for (int round = 0; round < kRounds; ++round) {
        held = open();
        if (!held.Desk) _exit(2);
        reports::testing::Desk& desk = *held.Desk;
        desk.Start();
        for (int i = 0; i < kPerDay; ++i) {
          data::ShipmentRecord e = reports::testing::Entry(std::to_string(1000 + round * kPerDay + i));
          std::string key(11, ' ');
          desk.access.Status = data::InsertRecord(desk.access, desk.logFileName, 0, e, key, sizeof e);
          if (desk.access.Status != 0) ++failures;
        }
        reports::FinalizeOptions options;
        options.BackupDirectory.clear();
        const reports::FinalizeOutcome out = reports::FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(100), options);
        if (!out.Complete) {
          std::fprintf(stderr, "round %d: the finalize did not complete\n", round);
          for (const std::string& line : desk.dialogs.MessageLines) std::fprintf(stderr, "  %s\n", line.c_str());
          ++failures;
        }
        // The import takes the site alone: this station lets go of its files meanwhile.
        held = StationDesk{};
        std::istringstream in;
        std::ostringstream o, err;
        if (RunShiplogFiles({"import-zones", station, zones, "--wait"}, in, o, err) != 0) {
          std::fprintf(stderr, "round %d: import: %s\n", round, err.str().c_str());
          ++failures;
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the entering station stopped: %s\n", e.what());
      if (held.Desk) {
        for (const std::string& line : held.Desk->dialogs.MessageLines) std::fprintf(stderr, "  %s\n", line.c_str());
      }
      ++failures;
    } catch (...) {
      ++failures;
    }
    std::fflush(stderr);
    (void)!write(done[1], "d", 1);
    _exit(failures == 0 ? 0 : 1);
  }
  close(done[1]);
  fcntl(done[0], F_SETFL, O_NONBLOCK);
  int backups = 0;
  for (bool childDone = false; !childDone && backups < 40; ++backups) {
    const std::string out = scratch + "/b" + std::to_string(backups);
    const std::string restored = scratch + "/r" + std::to_string(backups);
    RunResult b = backup(out);
    ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
    RunResult r = RunFilesTool({"restore", out, restored});
    ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
    ExpectARestoredSiteOfWholeDays(restored, kPerDay, backups);
    char c;
    childDone = read(done[0], &c, 1) != -1;  // its word, or the end of the pipe once it is gone
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(done[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GE(backups, 2);
}

}  // namespace shiplog::files::testing
