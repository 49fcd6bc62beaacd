// `shiplog-bench customers`: the customer listing of 10,000 customers printed to a spool file
// (the standard printer on LPT1, spooled in the working directory), against a plain Get Next
// sweep of the same file by account number. Line: `customers listing ours NS baseline NS ratio
// X.XX`, NS nanoseconds per customer, the best of five runs each. Building the file is not timed.
// The listing is held to a ratio of at most 3.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_desk.h"
#include "bench/best_of.h"
#include "bench/bench_registry.h"
#include "core/text.h"
#include "customers/customer_listing.h"
#include "data/chart_files.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCustomers = 10000;

bool BuildCustomers(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string name = data::kCustomerFileName;
  if (data::CreateCustomerFile(a, name) != 0) return false;
  if (data::OpenRecordFile(a, name, 0, data::kCustomerRecordLength, data::kCustomerRecordLength) != 0) return false;
  data::BeginTransaction(a);
  for (int i = 0; i < kCustomers; ++i) {
    data::CustomerRecord c = data::BlankCustomerRecord();
    SetField(c.AccountNo, std::to_string(100000 + (i * 7919) % 900000));
    SetField(c.Attention, "NAME " + std::to_string(i % 997));
    SetField(c.Company, "COMPANY " + std::to_string(i % 313));
    SetField(c.Address, std::to_string(i % 500) + " MAIN ST");
    SetField(c.City, "SPRINGFIELD");
    SetField(c.State, "IL");
    SetField(c.Zip, "62701");
    c.Zone = static_cast<int16_t>(2 + i % 7);
    std::string key = FieldText(c.AccountNo);
    if (data::InsertRecord(a, name, 0, c, key, data::kCustomerRecordLength) != 0) return false;
  }
  bool ok = data::EndTransaction(a) == 0;
  data::CloseAllRecordFiles(a);
  return ok;
}

double TimeListing(const std::string& dir) {
  BenchDesk<printer::SpoolPrinterPorts> desk(dir);
  reports::ReportContext& ctx = desk.ctx;
  data::RecordAccess& access = desk.access;
  data::ChartFiles& charts = desk.charts;
  std::memset(&charts.PrinterSetup, 0, sizeof charts.PrinterSetup);
  std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
  charts.PrinterSetup.StandardPrinterType = 1;
  std::string name = data::kCustomerFileName;
  if (data::OpenRecordFile(access, name, 0, data::kCustomerRecordLength, data::kCustomerRecordLength) != 0) return -1;
  data::CustomerRecord last = data::BlankCustomerRecord();
  const Clock::time_point start = Clock::now();
  customers::PrintCustomerListing(ctx, 1, last);
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  data::CloseAllRecordFiles(access);
  return ns / kCustomers;
}

double TimeSweep(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string name = data::kCustomerFileName;
  if (data::OpenRecordFile(a, name, 0, data::kCustomerRecordLength, data::kCustomerRecordLength) != 0) return -1;
  data::CustomerRecord c = data::BlankCustomerRecord();
  int n = 0;
  const Clock::time_point start = Clock::now();
  std::string key(30, ' ');
  for (int16_t s = data::GetRecord(a, name, 0, c, key, "", "LO"); s == 0;
       s = data::GetRecord(a, name, 0, c, key, "", "NX")) {
    ++n;
    key.assign(30, ' ');
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  data::CloseAllRecordFiles(a);
  return n == kCustomers ? ns / kCustomers : -1;
}

int RunCustomersBench() {
  sys::TempDir dir(false, "shiplog-customers");
  if (dir.path().empty() || !BuildCustomers(dir.path())) {
    std::fprintf(stderr, "customers listing: the customer file could not be made\n");
    return 1;
  }
  return BestOfRounds("customers listing", 5, [&](double& ours, double& baseline) {
    ours = TimeListing(dir.path());
    baseline = TimeSweep(dir.path());
    return ours >= 0 && baseline >= 0;
  });
}

BenchRegistration registration("customers", RunCustomersBench);

}  // namespace
}  // namespace shiplog::bench
