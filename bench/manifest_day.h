// The manifest benchmarks' day (shiplog-bench print and render): a log book of a day's mix of
// packages loaded with the shiplog-files library, and the chart files that price it, with the
// standard printer on LPT1, Epson. Benchmarks only.
#pragma once

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/printer_port.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tools/files/files_tool.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {

inline constexpr int kManifestDayEntries = 10000;

// A day's mix: ground zones 2 to 8 and the air, 3 Day and Canadian zones, weights 1 to 70,
// letters, residential, COD, declared value, call tags and Ground Track.
inline std::string ManifestDayCsv(int count) {
  static const int kZones[] = {2, 3, 4, 5, 6, 7, 8, 12, 14, 22, 24, 34, 52, 87};
  std::string csv =
      "ReferenceNo,Attention,Company,Address,City,State,Zip,Residential,Zone,Weight,Oversize,"
      "DeclaredValue,CodAmount,CallTag,GroundTrac\r\n";
  char row[256];
  for (int i = 0; i < count; ++i) {
    const int zone = kZones[i % 14];
    const int weight = i % 23 == 0 && zone >= 12 && zone <= 24 ? 99 : 1 + i % 70;
    std::snprintf(row, sizeof row,
                  "R%09d,NAME %d,COMPANY %d,%d MAIN ST,SPRINGFIELD,IL,62701,%d,%d,%d,%d,%d.00,%d.00,%d,%d\r\n",
                  i, i % 997, i % 313, i % 500, i % 3 == 0, zone, weight, i % 17 == 0, i % 11 == 0 ? 250 : 0,
                  i % 13 == 0 ? 45 : 0, i % 29 == 0, i % 7 == 0);
    csv += row;
  }
  return csv;
}

inline bool LoadManifestDay(const std::string& file, const std::string& csv) {
  std::istringstream in(csv);
  std::ostringstream out, err;
  const int code = files::RunShiplogFiles({"load", file}, in, out, err);
  if (code != files::kExitOk) std::fprintf(stderr, "load %s: %s", file.c_str(), err.str().c_str());
  return code == files::kExitOk;
}

// Rates for every zone the day uses and the fees of the setup.
inline bool WriteManifestDayCharts(data::ChartFiles& charts) {
  if (data::LoadChartFiles(charts) != 0) return false;
  for (int zone : {2, 3, 4, 5, 6, 7, 8, 12, 14, 22, 24, 34, 52, 87}) {
    for (int w = 1; w <= data::kRateWeights; ++w) {
      charts.RateRecord.Rate[w - 1] = MoneyFromCents(300 + 25 * w + 10 * zone);
    }
    if (data::WriteRateRecord(charts, zone) != 0) return false;
  }
  data::ShipperSetup& s = charts.ShipperSetup;
  SetField(s.ShipperName, "ACME WIDGETS");
  SetField(s.ShipperAddress, "100 FACTORY RD");
  SetField(s.ShipperCityStateZip, "SPRINGFIELD IL 62701");
  s.CodCharge = MoneyFromCents(250);
  s.CallTagCharge = MoneyFromCents(300);
  s.InsuranceRate = MoneyFromCents(25);
  s.ResidentialCharge = MoneyFromCents(50);
  s.GroundTrackCharge = MoneyFromCents(75);
  s.LetterRate12 = MoneyFromCents(900);
  s.LetterRate22 = MoneyFromCents(1200);
  s.OptionFlags = data::kOptionPrintAltManifest;
  std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
  charts.PrinterSetup.StandardPrinterType = 1;
  return true;
}

// Copies the log book shiplog.dat of `dir` into `to` (spec and records, in one transaction)
// through the plain record manager calls.
inline bool CopyLogBook(const std::string& dir, recman::RecordManager& to) {
  using namespace recman;
  auto from = MakeSqliteRecordManager(dir);
  uint8_t source[kPositionBlockSize], target[kPositionBlockSize], begin[kPositionBlockSize];
  char name[] = "shiplog.dat";
  char owner[9] = {}, key[255] = {};
  std::string buffer(4096, '\0');
  uint16_t length = sizeof owner;
  if (from->Call(kOpOpen, source, owner, length, name, sizeof name - 1, 0) != kOk) return false;
  length = static_cast<uint16_t>(buffer.size());
  if (from->Call(kOpStat, source, buffer.data(), length, key, sizeof key, 0) != kOk) return false;
  std::memset(buffer.data() + 6, 0, 4);  // the record count Stat wrote
  if (to.Call(kOpCreate, target, buffer.data(), length, name, sizeof name - 1, 0) != kOk) return false;
  length = sizeof owner;
  if (to.Call(kOpOpen, target, owner, length, name, sizeof name - 1, 0) != kOk) return false;
  length = 0;
  if (to.Call(kOpBeginTransaction, begin, nullptr, length, nullptr, 0, 0) != kOk) return false;
  int16_t s = kOk;
  for (int16_t op = kOpGetFirst; s == kOk; op = kOpGetNext) {
    length = static_cast<uint16_t>(buffer.size());
    s = from->Call(op, source, buffer.data(), length, key, sizeof key, 0);
    if (s == kOk) s = to.Call(kOpInsert, target, buffer.data(), length, key, sizeof key, -1);
  }
  length = 0;
  if (s != kEndOfFile || to.Call(kOpEndTransaction, begin, nullptr, length, nullptr, 0, 0) != kOk) return false;
  length = 0;
  to.Call(kOpClose, target, nullptr, length, nullptr, 0, 0);
  from->Call(kOpClose, source, nullptr, length, nullptr, 0, 0);
  return true;
}

// The day on a desk of its own: a new folder (on /dev/shm when there is one) holding the day's
// log book, open, and its charts; a headless screen for the progress line; run-time errors
// counted in `faults`. Ready() says whether all of it was made (the reason is on stderr).
struct ManifestDayDesk {
  // With a `conninfo` the log book is on that PostgreSQL server (in the schema it names), copied
  // there from the one loaded.
  explicit ManifestDayDesk(const char* name, int entries = kManifestDayEntries, const std::string& conninfo = "")
      : root(true, std::string("shiplog-") + name),
        files(sys::MakePosixFileSystem(root.path())),
        manager(conninfo.empty() ? recman::MakeSqliteRecordManager(root.path())
                                 : recman::MakePostgresRecordManager(conninfo)),
        access(*manager),
        charts(*files),
        screen(terminal),
        dialogs(screen, mainConfig) {
    terminal.SetIdleLimitMs(200);
    tui::InitScreenConfig(screen, mainConfig);
    if (root.path().empty() || !LoadManifestDay(root.path() + "/shiplog.dat", ManifestDayCsv(entries))) return;
    if (!conninfo.empty() && !CopyLogBook(root.path(), *manager)) {
      std::fprintf(stderr, "%s: the log book cannot be copied to the server\n", name);
      return;
    }
    if (data::OpenRecordFile(access, logFileName, 0, data::kShipmentRecordLength,
                             data::kShipmentRecordLength) != 0) {
      std::fprintf(stderr, "%s: the log book does not open\n", name);
      return;
    }
    if (!WriteManifestDayCharts(charts)) {
      std::fprintf(stderr, "%s: the chart files cannot be written\n", name);
      return;
    }
    ready = true;
  }
  ~ManifestDayDesk() {
    data::CloseAllRecordFiles(access);
    data::CloseChartFiles(charts);
  }
  bool Ready() const { return ready; }

  // A report context printing on `ports`.
  reports::ReportContext Context(printer::PrinterPorts& ports) { return Context(ports, dialogs); }
  // The same with its progress and dialogs on the screen of `shownIn` (another terminal).
  reports::ReportContext Context(printer::PrinterPorts& ports, tui::Dialogs& shownIn) {
    return reports::ReportContext{shownIn.Scr, shownIn,     shownIn.MainConfig, access,      charts,
                                  *files,      ports,       errors,             logFileName, currentEntry,
                                  currentIndex, historyMode, [] {}};
  }

  sys::TempDir root;
  std::unique_ptr<sys::FileSystem> files;
  std::unique_ptr<recman::RecordManager> manager;
  data::RecordAccess access;
  data::ChartFiles charts;
  term::HeadlessTerminal terminal;
  tui::Screen screen;
  tui::ScreenConfig mainConfig{};
  tui::Dialogs dialogs;
  int faults = 0;
  reports::RuntimeErrorHandler errors{dialogs, [this] { ++faults; }};
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord currentEntry = data::BlankShipmentRecord();
  int16_t currentIndex = 1, historyMode = 0;
  bool ready = false;
};

}  // namespace shiplog::bench
