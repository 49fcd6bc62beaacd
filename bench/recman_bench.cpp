// `shiplog-bench recman`: the record manager engine against the best raw SQLite does for the
// same work on the same kind of file (prepared statements, WAL with synchronous FULL for
// writes, a stepping statement for sweeps). Records are 246-byte shipments with the log
// book's keys (1/11 unique, 12/30 and 42/30 with duplicates).
//
// Lines: `recman NAME ours NS baseline NS ratio X.XX`, NS nanoseconds per operation:
//   insert          20,000 inserts, one durable transaction each, on the temp directory's disk,
//                   ours and raw taking turns in chunks of 1,000;
//                   raw SQLite inserts into the same table and indexes (no AUTOINCREMENT).
//   get-equal       100,000 random Get Equal on key 0 of the 20,000-record file; raw SQLite
//                   reads the very same file by its key column.
//   get-next        a Get Next sweep over key 2 of a 100,000-record file; raw SQLite steps one
//                   statement over the same file's key 2 index.
//   get-equal-1k    as get-equal on a 1,000-record file, against raw SQLite on it.
//   get-equal-100k  as get-equal on a 100,000-record file; its baseline is our own 1k figure,
//                   so the ratio is what a look-up costs in a file 100 times larger.
// The read files are built on /dev/shm when there is one: reads come from the page cache
// either way, and building them there does not wait on the disk.
//
// `--engine postgres` prints the same lines for the PostgreSQL engine against raw libpq on the
// same server, in a schema of its own (dropped at the end): the server `--conninfo` names, else
// a throw-away one started with scripts/pg-test-server.sh, flushing commits to disk. Raw libpq
// uses prepared statements with binary parameters and results, one statement per operation, as
// a program that reads one record per call over a network must:
//   insert          5,000 inserts, each committed, into a plain table with the same columns and
//                   indexes (an identity for the position); ours and raw take turns in chunks.
//   get-equal       look-ups by key 0 in the 20,000-record file (inserted in one transaction),
//                   ours and raw taking turns in chunks of 1,000, each side's best chunk.
//   get-next        a sweep over key 2 of a 100,000-record file; raw libpq streams one SELECT
//                   over the key's index (single-row mode), which the engine's read-ahead runs
//                   are set against.
//   get-equal-1k / get-equal-100k  as for SQLite, best chunks too.
//   manifest-100k   the day's manifest of 100,000 entries (bench/manifest_day.h) printed to the
//                   spool with the log book on the server; its baseline is the same manifest
//                   with the log book on SQLite. Best of three each, taking turns.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_registry.h"
#include "bench/manifest_day.h"
#include "bench/postgres_bench_site.h"
#include "core/money.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/temp_dir.h"
#include "reports/manifest.h"
#include "reports/report_context.h"

