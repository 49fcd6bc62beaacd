// The record manager on PostgreSQL: the store under the engine (record_engine.h) that keeps a
// site's record files as tables of one database (postgres_record_manager.h), with prepared
// statements per record table, record locks as advisory locks, and a transaction as one server
// transaction. The engine keeps the cursors, so a cursor here is a key value and a position.
#include "platform/recman/postgres_record_manager.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "platform/recman/postgres_connection.h"
#include "platform/recman/record_engine.h"
#include "platform/recman/record_store.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

// The store interface: FoundRow, KeyColumns, Seek, StoreFile, WriteContext ...
using namespace engine;

using pg::Params;
using pg::Result;

constexpr uint8_t kBlockTag[4] = {'S', 'L', 'P', 'G'};

// The statements prepared for a record table, by what they do.
enum Kind : int {
  kSelEqual, kSelGreaterOrEqual, kSelGreater, kSelLess, kSelFirst, kSelLast, kSelNext, kSelPrevious,
  kSelDirect, kInsertRow, kInsertRowInTransaction, kUpdateRow, kDeleteRow, kCountRows,
  kSelNextRun, kSelPreviousRun,  // a run of the records after (before) one, LIMIT as a parameter
  kKindCount,
};

// A run of Get Next (or Get Previous) calls without a lock reads ahead: one statement fetches
// the next records of the key, first kFirstRun of them and twice as many each time the run
// goes on, up to kLongestRun, and the calls are served from them. The rows fetched serve only
// while younger than kRunWindow and only the call that goes on exactly from the last row
// served; any other call through this engine drops them first (a write included), so a
// station's own writes always show. What another station commits meanwhile shows at the next
// fetch, at most kRunWindow later than one row at a time would show it: the same age as the
// SQLite store's stepping statement, and safe for the same reason, since a record is read
// again under its lock before it is replaced, and a locked read never comes from a run.
constexpr int kFirstRun = 16;
constexpr int kLongestRun = 1024;
constexpr auto kRunWindow = std::chrono::milliseconds(50);

bool Unique(const KeySpec& k) { return (k.Flags & kKeyDuplicates) == 0; }

class PgFile;

// --- open marks ----------------------------------------------------------------------------
//
// Every open of a record file holds the file's open mark (postgres_connection.h, FileLockKind::
// kOpenMark) shared for as long as it is open; a removal takes it alone for its transaction.
// So a removal sees every station that has the file open, wherever it runs, and an open waits
// while a removal is going on, then finds the file gone (12) and the program makes it again.

const std::string& MarkSql(const char* function) {
  static std::map<std::string, std::string> made;
  std::string& sql = made[function];
  if (sql.empty()) sql = std::string("SELECT ") + function + "(" + pg::FileLockKeySql(pg::FileLockKind::kOpenMark) + ")";
  return sql;
}

