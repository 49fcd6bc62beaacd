// `shiplog-bench customers`, the history figure: deleting the older 50,000 of 100,000 history
// entries (200 days of 500) through the Delete Old History walk, against raw SQLite deleting the
// very same rows of a copy of the very same file one at a time by row id, with one prepared
// statement in one transaction (the table keeps all five indexes of the history file).
//
// Line: `customers delete-history ours NS baseline NS ratio X.XX`, NS nanoseconds per deleted
// entry, the best of three runs each, ours and the baseline taking turns on fresh copies on the
// temporary directory's disk (the figure is about commits to the disk). Building the history
// and picking the baseline's row ids are not timed. The walk is held to a ratio of at most 2.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_desk.h"
#include "bench/best_of.h"
#include "bench/bench_registry.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "history/history_maintenance.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDays = 200;
constexpr int kPerDay = 500;
constexpr int kDeleted = kDays / 2 * kPerDay;
constexpr const char* kFirstDay = "01-01-2025";

// 100,000 entries as the finalizes store them: one day after another, each day's reference
// numbers rising, the names and companies in no order.
bool BuildHistory(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string history = data::kHistoryFileName;
  if (data::CreateHistoryFile(a, history) != 0 || data::OpenRecordFile(a, history, 0, 246, 246) != 0) return false;
  const int32_t first = DateToDays(kFirstDay);
  data::BeginTransaction(a);
  for (int i = 0; i < kDays * kPerDay; ++i) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    SetField(e.ReferenceNo, std::to_string(10000000 + i));
    SetField(e.Attention, "NAME " + std::to_string(i % 997));
    SetField(e.Company, "COMPANY " + std::to_string(i % 313));
    SetField(e.City, "SPRINGFIELD");
    e.Zone = static_cast<int16_t>(2 + i % 7);
    e.Weight = static_cast<int16_t>(1 + i % 70);
    const int day = i / kPerDay;
    e.PickupRecordNo = 20000000 + day;
    e.PickupDate = first + day;
    std::string key(11, ' ');
    if (data::InsertRecord(a, history, 0, e, key, 246) != 0) return false;
  }
  const bool ok = data::EndTransaction(a) == 0;
  data::CloseAllRecordFiles(a);
  return ok;
}

bool CopyDir(const std::string& from, const std::string& to) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string(), ec);
    if (ec) return false;
  }
  return !ec;
}

double TimeOurs(const std::string& dir) {
  BenchDesk<printer::TestPrinterPorts> desk(dir);
  reports::ReportContext& ctx = desk.ctx;
  const int32_t cutOff = DateToDays(kFirstDay) + kDays / 2;
  const Clock::time_point start = Clock::now();
  const history::HistoryDeleteResult result = history::DeleteHistoryBefore(ctx, cutOff);
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (result.Stopped || result.Deleted != kDeleted) {
    std::fprintf(stderr, "customers delete-history: %lld entries deleted\n", static_cast<long long>(result.Deleted));
    return -1;
  }
  return ns / kDeleted;
}

// The row ids of the entries before the cut-off, picked before the clock starts.
double TimeBaseline(const std::string& dir) {
  const std::string path = dir + "/" + data::kHistoryFileName;
  if (!std::filesystem::exists(path)) return -1;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return -1;
  sqlite3_exec(db, recman::storage::kConnectionPragmas, nullptr, nullptr, nullptr);
  const int32_t cutOff = DateToDays(kFirstDay) + kDays / 2;
  std::vector<int64_t> rows;
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, "SELECT pos, data FROM records", -1, &scan, nullptr);
  while (sqlite3_step(scan) == SQLITE_ROW) {
    data::ShipmentRecord e{};
    if (sqlite3_column_bytes(scan, 1) != static_cast<int>(sizeof e)) continue;
    std::memcpy(&e, sqlite3_column_blob(scan, 1), sizeof e);
    if (e.PickupDate < cutOff) rows.push_back(sqlite3_column_int64(scan, 0));
  }
  sqlite3_finalize(scan);
  if (rows.size() != static_cast<size_t>(kDeleted)) {
    sqlite3_close(db);
    return -1;
  }
  sqlite3_stmt* del = nullptr;
  sqlite3_prepare_v3(db, "DELETE FROM records WHERE pos = ?1", -1, SQLITE_PREPARE_PERSISTENT, &del, nullptr);
  const Clock::time_point start = Clock::now();
  bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (int64_t row : rows) {
    sqlite3_bind_int64(del, 1, row);
    ok = ok && sqlite3_step(del) == SQLITE_DONE;
    sqlite3_reset(del);
  }
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  sqlite3_finalize(del);
  sqlite3_close(db);
  return ok ? ns / kDeleted : -1;
}

int RunDeleteHistoryBench() {
  sys::TempDir built(false, "shiplog-history");
  if (built.path().empty() || !BuildHistory(built.path())) {
    std::fprintf(stderr, "customers delete-history: the history could not be made\n");
    return 1;
  }
  return BestOfRounds("customers delete-history", 3, [&](double& ours, double& baseline) {
    sys::TempDir oursDir(false, "shiplog-history-ours"), baseDir(false, "shiplog-history-base");
    if (oursDir.path().empty() || baseDir.path().empty() || !CopyDir(built.path(), oursDir.path()) ||
        !CopyDir(built.path(), baseDir.path())) {
      std::fprintf(stderr, "customers delete-history: the history could not be copied\n");
      return false;
    }
    ours = TimeOurs(oursDir.path());
    baseline = TimeBaseline(baseDir.path());
    return ours >= 0 && baseline >= 0;
  });
}

// One of the `customers` family's figures; each figure of the family registers itself under the
// family's name, and `shiplog-bench customers` runs them all.
BenchRegistration registration("customers", RunDeleteHistoryBench);

}  // namespace
}  // namespace shiplog::bench
