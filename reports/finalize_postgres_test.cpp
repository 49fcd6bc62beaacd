// The end of the day on a site kept in a PostgreSQL database: the history, the bill, the next
// pickup record number and the removal of the log book all go through the database's record
// files and plain files, as on a data directory.
#include <gtest/gtest.h>

#include <set>

#include "reports/record_manager_error.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/recman/station_test_support.h"
#include "reports/day_close_test_support.h"
#include "reports/entering_station_test_support.h"
#include "reports/finalize.h"

namespace shiplog::reports {
namespace {

using namespace testing;

template <class R>
std::vector<R> ReadAllFrom(recman::RecordManager& manager, const std::string& fileName) {
  data::RecordAccess a(manager);
  std::string name = fileName;
  std::vector<R> out;
  if (data::OpenRecordFile(a, name, 0, sizeof(R), sizeof(R)) != 0) return out;
  R r;
  std::string key(30, ' ');
  for (data::GetRecord(a, name, 0, r, key, "", "LO"); a.Status == 0; data::GetRecord(a, name, 0, r, key, "", "NX")) {
    out.push_back(r);
  }
  data::CloseAllRecordFiles(a);
  return out;
}

// A site kept in a fresh PostgreSQL schema, seen from a station directory of its own, and the
// site's file services.
struct PostgresSite {
  recman::testing::TestSchema schema;
  sys::TempDir station;
  std::unique_ptr<sys::FileSystem> files;

  // Opens the file services and writes upsshipr.dat with the pickup record number and the two
  // recording settings; a fatal failure when there is no server or the file cannot be written.
  void Open(int32_t nextPickupRecordNo, bool history, bool bills) {
    ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
    std::string error;
    files = recman::MakePostgresFileSystem(schema.conninfo(), station.path(), error);
    ASSERT_TRUE(files) << error;
    data::ShipperSetup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.NextPickupRecordNo = nextPickupRecordNo;
    setup.RecordHistory = history ? 1 : 0;
    setup.RecordBills = bills ? 1 : 0;
    std::unique_ptr<sys::File> f;
    ASSERT_EQ(files->Open(data::kShipperSetupFileName, true, f), sys::kErrNone);
    ASSERT_EQ(f->WriteAt(0, &setup, sizeof setup), sys::kErrNone);
  }
};

TEST(FinalizeDayOnPostgres, TheDayClosesInTheDatabaseAndTheLogBookIsMadeAgain) {
  PostgresSite site;
  ASSERT_NO_FATAL_FAILURE(site.Open(12345678, true, true));
  const std::string& conninfo = site.schema.conninfo();
  const sys::TempDir& station = site.station;
  const std::unique_ptr<sys::FileSystem>& files = site.files;
  {
    auto seed = recman::MakePostgresRecordManager(conninfo);
    data::RecordAccess a(*seed);
    std::string name = data::kLogFileName;
    ASSERT_EQ(data::CreateLogFile(a, name), 0);
    ASSERT_EQ(data::OpenRecordFile(a, name, 0, 246, 246), 0);
    for (data::ShipmentRecord r : {Entry("1003"), Entry("1001"), Entry("1002")}) {
      std::string key(11, ' ');
      ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, 246), 0);
    }
    data::CloseAllRecordFiles(a);
  }

