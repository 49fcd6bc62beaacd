// Test support for the end of the day and the reprint: a working directory with the program's
// files, the real record manager and file system on it, a headless screen, and a ReportContext
// over them, with the files opened the way the program opens them at start-up; records seeded
// and read back through engines of their own. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_services.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports::testing {

// What the run-time error dialog's Escape throws in these tests.
struct QuitRequested {};

// upsshipr.dat with the pickup record number and the two recording settings.
inline void WriteShipperSettings(const std::string& dir, int32_t nextPickupRecordNo, bool history,
                                 bool bills) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.NextPickupRecordNo = nextPickupRecordNo;
  setup.RecordHistory = history ? 1 : 0;
  setup.RecordBills = bills ? 1 : 0;
  setup.CodCharge = MoneyFromCents(250);
  std::ofstream out(dir + "/" + data::kShipperSetupFileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&setup), sizeof setup);
}

// The shipper setup as upsshipr.dat holds it.
inline data::ShipperSetup StoredSetup(const std::string& dir) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  std::ifstream in(dir + "/" + data::kShipperSetupFileName, std::ios::binary);
  in.read(reinterpret_cast<char*>(&setup), sizeof setup);
  return setup;
}

// A log entry: every field filled, so that a copy that changes any byte shows.
inline data::ShipmentRecord Entry(const std::string& ref, const std::string& company = "ACME",
                                  int16_t weight = 10) {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.ReferenceNo, ref);
  SetField(e.Attention, "ANN " + ref);
  SetField(e.Company, company);
  SetField(e.Address, "1 MAIN ST");
  SetField(e.City, "CHICAGO");
  SetField(e.State, "IL");
  SetField(e.Zip, "60601");
  e.Zone = 4;
  e.Weight = weight;
  e.DeclaredValue = MoneyFromDollars(100);
  e.Reserved[0] = 0x5A;
  e.Reserved[23] = 0xA5;
  SetField(e.Instructions, "LEAVE AT DOOR");
  SetField(e.AltControl, "ALT" + ref);
  return e;
}

// `e` as the history stores it for pickup record `no` of day `date`.
inline data::ShipmentRecord Stamped(data::ShipmentRecord e, int32_t no, int32_t date) {
  e.PickupRecordNo = no;
  e.PickupDate = date;
  return e;
}

// Creates a record file in `dir` holding `records` (key 0 taken from the record), through an
// engine of its own that is gone before the test goes on.
template <class R>
void SeedFile(const std::string& dir, const std::string& fileName,
              int16_t (*create)(data::RecordAccess&, std::string&), const std::vector<R>& records) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string name = fileName;
  ASSERT_EQ(create(a, name), 0);
  ASSERT_EQ(data::OpenRecordFile(a, name, 0, sizeof(R), sizeof(R)), 0);
  for (R r : records) {
    std::string key(11, ' ');
    ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, sizeof(R)), 0);
  }
  data::CloseAllRecordFiles(a);
}

inline void SeedLog(const std::string& dir, const std::vector<data::ShipmentRecord>& records) {
  SeedFile(dir, data::kLogFileName, data::CreateLogFile, records);
}

inline void SeedHistory(const std::string& dir, const std::vector<data::ShipmentRecord>& records) {
  SeedFile(dir, data::kHistoryFileName, data::CreateHistoryFile, records);
}

// Every record of a record file in the order of key `keyNumber`, read through an engine of its
// own; empty when the file is missing.
template <class R>
std::vector<R> ReadAll(const std::string& dir, const std::string& fileName, int16_t keyNumber = 0) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string name = fileName;
  std::vector<R> out;
  if (data::OpenRecordFile(a, name, 0, sizeof(R), sizeof(R)) != 0) return out;
  R r;
  std::string key(30, ' ');
  for (data::GetRecord(a, name, keyNumber, r, key, "", "LO"); a.Status == 0;
       data::GetRecord(a, name, keyNumber, r, key, "", "NX")) {
    out.push_back(r);
  }
  data::CloseAllRecordFiles(a);
  return out;
}

