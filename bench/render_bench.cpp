// `shiplog-bench render`: what rendering printed pages costs against spooling them. Lines:
//   render manifest ours NS baseline NS ratio X.XX
//   render label-barcode ours NS baseline NS ratio X.XX
// The first: NS nanoseconds per entry, one manifest copy of the 10,000-entry day
// (manifest_day.h) printed to a pdf port (laid out, rendered to PDF and written as one file when
// the job closes), against the same copy printed to its spool file print/LPT1.prn. Best of 5
// each, the two taking turns, on /dev/shm when there is one, so that neither side waits on the
// disk. The second: NS nanoseconds per label, a shipping label's job rendered to PDF with its
// barcode (encoded, placed, painted) against the same job without it, 200 labels a round, best
// of 5 each, taking turns; the bound is a ratio of 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "platform/printer/render_printer_port.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/manifest.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "reports/shipping_labels.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kLabelsPerRound = 200;

// A destination that takes the PDF and keeps nothing.
class DiscardingPort : public printer::PrinterPort {
 public:
  int Write(std::string_view bytes) override {
    taken += bytes.size();
    return 0;
  }
  int Close() override { return 0; }
  size_t taken = 0;
};

// A label with its barcode against the same label without: nanoseconds per label rendered.
int RunLabelBarcode(ManifestDayDesk& desk) {
  printer::TestPrinterPorts labelPorts;
  reports::ReportContext ctx = desk.Context(labelPorts);
  std::memcpy(desk.charts.PrinterSetup.LabelPrinterPort, "LPT3", 4);
  desk.charts.PrinterSetup.LabelPrinterType = 1;
  desk.charts.ShipperSetup.LabelType = 0;
  desk.charts.ShipperSetup.LabelHeight = 36;
  desk.charts.ShipperSetup.OptionFlags = data::kOptionPrintReturn;
  ctx.CurrentEntry = data::BlankShipmentRecord();
  SetField(ctx.CurrentEntry.ReferenceNo, "12345678901");
  SetField(ctx.CurrentEntry.Company, "BAKER INC");
  SetField(ctx.CurrentEntry.Attention, "JANE DOE");
  SetField(ctx.CurrentEntry.Address, "5 ELM ST");
  SetField(ctx.CurrentEntry.City, "DENVER");
  SetField(ctx.CurrentEntry.State, "CO");
  SetField(ctx.CurrentEntry.Zip, "80202");
  reports::PrintShippingLabel(ctx);
  if (labelPorts.Jobs().size() != 1 || labelPorts.Jobs()[0].Barcodes.size() != 1) {
    std::fprintf(stderr, "render: the label job is not as expected\n");
    return 1;
  }
  const printer::TestPrinterPorts::Job& label = labelPorts.Jobs()[0];
  const printer::PageFormat format = printer::PageFormatOf(label.Format, printer::PaperSize::Letter);
  int faults = 0;
  auto labels = [&](bool barcode) {
    size_t withBars = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kLabelsPerRound; ++i) {
      auto destination = std::make_unique<DiscardingPort>();
      DiscardingPort* sink = destination.get();
      std::unique_ptr<printer::PrinterPort> job = printer::MakeRenderJob(format, std::move(destination));
      if (barcode) job->Barcode(label.Barcodes[0].Data);
      if (job->Write(label.Bytes) != 0 || job->Close() != 0 || sink->taken == 0) ++faults;
      withBars += sink->taken;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLabelsPerRound;
    return std::make_pair(ns, withBars);
  };
  double ours = 1e300, baseline = 1e300;
  size_t oursBytes = 0, baselineBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto [b, bb] = labels(false);
    auto [o, ob] = labels(true);
    baseline = std::min(baseline, b), ours = std::min(ours, o);
    baselineBytes = bb, oursBytes = ob;
  }
  // The barcode is in the PDF: its document is larger.
  if (faults != 0 || oursBytes <= baselineBytes) {
    std::fprintf(stderr, "render: %d label runs went wrong\n", faults);
    return 1;
  }
  std::printf("render label-barcode ours %.0f baseline %.0f ratio %.2f\n", ours, baseline, ours / baseline);
  std::fflush(stdout);
  return 0;
}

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
  return RunLabelBarcode(desk);
}

BenchRegistration registration("render", RunRender);

}  // namespace
}  // namespace shiplog::bench