namespace shiplog::bench {
namespace {

namespace fs = std::filesystem;
using namespace shiplog::recman;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kRecordLength = 246;

using sys::TempDir;

void Put(std::string& r, size_t offset, size_t width, const std::string& text) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  r.replace(offset, width, field);
}

// Shipments as the desk enters them: unique reference numbers in a shuffled order, a few
// hundred receiving companies and a few thousand names.
std::vector<std::string> MakeShipments(size_t count, uint32_t seed) {
  static const char* first[] = {"JOHN", "MARY", "ROBERT", "LINDA", "JAMES", "SUSAN", "DAVID", "KAREN",
                                "PAUL", "NANCY", "MARK", "BETTY", "GEORGE", "HELEN", "FRANK", "ANNA"};
  static const char* last[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "WILSON",
                               "MOORE", "TAYLOR", "ANDERSON", "THOMAS", "JACKSON", "WHITE", "HARRIS", "MARTIN"};
  static const char* kinds[] = {"SUPPLY", "HARDWARE", "FARMS", "INDUSTRIES", "MOTORS", "BAKERY", "PRINTING",
                                "ELECTRIC", "PLUMBING", "BOOKS"};
  std::mt19937 rng(seed);
  std::vector<uint32_t> refs(count);
  for (size_t i = 0; i < count; ++i) refs[i] = static_cast<uint32_t>(100000 + i * 3);
  std::shuffle(refs.begin(), refs.end(), rng);
  std::vector<std::string> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string r(kRecordLength, '\0');
    char ref[16];
    std::snprintf(ref, sizeof ref, "%011u", refs[i]);
    Put(r, 0, 11, ref);
    Put(r, 11, 30, std::string(first[rng() % 16]) + " " + last[rng() % 16] + " " + std::to_string(rng() % 12));
    Put(r, 41, 30, std::string(last[rng() % 16]) + " " + kinds[rng() % 10] + " " + std::to_string(rng() % 3));
    Put(r, 71, 30, std::to_string(rng() % 9000 + 100) + " MAIN STREET");
    Put(r, 101, 18, "SPRINGFIELD");
    Put(r, 119, 30, "IL");
    Put(r, 149, 7, std::to_string(60000 + rng() % 3000));
    int16_t weight = static_cast<int16_t>(rng() % 70 + 1);
    std::memcpy(&r[160], &weight, 2);
    int64_t cod = (rng() % 4 == 0) ? static_cast<int64_t>(rng() % 100000) * 100 : 0;
    std::memcpy(&r[172], &cod, 8);
    out.push_back(std::move(r));
  }
  return out;
}

FileSpec ShiplogSpec() {
  FileSpec s;
  s.RecordLength = kRecordLength;
  s.Keys = {KeySpec{1, 11, 2, 0, 0}, KeySpec{12, 30, 3, 0, 0}, KeySpec{42, 30, 3, 0, 0}};
  return s;
}

struct Engine {
  std::unique_ptr<RecordManager> rm;
  uint8_t block[kPositionBlockSize];

  explicit Engine(const std::string& dir) : rm(MakeSqliteRecordManager(dir)) { std::memset(block, ' ', sizeof block); }
  explicit Engine(std::unique_ptr<RecordManager> manager) : rm(std::move(manager)) {
    std::memset(block, ' ', sizeof block);
  }
  int16_t Transaction(int16_t op) {
    uint8_t scratch[kPositionBlockSize];
    std::memset(scratch, ' ', sizeof scratch);
    uint16_t length = 0;
    return rm->Call(op, scratch, nullptr, length, nullptr, 0, 0);
  }
  int16_t Call(int16_t op, void* data, uint16_t length, void* key, uint8_t keyLength, int16_t keyNo) {
    return rm->Call(op, block, data, length, key, keyLength, keyNo);
  }
  bool CreateAndOpen(const std::string& name) {
    std::vector<uint8_t> spec = EncodeFileSpec(ShiplogSpec());
    std::string key = name + " ";
    uint8_t scratch[kPositionBlockSize];
    std::memset(scratch, ' ', sizeof scratch);
    uint16_t length = static_cast<uint16_t>(spec.size());
    if (rm->Call(kOpCreate, scratch, spec.data(), length, key.data(), static_cast<uint8_t>(key.size()), 0) != 0) {
      return false;
    }
    return Open(name);
  }
  bool Open(const std::string& name) {
    std::string key = name + " ", owner(9, ' ');
    return Call(kOpOpen, owner.data(), 9, key.data(), static_cast<uint8_t>(key.size()), 0) == 0;
  }
  bool Insert(const std::string& record) {
    char key[11];
    return Call(kOpInsert, const_cast<char*>(record.data()), kRecordLength, key, 11, 0) == 0;
  }
};

double NsPer(Clock::duration d, size_t ops) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(ops);
}

void Report(const char* name, double ours, double baseline) {
  std::printf("recman %s ours %.0f baseline %.0f ratio %.2f\n", name, ours, baseline, ours / baseline);
  std::fflush(stdout);
}

