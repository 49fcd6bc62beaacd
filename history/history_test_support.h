// Test support for the history commands: a scratch directory with the real record manager
// engine seen through a wrapper that can refuse one kind of call and watch every call, a
// headless screen, and a ReportContext over them; history entries and bills seeded and read
// back through engines of their own. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/day_close_test_support.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::history::testing {

// The engine, passed through; calls of operation `Refuse` after the first `Pass` get `Status`
// instead while `Times` is not 0 (negative: always). `Watch`, when set, sees every call's operation before it runs.
class WatchedManager : public recman::RecordManager {
 public:
  explicit WatchedManager(recman::RecordManager& inner) : inner_(inner) {}
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (Watch) Watch(operation);
    if (operation == Refuse && Pass > 0) {
      --Pass;
    } else if (operation == Refuse && Times != 0) {
      if (Times > 0) --Times;
      ++Refused;
      return Status;
    }
    return inner_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                       keyNumber);
  }
  bool Loaded() const override { return inner_.Loaded(); }

  int16_t Refuse = -1;
  int16_t Status = 0;
  int Times = -1;
  int Pass = 0;  // calls of `Refuse` that still go through before the refusals start
  int Refused = 0;
  std::function<void(int16_t)> Watch;

 private:
  recman::RecordManager& inner_;
};

// A history entry of pickup record `no` on `date` ("MM-DD-YYYY").
inline data::ShipmentRecord HistoryEntry(const std::string& ref, int32_t no, const std::string& date) {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.ReferenceNo, ref);
  SetField(e.Company, "ACME " + ref);
  SetField(e.Attention, "ANN " + ref);
  e.Zone = 4;
  e.Weight = 10;
  e.PickupRecordNo = no;
  e.PickupDate = DateToDays(date);
  return e;
}

inline data::BillRecord Bill(int32_t no, const std::string& date, int64_t total) {
  return data::BillRecord{no, DateToDays(date), total};
}

// The record files of a scratch directory are seeded and read back as the end-of-day tests do.
using reports::testing::ReadAll;
using reports::testing::Refs;
using reports::testing::SeedFile;

class HistoryFixture : public ::testing::Test {
 protected:
  HistoryFixture() {
    term.SetClock(2026, 12, 20, 9, 0, 0);
    term.SetIdleLimitMs(3000);
    tui::InitScreenConfig(screen, main);
  }
  ~HistoryFixture() override { data::CloseAllRecordFiles(access); }

  void Script(const std::string& keys) { ASSERT_TRUE(term.PushScript(keys)); }
  std::string Row(int row) const { return term::DisplayRowText(screen.Display(), row); }
  const std::string& Dir() const { return dir.path(); }

  sys::TempDir dir;
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(dir.path());
  std::unique_ptr<recman::RecordManager> engine = recman::MakeSqliteRecordManager(dir.path());
  WatchedManager manager{*engine};
  data::RecordAccess access{manager};
  data::ChartFiles charts{*files};
  term::HeadlessTerminal term;
  tui::Screen screen{term};
  tui::ScreenConfig main{};
  tui::Dialogs dialogs{screen, main};
  int quits = 0;
  reports::RuntimeErrorHandler errors{dialogs, [this] { ++quits; }};
  printer::TestPrinterPorts ports;
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
  int reopens = 0;
  reports::ReportContext context{screen,      dialogs, main,        access,  charts,       *files,
                                 ports,       errors,  logFileName, current, currentIndex, historyMode,
                                 [this] { ++reopens; }};
};

}  // namespace shiplog::history::testing
