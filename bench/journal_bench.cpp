// `shiplog-bench journal`: what the change journal costs a durable save. A package stored in
// the log book (one durable insert, as F10 on a new entry does) with its journal entry against
// the same save without one, on the temp directory's disk, the two taking turns in chunks so
// that a disk whose flush time drifts weighs on both alike.
//
// Line: `journal save ours NS baseline NS ratio X.XX`, NS nanoseconds per save; ours is the save
// with its journal entry, the baseline the save alone.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_registry.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"

namespace shiplog::bench {
namespace {

constexpr int kSaves = 2000;
constexpr int kChunk = 200;

int RunJournalBench() {
  sys::TempDir dir;
  if (dir.path().empty()) return 1;
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  sys::FixedStationIdentity identity;
  identity.Stamp = {2027, 1, 3, 36000, "desk1", "/dev/pts/1", "maria"};
  data::ChangeJournal journal(a, identity);
  std::string log = data::kLogFileName;
  if (data::CreateLogFile(a, log) != 0 ||
      data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    return 1;
  }
  // The journal file exists before the clock starts, as at a site that has run a day.
  a.Journal = &journal;
  if (data::JournalChange(a, {data::ChangeKind::Reprint, "", "", "warm-up"}) != 0) return 1;

  using Clock = std::chrono::steady_clock;
  Clock::duration with{}, without{};
  int next = 0;
  auto saves = [&](bool journaled, Clock::duration& total) {
    a.Journal = journaled ? &journal : nullptr;
    const auto start = Clock::now();
    for (int i = 0; i < kChunk; ++i) {
      data::ShipmentRecord e = data::BlankShipmentRecord();
      SetField(e.ReferenceNo, std::to_string(++next));
      SetField(e.Company, "ACME SHIPPING");
      std::string key = FieldText(e.ReferenceNo);
      if (data::InsertRecord(a, log, 0, e, key, data::kShipmentRecordLength) != 0) return false;
      if (data::JournalChange(a, {data::ChangeKind::PackageStored, key, "",
                                  "Company: ACME SHIPPING; Zone: 2; Weight: 5"}) != 0) {
        return false;
      }
    }
    total += Clock::now() - start;
    return true;
  };
  for (int done = 0; done < kSaves; done += kChunk) {
    if (!saves(true, with) || !saves(false, without)) {
      std::fprintf(stderr, "journal: a save failed\n");
      data::CloseAllRecordFiles(a);
      return 1;
    }
  }
  data::CloseAllRecordFiles(a);
  const double ours = std::chrono::duration<double, std::nano>(with).count() / kSaves;
  const double base = std::chrono::duration<double, std::nano>(without).count() / kSaves;
  std::printf("journal save ours %.0f baseline %.0f ratio %.2f\n", ours, base, ours / base);
  return 0;
}

BenchRegistration registration("journal", RunJournalBench);

}  // namespace
}  // namespace shiplog::bench
