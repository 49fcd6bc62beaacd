// `shiplog-bench journal`: what the change journal costs a durable save. A package stored in
// the log book (one durable insert, as F10 on a new entry does) with its journal entry, written
// as the program writes it (data::WriteJournaled), against the same save without one, the two
// taking turns in chunks so that a disk or server whose flush time drifts weighs on both alike.
// On both engines: SQLite on the temp directory's disk (the entry a durable insert of its own
// in another file), and PostgreSQL (the change and its entry one server transaction) on the
// server `--conninfo` names, else a throw-away one that flushes commits to disk.
//
// Lines: `journal save ours NS baseline NS ratio X.XX` (SQLite) and `journal save-postgres ours
// NS baseline NS ratio X.XX`, NS nanoseconds per save; ours is the save with its journal entry,
// the baseline the save alone.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench_registry.h"
#include "bench/postgres_bench_site.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"

namespace shiplog::bench {
namespace {

constexpr int kChunk = 200;

// Saves `saves` packages each way on `manager` and prints the line named `name`; false when a
// save failed.
bool MeasureSaves(recman::RecordManager& manager, const char* name, int saves) {
  data::RecordAccess a(manager);
  sys::FixedStationIdentity identity;
  identity.Stamp = {2027, 1, 3, 36000, "desk1", "/dev/pts/1", "maria"};
  data::ChangeJournal journal(a, identity);
  std::string log = data::kLogFileName;
  if (data::CreateLogFile(a, log) != 0 ||
      data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    std::fprintf(stderr, "journal: the log book cannot be made (status %d)\n", a.Status);
    return false;
  }
  // The journal file exists before the clock starts, as at a site that has run a day.
  a.Journal = &journal;
  if (data::JournalChange(a, {data::ChangeKind::Reprint, "", "", "warm-up"}) != 0) {
    std::fprintf(stderr, "journal: the journal cannot be written\n");
    data::CloseAllRecordFiles(a);
    return false;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration with{}, without{};
  int next = 0;
  auto chunk = [&](bool journaled, Clock::duration& total) {
    a.Journal = journaled ? &journal : nullptr;
    const auto start = Clock::now();
    for (int i = 0; i < kChunk; ++i) {
      data::ShipmentRecord e = data::BlankShipmentRecord();
      SetField(e.ReferenceNo, std::to_string(++next));
      SetField(e.Company, "ACME SHIPPING");
      const int16_t status = data::WriteJournaled(a, [&](std::optional<data::ChangeEvent>& entry) {
        std::string key = FieldText(e.ReferenceNo);
        const int16_t inserted = data::InsertRecord(a, log, 0, e, key, data::kShipmentRecordLength);
        if (inserted == 0) {
          entry = data::ChangeEvent{data::ChangeKind::PackageStored, key, "",
                                    "Company: ACME SHIPPING; Zone: 2; Weight: 5"};
        }
        return inserted;
      });
      if (status != 0 || (journaled && journal.FailureTold)) return false;
    }
    total += Clock::now() - start;
    return true;
  };
  for (int done = 0; done < saves; done += kChunk) {
    if (!chunk(true, with) || !chunk(false, without)) {
      std::fprintf(stderr, "journal: a save failed (status %d)\n", a.Status);
      data::CloseAllRecordFiles(a);
      return false;
    }
  }
  data::CloseAllRecordFiles(a);
  const double ours = std::chrono::duration<double, std::nano>(with).count() / saves;
  const double base = std::chrono::duration<double, std::nano>(without).count() / saves;
  std::printf("journal %s ours %.0f baseline %.0f ratio %.2f\n", name, ours, base, ours / base);
  std::fflush(stdout);
  return true;
}

int RunJournalBench() {
  bool ok = false;
  {
    sys::TempDir dir;
    if (dir.path().empty()) return 1;
    auto manager = recman::MakeSqliteRecordManager(dir.path());
    ok = MeasureSaves(*manager, "save", 2000);
  }
  PostgresBenchSite site("journal");
  if (site.conninfo().empty()) {
    std::fprintf(stderr, "journal: no PostgreSQL server (give --conninfo, or install postgresql)\n");
    return 1;
  }
  auto manager = recman::MakePostgresRecordManager(site.conninfo());
  if (!manager->Loaded()) {
    std::fprintf(stderr, "journal: the PostgreSQL server cannot be reached\n");
    return 1;
  }
  ok = MeasureSaves(*manager, "save-postgres", 2000) && ok;
  return ok ? 0 : 1;
}

BenchRegistration registration("journal", RunJournalBench);

}  // namespace
}  // namespace shiplog::bench