  Desk desk(station.path(), files.get(), recman::MakePostgresRecordManager(conninfo));
  desk.Start();
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(432150));
  EXPECT_TRUE(out.Complete);
  EXPECT_EQ(out.Copied, 3);
  EXPECT_TRUE(out.BillStored);
  EXPECT_TRUE(out.LogBookGone);
  EXPECT_EQ(out.LogBookDeleteError, 0);
  EXPECT_TRUE(BoxLines(desk.dialogs).empty()) << BoxLines(desk.dialogs)[0];
  EXPECT_FALSE(desk.Has(data::kLogFileName));
  EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));
  EXPECT_TRUE(desk.Has(data::kHistoryFileName));
  EXPECT_EQ(desk.charts.ShipperSetup.NextPickupRecordNo, 12345679);

  auto other = recman::MakePostgresRecordManager(conninfo);
  EXPECT_EQ(Refs(ReadAllFrom<data::ShipmentRecord>(*other, data::kHistoryFileName)),
            (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(ReadAllFrom<data::BillRecord>(*other, data::kBillFileName).size(), 1u);
  data::ShipperSetup stored;
  {
    std::unique_ptr<sys::File> f;
    ASSERT_EQ(files->Open(data::kShipperSetupFileName, false, f), sys::kErrNone);
    size_t got = 0;
    ASSERT_EQ(f->ReadAt(0, &stored, sizeof stored, got), sys::kErrNone);
    ASSERT_EQ(got, sizeof stored);
  }
  EXPECT_EQ(stored.NextPickupRecordNo, 12345679);

  // The program reopens its files: the log book is made again, empty, in the database.
  desk.ctx.ReopenDataFiles();
  EXPECT_TRUE(desk.Has(data::kLogFileName));
  EXPECT_TRUE(ReadAllFrom<data::ShipmentRecord>(*other, data::kLogFileName).empty());
  // Nothing of the site landed in the station's directory.
  for (const auto& e : std::filesystem::directory_iterator(station.path())) {
    EXPECT_TRUE(e.is_directory()) << e.path();
  }
}

// Another station on its own machine, as far as the database can tell, keeps entering packages
// with the log book open from before the finalize until after it: every entry ends in the closed
// day or stays in the log book, in exactly one of them; none is lost with a log book removed
// under it, and the pickup record number advances once.
TEST(FinalizeDayOnPostgres, AFinalizeWhileAnotherStationEntersPackagesLosesNoneAndTakesNoneTwice) {
  constexpr int16_t kLength = data::kShipmentRecordLength;
  for (const bool history : {true, false}) {
    SCOPED_TRACE(history);
    PostgresSite site;
    ASSERT_NO_FATAL_FAILURE(site.Open(900, history, true));
    const std::string& conninfo = site.schema.conninfo();
    const sys::TempDir& station = site.station;
    const std::unique_ptr<sys::FileSystem>& files = site.files;
    std::set<std::string> all;
    {
      auto seed = recman::MakePostgresRecordManager(conninfo);
      data::RecordAccess a(*seed);
      std::string name = data::kLogFileName;
      ASSERT_EQ(data::CreateLogFile(a, name), 0);
      ASSERT_EQ(data::OpenRecordFile(a, name, 0, kLength, kLength), 0);
      for (int i = 1000; i < 1100; ++i) {
        data::ShipmentRecord r = Entry(std::to_string(i));
        std::string key(11, ' ');
        ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, kLength), 0);
        all.insert(std::to_string(i));
      }
      data::CloseAllRecordFiles(a);
    }
    EnteringStation other([&] { return recman::MakePostgresRecordManager(conninfo); }, 5010);
    ASSERT_TRUE(other.Started());
    ASSERT_NO_FATAL_FAILURE(other.HearReady(11));

    std::set<std::string> log;
    FinalizeOutcome out;
    {
      Desk desk(station.path(), files.get(), recman::MakePostgresRecordManager(conninfo));
      desk.Start();
      FinalizeOptions options;
      options.BatchSize = 25;
      other.AtEveryPoint(options);
      out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), options);
      EXPECT_EQ(other.Stop(), 0);
      all.insert(other.entered().begin(), other.entered().end());
      EXPECT_EQ(desk.charts.ShipperSetup.NextPickupRecordNo, 901);
    }
    EXPECT_TRUE(out.Complete);
    EXPECT_EQ(out.Stayed(), 0);
    auto reader = recman::MakePostgresRecordManager(conninfo);
    log = RefSet(ReadAllFrom<data::ShipmentRecord>(*reader, data::kLogFileName));
    for (int i = 1000; i < 1100; ++i) EXPECT_EQ(log.count(std::to_string(i)), 0u) << i;
    for (int i = 5000; i <= 5010; ++i) EXPECT_EQ(log.count(std::to_string(i)), 0u) << i;
    EXPECT_FALSE(log.empty());  // the last ones came after the day was read
    if (history) {
      const auto stored = ReadAllFrom<data::ShipmentRecord>(*reader, data::kHistoryFileName);
      const std::set<std::string> closed = RefSet(stored);
      EXPECT_EQ(closed.size(), stored.size());
      for (const std::string& ref : all) EXPECT_EQ(closed.count(ref) + log.count(ref), 1u) << ref;
      EXPECT_EQ(out.Copied, static_cast<int64_t>(closed.size()));
    } else {
      for (const std::string& ref : log) EXPECT_EQ(all.count(ref), 1u) << ref;
    }
  }
}

