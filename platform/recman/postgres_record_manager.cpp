// The record manager engine on PostgreSQL: the call dispatcher, open files and their cursors
// (kept on this side, so a cursor is a key value and a position), prepared statements per
// record table, record locks as advisory locks, and a transaction as one server transaction.
#include "platform/recman/postgres_record_manager.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "platform/recman/engine_call.h"
#include "platform/recman/postgres_connection.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

using engine::IsGet;
using engine::Load32;
using engine::NameFromKeyBuffer;
using engine::NextFileNumber;
using engine::ReadRequest;
using engine::Store32;
using engine::TransactionOperation;

using pg::Params;
using pg::Result;

constexpr uint8_t kBlockTag[4] = {'S', 'L', 'P', 'G'};







struct Cursor {
  bool positioned = false;
  bool hasRecord = false;
  int key = -1;
  bool keyNull = false;
  std::string keyValue;
  int64_t pos = 0;
};

struct OpenFile {
  uint32_t number = 0;
  std::string name;   // upper-cased, trimmed
  std::string table;  // quoted identifier
  uint32_t oid = 0;
  FileSpec spec;
  std::string specBytes;
  Cursor cursor;
  bool marked = false;  // holds the file's open mark (shared) on the current connection
  bool wroteInTransaction = false;
  std::vector<int64_t> locks;
  std::vector<std::string> columns;
  std::vector<bool> columnPresent;
  std::string searchValue;
  std::vector<std::string> statements;  // names prepared on the connection of that generation
  uint64_t statementsGeneration = 0;
};


// The statements prepared for a record table, by what they do.
enum Kind : int {
  kSelEqual, kSelGreaterOrEqual, kSelGreater, kSelLess, kSelFirst, kSelLast, kSelNext, kSelPrevious,
  kSelDirect, kInsertRow, kInsertRowInTransaction, kUpdateRow, kDeleteRow, kCountRows,
};

bool Unique(const KeySpec& k) { return (k.Flags & kKeyDuplicates) == 0; }

class PostgresRecordManager final : public RecordManager {
 public:
  PostgresRecordManager(std::string conninfo, RecordManagerOptions options)
      : conninfo_(std::move(conninfo)), options_(options) {
    conn_ = pg::Connect(conninfo_, options_.BusyTimeoutMs, nullptr);
    loaded_ = conn_ != nullptr;
  }

  ~PostgresRecordManager() override {
    CloseAll();
    if (conn_ != nullptr) PQfinish(conn_);
  }

  bool Loaded() const override { return loaded_; }

  // See postgres_record_manager.h: one server transaction holds the file's open mark alone and
  // the table in EXCLUSIVE mode, reads every record through `mayGo`, and drops the file.
  int16_t RemoveFile(const std::string& name, const RecordFilter& mayGo,
                     const std::function<bool()>& remove) override {
    (void)remove;  // the drop is part of the transaction that keeps every station out
    if (!loaded_) return kRecordManagerInactive;
    if (PostgresTableName(name).empty()) return kInvalidFileName;
    const std::string canonical = pg::CanonicalName(name);
    for (const auto& entry : files_) {
      if (entry.second->name == canonical) return kFileInUse;
    }
    if (!transactionOpen_) {
      if (int16_t s = EnsureConnected(); s != kOk) return s;
      return RemoveOn(conn_, name, canonical, mayGo);
    }
    // As a create, a removal is never part of the caller's transaction.
    PGconn* own = pg::Connect(conninfo_, options_.BusyTimeoutMs, nullptr);
    if (own == nullptr) return kServerError;
    const int16_t status = RemoveOn(own, name, canonical, mayGo);
    PQfinish(own);
    return status;
  }

  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (!loaded_) return kRecordManagerInactive;
    if (operation < 0) return kInvalidOperation;
    // Stop and Close need no server: what they end is on this side (the server ends the rest
    // with the connection).
    int plain = operation % 100 >= kKeyOnly ? operation % 100 - kKeyOnly : operation % 100;
    bool local = operation < 100 && (plain == kOpStop || plain == kOpClose);
    if (!local) {
      if (int16_t s = EnsureConnected(); s != kOk) return s;
    }
    if (int op = TransactionOperation(operation); op != 0) {
      if (op == kOpBeginTransaction) {
        if (transactionOpen_) return kTransactionActive;
        Result r(PQexec(conn_, "BEGIN"));
        if (int16_t s = pg::StatusOf(conn_, r.get()); s != kOk) return s;
        transactionOpen_ = true;
        return kOk;
      }
      if (!transactionOpen_) return kEndAbortError;
      if (op == kOpEndTransaction) return CommitTransaction();
      AbortTransaction();
      return kOk;
    }
    engine::DecodedCall call;
    if (int16_t s = engine::DecodeCall(operation, keyNumber, call); s != kOk) return s;
    const int base = call.base;
    const bool keyOnly = call.keyOnly;
    const bool lock = call.lock;
    const int keyNo = call.keyNo;
    if (dataBuffer == nullptr) dataLength = 0;
    if (keyBuffer == nullptr) keyLength = 0;
    uint8_t* data = static_cast<uint8_t*>(dataBuffer);
    uint8_t* key = static_cast<uint8_t*>(keyBuffer);