// Inserts `records` through `e` and through `rawInsert` by turns, `chunk` at a time, so that a
// machine whose speed drifts during the run (other work, a disk's own cache) weighs on both
// alike; the time each took is added to `ours` and `raw`. False when an insert failed.
template <class RawInsert>
bool InsertByTurns(Engine& e, const std::vector<std::string>& records, size_t chunk,
                   RawInsert rawInsert, Clock::duration& ours, Clock::duration& raw) {
  for (size_t from = 0; from < records.size(); from += chunk) {
    const size_t to = std::min(records.size(), from + chunk);
    auto start = Clock::now();
    for (size_t i = from; i < to; ++i) {
      if (!e.Insert(records[i])) {
        std::fprintf(stderr, "recman insert failed\n");
        return false;
      }
    }
    ours += Clock::now() - start;
    start = Clock::now();
    for (size_t i = from; i < to; ++i) {
      if (!rawInsert(records[i])) return false;
    }
    raw += Clock::now() - start;
  }
  return true;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Raw SQLite: the same records, one durable transaction each, into a plain keyed table.
struct RawInserter {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;

  explicit RawInserter(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    Exec(db, storage::kConnectionPragmas);
    Exec(db,
         "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL, k0 BLOB, k1 BLOB, k2 BLOB);"
         "CREATE UNIQUE INDEX records_k0 ON records(k0); CREATE INDEX records_k1 ON records(k1);"
         "CREATE INDEX records_k2 ON records(k2);");
    sqlite3_prepare_v3(db, "INSERT INTO records(data, k0, k1, k2) VALUES(?1, ?2, ?3, ?4)", -1,
                       SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  }
  ~RawInserter() {
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  bool Insert(const std::string& r) {
    sqlite3_bind_blob(stmt, 1, r.data(), kRecordLength, SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 2, r.data(), 11, SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 3, r.data() + 11, 30, SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 4, r.data() + 41, 30, SQLITE_STATIC);
    bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    return ok;
  }
};

// `lookups` record indexes below `count` in a random order that `seed` fixes, so that the
// engines compared look up the same records.
std::vector<size_t> LookupOrder(size_t count, size_t lookups, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<size_t> order(lookups);
  for (size_t& i : order) i = rng() % count;
  return order;
}

double OursGetEqual(Engine& e, const std::vector<std::string>& records, size_t lookups, uint32_t seed) {
  const std::vector<size_t> order = LookupOrder(records.size(), lookups, seed);
  char data[kRecordLength];
  char key[11];
  size_t misses = 0;
  auto start = Clock::now();
  for (size_t i : order) {
    std::memcpy(key, records[i].data(), 11);
    misses += e.Call(kOpGetEqual, data, kRecordLength, key, 11, 0) != 0;
  }
  double ns = NsPer(Clock::now() - start, lookups);
  if (misses != 0) std::fprintf(stderr, "recman get-equal: %zu look-ups failed\n", misses);
  return ns;
}

double RawGetEqual(const std::string& path, const std::vector<std::string>& records, size_t lookups,
                   uint32_t seed) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Exec(db, storage::kConnectionPragmas);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v3(db, "SELECT pos, data FROM records WHERE k0 = ?1", -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                     nullptr);
  const std::vector<size_t> order = LookupOrder(records.size(), lookups, seed);
  char data[kRecordLength];
  size_t misses = 0;
  auto start = Clock::now();
  for (size_t i : order) {
    sqlite3_bind_blob(stmt, 1, records[i].data(), 11, SQLITE_STATIC);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      std::memcpy(data, sqlite3_column_blob(stmt, 1), kRecordLength);
    } else {
      ++misses;
    }
    sqlite3_reset(stmt);
  }
  double ns = NsPer(Clock::now() - start, lookups);
  if (misses != 0) std::fprintf(stderr, "raw get-equal: %zu look-ups failed\n", misses);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ns;
}

double OursSweep(Engine& e, size_t expected) {
  char data[kRecordLength];
  char key[30];
  std::memset(key, ' ', sizeof key);
  size_t n = 0;
  auto start = Clock::now();
  int16_t s = e.Call(kOpGetFirst, data, kRecordLength, key, 30, 2);
  while (s == 0) {
    ++n;
    s = e.Call(kOpGetNext, data, kRecordLength, key, 30, 2);
  }
  double ns = NsPer(Clock::now() - start, n);
  if (n != expected) std::fprintf(stderr, "recman get-next: swept %zu of %zu\n", n, expected);
  return ns;
}

double RawSweep(const std::string& path, size_t expected) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Exec(db, storage::kConnectionPragmas);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v3(db, "SELECT pos, data, k2 FROM records ORDER BY k2, pos", -1, SQLITE_PREPARE_PERSISTENT,
                     &stmt, nullptr);
  char data[kRecordLength];
  char key[30];
  size_t n = 0;
  auto start = Clock::now();
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::memcpy(data, sqlite3_column_blob(stmt, 1), kRecordLength);
    std::memcpy(key, data + 41, 30);
    ++n;
  }
  double ns = NsPer(Clock::now() - start, n);
  if (n != expected) std::fprintf(stderr, "raw get-next: swept %zu of %zu\n", n, expected);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ns;
}

