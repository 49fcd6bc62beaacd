// `shiplog-bench print`: what printing costs against reading. Line:
//   print manifest ours NS baseline NS ratio X.XX
// NS nanoseconds per entry: one manifest copy of a 10,000-entry log book printed to its spool
// file (print/LPT1.prn through the spool-file ports, the progress line on a headless screen,
// every charge computed again from the rate file), against a plain Get Next sweep of the same
// file by key 0 through the record access layer. Both run once untimed first (the record
// manager's cache, the rate file and the spool folder warm for both), then best of 9 each, the
// two taking turns, so that a figure taken on a busy machine still finds a quiet moment for
// each side. Every timed manifest writes a new spool file, the one before it removed untimed,
// so that each run finds the machine as the first did. The log book is built with the
// shiplog-files library on /dev/shm when there is one, so that neither side waits on the disk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_registry.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/manifest.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tools/files/files_tool.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10000;
constexpr int kRounds = 9;

double Nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

// A day's mix: ground zones 2 to 8 and the air, 3 Day and Canadian zones, weights 1 to 70,
// letters, residential, COD, declared value, call tags and Ground Track.
std::string DayCsv(int count) {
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

bool Load(const std::string& file, const std::string& csv) {
  std::istringstream in(csv);
  std::ostringstream out, err;
  const int code = files::RunShiplogFiles({"load", file}, in, out, err);
  if (code != files::kExitOk) std::fprintf(stderr, "print: load %s: %s", file.c_str(), err.str().c_str());
  return code == files::kExitOk;
}

// Rates for every zone the day uses and the fees of the setup.
bool WriteCharts(data::ChartFiles& charts) {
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

int RunPrint() {
  sys::TempDir root(true, "shiplog-print");
  if (root.path().empty()) return 1;
  if (!Load(root.path() + "/shiplog.dat", DayCsv(kEntries))) return 1;

  auto files = sys::MakePosixFileSystem(root.path());
  auto manager = recman::MakeSqliteRecordManager(root.path());
  data::RecordAccess access(*manager);
  std::string logFileName = data::kLogFileName;
  if (data::OpenRecordFile(access, logFileName, 0, data::kShipmentRecordLength,
                           data::kShipmentRecordLength) != 0) {
    std::fprintf(stderr, "print: the log book does not open\n");
    return 1;
  }
  data::ChartFiles charts(*files);
  if (!WriteCharts(charts)) {
    std::fprintf(stderr, "print: the chart files cannot be written\n");
    return 1;
  }
  term::HeadlessTerminal terminal;
  terminal.SetIdleLimitMs(200);
  tui::Screen screen(terminal);
  tui::ScreenConfig mainConfig{};
  tui::InitScreenConfig(screen, mainConfig);
  tui::Dialogs dialogs(screen, mainConfig);
  int faults = 0;
  reports::RuntimeErrorHandler errors{dialogs, [&] { ++faults; }};
  printer::SpoolPrinterPorts printers(*files);
  data::ShipmentRecord currentEntry = data::BlankShipmentRecord();
  int16_t currentIndex = 1, historyMode = 0;
  reports::ReportContext ctx{screen,  dialogs,   mainConfig,  access,       charts,
                             *files,  printers,  errors,      logFileName,  currentEntry,
                             currentIndex, historyMode, [] {}};

  const std::string spoolName = std::string("LPT1") + printer::kSpoolFileExtension;
  // The size of the spool file, 0 when there is none.
  auto spoolSize = [&] {
    std::unique_ptr<sys::FileSystem> spool;
    std::unique_ptr<sys::File> file;
    uint64_t size = 0;
    if (files->OpenFolder(printer::kSpoolFolderName, false, spool) == sys::kErrNone &&
        spool->Open(spoolName, false, file) == sys::kErrNone) {
      file->Size(size);
    }
    return size;
  };
  uint64_t printedBytes = 0;  // what every copy prints: the same bytes each time
  auto manifest = [&] {
    std::unique_ptr<sys::FileSystem> spool;
    if (files->OpenFolder(printer::kSpoolFolderName, false, spool) == sys::kErrNone) spool->Remove(spoolName);
    const Clock::time_point start = Clock::now();
    const Money revenue = reports::PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 1, .Copies = 1});
    const double ns = Nanos(Clock::now() - start) / kEntries;
    const uint64_t bytes = spoolSize();
    if (printedBytes == 0) printedBytes = bytes;
    if (revenue <= 0 || bytes == 0 || bytes != printedBytes) ++faults;
    return ns;
  };
  auto sweep = [&] {
    data::ShipmentRecord r;
    std::string key(64, ' ');
    int n = 0;
    const Clock::time_point start = Clock::now();
    for (int16_t st = data::GetRecord(access, logFileName, 0, r, key, "", "LO"); st == 0;
         st = data::GetRecord(access, logFileName, 0, r, key, "", "NX")) {
      ++n;
    }
    const double ns = Nanos(Clock::now() - start) / kEntries;
    if (n != kEntries) ++faults;
    return ns;
  };

  sweep();
  manifest();
  double ours = 1e300, baseline = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    baseline = std::min(baseline, sweep());
    ours = std::min(ours, manifest());
  }
  data::CloseAllRecordFiles(access);
  data::CloseChartFiles(charts);
  if (faults != 0) {
    std::fprintf(stderr, "print: %d runs went wrong\n", faults);
    return 1;
  }
  std::printf("print manifest ours %.0f baseline %.0f ratio %.2f\n", ours, baseline, ours / baseline);
  std::fflush(stdout);
  return 0;
}

BenchRegistration registration("print", RunPrint);

}  // namespace
}  // namespace shiplog::bench
