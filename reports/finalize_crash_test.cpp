// The end of the day killed part way: a child process runs the finalize on the day's files and
// kills itself with SIGKILL at one point of it; the files it leaves hold every entry in the log
// book, in the history or in both. Then a second run in this process (a finalize typed with
// another date and revenue, or the start-up's resume) closes the day: every entry in the
// history once, under the number and date first confirmed, one bill with the first revenue, the
// number advanced once, the log book empty and the journal gone. Each point is tried with a
// finalize given the manifest's entries, as the command gives them (the journal lists them), and
// with one given none (the log book is the day, as for a journal of the first form).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "reports/day_close_test_support.h"
#include "reports/finalize.h"

namespace shiplog::reports {
namespace {

using testing::Desk;
using testing::Entry;
using testing::ReadAll;
using testing::Refs;
using testing::SameBytes;
using testing::SeedHistory;
using testing::SeedLog;
using testing::Stamped;
using testing::StoredSetup;
using testing::WriteShipperSettings;

using P = FinalizePoint;

constexpr int32_t kNumber = 40000000;
constexpr int32_t kFirstDate = 2460861;   // 07-04-2025, by hand from 01-01-2000 = 2451545
constexpr int32_t kSecondDate = 2452308;  // 02-02-2002: 366 + 365 + 31 + 1 days after 01-01-2000
constexpr Money kFirstRevenue = 1234500;
constexpr Money kSecondRevenue = 99900;
constexpr int kEntries = 7;
constexpr int kBatch = 3;

std::string RefOf(int i) { return std::to_string(5000 + i); }

std::vector<data::ShipmentRecord> DayEntries() {
  std::vector<data::ShipmentRecord> v;
  for (int i = kEntries; i >= 1; --i) v.push_back(Entry(RefOf(i)));  // stored out of order
  return v;
}

// The day's entries as the manifest lists them: reference numbers as stored.
std::vector<std::string> ManifestEntries() {
  std::vector<std::string> v;
  for (int i = 1; i <= kEntries; ++i) {
    std::string ref = RefOf(i);
    ref.resize(data::kReferenceNoLength, ' ');
    v.push_back(ref);
  }
  return v;
}

FinalizeOutcome Finalize(ReportContext& ctx, const char* date, Money revenue, bool listed,
                         const FinalizeOptions& options) {
  return listed ? FinalizeDay(ctx, date, revenue, ManifestEntries(), options)
                : FinalizeDay(ctx, date, revenue, options);
}

// An entry of an earlier day whose reference number one of today's entries repeats.
const data::ShipmentRecord kEarlier = Stamped(Entry(RefOf(3), "EARLIER CO"), 39999999, 2451545);

FinalizeOptions KillAt(P point, int occurrence) {
  FinalizeOptions options;
  options.BatchSize = kBatch;
  options.ProgressEvery = 1;
  auto hits = std::make_shared<int>(0);
  options.AtPoint = [point, occurrence, hits](P p) {
    if (p == point && ++*hits == occurrence) raise(SIGKILL);
  };
  return options;
}

// Runs the first finalize in a child that dies at the point; true when it died there.
bool FinalizeKilledAt(const std::string& dir, P point, int occurrence, bool listed) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    {
      Desk desk(dir);
      if (data::LoadChartFiles(desk.charts) != 0) _exit(3);
      desk.Reopen();
      desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Enter>");
      Finalize(desk.ctx, "07-04-2025", kFirstRevenue, listed, KillAt(point, occurrence));
    }
    _exit(2);  // the point never came
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct CrashCase {
  const char* What;
  P Point;
  int Occurrence;
  bool Duplicate = false;  // the history already holds an earlier day's entry under one reference
  bool StartUp = false;    // the second run is the start-up's resume instead of a finalize
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.What; }

class FinalizeCrash : public ::testing::TestWithParam<CrashCase> {};

void CheckCrash(const CrashCase& c, bool listed) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), kNumber, true, true);
  if (c.Duplicate) SeedHistory(dir.path(), {kEarlier});
  SeedLog(dir.path(), DayEntries());
  ASSERT_TRUE(FinalizeKilledAt(dir.path(), c.Point, c.Occurrence, listed)) << "the child did not die at the point";

  // What the kill left: each entry in the log book unchanged, or in the history as this day's
  // copy, or both; the repeated reference only in the log book.
  const auto historyAfterKill = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  const auto logAfterKill = ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName);
  for (int i = 1; i <= kEntries; ++i) {
    bool inLog = false, inHistory = false;
    for (const auto& e : logAfterKill) inLog |= SameBytes(e, Entry(RefOf(i)));
    for (const auto& h : historyAfterKill) inHistory |= SameBytes(h, Stamped(Entry(RefOf(i)), kNumber, kFirstDate));
    EXPECT_TRUE(inLog || inHistory) << RefOf(i) << " is lost";
    if (c.Duplicate && i == 3) {
      EXPECT_TRUE(inLog) << "the repeated reference left the log book";
    }
  }

  // The second run. Killed after the journal was removed, the day is closed already, and the
  // log book (empty, or holding the repeated entry) is the next day's.
  const bool beforeJournal = c.Point == P::Started;
  if (c.Point != P::JournalRemoved) {
    Desk desk(dir.path());
    desk.Start();
    desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Enter><Wait 100><Enter>");
    FinalizeOptions options;
    options.BatchSize = kBatch;
    const FinalizeOutcome out = c.StartUp ? ResumeFinalize(desk.ctx, options)
                                          : Finalize(desk.ctx, "02-02-2002", kSecondRevenue, listed, options);
    EXPECT_EQ(out.Resumed, !beforeJournal);
    EXPECT_TRUE(out.Complete);
    // Each entry still in the log book is taken once: stored now, or found stored.
    const int64_t dayEntriesLeft = static_cast<int64_t>(logAfterKill.size()) - (c.Duplicate ? 1 : 0);
    EXPECT_EQ(out.Copied + out.AlreadyStored, dayEntriesLeft);
    EXPECT_EQ(out.StayedDuplicate, c.Duplicate ? 1 : 0);
  }

  const int32_t date = beforeJournal ? kSecondDate : kFirstDate;
  const Money revenue = beforeJournal ? kSecondRevenue : kFirstRevenue;
  const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  std::vector<std::string> expected;
  for (int i = 1; i <= kEntries; ++i) expected.push_back(RefOf(i));
  ASSERT_EQ(Refs(history), expected);
  for (const auto& h : history) {
    const std::string ref = TrimRight(FieldText(h.ReferenceNo));
    if (c.Duplicate && ref == RefOf(3)) {
      EXPECT_TRUE(SameBytes(h, kEarlier));
    } else {
      EXPECT_TRUE(SameBytes(h, Stamped(Entry(ref), kNumber, date))) << ref;
    }
  }
  const auto log = ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName);
  if (c.Duplicate) {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(SameBytes(log[0], Entry(RefOf(3))));
  } else {
    EXPECT_TRUE(log.empty());
  }
  const auto bills = ReadAll<data::BillRecord>(dir.path(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(bills[0].BillPickupRecordNo, kNumber);
  EXPECT_EQ(bills[0].BillPickupDate, date);
  EXPECT_EQ(bills[0].BillTotal, revenue);
  EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, kNumber + 1);
  auto files = sys::MakePosixFileSystem(dir.path());
  EXPECT_FALSE(files->Exists(data::kFinalizeJournalFileName));
}