// A read file of `count` shipments in `dir`, built through the engine.
bool BuildReadFile(const std::string& dir, const std::string& name, const std::vector<std::string>& records) {
  Engine e(dir);
  if (!e.CreateAndOpen(name)) return false;
  for (const std::string& r : records) {
    if (!e.Insert(r)) return false;
  }
  return true;
}

// --- PostgreSQL ----------------------------------------------------------------------------

// Raw libpq on one connection: prepared statements, binary parameters and results.
class RawPostgres {
 public:
  explicit RawPostgres(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~RawPostgres() { PQfinish(conn_); }
  bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
  PGconn* conn() const { return conn_; }

  bool Prepare(const char* name, const std::string& sql, int params) {
    std::vector<Oid> types(static_cast<size_t>(params), 17);  // bytea
    if (std::strchr(name, 'n') != nullptr && params == 2) types[1] = 20;  // the sweep's position
    PGresult* r = PQprepare(conn_, name, sql.c_str(), params, types.data());
    bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!good) std::fprintf(stderr, "raw prepare: %s", PQerrorMessage(conn_));
    PQclear(r);
    return good;
  }
  // Runs `name` with the given binary values; the result, or null on an error.
  PGresult* Run(const char* name, int n, const char* const* values, const int* lengths) {
    static const int formats[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    PGresult* r = PQexecPrepared(conn_, name, n, values, lengths, formats, 1);
    ExecStatusType t = PQresultStatus(r);
    if (t != PGRES_TUPLES_OK && t != PGRES_COMMAND_OK) {
      std::fprintf(stderr, "raw %s: %s", name, PQerrorMessage(conn_));
      PQclear(r);
      return nullptr;
    }
    return r;
  }

 private:
  PGconn* conn_;
};

double RawPostgresGetEqual(RawPostgres& raw, const std::vector<std::string>& records, size_t lookups, uint32_t seed,
                           const char* statement) {
  const std::vector<size_t> order = LookupOrder(records.size(), lookups, seed);
  char data[kRecordLength];
  size_t misses = 0;
  auto start = Clock::now();
  for (size_t i : order) {
    const char* values[1] = {records[i].data()};
    int lengths[1] = {11};
    PGresult* r = raw.Run(statement, 1, values, lengths);
    if (r != nullptr && PQntuples(r) == 1) {
      std::memcpy(data, PQgetvalue(r, 0, 1), kRecordLength);
    } else {
      ++misses;
    }
    PQclear(r);
  }
  double ns = NsPer(Clock::now() - start, lookups);
  if (misses != 0) std::fprintf(stderr, "raw get-equal: %zu look-ups failed\n", misses);
  return ns;
}

// Ours and raw libpq take turns in chunks of look-ups, so that load elsewhere on the machine
// (the server shares it) weighs on both alike, and each side's figure is its best chunk: a
// look-up is one round trip to a server process, and how soon the scheduler wakes that process
// (on the client's core or another) swings a chunk's time by a factor of two either way.
void InterleavedGetEqual(Engine& e, RawPostgres& raw, const std::vector<std::string>& records, size_t lookups,
                         uint32_t seed, const char* statement, double& ours, double& rawNs) {
  constexpr size_t kChunk = 1000;
  ours = rawNs = 1e300;
  for (size_t done = 0; done < lookups; done += kChunk) {
    size_t n = std::min(kChunk, lookups - done);
    ours = std::min(ours, OursGetEqual(e, records, n, seed + static_cast<uint32_t>(done)));
    rawNs = std::min(rawNs, RawPostgresGetEqual(raw, records, n, seed + static_cast<uint32_t>(done), statement));
  }
}

// The sweep as raw libpq streams it: one SELECT over the key's index, its rows taken one by one
// as they arrive (single-row mode), never a statement per record.
double RawPostgresSweep(RawPostgres& raw, size_t expected) {
  char data[kRecordLength];
  size_t n = 0;
  std::string key;
  auto start = Clock::now();
  static const int formats[1] = {1};
  if (PQsendQueryPrepared(raw.conn(), "big_all", 0, nullptr, nullptr, formats, 1) == 1) {
    PQsetSingleRowMode(raw.conn());
    while (PGresult* r = PQgetResult(raw.conn())) {
      if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
        ++n;
        std::memcpy(data, PQgetvalue(r, 0, 1), kRecordLength);
        key.assign(PQgetvalue(r, 0, 2), static_cast<size_t>(PQgetlength(r, 0, 2)));
      }
      PQclear(r);
    }
  }
  double ns = NsPer(Clock::now() - start, n);
  if (n != expected) std::fprintf(stderr, "raw get-next: swept %zu of %zu\n", n, expected);
  return ns;
}

