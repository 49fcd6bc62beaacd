// Two stations on one data directory and the record manager error dialog between them: the
// dialog's RETURN stores an entry once the other station has let go of it. The other station is
// a forked process with an engine of its own.
#include "reports/record_manager_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tui/screen.h"

namespace shiplog::reports {
namespace {

using namespace data;
using recman::testing::OtherStation;
using recman::testing::StationChannel;

ShipmentRecord Entry(const std::string& ref) {
  ShipmentRecord e = BlankShipmentRecord();
  SetField(e.ReferenceNo, ref);
  SetField(e.Company, "ACME");
  return e;
}

// The other station holds the entry an update is for; the dialog shows 84, the other station
// lets go meanwhile, and RETURN stores the update.
TEST(StationsRetry, ReturnInTheErrorDialogStoresTheWriteOnceTheOtherStationLetGo) {
  sys::TempDir dir;
  {
    auto manager = recman::MakeSqliteRecordManager(dir.path());
    RecordAccess a(*manager);
    std::string log = kLogFileName;
    ASSERT_EQ(CreateLogFile(a, log), 0);
    ASSERT_EQ(OpenRecordFile(a, log, 0, kShipmentRecordLength, kShipmentRecordLength), 0);
    ShipmentRecord e = Entry("1001");
    std::string key(11, ' ');
    ASSERT_EQ(InsertRecord(a, log, 0, e, key, kShipmentRecordLength), 0);
    CloseAllRecordFiles(a);
  }
  OtherStation other([&](StationChannel& ch) {
    auto manager = recman::MakeSqliteRecordManager(dir.path());
    RecordAccess a(*manager);
    std::string log = kLogFileName;
    if (OpenRecordFile(a, log, 0, kShipmentRecordLength, kShipmentRecordLength) != 0) return 10;
    ShipmentRecord e = BlankShipmentRecord();
    std::string key = "1001";
    if (GetRecord(a, log, 0, e, key, "NOWAIT", "EQ") != 0) return 11;
    ch.Tell('L');
    ch.Await();
    CloseAllRecordFiles(a);
    ch.Tell('U');
    ch.Await();
    return 0;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'L');

  term::HeadlessTerminal terminal;
  terminal.SetIdleLimitMs(5 * 60 * 1000);
  terminal.SetClock(2026, 12, 20, 9, 0, 0);
  tui::Screen screen(terminal);
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  RecordAccess a(*manager);
  std::string log = kLogFileName;
  ASSERT_EQ(OpenRecordFile(a, log, 0, kShipmentRecordLength, kShipmentRecordLength), 0);
  std::string error;
  ASSERT_TRUE(terminal.PushScript("<Wait 100><Enter>", &error)) << error;
  std::vector<int16_t> statuses;
  ShipmentRecord changed = Entry("1001");
  SetField(changed.Company, "ACME WAREHOUSE");
  const int16_t result = WriteWithRetry(screen, a, log, [&] {
    ShipmentRecord stored = BlankShipmentRecord();
    std::string key = "1001";
    if (GetRecord(a, log, 0, stored, key, "", "EQ") != 0) return a.Status;
    std::string newKey = "1001";
    const int16_t status = UpdateRecord(a, log, 0, changed, newKey, kShipmentRecordLength);
    statuses.push_back(status);
    if (statuses.size() == 1) {
      // While the dialog is up, the operator at the other station finishes with the entry.
      other.Say('u');
      if (other.Hear() != 'U') return int16_t{-1};
    }
    return status;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(statuses, (std::vector<int16_t>{recman::kRecordInUse, 0}));
  ShipmentRecord stored = BlankShipmentRecord();
  std::string key = "1001";
  ASSERT_EQ(GetRecord(a, log, 0, stored, key, "", "EQ"), 0);
  EXPECT_EQ(TrimRight(FieldText(stored.Company)), "ACME WAREHOUSE");
  other.Say('x');
  EXPECT_EQ(other.Wait(), 0);
}

}  // namespace
}  // namespace shiplog::reports