// One try at the open mark, shared, on `c`: `got` says whether it was had.
int16_t TryOpenMark(PGconn* c, const std::string& canonical, bool& got) {
  Params p;
  p.Text(canonical);
  const std::string& sql = MarkSql("pg_try_advisory_lock_shared");
  Result r(PQexecParams(c, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
  int16_t s = pg::StatusOf(c, r.get());
  got = s == kOk && pg::Bool(r.get(), 0, 0);
  return s;
}

// The engine's one connection and what lives in its session.
struct Session {
  std::string conninfo;
  RecordManagerOptions options;
  PGconn* conn = nullptr;
  std::set<std::string> prepared;
  uint64_t generation = 1;  // of the connection, for the files' statement names
  std::set<PgFile*> files;  // every open file
  bool* transactionLost = nullptr;
  bool partOpen = false;  // the savepoint of a part of the transaction (RecordStore::BeginPart)

  // After a failed statement: a server transaction in error can only be rolled back, and one
  // lost with the connection is gone; either way the caller's transaction is over. Inside a
  // part only the part is rolled back, and the transaction goes on.
  void AfterFailure() {
    PGTransactionStatusType t = PQtransactionStatus(conn);
    if (t == PQTRANS_INERROR) {
      if (partOpen) {
        Result back(PQexec(conn, "ROLLBACK TO SAVEPOINT shiplog_part"));
        if (PQresultStatus(back.get()) == PGRES_COMMAND_OK) return;
      }
      Result r(PQexec(conn, "ROLLBACK"));
      partOpen = false;
      *transactionLost = true;
    } else if (t == PQTRANS_UNKNOWN || t == PQTRANS_IDLE) {
      partOpen = false;
      *transactionLost = true;
    }
  }

  int16_t Exec(const std::string* statement, const Params& params, Result& out) {
    out.reset(PQexecPrepared(conn, statement->c_str(), params.count(), params.values(), params.lengths(),
                             params.formats(), 1));
    int16_t s = pg::StatusOf(conn, out.get());
    if (s != kOk) AfterFailure();
    return s;
  }

  // Waits for the open mark up to the busy wait, trying again every few milliseconds (never a
  // waiting statement: one that ran out would end the caller's transaction), then gives 85.
  int16_t TakeOpenMark(const std::string& canonical) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.BusyTimeoutMs);
    for (;;) {
      bool got = false;
      if (int16_t s = TryOpenMark(conn, canonical, got); s != kOk) {
        AfterFailure();
        return s;
      }
      if (got) return kOk;
      if (std::chrono::steady_clock::now() >= giveUp) return kFileInUse;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void ReleaseOpenMark(const std::string& canonical) {
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) return;  // gone with the session
    Params p;
    p.Text(canonical);
    const std::string& sql = MarkSql("pg_advisory_unlock_shared");
    Result r(PQexecParams(conn, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
    if (pg::StatusOf(conn, r.get()) != kOk) AfterFailure();
  }
};

// One open of a record table.
class PgFile final : public StoreFile {
 public:
  explicit PgFile(Session& session) : s_(session) { s_.files.insert(this); }
  ~PgFile() override {
    if (marked) s_.ReleaseOpenMark(name);
    s_.files.erase(this);
  }

  bool SameFile(const StoreFile& other) const override { return static_cast<const PgFile&>(other).oid == oid; }

  int16_t Read(const SeekRequest& r, FoundRow& row) override {
    if ((r.seek == Seek::kNext || r.seek == Seek::kPrevious) && !r.lock) return ReadAhead(r, row);
    static constexpr Kind kKinds[] = {kSelEqual, kSelGreaterOrEqual, kSelGreater, kSelLess, kSelFirst,
                                      kSelLast,  kSelNext,           kSelPrevious, kSelDirect};
    const Kind kind = kKinds[static_cast<int>(r.seek)];
    const std::string* statement = nullptr;
    if (int16_t s = Statement(kind, kind == kSelDirect ? 0 : r.key, r.lock, statement); s != kOk) return s;
    Params p;
    if (kind == kSelDirect) {
      p.Int8(r.pos);
    } else if (r.value != nullptr) {
      p.Bytes(*r.value);
      if ((kind == kSelNext || kind == kSelPrevious) && !Unique(spec.Keys[static_cast<size_t>(r.key)])) p.Int8(r.pos);
    }
    Result res;
    if (int16_t s = s_.Exec(statement, p, res); s != kOk) return s;
    PGresult* q = res.get();
    if (PQntuples(q) == 0) return kOk;
    TakeRow(q, 0, kind == kSelDirect ? 2 + r.key : 2, row);
    if (r.lock) {
      row.locked = PQgetvalue(q, 0, PQnfields(q) - 1)[0] != 0;
      row.lockRefused = !row.locked;  // held by another station
    }
    return kOk;
  }

  void EndRun() override {
    run_.reset();
    runLength_ = 0;
  }

  int16_t Insert(const uint8_t* record, const KeyColumns& columns, const WriteContext& write,
                 int64_t& pos) override {
    if (int16_t status = write.join(); status != kOk) return status;
    const std::string* statement = nullptr;
    Kind kind = write.inTransaction ? kInsertRowInTransaction : kInsertRow;
    if (int16_t s = Statement(kind, 0, false, statement); s != kOk) return s;
    Params p;
    BindRecord(p, record, columns);
    Result r;
    if (int16_t s = s_.Exec(statement, p, r); s != kOk) return s;
    if (PQntuples(r.get()) == 0) return kDuplicateKey;
    pos = pg::Int8(r.get(), 0, 0);
    return kOk;
  }

  int16_t Update(int64_t pos, const uint8_t* record, const KeyColumns& columns,
                 const WriteContext& write) override {
    if (int16_t status = write.join(); status != kOk) return status;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(kUpdateRow, 0, false, statement); s != kOk) return s;
    Params p;
    BindRecord(p, record, columns);
    p.Int8(pos);
    Result r;
    if (int16_t s = s_.Exec(statement, p, r); s != kOk) return s;
    PGresult* res = r.get();
    if (PQntuples(res) != 1) return kIoError;
    if (!pg::Bool(res, 0, 0)) return kRecordInUse;
    if (!pg::Bool(res, 0, 1)) return kInvalidPositioning;  // deleted through another position block
    if (!pg::Bool(res, 0, 2)) return kModifiableKeyChanged;
    if (!pg::Bool(res, 0, 3)) return kDuplicateKey;
    return kOk;
  }

  int16_t Delete(int64_t pos, const WriteContext& write) override {
    if (int16_t status = write.join(); status != kOk) return status;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(kDeleteRow, 0, false, statement); s != kOk) return s;
    Params p;
    p.Int8(pos);
    Result r;
    if (int16_t s = s_.Exec(statement, p, r); s != kOk) return s;
    if (PQntuples(r.get()) != 1) return kIoError;
    if (!pg::Bool(r.get(), 0, 0)) return kRecordInUse;
    if (pg::Int8(r.get(), 0, 1) == 0) return kInvalidPositioning;
    return kOk;
  }

  int16_t Count(int64_t& count) override {
    const std::string* statement = nullptr;
    if (int16_t s = Statement(kCountRows, 0, false, statement); s != kOk) return s;
    Result r;
    if (int16_t s = s_.Exec(statement, Params{}, r); s != kOk) return s;
    count = pg::Int8(r.get(), 0, 0);
    return kOk;
  }

  int16_t Unlock(const std::vector<int64_t>& positions) override {
    int16_t status = kOk;
    for (int64_t pos : positions) {
      std::string sql = "SELECT pg_advisory_unlock(" + std::to_string(static_cast<int32_t>(oid)) + ", " +
                        std::to_string(pos) + ")";
      Result r(PQexec(s_.conn, sql.c_str()));
      if (status == kOk) status = pg::StatusOf(s_.conn, r.get());
    }
    if (status != kOk) s_.AfterFailure();
    return status == kServerError ? status : int16_t{kOk};
  }

  // Each record lock by itself: the session also holds the open marks of the files, which stay.
  // A lost session took them with it.
  void ResetLocks(const std::vector<int64_t>& mine) override {
    if (mine.empty() || s_.conn == nullptr || PQstatus(s_.conn) != CONNECTION_OK) return;
    Unlock(mine);
  }

  std::string name;   // upper-cased, trimmed
  std::string table;  // quoted identifier
  uint32_t oid = 0;
  bool marked = false;  // holds the file's open mark (shared) on the current connection

 private:
  void BindRecord(Params& p, const uint8_t* record, const KeyColumns& columns) {
    p.Bytes(record, spec.RecordLength);
    for (size_t k = 0; k < spec.Keys.size(); ++k) {
      if (columns.present[k]) {
        p.Bytes(columns.values[k]);
      } else {
        p.Null(pg::kBytea);
      }
    }
  }

  int16_t Statement(Kind kind, int k, bool lock, const std::string*& out);

  static void TakeRow(PGresult* q, int i, int keyColumn, FoundRow& row) {
    row.found = true;
    row.pos = pg::Int8(q, i, 0);
    row.recordNull = PQgetisnull(q, i, 1) != 0;
    row.record.assign(PQgetvalue(q, i, 1), static_cast<size_t>(PQgetlength(q, i, 1)));
    row.keyNull = PQgetisnull(q, i, keyColumn) != 0;
    if (row.keyNull) {
      row.keyValue.clear();
    } else {
      row.keyValue.assign(PQgetvalue(q, i, keyColumn), static_cast<size_t>(PQgetlength(q, i, keyColumn)));
    }
  }

  // Next or Previous without a lock, from the run read ahead (see kFirstRun).
  int16_t ReadAhead(const SeekRequest& r, FoundRow& row) {
    const bool goesOn = run_ && runSeek_ == r.seek && runKey_ == r.key && runPos_ == r.pos && runValue_ == *r.value;
    const auto now = std::chrono::steady_clock::now();
    if (!goesOn || runNext_ >= PQntuples(run_.get()) || now - runAt_ >= kRunWindow) {
      runLength_ = goesOn ? std::min(runLength_ * 2, kLongestRun) : kFirstRun;
      run_.reset();
      const Kind kind = r.seek == Seek::kNext ? kSelNextRun : kSelPreviousRun;
      const std::string* statement = nullptr;
      if (int16_t s = Statement(kind, r.key, false, statement); s != kOk) return s;
      Params p;
      p.Bytes(*r.value);
      if (!Unique(spec.Keys[static_cast<size_t>(r.key)])) p.Int8(r.pos);
      p.Int8(runLength_);
      Result fetched;
      if (int16_t s = s_.Exec(statement, p, fetched); s != kOk) return s;
      if (PQntuples(fetched.get()) == 0) return kOk;
      run_ = std::move(fetched);
      runNext_ = 0;
      runAt_ = now;
      runSeek_ = r.seek;
      runKey_ = r.key;
    }
    TakeRow(run_.get(), runNext_++, 2, row);
    runPos_ = row.pos;
    runValue_ = row.keyValue;
    return kOk;
  }

  Session& s_;
  // The run read ahead: its rows, the next one to serve, and where the last one served stood.
  Result run_;
  int runNext_ = 0;
  int runLength_ = 0;
  std::chrono::steady_clock::time_point runAt_;
  Seek runSeek_ = Seek::kNext;
  int runKey_ = -1;
  int64_t runPos_ = 0;
  std::string runValue_;
  std::vector<std::string> statements_;  // names prepared on the connection of that generation
  uint64_t statementsGeneration_ = 0;
};

// --- statements ----------------------------------------------------------------------------

std::string Column(int k) { return "k" + std::to_string(k); }

std::string OidLiteral(const PgFile& f) {
  return std::to_string(static_cast<int32_t>(f.oid));
}

std::string SelectSql(const PgFile& f, Kind kind, int k, bool lock) {
  const KeySpec& ks = f.spec.Keys[static_cast<size_t>(k)];
  std::string c = Column(k);
  bool unique = Unique(ks);
  std::string up = unique ? c : c + ", pos";
  std::string down = unique ? c + " DESC" : c + " DESC, pos DESC";
  std::string cond, order = up;
  switch (kind) {
    case kSelEqual: cond = c + " = $1"; break;
    case kSelGreaterOrEqual: cond = c + " >= $1"; break;
    case kSelGreater: cond = c + " > $1"; break;
    case kSelLess: cond = c + " < $1"; order = down; break;
    case kSelFirst: cond = "true"; break;
    case kSelLast: cond = "true"; order = down; break;
    case kSelNext:
    case kSelNextRun: cond = unique ? c + " > $1" : "(" + c + ", pos) > ($1, $2)"; break;
    case kSelPrevious:
    case kSelPreviousRun:
      cond = unique ? c + " < $1" : "(" + c + ", pos) < ($1, $2)";
      order = down;
      break;
    default: break;
  }
  // A comparison already leaves out the null keys; First and Last say it themselves.
  if (kind == kSelFirst || kind == kSelLast) cond = c + " IS NOT NULL";
  std::string core = "SELECT pos, data, " + c + " FROM " + f.table + " WHERE " + cond;
  // A unique key finds at most one record equal to the value.
  if (kind == kSelNextRun || kind == kSelPreviousRun) {
    core += " ORDER BY " + order + " LIMIT $" + std::to_string(unique ? 2 : 3);
  } else if (!(kind == kSelEqual && unique)) {
    core += " ORDER BY " + order + " LIMIT 1";
  }
  if (!lock) return core;
  return "SELECT s.pos, s.data, s." + c + ", pg_try_advisory_lock(" + OidLiteral(f) +
         ", s.pos::int4) FROM (" + core + ") s";
}

std::string Sql(const PgFile& f, Kind kind, int k, bool lock, std::vector<Oid>& types) {
  size_t n = f.spec.Keys.size();
  std::string all;
  for (size_t i = 0; i < n; ++i) all += ", " + Column(static_cast<int>(i));
  switch (kind) {
    case kSelDirect:
      types = {pg::kInt8};
      return "SELECT pos, data" + all + (lock ? ", pg_try_advisory_lock(" + OidLiteral(f) + ", pos::int4)" : "") +
             " FROM " + f.table + " WHERE pos = $1";
    case kInsertRow:
    case kInsertRowInTransaction: {
      types.assign(n + 1, pg::kBytea);
      std::string values;
      for (size_t i = 0; i < n; ++i) values += ", $" + std::to_string(i + 2);
      // Outside a transaction a duplicate is the unique violation of a statement of its own.
      // Inside one an error would end the server transaction, so there a duplicate inserts
      // nothing and says so by returning no row. Either way the position it drew from the
      // identity stays unused.
      return "INSERT INTO " + f.table + "(data" + all + ") VALUES($1" + values + ")" +
             (kind == kInsertRowInTransaction ? " ON CONFLICT DO NOTHING" : "") + " RETURNING pos";
    }
    case kUpdateRow: {
      types.assign(n + 2, pg::kBytea);
      types[n + 1] = pg::kInt8;
      std::string posParam = "$" + std::to_string(n + 2);
      std::string same = "true", uniq = "true", sets;
      for (size_t i = 0; i < n; ++i) {
        const KeySpec& ks = f.spec.Keys[i];
        std::string c = Column(static_cast<int>(i)), p = "$" + std::to_string(i + 2);
        sets += ", " + c + " = " + p;
        if ((ks.Flags & kKeyModifiable) == 0) same += " AND t." + c + " IS NOT DISTINCT FROM " + p;
        if (Unique(ks)) {
          uniq += " AND NOT EXISTS (SELECT 1 FROM " + f.table + " t2 WHERE t2." + c + " = " + p +
                  " AND t2.pos <> " + posParam + ")";
        }
      }
      return "WITH l AS (SELECT pg_try_advisory_xact_lock(" + OidLiteral(f) + ", " + posParam +
             "::int4) AS ok), o AS (SELECT t.pos, (" + same + ") AS same, (" + uniq + ") AS uniq FROM " +
             f.table + " t, l WHERE t.pos = " + posParam + " AND l.ok), u AS (UPDATE " + f.table +
             " SET data = $1" + sets + " FROM o WHERE " + f.table +
             ".pos = o.pos AND o.same AND o.uniq RETURNING 1)"
             " SELECT l.ok, o.pos IS NOT NULL, coalesce(o.same, false), coalesce(o.uniq, false)"
             " FROM l LEFT JOIN o ON true";
    }
    case kDeleteRow:
      types = {pg::kInt8};
      return "WITH l AS (SELECT pg_try_advisory_xact_lock(" + OidLiteral(f) +
             ", $1::int4) AS ok), d AS (DELETE FROM " + f.table +
             " USING l WHERE " + f.table + ".pos = $1 AND l.ok RETURNING 1)"
             " SELECT l.ok, (SELECT count(*) FROM d) FROM l";
    case kCountRows:
      types.clear();
      return "SELECT count(*) FROM " + f.table;
    default: {
      bool unique = Unique(f.spec.Keys[static_cast<size_t>(k)]);
      types = {pg::kBytea};
      const bool run = kind == kSelNextRun || kind == kSelPreviousRun;
      if ((kind == kSelNext || kind == kSelPrevious || run) && !unique) types.push_back(pg::kInt8);
      if (run) types.push_back(pg::kInt8);
      if (kind == kSelFirst || kind == kSelLast) types.clear();
      return SelectSql(f, kind, k, lock);
    }
  }
}


// The name of the prepared statement for `kind`, prepared on first use on this connection.
// Each open file remembers the names it has used on the current connection.
int16_t PgFile::Statement(Kind kind, int k, bool lock, const std::string*& out) {
  size_t index = (static_cast<size_t>(kind) * (spec.Keys.size() + 1) + static_cast<size_t>(k)) * 2 + lock;
  if (statementsGeneration_ != s_.generation) {
    statements_.assign(kKindCount * (spec.Keys.size() + 1) * 2, std::string());
    statementsGeneration_ = s_.generation;
  }
  std::string& made = statements_[index];
  out = &made;
  if (!made.empty()) return kOk;
  std::string name = "t" + std::to_string(oid) + "_" + std::to_string(kind) + "_" + std::to_string(k) + (lock ? "l" : "");
  if (s_.prepared.count(name) != 0) {
    made = name;
    return kOk;
  }
  std::vector<Oid> types;
  std::string text = Sql(*this, kind, k, lock, types);
  Result r(PQprepare(s_.conn, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data()));
  int16_t s = pg::StatusOf(s_.conn, r.get());
  if (s != kOk) {
    s_.AfterFailure();
    return s;
  }
  s_.prepared.insert(name);
  made = name;
  return kOk;
}

// --- removal -------------------------------------------------------------------------------

int16_t RemoveInTransaction(PGconn* c, const std::string& name, const std::string& canonical,
                            const RecordManager::RecordFilter& mayGo);

int16_t RemoveOn(PGconn* c, const std::string& name, const std::string& canonical,
                        const RecordManager::RecordFilter& mayGo) {
  int16_t status = pg::Run(c, "BEGIN");
  if (status != kOk) return status;
  status = RemoveInTransaction(c, name, canonical, mayGo);
  if (status == kOk) {
    status = pg::Run(c, "COMMIT");
    if (status == kDuplicateKey) status = kIoError;
  }
  if (status != kOk && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE) {
    pg::Run(c, "ROLLBACK");
  }
  return status;
}

int16_t RemoveInTransaction(PGconn* c, const std::string& name, const std::string& canonical,
                                   const RecordManager::RecordFilter& mayGo) {
  // No station has the file open, and none opens it until this transaction ends.
  {
    Params p;
    p.Text(canonical);
    const std::string& sql = MarkSql("pg_try_advisory_xact_lock");
    Result r(PQexecParams(c, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
    if (int16_t s = pg::StatusOf(c, r.get()); s != kOk) return s;
    if (!pg::Bool(r.get(), 0, 0)) return kFileInUse;
  }
  std::string canon, table;
  uint32_t oid = 0;
  FileSpec spec;
  int16_t status = pg::LookUpRecordFile(c, name, canon, table, oid, spec, nullptr);
  if (status != kOk) return status;
  // Nothing writes the table from here on (a writer that does not hold the open mark, such as
  // a tool, included); a write not yet committed makes this wait up to the busy wait: 85.
  const std::string lock = "LOCK TABLE " + table + " IN EXCLUSIVE MODE";
  if ((status = pg::Run(c, lock.c_str())) != kOk) return status;
  if (mayGo) {
    // Row by row, so a large file is never held whole in memory.
    const std::string sql = "SELECT data FROM " + table;
    if (!PQsendQueryParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1)) return kServerError;
    PQsetSingleRowMode(c);  // when refused, the rows come in one result instead
    while (PGresult* raw = PQgetResult(c)) {
      Result r(raw);
      const ExecStatusType t = PQresultStatus(raw);
      if (t == PGRES_SINGLE_TUPLE || t == PGRES_TUPLES_OK) {
        // Once one is refused the rest is only drained.
        for (int i = 0; i < PQntuples(raw) && status == kOk; ++i) {
          const uint8_t* record = reinterpret_cast<const uint8_t*>(PQgetvalue(raw, i, 0));
          if (!mayGo(record, static_cast<size_t>(PQgetlength(raw, i, 0)))) status = kConflict;
        }
      } else if (status == kOk) {
        status = pg::StatusOf(c, raw);
      }
    }
    if (status != kOk) return status;
  }
  status = pg::DropRecordFile(c, canonical);
  return status == kFileNotFound ? int16_t{kIoError} : status;  // it was there under our locks
}


class PgStore final : public engine::RecordStore {
 public:
  PgStore(std::string conninfo, RecordManagerOptions options) {
    s_.conninfo = std::move(conninfo);
    s_.options = options;
    s_.transactionLost = &transactionLost;
    s_.conn = pg::Connect(s_.conninfo, s_.options.BusyTimeoutMs, nullptr);
  }
  ~PgStore() override {
    if (s_.conn != nullptr) PQfinish(s_.conn);
  }

  bool Connected() const { return s_.conn != nullptr; }

  const uint8_t* BlockTag() const override { return kBlockTag; }

  // A connection found lost is made again before the next call; what lived only in the old
  // session (its statements, advisory locks, an open transaction) is gone with it.
  int16_t BeforeCall() override {
    if (PQstatus(s_.conn) == CONNECTION_OK) return kOk;
    PQreset(s_.conn);
    if (PQstatus(s_.conn) != CONNECTION_OK) return kServerError;
    if (!pg::SetUpSession(s_.conn, s_.options.BusyTimeoutMs)) return kServerError;
    s_.prepared.clear();
    ++s_.generation;
    s_.partOpen = false;
    sessionLost = true;
    // The open marks went with the old session: taken again, without waiting. A file whose
    // mark cannot be had is being removed by another station; its next call finds it gone.
    for (PgFile* f : s_.files) {
      bool got = false;
      f->marked = TryOpenMark(s_.conn, f->name, got) == kOk && got;
    }
    return kOk;
  }

  bool ValidName(const std::string& name) const override { return !PostgresTableName(name).empty(); }

  int16_t Open(const std::string& name, bool checkStructure, std::unique_ptr<StoreFile>& out) override {
    auto f = std::make_unique<PgFile>(s_);
    // The mark first, then the look-up: a file a removal has just dropped is then seen missing.
    const std::string canonical = pg::CanonicalName(name);
    int16_t status = s_.TakeOpenMark(canonical);
    if (status != kOk) return status;
    status = pg::LookUpRecordFile(s_.conn, name, f->name, f->table, f->oid, f->spec, &f->specBytes);
    if (status == kOk && checkStructure) status = pg::CheckRecordsOnServer(s_.conn, f->table, f->spec);
    if (status != kOk) {
      s_.AfterFailure();
      s_.ReleaseOpenMark(canonical);
      return status;
    }
    f->marked = true;
    out = std::move(f);
    return kOk;
  }

  int16_t Create(const std::string& name, const FileSpec& spec, const uint8_t* specBytes, bool mustBeNew,
                 const OpenFiles& open, bool inTransaction) override {
    std::string upper = pg::CanonicalName(name);
    for (const StoreFile* file : open) {
      if (static_cast<const PgFile&>(*file).name == upper) {
        // Refused before the existence check only when it would replace the open file.
        return mustBeNew ? kFileExists : kFileInUse;
      }
    }
    // A create is never part of the caller's transaction: inside one it goes through a
    // connection of its own.
    if (!inTransaction) {
      int16_t status = pg::CreateRecordFile(s_.conn, name, spec, specBytes, mustBeNew);
      s_.AfterFailure();
      return status;
    }
    PGconn* own = pg::Connect(s_.conninfo, s_.options.BusyTimeoutMs, nullptr);
    if (own == nullptr) return kServerError;
    int16_t status = pg::CreateRecordFile(own, name, spec, specBytes, mustBeNew);
    PQfinish(own);
    return status;
  }

  // See postgres_record_manager.h: one server transaction holds the file's open mark alone and
  // the table in EXCLUSIVE mode, reads every record through `mayGo`, and drops the file.
  int16_t Remove(const std::string& name, const RecordManager::RecordFilter& mayGo,
                 const std::function<bool()>& remove, const OpenFiles& open, bool inTransaction) override {
    (void)remove;  // the drop is part of the transaction that keeps every station out
    if (PostgresTableName(name).empty()) return kInvalidFileName;
    const std::string canonical = pg::CanonicalName(name);
    for (const StoreFile* file : open) {
      if (static_cast<const PgFile&>(*file).name == canonical) return kFileInUse;
    }
    if (!inTransaction) {
      if (int16_t s = BeforeCall(); s != kOk) return s;
      return RemoveOn(s_.conn, name, canonical, mayGo);
    }
    // As a create, a removal is never part of the caller's transaction.
    PGconn* own = pg::Connect(s_.conninfo, s_.options.BusyTimeoutMs, nullptr);
    if (own == nullptr) return kServerError;
    const int16_t status = RemoveOn(own, name, canonical, mayGo);
    PQfinish(own);
    return status;
  }

  // --- transactions ------------------------------------------------------------------------

  int16_t Begin() override {
    s_.partOpen = false;
    Result r(PQexec(s_.conn, "BEGIN"));
    return pg::StatusOf(s_.conn, r.get());
  }

  // A part is a savepoint: a statement failing inside it rolls back to it (Session::AfterFailure).
  int16_t BeginPart() override {
    Result r(PQexec(s_.conn, "SAVEPOINT shiplog_part"));
    const int16_t status = pg::StatusOf(s_.conn, r.get());
    if (status != kOk) {
      s_.AfterFailure();
      return status;
    }
    s_.partOpen = true;
    return kOk;
  }

  void EndPart(bool keep) override {
    if (!s_.partOpen) return;
    s_.partOpen = false;
    const char* sql = keep ? "RELEASE SAVEPOINT shiplog_part"
                           : "ROLLBACK TO SAVEPOINT shiplog_part; RELEASE SAVEPOINT shiplog_part";
    Result r(PQexec(s_.conn, sql));
    if (pg::StatusOf(s_.conn, r.get()) != kOk) s_.AfterFailure();
  }

  // Every file writes in the one server transaction, which COMMIT keeps whole or not at all.
  int16_t Join(StoreFile&) override { return kOk; }
  bool TransactionSpansFiles() const override { return true; }

  int16_t Commit(const std::vector<StoreFile*>& files, size_t& committed) override {
    s_.partOpen = false;
    Result r(PQexec(s_.conn, "COMMIT"));
    int16_t status = pg::StatusOf(s_.conn, r.get());
    // COMMIT of a transaction in error answers ROLLBACK: nothing was kept.
    if (status == kOk && std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0) status = kIoError;
    if (status == kDuplicateKey) status = kIoError;
    if (status != kOk && PQstatus(s_.conn) == CONNECTION_OK && PQtransactionStatus(s_.conn) != PQTRANS_IDLE) {
      Result rb(PQexec(s_.conn, "ROLLBACK"));
    }
    committed = status == kOk ? files.size() : 0;  // one server transaction: all or nothing
    return status;
  }

  void Abort(const std::vector<StoreFile*>&) override {
    s_.partOpen = false;
    if (PQstatus(s_.conn) == CONNECTION_OK && PQtransactionStatus(s_.conn) != PQTRANS_IDLE) {
      Result r(PQexec(s_.conn, "ROLLBACK"));
    }
  }

  // Every advisory lock of the session is a record lock or an open mark of a file being
  // closed: one call lets go of them all.
  void CloseAll(bool recordLocks) override {
    bool any = recordLocks;
    for (PgFile* f : s_.files) {
      any = any || f->marked;
      f->marked = false;
    }
    if (any && s_.conn != nullptr && PQstatus(s_.conn) == CONNECTION_OK) {
      Result r(PQexec(s_.conn, "SELECT pg_advisory_unlock_all()"));
    }
  }

  void Stop() override {
    PQfinish(s_.conn);
    s_.conn = nullptr;
  }

 private:
  Session s_;
};

}  // namespace

std::unique_ptr<RecordManager> MakePostgresRecordManager(const std::string& conninfo,
                                                         const RecordManagerOptions& options) {
  auto store = std::make_unique<PgStore>(conninfo, options);
  // A server that cannot be reached when the engine is made gives an unloaded engine.
  const bool connected = store->Connected();
  return engine::MakeEngine(std::move(store), connected);
}

}  // namespace shiplog::recman