// The day's manifest of `entries` packages (bench/manifest_day.h) printed to the spool, in ns
// per entry, the best of `rounds`, with the log book on SQLite or (a conninfo) on PostgreSQL.
struct ManifestTimer {
  ManifestTimer(int entries, const std::string& conninfo)
      : desk("recman", entries, conninfo), ports(*desk.files), ctx(desk.Context(ports)), entries_(entries) {}
  double Once() {
    const auto start = Clock::now();
    const Money revenue = reports::PrintManifest(ctx, "12-20-2026", 12345678, {.Copy = 1, .Copies = 1});
    if (revenue <= 0) ++desk.faults;
    return NsPer(Clock::now() - start, static_cast<size_t>(entries_));
  }
  ManifestDayDesk desk;
  printer::SpoolPrinterPorts ports;
  reports::ReportContext ctx;
  int entries_;
};

// A read file through the engine, its inserts in one transaction.
bool BuildPostgresReadFile(const std::string& conninfo, const std::string& name,
                           const std::vector<std::string>& records) {
  Engine e(MakePostgresRecordManager(conninfo));
  if (!e.rm->Loaded() || !e.CreateAndOpen(name)) return false;
  if (e.Transaction(kOpBeginTransaction) != 0) return false;
  for (const std::string& r : records) {
    if (!e.Insert(r)) return false;
  }
  if (e.Transaction(kOpEndTransaction) != 0) return false;
  RawPostgres raw(conninfo);
  return PostgresBenchSite::Sql(raw.conn(), "ANALYZE " + std::string("\"") + PostgresTableName(name) + "\"");
}

