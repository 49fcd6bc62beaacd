// `shiplog-bench render`, the thermal labels: what sending labels as ZPL costs against spooling
// them. Line:
//   render labels zpl ours NS baseline NS ratio X.XX
// NS nanoseconds per label: 1,000 shipping labels (type 0 with the return address, 4 x 6 stock)
// printed one job each to a zpl port on a device file (laid out, written as ZPL and sent when
// each job closes), against the same labels printed to the spool file print/LPT1.prn. Best of 5
// each, the two taking turns, on /dev/shm when there is one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_desk.h"
#include "bench/bench_registry.h"
#include "bench/manifest_day.h"
#include "data/shipment_record.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/spool_printer_ports.h"
#include "reports/shipping_labels.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kLabels = 1000;

int RunZplLabels() {
  ManifestDayDesk desk("zpl-labels", 1);
  if (!desk.Ready()) return 1;
  data::ShipperSetup& shipper = desk.charts.ShipperSetup;
  shipper.LabelType = 0;
  shipper.LabelHeight = 0;
  shipper.LabelStartLine = 0;
  shipper.OptionFlags = data::kOptionPrintReturn;
  desk.charts.PrinterSetup.LabelPrinterType = 1;
  std::memcpy(desk.charts.PrinterSetup.LabelPrinterPort, "LPT1", 4);

  const std::string device = desk.root.File("lp0");
  std::ofstream(device, std::ios::binary).flush();
  printer::SpoolPrinterPorts spool(*desk.files);
  printer::MappedPrinterPorts zpl(*desk.files, printer::ParsePortMap("LPT1 = device " + device + " zpl\n"));
  if (!zpl.Map().Problems.empty()) {
    std::fprintf(stderr, "render labels: %s\n", zpl.Map().Problems[0].c_str());
    return 1;
  }

  std::vector<data::ShipmentRecord> entries;
  for (int i = 0; i < kLabels; ++i) entries.push_back(DayPackage("R" + std::to_string(100000 + i), i));

  int& faults = desk.faults;
  auto labelsOn = [&](printer::PrinterPorts& ports) {
    reports::ReportContext ctx = desk.Context(ports);
    const Clock::time_point start = Clock::now();
    for (const data::ShipmentRecord& e : entries) {
      desk.currentEntry = e;
      if (!reports::PrintShippingLabel(ctx)) ++faults;
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLabels;
  };

  double ours = 1e300, baseline = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    baseline = std::min(baseline, labelsOn(spool));
    ours = std::min(ours, labelsOn(zpl));
  }
  // Every label became one ZPL label on the device.
  std::ifstream in(device, std::ios::binary);
  const std::string sent((std::istreambuf_iterator<char>(in)), {});
  size_t labels = 0;
  for (size_t at = sent.find("^XA"); at != std::string::npos; at = sent.find("^XA", at + 3)) ++labels;
  if (labels != static_cast<size_t>(kRounds * kLabels)) ++faults;
  if (faults != 0) {
    std::fprintf(stderr, "render labels: %d runs went wrong\n", faults);
    return 1;
  }
  std::printf("render labels zpl ours %.0f baseline %.0f ratio %.2f (%zu bytes a label)\n", ours,
              baseline, ours / baseline, sent.size() / labels);
  std::fflush(stdout);
  return 0;
}

BenchRegistration registration("render", RunZplLabels);

}  // namespace
}  // namespace shiplog::bench
