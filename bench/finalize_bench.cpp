// `shiplog-bench print`, the finalize figure: the end of the day over a 5,000-entry log book with
// history and bills on (journal, history copy, bill, number advance, log book deleted), against
// the least the engine can do for the same history: the same 5,000 stamped records inserted into
// a new UPSHist.Dat in one transaction.
//
// Line: `print finalize ours NS baseline NS ratio X.XX`, NS nanoseconds per entry, the best of
// five runs each, ours and the baseline taking turns. Every run gets a fresh directory on the
// temporary directory's disk (not /dev/shm: the figure is about flushes to the disk); building
// its files is not timed. Both sides start from a new, empty history file (ours also finds an
// empty UPSBill.Dat); ours also reads the log book, writes the journal, the bill and
// upsshipr.dat, closes the files (the history's close writes its log back into the file) and
// deletes the log book. The finalize is held to a ratio of at most 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_desk.h"
#include "bench/bench_registry.h"
#include "bench/best_of.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/finalize.h"
#include "reports/report_context.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 5000;
constexpr int32_t kPickupRecordNo = 10000000;
constexpr const char* kShipDate = "07-04-2025";

std::vector<data::ShipmentRecord> DayEntries() {
  std::vector<data::ShipmentRecord> v;
  v.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    // Reference numbers as the desk types them, not in key order.
    v.push_back(DayPackage(std::to_string(10000 + (i * 7919) % 90000), i));
  }
  return v;
}

// The day's log book, upsshipr.dat (history and bills on) and an empty UPSHist.Dat and
// UPSBill.Dat in `dir`.
bool BuildDay(const std::string& dir, const std::vector<data::ShipmentRecord>& entries) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.NextPickupRecordNo = kPickupRecordNo;
  setup.RecordHistory = 1;
  setup.RecordBills = 1;
  std::ofstream(dir + "/" + data::kShipperSetupFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(&setup), sizeof setup);
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  if (data::CreateLogFile(a, log) != 0 || data::OpenRecordFile(a, log, 0, 246, 246) != 0) return false;
  data::BeginTransaction(a);
  for (data::ShipmentRecord e : entries) {
    std::string key(11, ' ');
    if (data::InsertRecord(a, log, 0, e, key, 246) != 0) return false;
  }
  bool ok = data::EndTransaction(a) == 0;
  // The history and bill files are there, new and empty, as the baseline's history file is:
  // the figure compares the storing of the day, not the making of files.
  std::string history = data::kHistoryFileName, bills = data::kBillFileName;
  ok = ok && data::CreateHistoryFile(a, history) == 0 && data::CreateBillFile(a, bills) == 0;
  data::CloseAllRecordFiles(a);
  return ok;
}

// One finalize of the day in `dir`, timed from the operator's yes to the files closed, with the
// reference numbers the manifest listed (`listed`) as the command passes them.
double TimeFinalize(const std::string& dir, const std::vector<std::string>& listed) {
  BenchDesk<printer::TestPrinterPorts> desk(dir);
  reports::ReportContext& ctx = desk.ctx;
  data::RecordAccess& access = desk.access;
  data::ChartFiles& charts = desk.charts;
  std::string& logFileName = desk.logFileName;
  data::ShipmentRecord& current = desk.current;
  if (data::LoadChartFiles(charts) != 0) return -1;
  if (data::OpenRecordFile(access, logFileName, 0, 246, 246) != 0) return -1;
  std::string key(11, ' ');
  data::GetRecord(access, logFileName, 0, current, key, "", "LO");

  const Clock::time_point start = Clock::now();
  const reports::FinalizeOutcome out = reports::FinalizeDay(ctx, kShipDate, 123450000, listed);
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (!out.Complete || out.Copied != kEntries || !out.BillStored || !out.NumberAdvanced) {
    std::fprintf(stderr, "print finalize: the finalize did not close the day\n");
    return -1;
  }
  return ns / kEntries;
}

// The same stamped records into a new history file, one transaction.
double TimeBaseline(const std::string& dir, const std::vector<data::ShipmentRecord>& entries) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string history = data::kHistoryFileName;
  if (data::CreateHistoryFile(a, history) != 0 || data::OpenRecordFile(a, history, 0, 246, 246) != 0) return -1;
  const int32_t date = DateToDays(kShipDate);
  const Clock::time_point start = Clock::now();
  data::BeginTransaction(a);
  for (data::ShipmentRecord e : entries) {
    e.PickupRecordNo = kPickupRecordNo;
    e.PickupDate = date;
    std::string key(11, ' ');
    if (data::InsertRecord(a, history, 0, e, key, 246) != 0) return -1;
  }
  if (data::EndTransaction(a) != 0) return -1;
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  data::CloseAllRecordFiles(a);
  return ns / kEntries;
}

int RunFinalizeBench() {
  const std::vector<data::ShipmentRecord> entries = DayEntries();
  std::vector<std::string> listed;
  for (const data::ShipmentRecord& e : entries) listed.push_back(FieldText(e.ReferenceNo));
  return BestOfRounds("print finalize", 5, [&](double& ours, double& baseline) {
    sys::TempDir oursDir(false, "shiplog-finalize"), baseDir(false, "shiplog-finalize-base");
    if (oursDir.path().empty() || baseDir.path().empty() || !BuildDay(oursDir.path(), entries)) {
      std::fprintf(stderr, "print finalize: the day's files could not be made\n");
      return false;
    }
    ours = TimeFinalize(oursDir.path(), listed);
    baseline = TimeBaseline(baseDir.path(), entries);
    return ours >= 0 && baseline >= 0;
  });
}

// One of the `print` family's figures; each figure of the family registers itself under the
// family's name, and `shiplog-bench print` runs them all.
BenchRegistration registration("print", RunFinalizeBench);

}  // namespace
}  // namespace shiplog::bench