int RunRecmanPostgres() {
  PostgresBenchSite site;
  if (site.conninfo().empty()) {
    std::fprintf(stderr, "recman: no PostgreSQL server (give --conninfo, or install postgresql)\n");
    return 1;
  }
  const std::string& conninfo = site.conninfo();

  // insert: 5,000 committed inserts each, taking turns in chunks of 500.
  const std::vector<std::string> records5k = MakeShipments(5000, 1);
  {
    Engine e(MakePostgresRecordManager(conninfo));
    if (!e.rm->Loaded() || !e.CreateAndOpen("insert.dat")) return 1;
    RawPostgres raw(conninfo);
    if (!raw.ok() ||
        !PostgresBenchSite::Sql(raw.conn(),
                                "CREATE TABLE raw(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                                " data bytea NOT NULL, k0 bytea, k1 bytea, k2 bytea);"
                                " CREATE UNIQUE INDEX ON raw(k0); CREATE INDEX ON raw(k1, pos);"
                                " CREATE INDEX ON raw(k2, pos)") ||
        !raw.Prepare("raw_insert", "INSERT INTO raw(data, k0, k1, k2) VALUES($1, $2, $3, $4)", 4)) {
      return 1;
    }
    auto rawInsert = [&](const std::string& r) {
      const char* values[4] = {r.data(), r.data(), r.data() + 11, r.data() + 41};
      int lengths[4] = {kRecordLength, 11, 30, 30};
      PGresult* res = raw.Run("raw_insert", 4, values, lengths);
      if (res == nullptr) return false;
      PQclear(res);
      return true;
    };
    Clock::duration oursTime{}, rawTime{};
    if (!InsertByTurns(e, records5k, 500, rawInsert, oursTime, rawTime)) return 1;
    Report("insert", NsPer(oursTime, records5k.size()), NsPer(rawTime, records5k.size()));
  }

  const std::vector<std::string> records20k = MakeShipments(20000, 1);
  const std::vector<std::string> records100k = MakeShipments(100000, 3);
  const std::vector<std::string> records1k = MakeShipments(1000, 4);
  if (!BuildPostgresReadFile(conninfo, "shiplog.dat", records20k) ||
      !BuildPostgresReadFile(conninfo, "big.dat", records100k) ||
      !BuildPostgresReadFile(conninfo, "small.dat", records1k)) {
    std::fprintf(stderr, "recman: building the read files failed\n");
    return 1;
  }
  RawPostgres raw(conninfo);
  if (!raw.ok() ||
      !raw.Prepare("log_equal", "SELECT pos, data FROM \"rec_shiplog.dat\" WHERE k0 = $1", 1) ||
      !raw.Prepare("small_equal", "SELECT pos, data FROM \"rec_small.dat\" WHERE k0 = $1", 1) ||
      !raw.Prepare("big_all", "SELECT pos, data, k2 FROM \"rec_big.dat\" ORDER BY k2, pos", 0)) {
    return 1;
  }
  {
    Engine e(MakePostgresRecordManager(conninfo));
    if (!e.Open("shiplog.dat")) return 1;
    OursGetEqual(e, records20k, 5000, 7);
    RawPostgresGetEqual(raw, records20k, 5000, 7, "log_equal");
    double ours = 0, rawNs = 0;
    InterleavedGetEqual(e, raw, records20k, 20000, 2, "log_equal", ours, rawNs);
    Report("get-equal", ours, rawNs);
  }
  {
    Engine e(MakePostgresRecordManager(conninfo));
    if (!e.Open("big.dat")) return 1;
    double rawNs = RawPostgresSweep(raw, records100k.size());
    double ours = OursSweep(e, records100k.size());
    Report("get-next", ours, rawNs);
  }
  {
    Engine small(MakePostgresRecordManager(conninfo));
    Engine big(MakePostgresRecordManager(conninfo));
    if (!small.Open("small.dat") || !big.Open("big.dat")) return 1;
    OursGetEqual(small, records1k, 5000, 8);
    OursGetEqual(big, records100k, 5000, 9);
    double ours1k = 0, raw1k = 0;
    InterleavedGetEqual(small, raw, records1k, 20000, 5, "small_equal", ours1k, raw1k);
    // The same best-chunk figure as the 1k one it is set against.
    double ours100k = 1e300;
    for (uint32_t chunk = 0; chunk < 20; ++chunk) {
      ours100k = std::min(ours100k, OursGetEqual(big, records100k, 1000, 6 + 1000 * chunk));
    }
    Report("get-equal-1k", ours1k, raw1k);
    Report("get-equal-100k", ours100k, ours1k);
  }
  {
    // manifest-100k: the same day's manifest with the log book on this server and on SQLite,
    // taking turns, each side's best of three.
    constexpr int kManifestEntries = 100000;
    ManifestTimer site(kManifestEntries, conninfo), lite(kManifestEntries, "");
    if (!site.desk.Ready() || !lite.desk.Ready()) return 1;
    double ours = 1e300, baseline = 1e300;
    for (int round = 0; round < 3; ++round) {
      ours = std::min(ours, site.Once());
      baseline = std::min(baseline, lite.Once());
    }
    if (site.desk.faults + lite.desk.faults != 0) {
      std::fprintf(stderr, "recman manifest-100k: the manifest went wrong\n");
      return 1;
    }
    Report("manifest-100k", ours, baseline);
  }
  return 0;
}

