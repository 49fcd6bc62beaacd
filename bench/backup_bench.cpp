// `shiplog-bench backup`: what a backup of a site that has run a while costs. The site, on the
// temporary directory's disk: a day's log book of 600 packages, a history of 100,000 entries
// (200 days of 500) with its 200 bills, 2,000 customers, a change journal of 20,000 entries and
// the chart files. `shiplog-files backup` of it into a new folder, the best of three rounds;
// then the check the backup runs over its copies (every record file), timed alone on the last
// copy, so that its share of the backup shows. No bound is held: the figures are for the
// admin's guide and for seeing a change that makes backups slower.
//
// Line: `backup site MB M seconds S MB/s R check seconds C share P%`, M the megabytes the
// backup wrote, S the best backup's seconds, C the check's seconds and P its share of S.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_desk.h"
#include "bench/bench_registry.h"
#include "bench/manifest_day.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/change_journal.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "tools/files/backup.h"
#include "tools/files/files_tool.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kLogEntries = 600;
constexpr int kDays = 200;
constexpr int kPerDay = 500;
constexpr int kCustomers = 2000;
constexpr int kJournalEntries = 20000;
constexpr int kRounds = 3;

// The history, its bills and the change journal, each file in one transaction.
bool BuildRecords(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string history = data::kHistoryFileName, bills = data::kBillFileName, journal = data::kChangeJournalFileName;
  if (data::CreateHistoryFile(a, history) != 0 || data::OpenRecordFile(a, history, 0, 246, 246) != 0 ||
      data::CreateBillFile(a, bills) != 0 || data::OpenRecordFile(a, bills, 0, 16, 16) != 0 ||
      data::CreateChangeJournalFile(a, journal) != 0 ||
      data::OpenRecordFile(a, journal, 0, data::kChangeJournalRecordLength, data::kChangeJournalRecordLength) != 0) {
    return false;
  }
  const int32_t first = DateToDays("01-01-2026");
  bool ok = data::BeginTransaction(a) == 0;
  for (int i = 0; ok && i < kDays * kPerDay; ++i) {
    data::ShipmentRecord e = DayPackage(std::to_string(10000000 + i), i);
    e.PickupRecordNo = 20000000 + i / kPerDay;
    e.PickupDate = first + i / kPerDay;
    std::string key(11, ' ');
    ok = data::InsertRecord(a, history, 0, e, key, 246) == 0;
  }
  for (int day = 0; ok && day < kDays; ++day) {
    data::BillRecord b{20000000 + day, first + day, MoneyFromCents(250000 + day)};
    std::string key(4, '\0');
    ok = data::InsertRecord(a, bills, 0, b, key, sizeof b) == 0;
  }
  for (int i = 0; ok && i < kJournalEntries; ++i) {
    data::ChangeJournalRecord r;
    std::memset(&r, ' ', sizeof r);
    r.JournalDate = first + i / (kJournalEntries / kDays);
    r.JournalSeconds = 28800 + i % 30000;
    SetField(r.JournalEvent, "package stored");
    SetField(r.ReferenceNo, std::to_string(10000000 + i));
    SetField(r.AccountNo, "ACCT" + std::to_string(i % kCustomers));
    SetField(r.Host, "desk1");
    SetField(r.Terminal, "/dev/pts/1");
    SetField(r.Login, "maria");
    SetField(r.Details, "Company: COMPANY " + std::to_string(i % 313) + "; Zone: 4; Weight: 12");
    std::string key(4, '\0');
    ok = data::InsertRecord(a, journal, 0, r, key, sizeof r) == 0;
  }
  ok = data::EndTransaction(a) == 0 && ok;
  data::CloseAllRecordFiles(a);
  return ok;
}

bool BuildSite(const std::string& dir) {
  {
    std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(dir);
    data::ChartFiles charts(*files);
    const bool written = WriteManifestDayCharts(charts) && data::WriteShipperSetup(charts) == 0;
    data::CloseChartFiles(charts);
    if (!written) return false;
  }
  std::string customers = "AccountNo,Attention,Company,Zip\r\n";
  for (int i = 0; i < kCustomers; ++i) {
    customers += "ACCT" + std::to_string(i) + ",NAME " + std::to_string(i % 997) + ",COMPANY " +
                 std::to_string(i % 313) + ",62701\r\n";
  }
  return LoadManifestDay(dir + "/" + data::kLogFileName, ManifestDayCsv(kLogEntries)) &&
         LoadManifestDay(dir + "/" + data::kCustomerFileName, customers) && BuildRecords(dir);
}

uint64_t FolderBytes(const std::string& dir) {
  uint64_t bytes = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file(ec)) bytes += e.file_size(ec);
  }
  return bytes;
}

int RunBackupBench() {
  sys::TempDir root(false, "shiplog-backup-bench");
  if (root.path().empty()) return 1;
  const std::string site = root.path() + "/site";
  fs::create_directories(site);
  if (!BuildSite(site)) {
    std::fprintf(stderr, "backup: the site could not be built\n");
    return 1;
  }
  double best = 1e300;
  std::string last;
  for (int round = 0; round < kRounds; ++round) {
    const std::string out = root.path() + "/night" + std::to_string(round);
    std::ostringstream said, complaint;
    const Clock::time_point start = Clock::now();
    const int code = files::RunBackup(site, out, said, complaint);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (code != files::kExitOk) {
      std::fprintf(stderr, "backup: exit %d: %s%s", code, said.str().c_str(), complaint.str().c_str());
      return 1;
    }
    best = std::min(best, seconds);
    if (!last.empty()) fs::remove_all(last);
    last = out;
  }
  // The backup's own check over its copies, alone.
  std::vector<std::string> problems;
  const Clock::time_point start = Clock::now();
  for (const auto& e : fs::directory_iterator(last)) {
    const std::string name = e.path().filename().string();
    recman::FileSpec spec;
    if (recman::ReadRecordFileSpec(last, name, spec) != recman::kOk) continue;
    if (recman::CheckRecordFile(last, name, problems) != recman::kOk || !problems.empty()) {
      std::fprintf(stderr, "backup: the check of %s found problems\n", name.c_str());
      return 1;
    }
  }
  const double check = std::chrono::duration<double>(Clock::now() - start).count();
  const double mb = static_cast<double>(FolderBytes(last)) / 1e6;
  std::printf("backup site MB %.1f seconds %.3f MB/s %.1f check seconds %.3f share %.0f%%\n", mb, best, mb / best,
              check, 100.0 * check / best);
  std::fflush(stdout);
  return 0;
}

BenchRegistration registration("backup", RunBackupBench);

}  // namespace
}  // namespace shiplog::bench