TEST_P(FinalizeCrash, NothingLostNothingTwiceOneBillOneAdvance) { CheckCrash(GetParam(), false); }

TEST_P(FinalizeCrash, TheManifestsEntriesNothingLostNothingTwiceOneBillOneAdvance) {
  CheckCrash(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPoint, FinalizeCrash,
    ::testing::Values(CrashCase{"BeforeTheJournal", P::Started, 1},
                      CrashCase{"JournalWritten", P::JournalWritten, 1},
                      CrashCase{"FirstInsertOfTheFirstBatch", P::EntryInserted, 1},
                      CrashCase{"InsideTheSecondBatch", P::EntryInserted, 5},
                      CrashCase{"InsideTheLastBatch", P::EntryInserted, 7},
                      CrashCase{"FirstBatchCommitted", P::BatchCommitted, 1},
                      CrashCase{"SecondBatchCommitted", P::BatchCommitted, 2},
                      CrashCase{"CopyFinished", P::CopyFinished, 1},
                      CrashCase{"BillStored", P::BillStored, 1},
                      CrashCase{"NumberAdvanced", P::NumberAdvanced, 1},
                      CrashCase{"FilesClosed", P::FilesClosed, 1},
                      CrashCase{"LogBookDeleted", P::LogBookDeleted, 1},
                      CrashCase{"JournalRemoved", P::JournalRemoved, 1},
                      CrashCase{"InsideABatchThenStartUp", P::EntryInserted, 5, false, true},
                      CrashCase{"NumberAdvancedThenStartUp", P::NumberAdvanced, 1, false, true},
                      CrashCase{"LogBookDeletedThenStartUp", P::LogBookDeleted, 1, false, true},
                      CrashCase{"DuplicateInsideTheCopy", P::EntryInserted, 4, true},
                      CrashCase{"DuplicateCopyFinished", P::CopyFinished, 1, true},
                      CrashCase{"DuplicateFirstRemoval", P::EntryRemoved, 1, true},
                      CrashCase{"DuplicateInsideTheSecondRemovalBatch", P::EntryRemoved, 4, true},
                      CrashCase{"DuplicateRemovalCommitted", P::RemovalCommitted, 1, true},
                      CrashCase{"DuplicateBillStored", P::BillStored, 1, true},
                      CrashCase{"DuplicateJournalRemoved", P::JournalRemoved, 1, true},
                      CrashCase{"DuplicateRemovalThenStartUp", P::EntryRemoved, 4, true, true}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace shiplog::reports