    switch (base) {
      case kOpOpen:
        return Open(positionBlock, key, keyLength, keyNo == kOpenChecked);
      case kOpCreate:
        return Create(data, dataLength, key, keyLength, keyNo);
      case kOpStop:
        CloseAll();
        PQfinish(conn_);
        conn_ = nullptr;
        loaded_ = false;
        return kOk;
      case kOpReset:
        if (keyNo != -1) CloseAll();
        ReleaseAllLocks();
        return kOk;
      default:
        break;
    }
    OpenFile* file = positionBlock != nullptr ? FindFile(positionBlock) : nullptr;
    if (file == nullptr) return kFileNotOpen;
    if (int16_t s = ReleaseLocks(*file); s != kOk && base != kOpClose) return s;
    switch (base) {
      case kOpClose:
        CloseFile(*file);
        std::memset(positionBlock, ' ', kPositionBlockSize);
        return kOk;
      case kOpInsert:
        return Insert(*file, data, dataLength, key, keyLength, keyNo);
      case kOpUpdate:
        return Update(*file, data, dataLength, key, keyLength, keyNo);
      case kOpDelete:
        return Delete(*file);
      case kOpStat:
        return Stat(*file, data, dataLength);
      case kOpGetPosition:
        if (!file->cursor.hasRecord) return kInvalidPositioning;
        if (dataLength < 4) return kDataBufferTooShort;
        Store32(data, static_cast<uint32_t>(file->cursor.pos));
        dataLength = 4;
        return kOk;
      case kOpGetDirect:
        return GetDirect(*file, {keyNo, false, lock, data, dataLength, key, keyLength});
      default:
        if (IsGet(base)) return Get(*file, base, {keyNo, keyOnly, lock, data, dataLength, key, keyLength});
        return kInvalidOperation;
    }
  }

 private:
  // --- the connection ----------------------------------------------------------------------

  // A connection found lost is made again before the next call; what lived only in the old
  // session (its statements, advisory locks, an open transaction) is gone with it.
  int16_t EnsureConnected() {
    if (PQstatus(conn_) == CONNECTION_OK) return kOk;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) return kServerError;
    if (!pg::SetUpSession(conn_, options_.BusyTimeoutMs)) return kServerError;
    prepared_.clear();
    ++generation_;
    ForgetTransaction();
    for (auto& entry : files_) entry.second->locks.clear();
    lockCount_ = 0;
    // The open marks went with the old session: taken again, without waiting. A file whose
    // mark cannot be had is being removed by another station; its next call finds it gone.
    for (auto& entry : files_) {
      OpenFile& f = *entry.second;
      bool got = false;
      f.marked = TryOpenMark(conn_, f.name, got) == kOk && got;
    }
    return kOk;
  }

  // After a failed statement: a server transaction in error can only be rolled back, and one
  // lost with the connection is gone; either way the caller's transaction is over.
  void AfterFailure() {
    if (!transactionOpen_) return;
    PGTransactionStatusType t = PQtransactionStatus(conn_);
    if (t == PQTRANS_INERROR) {
      AbortTransaction();
    } else if (t == PQTRANS_UNKNOWN || t == PQTRANS_IDLE) {
      ForgetTransaction();
    }
  }

  int16_t Exec(const std::string* statement, const Params& params, Result& out) {
    out.reset(PQexecPrepared(conn_, statement->c_str(), params.count(), params.values(), params.lengths(),
                             params.formats(), 1));
    int16_t s = pg::StatusOf(conn_, out.get());
    if (s != kOk) AfterFailure();
    return s;
  }

  // --- statements --------------------------------------------------------------------------

  std::string Column(int k) const { return "k" + std::to_string(k); }

  std::string OidLiteral(const OpenFile& f) const {
    return std::to_string(static_cast<int32_t>(f.oid));
  }

  std::string SelectSql(const OpenFile& f, Kind kind, int k, bool lock) const {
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
      case kSelNext: cond = unique ? c + " > $1" : "(" + c + ", pos) > ($1, $2)"; break;
      case kSelPrevious:
        cond = unique ? c + " < $1" : "(" + c + ", pos) < ($1, $2)";
        order = down;
        break;
      default: break;
    }
    // A comparison already leaves out the null keys; First and Last say it themselves.
    if (kind == kSelFirst || kind == kSelLast) cond = c + " IS NOT NULL";
    std::string core = "SELECT pos, data, " + c + " FROM " + f.table + " WHERE " + cond;
    // A unique key finds at most one record equal to the value.
    if (!(kind == kSelEqual && unique)) core += " ORDER BY " + order + " LIMIT 1";
    if (!lock) return core;
    return "SELECT s.pos, s.data, s." + c + ", pg_try_advisory_lock(" + OidLiteral(f) +
           ", s.pos::int4) FROM (" + core + ") s";
  }

  std::string Sql(const OpenFile& f, Kind kind, int k, bool lock, std::vector<Oid>& types) const {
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
        if ((kind == kSelNext || kind == kSelPrevious) && !unique) types.push_back(pg::kInt8);
        if (kind == kSelFirst || kind == kSelLast) types.clear();
        return SelectSql(f, kind, k, lock);
      }
    }
  }

  // The name of the prepared statement for `kind`, prepared on first use on this connection.
  // Each open file remembers the names it has used on the current connection.
  int16_t Statement(OpenFile& f, Kind kind, int k, bool lock, const std::string*& out) {
    size_t index = (static_cast<size_t>(kind) * (f.spec.Keys.size() + 1) + static_cast<size_t>(k)) * 2 + lock;
    if (f.statementsGeneration != generation_) {
      f.statements.assign((kCountRows + 1) * (f.spec.Keys.size() + 1) * 2, std::string());
      f.statementsGeneration = generation_;
    }
    std::string& name = f.statements[index];
    out = &name;
    if (!name.empty()) return kOk;
    std::string made = "t" + std::to_string(f.oid) + "_" + std::to_string(kind) + "_" + std::to_string(k) + (lock ? "l" : "");
    if (prepared_.count(made) != 0) {
      name = made;
      return kOk;
    }
    std::vector<Oid> types;
    std::string sql = Sql(f, kind, k, lock, types);
    Result r(PQprepare(conn_, made.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()));
    int16_t s = pg::StatusOf(conn_, r.get());
    if (s != kOk) {
      AfterFailure();
      return s;
    }
    prepared_.insert(made);
    name = made;
    return kOk;
  }

  // --- files -------------------------------------------------------------------------------

  OpenFile* FindFile(const uint8_t* positionBlock) {
    if (std::memcmp(positionBlock, kBlockTag, 4) != 0) return nullptr;
    auto it = files_.find(Load32(positionBlock + 4));
    return it == files_.end() ? nullptr : it->second.get();
  }

  void CloseFile(OpenFile& file) {
    if (file.wroteInTransaction) AbortTransaction();
    ReleaseLocks(file);
    if (file.marked) ReleaseOpenMark(file.name);
    files_.erase(file.number);
  }

  void CloseAll() {
    if (transactionOpen_) AbortTransaction();
    bool any = lockCount_ > 0;
    for (const auto& entry : files_) any = any || entry.second->marked;
    files_.clear();
    lockCount_ = 0;
    // Every advisory lock of the session is a record lock or an open mark of a file now closed.
    if (any && conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) {
      Result r(PQexec(conn_, "SELECT pg_advisory_unlock_all()"));
    }
  }

  // --- open marks --------------------------------------------------------------------------
  //
  // Every open of a record file holds the file's open mark (postgres_connection.h, FileLockKind::
  // kOpenMark) shared for as long as it is open; a removal takes it alone for its transaction.
  // So a removal sees every station that has the file open, wherever it runs, and an open waits
  // while a removal is going on, then finds the file gone (12) and the program makes it again.

  static const std::string& MarkSql(const char* function) {
    static std::map<std::string, std::string> made;
    std::string& sql = made[function];
    if (sql.empty()) sql = std::string("SELECT ") + function + "(" + pg::FileLockKeySql(pg::FileLockKind::kOpenMark) + ")";
    return sql;
  }

  // One try at the open mark, shared, on `c`: `got` says whether it was had.
  static int16_t TryOpenMark(PGconn* c, const std::string& canonical, bool& got) {
    Params p;
    p.Text(canonical);
    const std::string& sql = MarkSql("pg_try_advisory_lock_shared");
    Result r(PQexecParams(c, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
    int16_t s = pg::StatusOf(c, r.get());
    got = s == kOk && pg::Bool(r.get(), 0, 0);
    return s;
  }

  // Waits for the open mark up to the busy wait, trying again every few milliseconds (never a
  // waiting statement: one that ran out would end the caller's transaction), then gives 85.
  int16_t TakeOpenMark(const std::string& canonical) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.BusyTimeoutMs);
    for (;;) {
      bool got = false;
      if (int16_t s = TryOpenMark(conn_, canonical, got); s != kOk) {
        AfterFailure();
        return s;
      }
      if (got) return kOk;
      if (std::chrono::steady_clock::now() >= giveUp) return kFileInUse;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void ReleaseOpenMark(const std::string& canonical) {
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;  // gone with the session
    Params p;
    p.Text(canonical);
    const std::string& sql = MarkSql("pg_advisory_unlock_shared");
    Result r(PQexecParams(conn_, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
    if (pg::StatusOf(conn_, r.get()) != kOk) AfterFailure();
  }

  int16_t Open(uint8_t* positionBlock, const uint8_t* key, uint8_t keyLength, bool checkStructure) {
    if (positionBlock == nullptr) return kInvalidOperation;
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (PostgresTableName(name).empty()) return kInvalidFileName;
    auto f = std::make_unique<OpenFile>();
    // The mark first, then the look-up: a file a removal has just dropped is then seen missing.
    int16_t status = TakeOpenMark(pg::CanonicalName(name));
    if (status != kOk) return status;
    f->marked = true;
    status = pg::LookUpRecordFile(conn_, name, f->name, f->table, f->oid, f->spec, &f->specBytes);
    if (status == kOk && checkStructure) status = pg::CheckRecordsOnServer(conn_, f->table, f->spec);
    if (status != kOk) {
      AfterFailure();
      ReleaseOpenMark(pg::CanonicalName(name));
      return status;
    }
    size_t n = f->spec.Keys.size();
    f->columns.assign(n, std::string());
    f->columnPresent.assign(n, false);
    f->number = NextFileNumber();
    std::memset(positionBlock, 0, kPositionBlockSize);
    std::memcpy(positionBlock, kBlockTag, 4);
    Store32(positionBlock + 4, f->number);
    files_[f->number] = std::move(f);
    return kOk;
  }

  int16_t Create(const uint8_t* data, uint16_t dataLength, const uint8_t* key, uint8_t keyLength, int keyNo) {
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (PostgresTableName(name).empty()) return kInvalidFileName;
    FileSpec spec;
    if (!DecodeFileSpec(data, dataLength, spec)) return kDataBufferTooShort;
    int16_t status = ValidateFileSpec(spec);
    if (status != kOk) return status;
    std::string upper = pg::CanonicalName(name);
    for (const auto& entry : files_) {
      if (entry.second->name == upper) {
        // Refused before the existence check only when it would replace the open file.
        if (keyNo == -1) return kFileExists;
        return kFileInUse;
      }
    }
    // A create is never part of the caller's transaction: inside one it goes through a
    // connection of its own.
    if (!transactionOpen_) {
      status = pg::CreateRecordFile(conn_, name, spec, data, keyNo == -1);
      AfterFailure();
      return status;
    }
    PGconn* own = pg::Connect(conninfo_, options_.BusyTimeoutMs, nullptr);
    if (own == nullptr) return kServerError;
    status = pg::CreateRecordFile(own, name, spec, data, keyNo == -1);
    PQfinish(own);
    return status;
  }

  static int16_t RemoveOn(PGconn* c, const std::string& name, const std::string& canonical,
                          const RecordFilter& mayGo) {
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

  static int16_t RemoveInTransaction(PGconn* c, const std::string& name, const std::string& canonical,
                                     const RecordFilter& mayGo) {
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

  // --- transactions ------------------------------------------------------------------------

  int16_t JoinTransaction(OpenFile& f) {
    if (!transactionOpen_ || f.wroteInTransaction) return kOk;
    for (const auto& entry : files_) {
      const OpenFile& other = *entry.second;
      if (&other != &f && other.wroteInTransaction && other.oid == f.oid) return kFileInUse;
    }
    f.wroteInTransaction = true;
    return kOk;
  }

  // The bookkeeping of a transaction the server no longer has.
  void ForgetTransaction() {
    for (auto& entry : files_) {
      OpenFile& f = *entry.second;
      if (f.wroteInTransaction) f.cursor = Cursor{};
      f.wroteInTransaction = false;
    }
    transactionOpen_ = false;
  }

  void AbortTransaction() {
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      Result r(PQexec(conn_, "ROLLBACK"));
    }
    ForgetTransaction();
  }

  int16_t CommitTransaction() {
    Result r(PQexec(conn_, "COMMIT"));
    int16_t status = pg::StatusOf(conn_, r.get());
    // COMMIT of a transaction in error answers ROLLBACK: nothing was kept.
    if (status == kOk && std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0) status = kIoError;
    if (status == kDuplicateKey) status = kIoError;
    if (status != kOk && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      Result rb(PQexec(conn_, "ROLLBACK"));
    }
    for (auto& entry : files_) entry.second->wroteInTransaction = false;
    transactionOpen_ = false;
    return status;
  }

  // --- locks -------------------------------------------------------------------------------

  int16_t ReleaseLocks(OpenFile& file) {
    if (file.locks.empty()) return kOk;
    int16_t status = kOk;
    for (int64_t pos : file.locks) {
      std::string sql = "SELECT pg_advisory_unlock(" + OidLiteral(file) + ", " + std::to_string(pos) + ")";
      Result r(PQexec(conn_, sql.c_str()));
      if (status == kOk) status = pg::StatusOf(conn_, r.get());
    }
    lockCount_ -= file.locks.size();
    file.locks.clear();
    if (status != kOk) AfterFailure();
    return status == kServerError ? status : int16_t{kOk};
  }

  // Each record lock by itself: the session also holds the open marks of the files, which stay.
  void ReleaseAllLocks() {
    if (lockCount_ == 0) return;
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
      for (auto& entry : files_) entry.second->locks.clear();
      lockCount_ = 0;
      return;
    }
    for (auto& entry : files_) ReleaseLocks(*entry.second);
    lockCount_ = 0;
  }

  bool LockedElsewhere(const OpenFile& file, int64_t pos) const {
    if (lockCount_ == 0) return false;
    for (const auto& entry : files_) {
      const OpenFile& other = *entry.second;
      if (&other == &file || other.oid != file.oid) continue;
      for (int64_t locked : other.locks) {
        if (locked == pos) return true;
      }
    }
    return false;
  }

  // --- reads -------------------------------------------------------------------------------

  int16_t Deliver(OpenFile& f, PGresult* r, int keyColumn, const ReadRequest& read) {
    int64_t pos = pg::Int8(r, 0, 0);
    const uint8_t* record = reinterpret_cast<const uint8_t*>(PQgetvalue(r, 0, 1));
    size_t size = static_cast<size_t>(PQgetlength(r, 0, 1));
    bool damaged = PQgetisnull(r, 0, 1) || size != f.spec.RecordLength;
    if (read.lock) {
      int lockColumn = PQnfields(r) - 1;
      bool got = PQgetvalue(r, 0, lockColumn)[0] != 0;
      if (!got) return kRecordInUse;  // held by another station
      if (damaged || LockedElsewhere(f, pos)) {
        // Not kept: a damaged row, or a record held through another position block here (the
        // session lock just taken stacks on that one's).
        std::string sql = "SELECT pg_advisory_unlock(" + OidLiteral(f) + ", " + std::to_string(pos) + ")";
        Result u(PQexec(conn_, sql.c_str()));
        return damaged ? kIoError : kRecordInUse;
      }
    }
    if (damaged) return kIoError;
    if (!read.keyOnly) {
      std::memcpy(read.data, record, size);
      read.dataLength = static_cast<uint16_t>(size);
    }
    WriteKey(f, read.keyNo, record, read.key, read.keyLength);
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = !read.keyOnly;
    c.key = read.keyNo;
    c.pos = pos;
    c.keyNull = PQgetisnull(r, 0, keyColumn) != 0;
    if (c.keyNull) {
      c.keyValue.clear();
    } else {
      c.keyValue.assign(PQgetvalue(r, 0, keyColumn), static_cast<size_t>(PQgetlength(r, 0, keyColumn)));
    }
    if (read.lock) {
      f.locks.push_back(pos);
      ++lockCount_;
    }
    return kOk;
  }

  int16_t Select(OpenFile& f, Kind kind, const ReadRequest& read, const Params& params, int16_t notFound) {
    const std::string* statement = nullptr;
    if (int16_t s = Statement(f, kind, read.keyNo, read.lock, statement); s != kOk) return s;
    Result r;
    if (int16_t s = Exec(statement, params, r); s != kOk) return s;
    if (PQntuples(r.get()) == 0) return notFound;
    return Deliver(f, r.get(), 2, read);
  }

  void SearchValue(OpenFile& f, int keyNo, const uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.spec.Keys[static_cast<size_t>(keyNo)];
    bool isString = (ks.Flags & kKeyExtendedType) == 0 || ks.Type == kTypeString;
    std::string padded(ks.Length, isString ? ' ' : '\0');
    if (keyLength > 0) std::memcpy(padded.data(), key, std::min<size_t>(keyLength, ks.Length));
    storage::EncodeKeyValue(ks, reinterpret_cast<const uint8_t*>(padded.data()), f.searchValue);
  }

  int16_t Get(OpenFile& f, int base, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    if (!read.keyOnly && read.dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    if (base == kOpGetNext || base == kOpGetPrevious) return Step(f, base, read);
    if (base == kOpGetFirst || base == kOpGetLast) {
      return Select(f, base == kOpGetFirst ? kSelFirst : kSelLast, read, Params{}, kEndOfFile);
    }
    SearchValue(f, keyNo, read.key, read.keyLength);
    Params p;
    p.Bytes(f.searchValue);
    switch (base) {
      case kOpGetEqual:
        return Select(f, kSelEqual, read, p, kKeyNotFound);
      case kOpGetGreaterOrEqual:
        return Select(f, kSelGreaterOrEqual, read, p, kEndOfFile);
      case kOpGetGreater:
        return Select(f, kSelGreater, read, p, kEndOfFile);
      case kOpGetLess:
        return Select(f, kSelLess, read, p, kEndOfFile);
      case kOpGetLessOrEqual: {
        int16_t s = Select(f, kSelEqual, read, p, kKeyNotFound);
        if (s != kKeyNotFound) return s;
        return Select(f, kSelLess, read, p, kEndOfFile);
      }
      default:
        return kInvalidOperation;
    }
  }

  int16_t Step(OpenFile& f, int base, const ReadRequest& read) {
    Cursor& c = f.cursor;
    if (!c.positioned) return kInvalidPositioning;
    if (c.key != read.keyNo) return kDifferentKeyNumber;
    if (c.keyNull) return kLostPosition;
    Params p;
    p.Bytes(c.keyValue);
    if (!Unique(f.spec.Keys[static_cast<size_t>(read.keyNo)])) p.Int8(c.pos);
    return Select(f, base == kOpGetNext ? kSelNext : kSelPrevious, read, p, kEndOfFile);
  }

  int16_t GetDirect(OpenFile& f, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    if (read.dataLength < 4 || read.dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(f, kSelDirect, 0, read.lock, statement); s != kOk) return s;
    Params p;
    p.Int8(static_cast<int64_t>(Load32(read.data)));
    Result r;
    if (int16_t s = Exec(statement, p, r); s != kOk) return s;
    if (PQntuples(r.get()) == 0) return kInvalidRecordAddress;
    return Deliver(f, r.get(), 2 + keyNo, read);
  }

  // --- writes ------------------------------------------------------------------------------

  int16_t CheckRecordLength(const OpenFile& f, uint16_t dataLength) const {
    if (dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    if (dataLength > f.spec.RecordLength) return kRecordLengthError;
    return kOk;
  }

  void BindRecord(OpenFile& f, Params& p, const uint8_t* data) {
    p.Bytes(data, f.spec.RecordLength);
    for (size_t k = 0; k < f.spec.Keys.size(); ++k) {
      const KeySpec& ks = f.spec.Keys[k];
      f.columnPresent[k] = storage::EncodeKeyColumn(ks, data + ks.Position - 1, f.columns[k]);
      if (f.columnPresent[k]) {
        p.Bytes(f.columns[k]);
      } else {
        p.Null(pg::kBytea);
      }
    }
  }

  void WriteKey(const OpenFile& f, int keyNo, const uint8_t* record, uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.spec.Keys[static_cast<size_t>(keyNo)];
    if (keyLength > 0) std::memcpy(key, record + ks.Position - 1, std::min<size_t>(keyLength, ks.Length));
  }

  void PlaceCursor(OpenFile& f, int keyNo, int64_t pos) {
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = true;
    c.key = keyNo;
    c.pos = pos;
    c.keyNull = !f.columnPresent[static_cast<size_t>(keyNo)];
    c.keyValue = c.keyNull ? std::string() : f.columns[static_cast<size_t>(keyNo)];
  }

  int16_t Insert(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength,
                 int keyNo) {
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    status = JoinTransaction(f);
    if (status != kOk) return status;
    const std::string* statement = nullptr;
    Kind kind = transactionOpen_ ? kInsertRowInTransaction : kInsertRow;
    if (int16_t s = Statement(f, kind, 0, false, statement); s != kOk) return s;
    Params p;
    BindRecord(f, p, data);
    Result r;
    if (int16_t s = Exec(statement, p, r); s != kOk) return s;
    if (PQntuples(r.get()) == 0) return kDuplicateKey;
    if (keyNo >= 0) {
      PlaceCursor(f, keyNo, pg::Int8(r.get(), 0, 0));
      WriteKey(f, keyNo, data, key, keyLength);
    }
    return kOk;
  }

  int16_t Update(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength,
                 int keyNo) {
    Cursor& c = f.cursor;
    if (!c.hasRecord) return kInvalidPositioning;
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    status = JoinTransaction(f);
    if (status != kOk) return status;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(f, kUpdateRow, 0, false, statement); s != kOk) return s;
    Params p;
    BindRecord(f, p, data);
    p.Int8(c.pos);
    Result r;
    if (int16_t s = Exec(statement, p, r); s != kOk) return s;
    PGresult* res = r.get();
    if (PQntuples(res) != 1) return kIoError;
    if (!pg::Bool(res, 0, 0)) return kRecordInUse;
    if (!pg::Bool(res, 0, 1)) return kInvalidPositioning;  // deleted through another position block
    if (!pg::Bool(res, 0, 2)) return kModifiableKeyChanged;
    if (!pg::Bool(res, 0, 3)) return kDuplicateKey;
    if (c.key >= 0) PlaceCursor(f, c.key, c.pos);
    if (keyNo >= 0 && keyNo < static_cast<int>(f.spec.Keys.size())) WriteKey(f, keyNo, data, key, keyLength);
    return kOk;
  }

  int16_t Delete(OpenFile& f) {
    Cursor& c = f.cursor;
    if (!c.hasRecord) return kInvalidPositioning;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    int16_t status = JoinTransaction(f);
    if (status != kOk) return status;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(f, kDeleteRow, 0, false, statement); s != kOk) return s;
    Params p;
    p.Int8(c.pos);
    Result r;
    if (int16_t s = Exec(statement, p, r); s != kOk) return s;
    if (PQntuples(r.get()) != 1) return kIoError;
    if (!pg::Bool(r.get(), 0, 0)) return kRecordInUse;
    if (pg::Int8(r.get(), 0, 1) == 0) return kInvalidPositioning;
    c.hasRecord = false;
    return kOk;
  }

  int16_t Stat(OpenFile& f, uint8_t* data, uint16_t& dataLength) {
    if (dataLength < f.specBytes.size()) return kDataBufferTooShort;
    const std::string* statement = nullptr;
    if (int16_t s = Statement(f, kCountRows, 0, false, statement); s != kOk) return s;
    Result r;
    if (int16_t s = Exec(statement, Params{}, r); s != kOk) return s;
    int64_t count = pg::Int8(r.get(), 0, 0);
    std::memcpy(data, f.specBytes.data(), f.specBytes.size());
    Store32(data + 6, static_cast<uint32_t>(count));
    dataLength = static_cast<uint16_t>(f.specBytes.size());
    return kOk;
  }

  std::string conninfo_;
  RecordManagerOptions options_;
  PGconn* conn_ = nullptr;
  bool loaded_ = false;
  std::map<uint32_t, std::unique_ptr<OpenFile>> files_;
  std::set<std::string> prepared_;
  uint64_t generation_ = 1;  // of the connection, for the files' statement names
  size_t lockCount_ = 0;
  bool transactionOpen_ = false;
};

}  // namespace

std::unique_ptr<RecordManager> MakePostgresRecordManager(const std::string& conninfo,
                                                         const RecordManagerOptions& options) {
  return std::make_unique<PostgresRecordManager>(conninfo, options);
}

}  // namespace shiplog::recman