int RunRecman() {
  if (Options().Engine == "postgres") return RunRecmanPostgres();
  TempDir disk(false, "shiplog-bench");
  TempDir memory(true, "shiplog-bench");
  if (disk.path().empty() || memory.path().empty()) {
    std::fprintf(stderr, "recman: no temporary directory\n");
    return 1;
  }
  const std::vector<std::string> records20k = MakeShipments(20000, 1);

  // insert: the two take turns in chunks, so that a disk whose flush time drifts during the run
  // (other work on the machine, the device's own cache) weighs on both alike.
  double oursInsert = 0, rawInsert = 0;
  {
    Engine e(disk.path());
    if (!e.CreateAndOpen("shiplog.dat")) return 1;
    RawInserter raw(disk.path() + "/raw.db");
    Clock::duration oursTime{}, rawTime{};
    if (!InsertByTurns(e, records20k, 1000, [&](const std::string& r) { return raw.Insert(r); },
                       oursTime, rawTime)) {
      return 1;
    }
    oursInsert = NsPer(oursTime, records20k.size());
    rawInsert = NsPer(rawTime, records20k.size());
  }
  Report("insert", oursInsert, rawInsert);

  // get-equal on the 20,000-record file just written
  {
    Engine e(disk.path());
    if (!e.Open("shiplog.dat")) return 1;
    OursGetEqual(e, records20k, 20000, 7);  // warm the cache for both
    double ours = OursGetEqual(e, records20k, 100000, 2);
    double raw = RawGetEqual(disk.path() + "/shiplog.dat", records20k, 100000, 2);
    Report("get-equal", ours, raw);
  }

  // get-next over key 2 of a 100,000-record file
  const std::vector<std::string> records100k = MakeShipments(100000, 3);
  if (!BuildReadFile(memory.path(), "big.dat", records100k)) return 1;
  {
    Engine e(memory.path());
    if (!e.Open("big.dat")) return 1;
    RawSweep(memory.path() + "/big.dat", records100k.size());
    double raw = RawSweep(memory.path() + "/big.dat", records100k.size());
    double ours = OursSweep(e, records100k.size());
    Report("get-next", ours, raw);
  }

  // get-equal in a 1,000- and a 100,000-record file
  const std::vector<std::string> records1k = MakeShipments(1000, 4);
  if (!BuildReadFile(memory.path(), "small.dat", records1k)) return 1;
  {
    Engine small(memory.path());
    Engine big(memory.path());
    if (!small.Open("small.dat") || !big.Open("big.dat")) return 1;
    OursGetEqual(small, records1k, 20000, 8);
    OursGetEqual(big, records100k, 100000, 9);
    double ours1k = OursGetEqual(small, records1k, 100000, 5);
    double raw1k = RawGetEqual(memory.path() + "/small.dat", records1k, 100000, 5);
    double ours100k = OursGetEqual(big, records100k, 100000, 6);
    Report("get-equal-1k", ours1k, raw1k);
    Report("get-equal-100k", ours100k, ours1k);
  }
  return 0;
}

BenchRegistration registration("recman", RunRecman);

}  // namespace
}  // namespace shiplog::bench
