// `shiplog-bench render`: what rendering printed pages costs against spooling them. Line:
//   render manifest ours NS baseline NS ratio X.XX
// NS nanoseconds per entry: one manifest copy of the 10,000-entry day (manifest_day.h) printed
// to a pdf port (laid out, rendered to PDF and written as one file when the job closes),
// against the same copy printed to its spool file print/LPT1.prn. Best of 5 each, the two taking
// turns, on /dev/shm when there is one, so that neither side waits on the disk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_registry.h"
#include "bench/manifest_day.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/manifest.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

int RunRender() {
  ManifestDayDesk desk("render");
  if (!desk.Ready()) return 1;
  const std::string pdfDir = desk.root.path() + "/pdf";
  std::filesystem::create_directory(pdfDir);
  printer::SpoolPrinterPorts spool(*desk.files);
  printer::MappedPrinterPorts pdf(*desk.files, printer::ParsePortMap("LPT1 = pdf " + pdfDir + "\n"));
  if (!pdf.Map().Problems.empty()) {
    std::fprintf(stderr, "render: %s\n", pdf.Map().Problems[0].c_str());
    return 1;
  }
  int& faults = desk.faults;
  auto manifestOn = [&](printer::PrinterPorts& ports) {
    reports::ReportContext ctx = desk.Context(ports);
    const Clock::time_point start = Clock::now();
    const Money revenue = reports::PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 1, .Copies = 1});
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      kManifestDayEntries;
    if (revenue <= 0) ++faults;
    return ns;
  };

  double ours = 1e300, baseline = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    baseline = std::min(baseline, manifestOn(spool));
    ours = std::min(ours, manifestOn(pdf));
  }
  // Every copy became one PDF file.
  int pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pdfDir)) {
    if (entry.path().extension() == ".pdf" && entry.file_size() > 0) ++pdfs;
  }
  if (pdfs != kRounds) ++faults;
  if (faults != 0) {
    std::fprintf(stderr, "render: %d runs went wrong\n", faults);
    return 1;
  }
  std::printf("render manifest ours %.0f baseline %.0f ratio %.2f\n", ours, baseline,
              ours / baseline);
  std::fflush(stdout);
  return 0;
}

BenchRegistration registration("render", RunRender);

}  // namespace
}  // namespace shiplog::bench