// An entry stored and its log book closed again after the day was read, by a station that
// then quit: the log book is not removed with it (nobody has it open, but a record refused by
// the removal keeps the file), and the entry stays for the next day.
TEST(FinalizeDayOnPostgres, AnEntryStoredAfterTheDayWasReadStaysForTheNextDay) {
  PostgresSite site;
  ASSERT_NO_FATAL_FAILURE(site.Open(900, false, false));
  const std::string& conninfo = site.schema.conninfo();
  const sys::TempDir& station = site.station;
  const std::unique_ptr<sys::FileSystem>& files = site.files;
  auto enter = [&](const std::string& ref, bool create) {
    auto manager = recman::MakePostgresRecordManager(conninfo);
    data::RecordAccess a(*manager);
    std::string name = data::kLogFileName;
    if (create) {
      ASSERT_EQ(data::CreateLogFile(a, name), 0);
    }
    ASSERT_EQ(data::OpenRecordFile(a, name, 0, 246, 246), 0);
    data::ShipmentRecord r = Entry(ref);
    std::string key(11, ' ');
    ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, 246), 0);
    data::CloseAllRecordFiles(a);
  };
  enter("1001", true);
  enter("1002", false);
  Desk desk(station.path(), files.get(), recman::MakePostgresRecordManager(conninfo));
  desk.Start();
  FinalizeOptions options;
  options.AtPoint = [&](FinalizePoint point) {
    if (point == FinalizePoint::FilesClosed) enter("2001", false);
  };
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(100), options);
  EXPECT_TRUE(out.Complete);
  auto reader = recman::MakePostgresRecordManager(conninfo);
  EXPECT_EQ(Refs(ReadAllFrom<data::ShipmentRecord>(*reader, data::kLogFileName)), (std::vector<std::string>{"2001"}));
}

