// Saving an entry while another station works on the same data directory, in whole-program
// sessions: the default reference number the form offered, taken meanwhile at the other
// station, and the entry just stored, which the other station may change at once.
#include <gtest/gtest.h>

#include <functional>

#include "app/entry_test_support.h"
#include "app/save_entry.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"

namespace shiplog::app {
namespace {

using testing::MakeEntry;
using testing::ReadRecords;

// The program's engine, with a step of the other station run right after the program's first
// call of one operation.
class CueingManager : public recman::RecordManager {
 public:
  CueingManager(recman::RecordManager& inner, int16_t operation, std::function<void()> cue)
      : inner_(inner), operation_(operation), cue_(std::move(cue)) {}
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    const int16_t status =
        inner_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
    if (operation == operation_ && cue_) {
      auto cue = std::move(cue_);
      cue_ = nullptr;
      cue();
    }
    return status;
  }
  bool Loaded() const override { return inner_.Loaded(); }

 private:
  recman::RecordManager& inner_;
  int16_t operation_;
  std::function<void()> cue_;
};

struct ProgramRun {
  explicit ProgramRun(const testing::WorkDir& dir)
      : files(sys::MakePosixFileSystem(dir.path())), engine(recman::MakeSqliteRecordManager(dir.path())) {
    terminal.SetClock(2026, 12, 20, 9, 0, 0);
  }
  void Run(recman::RecordManager& manager, const std::string& script) {
    ASSERT_TRUE(terminal.PushScript(script));
    program = std::make_unique<Shiplog>(terminal, *files, manager, printers, std::vector<std::string>{});
    try {
      RunShiplog(*program);
    } catch (const term::ScriptExhausted&) {
    }
  }

  std::unique_ptr<sys::FileSystem> files;
  std::unique_ptr<recman::RecordManager> engine;
  term::HeadlessTerminal terminal;
  printer::TestPrinterPorts printers;
  std::unique_ptr<Shiplog> program;
};

// The other station (engines and files of its own: a station of its own) stores an entry under
// the default number it takes.
void OtherStationEntersWithTheDefaultNumber(const testing::WorkDir& dir) {
  auto files = sys::MakePosixFileSystem(dir.path());
  data::ChartFiles charts(*files);
  ASSERT_EQ(data::LoadChartFiles(charts), 0);
  int64_t taken = 0;
  ASSERT_EQ(data::TakeDefaultReference(charts, taken), 0);
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  ASSERT_EQ(data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength), 0);
  data::ShipmentRecord e = MakeEntry(DefaultReferenceText(taken), "OTHERCO");
  std::string key(11, ' ');
  ASSERT_EQ(data::InsertRecord(a, log, 0, e, key, data::kShipmentRecordLength), 0);
  data::CloseAllRecordFiles(a);
}

const std::string kAddress = "ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>";

TEST(SaveEntryStations, TheOfferedDefaultNumberTakenAtAnotherStationGivesTheEntryTheNextOne) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  // The form offers 1001, which is not in the log when the reference field is left; while the
  // operator types the address, the other station stores 1001.
  bool cued = false;
  CueingManager manager(*run.engine, recman::kOpGetEqual, [&] {
    cued = true;
    OtherStationEntersWithTheDefaultNumber(dir);
  });
  run.Run(manager, "<F8><Enter>" + kAddress + "<Enter>10<F10>");
  ASSERT_TRUE(cued);
  const auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(TrimRight(FieldText(log[0].ReferenceNo)), "1001");
  EXPECT_EQ(TrimRight(FieldText(log[0].Company)), "OTHERCO");
  EXPECT_EQ(TrimRight(FieldText(log[1].ReferenceNo)), "1002");
  EXPECT_EQ(TrimRight(FieldText(log[1].Company)), "ACME");
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1003));
  EXPECT_EQ(Money{run.program->Charts.ShipperSetup.DefaultRefNo}, MoneyFromDollars(1003));
}

// Another station (a process of its own) saves the US zone chart and the shipper settings
// between two packages of this one: the next package takes its zone from the chart as saved,
// not from the copy this station read at start-up, and the settings as saved stay when this
// station takes the next default number.
TEST(SaveEntryStations, ChartsSavedAtAnotherStationHoldForTheNextPackage) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  bool cued = false;
  CueingManager manager(*run.engine, recman::kOpInsert, [&] {
    cued = true;
    recman::testing::OtherStation other([&](recman::testing::StationChannel&) {
      auto files = sys::MakePosixFileSystem(dir.path());
      data::ChartFiles charts(*files);
      if (data::LoadChartFiles(charts) != 0) return 10;
      charts.ZoneChart[0].GroundZone = 5;
      if (data::WriteZoneChart(charts) != 0) return 11;
      charts.ShipperSetup.CodCharge = MoneyFromCents(600);
      return data::WriteShipperSetup(charts) == 0 ? 0 : 12;
    });
    EXPECT_EQ(other.Wait(), 0);
  });
  const std::string entry = "<F8><Enter>" + kAddress + "<Enter>10<F10>";
  run.Run(manager, entry + entry);
  ASSERT_TRUE(cued);
  const auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(TrimRight(FieldText(log[0].ReferenceNo)), "1001");
  EXPECT_EQ(int16_t{log[0].Zone}, 4);
  EXPECT_EQ(TrimRight(FieldText(log[1].ReferenceNo)), "1002");
  EXPECT_EQ(int16_t{log[1].Zone}, 5);
  EXPECT_EQ(Money{run.program->Charts.ShipperSetup.CodCharge}, MoneyFromCents(600));
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1003));
}

TEST(SaveEntryStations, AnEntryJustStoredIsNotHeldFromTheOtherStations) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  run.Run(*run.engine, "<F8><Enter>" + kAddress + "<Enter>10<F10>");
  ASSERT_EQ(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).size(), 1u);
  // The program sits on the log book after the save; another station locks and changes the entry.
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  ASSERT_EQ(data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength), 0);
  data::ShipmentRecord e = data::BlankShipmentRecord();
  std::string key = "1001";
  ASSERT_EQ(data::GetRecord(a, log, 0, e, key, "NOWAIT", "EQ"), 0);
  SetField(e.Company, "ACME WAREHOUSE");
  key = "1001";
  EXPECT_EQ(data::UpdateRecord(a, log, 0, e, key, data::kShipmentRecordLength), 0);
  data::CloseAllRecordFiles(a);
}

}  // namespace
}  // namespace shiplog::app