inline std::vector<std::string> Refs(const std::vector<data::ShipmentRecord>& records) {
  std::vector<std::string> refs;
  for (const data::ShipmentRecord& r : records) refs.push_back(TrimRight(FieldText(r.ReferenceNo)));
  return refs;
}

inline bool SameBytes(const data::ShipmentRecord& a, const data::ShipmentRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The program's side of the end of the day in one directory: the screen, the files, the record
// manager, the charts and the log book state, and the ReportContext over them. Start() opens
// everything as the program's start-up does; the context's ReopenDataFiles does it again.
class Desk {
 public:
  explicit Desk(const std::string& dir, sys::FileSystem* files = nullptr,
                const recman::RecordManagerOptions& options = {})
      : Desk(dir, files, recman::MakeSqliteRecordManager(dir, options)) {}
  // The same desk on an engine of the test's choosing (the PostgreSQL one, with `files` its
  // database's file system).
  Desk(const std::string& dir, sys::FileSystem* files, std::unique_ptr<recman::RecordManager> manager)
      : dir_(dir),
        ownFiles_(files == nullptr ? sys::MakePosixFileSystem(dir) : nullptr),
        files_(files != nullptr ? *files : *ownFiles_),
        manager_(std::move(manager)),
        screen(terminal),
        dialogs(screen, main),
        access(*manager_),
        charts(files_),
        errors{dialogs, [] { throw QuitRequested{}; }},
        ctx{screen,  dialogs,      main,  access,     charts,      files_,
            printers, errors,      logFileName, currentEntry, currentIndex, historyMode,
            [this] { Reopen(); }} {
    terminal.SetClock(2026, 12, 20, 9, 0, 0);
    tui::InitScreenConfig(screen, main);
    main.HelpRow = 25;
    main.HelpAttr = tui::ColorAttr(0, 7);
  }
  ~Desk() {
    data::CloseAllRecordFiles(access);
    data::CloseChartFiles(charts);
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Loads the charts and opens the log book (made when missing) on its first entry.
  void Start() {
    ASSERT_EQ(data::LoadChartFiles(charts), 0);
    OpenLogBook();
  }
  void Reopen() {
    ++reopens;
    data::CloseAllRecordFiles(access);
    data::CloseChartFiles(charts);
    logFileName = data::kLogFileName;
    historyMode = 0;
    OpenLogBook();
    data::OpenChartFiles(charts);
  }
  // Opens the history as the browse shows it (HistoryMode 1).
  void ShowHistory() {
    data::CloseRecordFile(access, logFileName);
    logFileName = data::kHistoryFileName;
    historyMode = 1;
    data::OpenRecordFile(access, logFileName, 0, 246, 246);
    std::string key(11, ' ');
    data::GetRecord(access, logFileName, 0, currentEntry, key, "", "LO");
  }

  const std::string& Dir() const { return dir_; }
  bool Has(const std::string& name) { return files_.Exists(name); }

 private:
  void OpenLogBook() {
    if (!sys::FileExists(files_, logFileName)) data::CreateLogFile(access, logFileName);
    data::OpenRecordFile(access, logFileName, 0, 246, 246);
    std::string key(11, ' ');
    data::GetRecord(access, logFileName, 0, currentEntry, key, "", "LO");
    if (access.Status != 0) currentEntry = data::BlankShipmentRecord();
  }

  std::string dir_;
  std::unique_ptr<sys::FileSystem> ownFiles_;
  sys::FileSystem& files_;
  std::unique_ptr<recman::RecordManager> manager_;

 public:
  term::HeadlessTerminal terminal;
  tui::Screen screen;
  tui::ScreenConfig main{};
  tui::Dialogs dialogs;
  data::RecordAccess access;
  data::ChartFiles charts;
  printer::TestPrinterPorts printers;
  RuntimeErrorHandler errors;
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord currentEntry{};
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
  int reopens = 0;
  ReportContext ctx;
};

// Message lines 2 .. of the last box, up to the first empty one.
inline std::vector<std::string> BoxLines(const tui::Dialogs& d) {
  std::vector<std::string> lines;
  for (size_t i = 2; i < d.MessageLines.size() && !d.MessageLines[i].empty(); ++i) lines.push_back(d.MessageLines[i]);
  return lines;
}

}  // namespace shiplog::reports::testing
