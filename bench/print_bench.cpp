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
#include "bench/manifest_day.h"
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

constexpr int kEntries = kManifestDayEntries;
constexpr int kRounds = 9;

double Nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

int RunPrint() {
  ManifestDayDesk desk("print", kEntries);
  if (!desk.Ready()) return 1;
  printer::SpoolPrinterPorts printers(*desk.files);
  reports::ReportContext ctx = desk.Context(printers);
  sys::FileSystem* files = desk.files.get();
  data::RecordAccess& access = desk.access;
  std::string& logFileName = desk.logFileName;
  int& faults = desk.faults;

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
