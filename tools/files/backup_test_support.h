// What a site restored from a backup must hold when the backup was taken while a station kept
// entering packages, finalizing days and importing charts: every record file passes check, no
// package is both in the log book and in the history, every closed day holds all its entries,
// one bill and one pickup number for each day closed, and no finalize left pending. Shared by
// the backup tests of both engines. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/bill_record.h"
#include "data/finalize_journal.h"
#include "platform/system/file_system.h"
#include "reports/day_close_test_support.h"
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

}  // namespace shiplog::files::testing