// The server connection is lost while the history is stored (its sessions ended, as when the
// server is stopped and started again): nothing is lost, and the box counts the entries that are
// really in the log book afterwards, not only those the copy got to try.
TEST(FinalizeDayOnPostgres, TheBoxCountsWhatStayedAfterALostServer) {
  constexpr int16_t kLength = data::kShipmentRecordLength;
  constexpr int kEntries = 300;
  PostgresSite site;
  ASSERT_NO_FATAL_FAILURE(site.Open(900, true, true));
  const std::string& conninfo = site.schema.conninfo();
  {
    auto seed = recman::MakePostgresRecordManager(conninfo);
    data::RecordAccess a(*seed);
    std::string name = data::kLogFileName;
    ASSERT_EQ(data::CreateLogFile(a, name), 0);
    ASSERT_EQ(data::OpenRecordFile(a, name, 0, kLength, kLength), 0);
    ASSERT_EQ(data::BeginTransaction(a), 0);
    for (int i = 0; i < kEntries; ++i) {
      data::ShipmentRecord r = Entry(std::to_string(10000 + i));
      std::string key(11, ' ');
      ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, kLength), 0);
    }
    ASSERT_EQ(data::EndTransaction(a), 0);
    data::CloseAllRecordFiles(a);
  }
  const std::string app = "finalizing_" + site.schema.name();
  std::vector<std::string> lines;
  FinalizeOutcome out;
  {
    Desk desk(site.station.path(), site.files.get(),
              recman::MakePostgresRecordManager(conninfo + " application_name=" + app));
    desk.Start();
    FinalizeOptions options;
    options.BatchSize = 50;
    // The sessions end in the third batch, and again once that batch is over: the server is
    // still away when the copy reads on in the log book.
    int inserted = 0;
    bool lost = false, lostAgain = false;
    auto loseServer = [&] {
      PGresult* r = PQexec(site.schema.admin(), ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                                 " WHERE application_name = '" + app + "'").c_str());
      EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
      PQclear(r);
    };
    options.AtPoint = [&](FinalizePoint point) {
      if (point == FinalizePoint::EntryInserted && ++inserted == 120) {
        loseServer();
        lost = true;
      } else if (point == FinalizePoint::BatchCommitted && lost && !lostAgain) {
        loseServer();
        lostAgain = true;
      }
    };
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += "<Wait 100><Enter>";
    desk.terminal.PushScript(keys);
    // The day as the manifest listed it, as the command passes it: the journal with its list
    // goes into the database too.
    std::vector<std::string> listed;
    for (int i = 0; i < kEntries; ++i) listed.push_back(std::to_string(10000 + i) + "      ");
    out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), listed, options);
    lines = BoxLines(desk.dialogs);
    EXPECT_TRUE(lostAgain);
    data::FinalizeJournal journal{};
    EXPECT_TRUE(FinalizePending(desk.ctx, &journal));
    EXPECT_EQ(journal.Listed, 1);
  }
  auto reader = recman::MakePostgresRecordManager(conninfo);
  const auto log = ReadAllFrom<data::ShipmentRecord>(*reader, data::kLogFileName);
  const auto history = ReadAllFrom<data::ShipmentRecord>(*reader, data::kHistoryFileName);
  ASSERT_GT(log.size(), 0u);
  std::set<std::string> seen;
  for (const std::string& ref : Refs(log)) seen.insert(ref);
  for (const std::string& ref : Refs(history)) EXPECT_TRUE(seen.insert(ref).second) << ref << " is in both files";
  EXPECT_EQ(seen.size(), static_cast<size_t>(kEntries));  // nothing lost
  EXPECT_EQ(out.Stayed(), static_cast<int64_t>(log.size()));
  EXPECT_EQ(out.Copied, static_cast<int64_t>(history.size()));
  ASSERT_FALSE(lines.empty());
  // The last box is the one that names the entries that stayed, or a later one about the log
  // book; either way the count of the first is the log book's.
  EXPECT_EQ(out.StayedUnwritten, static_cast<int64_t>(log.size()));
  bool counted = false;
  for (const std::string& line : lines) {
    counted = counted || line == std::to_string(log.size()) + " entries stayed in the log book.";
  }
  EXPECT_TRUE(counted) << lines[0];
  EXPECT_FALSE(out.Complete);  // the log book was not read to its end: the day stays open

  // With the server back, the next start-up completes the day: every entry in the history once.
  Desk next(site.station.path(), site.files.get(), recman::MakePostgresRecordManager(conninfo));
  next.Start();
  next.terminal.PushScript("<Wait 100><Enter>");
  const FinalizeOutcome resumed = ResumeFinalize(next.ctx);
  EXPECT_TRUE(resumed.Complete);
  EXPECT_EQ(resumed.Copied + resumed.AlreadyStored, static_cast<int64_t>(log.size()));
  EXPECT_EQ(ReadAllFrom<data::ShipmentRecord>(*reader, data::kHistoryFileName).size(),
            static_cast<size_t>(kEntries));
  EXPECT_TRUE(ReadAllFrom<data::ShipmentRecord>(*reader, data::kLogFileName).empty());
}

}  // namespace
}  // namespace shiplog::reports
