// `shiplog-bench stations`: two stations entering packages into one log book at the same time,
// against one station entering as many alone. A package entry is what the entry form's save
// stores: the default reference number taken from upsshipr.dat (its locked read-advance-write),
// the look that no entry carries it yet, the entry inserted and read back locked (InsertAndLock, a busy file tried again as RETURN in
// the error dialog does), and the browse's read of the entry shown.
//
// Line: `stations entry ours NS baseline NS ratio X.XX`, NS nanoseconds of wall time per entry:
// ours is two processes (forked, each with an engine and files of its own) entering 1,000 each
// at once, the baseline one process entering 2,000. Best of five runs each, taking turns, each
// in a fresh directory on the temporary directory's disk (the figure is about synced writes to
// the disk, which the stations take turns at). The stations figure is held to a ratio of at
// most 1.3.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_registry.h"
#include "bench/best_of.h"
#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"

namespace shiplog::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 2000;
constexpr int16_t kLength = data::kShipmentRecordLength;

// upsshipr.dat with a default reference number and an empty log book in `dir`.
bool BuildDesk(const std::string& dir) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.DefaultRefNo = MoneyFromDollars(100000);
  setup.NextPickupRecordNo = 10000000;
  std::ofstream(dir + "/" + data::kShipperSetupFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(&setup), sizeof setup);
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  return data::CreateLogFile(a, log) == 0;
}

// One station entering `count` packages; false when one could not be stored.
bool EnterPackages(const std::string& dir, int count, int seed) {
  auto files = sys::MakePosixFileSystem(dir);
  data::ChartFiles charts(*files);
  if (data::LoadChartFiles(charts) != 0) return false;
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  if (data::OpenRecordFile(a, log, 0, kLength, kLength) != 0) return false;
  for (int i = 0; i < count; ++i) {
    int64_t number = 0;
    if (data::TakeDefaultReference(charts, number) != 0 || number == 0) return false;
    data::ShipmentRecord e = data::BlankShipmentRecord();
    const std::string ref = std::to_string(number / kMoneyScale);
    SetField(e.ReferenceNo, ref);
    {
      std::string key = ref;
      key.resize(data::kReferenceNoLength, ' ');
      data::ShipmentRecord stored = data::BlankShipmentRecord();
      if (data::GetRecord(a, log, 0, stored, key, "", "EQ") != recman::kKeyNotFound) return false;
    }
    SetField(e.Company, "COMPANY " + std::to_string((i + seed) % 313));
    SetField(e.Attention, "NAME " + std::to_string((i * 7 + seed) % 997));
    SetField(e.Address, std::to_string(i % 500) + " MAIN ST");
    SetField(e.City, "SPRINGFIELD");
    SetField(e.State, "IL");
    SetField(e.Zip, "62701");
    e.Zone = static_cast<int16_t>(2 + i % 7);
    e.Weight = static_cast<int16_t>(1 + i % 70);
    bool inserted = false;
    do {
      std::string key(11, ' ');
      data::InsertAndLock(a, log, 0, e, key, kLength, "NOWAIT", &inserted);
    } while (!inserted && reports::IsBusyStatus(a.Status));
    if (!inserted) return false;
    std::string key = ref;
    if (data::GetRecord(a, log, 0, e, key, "", "EQ") != 0) return false;
  }
  data::CloseAllRecordFiles(a);
  return true;
}

int64_t LogCount(const std::string& dir) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  if (data::OpenRecordFile(a, log, 0, kLength, kLength) != 0) return -1;
  std::vector<uint8_t> stat(512);
  std::string key(64, ' ');
  if (data::StatRecordFile(a, log, {stat.data(), stat.size()}, key) != 0) return -1;
  int32_t count = 0;
  std::memcpy(&count, stat.data() + 6, sizeof count);
  return count;
}

// `stations` processes entering kEntries / stations packages each, started together: wall
// nanoseconds per entry, -1 when a station failed or the log book does not hold every entry.
double TimeStations(int stations) {
  sys::TempDir dir(false, "shiplog-stations");
  if (dir.path().empty() || !BuildDesk(dir.path())) return -1;
  const int each = kEntries / stations;
  int go[2];
  if (::pipe(go) != 0) return -1;
  std::vector<pid_t> children;
  for (int s = 0; s < stations; ++s) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) != 0) _exit(3);  // the start: the parent closes the pipe
      _exit(EnterPackages(dir.path(), each, s * 17) ? 0 : 2);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  const Clock::time_point start = Clock::now();
  ::close(go[1]);
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (!ok || LogCount(dir.path()) != kEntries) {
    std::fprintf(stderr, "stations: %d station(s) did not store every entry\n", stations);
    return -1;
  }
  return ns / kEntries;
}

int RunStationsBench() {
  return BestOfRounds("stations entry", 5, [](double& ours, double& baseline) {
    ours = TimeStations(2);
    baseline = TimeStations(1);
    return ours >= 0 && baseline >= 0;
  });
}

BenchRegistration registration("stations", RunStationsBench);

}  // namespace
}  // namespace shiplog::bench
