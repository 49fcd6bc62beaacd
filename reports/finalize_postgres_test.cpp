// The end of the day on a site kept in a PostgreSQL database: the history, the bill, the next
// pickup record number and the removal of the log book all go through the database's record
// files and plain files, as on a data directory.
#include <gtest/gtest.h>

#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_test_support.h"
#include "reports/day_close_test_support.h"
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

TEST(FinalizeDayOnPostgres, TheDayClosesInTheDatabaseAndTheLogBookIsMadeAgain) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  const std::string& conninfo = schema.conninfo();
  sys::TempDir station;
  std::string error;
  std::unique_ptr<sys::FileSystem> files = recman::MakePostgresFileSystem(conninfo, station.path(), error);
  ASSERT_TRUE(files) << error;

  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.NextPickupRecordNo = 12345678;
  setup.RecordHistory = 1;
  setup.RecordBills = 1;
  {
    std::unique_ptr<sys::File> f;
    ASSERT_EQ(files->Open(data::kShipperSetupFileName, true, f), sys::kErrNone);
    ASSERT_EQ(f->WriteAt(0, &setup, sizeof setup), sys::kErrNone);
  }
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

}  // namespace
}  // namespace shiplog::reports
