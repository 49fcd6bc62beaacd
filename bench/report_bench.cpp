// `shiplog-bench report`: `shiplog-files report` of a 1,000,000-entry shipping history (2,000
// days of 500 entries, a bill a day, the whole history: month bars) into a PDF, against `dump`
// of the same file (every field of every record as CSV, thrown away), both in-process through
// the tool's own entry, on the temporary directory's disk.
//
// Line: `report history ours NS baseline NS ratio X.XX`, NS nanoseconds per history entry, the
// best of three runs each, the two taking turns. Building the history is not timed. The report
// is held to a ratio of at most 2.
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "bench/best_of.h"
#include "bench/bench_registry.h"
#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_tool.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDays = 2000;
constexpr int kPerDay = 500;
constexpr int kEntries = kDays * kPerDay;
constexpr const char* kFirstDay = "01-01-2022";

// The zones of the services, so that every group of the split has its share.
constexpr int16_t kZones[] = {2, 3, 4, 5, 6, 7, 8, 2, 3, 4, 12, 22, 33, 36, 52, 88};

bool BuildHistory(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string history = data::kHistoryFileName, bills = data::kBillFileName;
  if (data::CreateHistoryFile(a, history) != 0 || data::OpenRecordFile(a, history, 0, 246, 246) != 0) return false;
  if (data::CreateBillFile(a, bills) != 0 || data::OpenRecordFile(a, bills, 0, 16, 16) != 0) return false;
  const int32_t first = DateToDays(kFirstDay);
  data::BeginTransaction(a);
  for (int i = 0; i < kEntries; ++i) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    SetField(e.ReferenceNo, std::to_string(10000000 + i));
    SetField(e.Attention, "NAME " + std::to_string(i % 997));
    SetField(e.Company, "COMPANY " + std::to_string(i % 4999));
    SetField(e.Address, "1 MAIN STREET");
    SetField(e.City, "SPRINGFIELD");
    SetField(e.State, "IL");
    SetField(e.Zip, "62701");
    e.Zone = kZones[i % (sizeof kZones / sizeof kZones[0])];
    e.Weight = static_cast<int16_t>(i % 13 == 0 ? data::kLetterWeight : 1 + i % 70);
    if (i % 7 == 0) e.CodAmount = MoneyFromCents(1000 + i % 50000);
    const int day = i / kPerDay;
    e.PickupRecordNo = 20000000 + day;
    e.PickupDate = first + day;
    std::string key(11, ' ');
    if (data::InsertRecord(a, history, 0, e, key, 246) != 0) return false;
    if (i % kPerDay == 0) {
      data::BillRecord b{e.PickupRecordNo, e.PickupDate, MoneyFromCents(500000 + day)};
      std::string billKey(4, ' ');
      if (data::InsertRecord(a, bills, 0, b, billKey, 16) != 0) return false;
    }
  }
  const bool ok = data::EndTransaction(a) == 0;
  data::CloseAllRecordFiles(a);
  return ok;
}

// Where the dump's CSV goes: counted, not kept.
class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// One run of the tool with `args`: nanoseconds per history entry, or -1 after saying why.
double TimeTool(const std::vector<std::string>& args) {
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  std::istringstream in;
  const Clock::time_point start = Clock::now();
  const int code = files::RunShiplogFiles(args, in, out, err);
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (code != files::kExitOk) {
    std::fprintf(stderr, "report history: %s failed: %s", args[0].c_str(), err.str().c_str());
    return -1;
  }
  return ns / kEntries;
}

int RunReportBench() {
  sys::TempDir dir(false, "shiplog-report");
  if (dir.path().empty() || !BuildHistory(dir.path())) {
    std::fprintf(stderr, "report history: the history could not be made\n");
    return 1;
  }
  const std::string pdf = dir.File("history.pdf");
  return BestOfRounds("report history", 3, [&](double& ours, double& baseline) {
    ours = TimeTool({"report", dir.path(), pdf});
    baseline = TimeTool({"dump", dir.path() + "/" + data::kHistoryFileName});
    return ours >= 0 && baseline >= 0;
  });
}

BenchRegistration registration("report", RunReportBench);

}  // namespace
}  // namespace shiplog::bench
