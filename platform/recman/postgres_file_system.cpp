// Plain files as rows of shiplog_flat; record files seen through the catalog.
#include "platform/recman/postgres_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "platform/recman/postgres_connection.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

using pg::Params;
using pg::Result;

const char* const kFlatSql =
    "CREATE TABLE IF NOT EXISTS shiplog_flat(key text PRIMARY KEY, name text NOT NULL,"
    " bytes bytea NOT NULL DEFAULT '', read_only boolean NOT NULL DEFAULT false)";

bool UndefinedTable(const PGresult* r) {
  const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state != nullptr && std::string(state) == "42P01";
}

class Connection {
 public:
  Connection(std::string conninfo, PGconn* conn) : conninfo_(std::move(conninfo)), conn_(conn) {}
  ~Connection() { PQfinish(conn_); }

  // The connection, made again when it was lost; null when the server cannot be reached.
  PGconn* Get() {
    if (PQstatus(conn_) == CONNECTION_OK) {
      if (!unmarked_.empty()) RetakeShared();
      return conn_;
    }
    ++generation_;  // the old session's advisory locks are gone with it
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK || !pg::SetUpSession(conn_, 500)) return nullptr;
    unmarked_ = shared_;
    RetakeShared();
    return conn_;
  }

  Result Exec(const char* sql, const Params& p, int resultFormat = 1) {
    PGconn* c = Get();
    if (c == nullptr) return nullptr;
    return Result(PQexecParams(c, sql, p.count(), p.types(), p.values(), p.lengths(), p.formats(), resultFormat));
  }

  int16_t Run(const char* sql) {
    PGconn* c = Get();
    return c == nullptr ? int16_t{kServerError} : pg::Run(c, sql);
  }

  void RollBackIfOpen() {
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) pg::Run(conn_, "ROLLBACK");
  }

  // Which session the connection is on: it changes when a lost connection is made again.
  uint64_t Generation() const { return generation_; }
  // The plain files whose lock a File of this connection holds. The server's advisory locks
  // belong to the session, which every File of this file system shares, so two opens of one
  // file are kept apart here.
  std::set<std::string>& Held() { return held_; }
  // The plain files held shared (a running station's mark): a new session takes them again,
  // so that losing the connection for a moment does not leave the station unmarked. One that
  // cannot be had at once (a file utility holds it alone for a moment) is tried again at every
  // later call until it is had.
  void HoldShared(const std::string& key) { shared_.insert(key); }
  void DropShared(const std::string& key) {
    shared_.erase(key);
    unmarked_.erase(key);
  }
  bool SharedLost(const std::string& key) const { return unmarked_.count(key) != 0; }

 private:
  void RetakeShared() {
    const std::string sql =
        "SELECT pg_try_advisory_lock_shared(" + pg::FileLockKeySql(pg::FileLockKind::kFlatLock) + ")";
    for (auto it = unmarked_.begin(); it != unmarked_.end();) {
      Params p;
      p.Text(*it);
      Result r(PQexecParams(conn_, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 0));
      const bool had = r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 &&
                       PQgetvalue(r.get(), 0, 0)[0] == 't';
      it = had ? unmarked_.erase(it) : std::next(it);
    }
  }

  std::string conninfo_;
  PGconn* conn_;
  uint64_t generation_ = 0;
  std::set<std::string> held_;
  std::set<std::string> shared_, unmarked_;
};

int ErrorOf(PGconn* conn, const PGresult* r) {
  int16_t s = pg::StatusOf(conn, r);
  if (s == kOk) return sys::kErrNone;
  if (s == kDiskFull) return sys::kErrDiskFull;
  if (s == kAccessDenied) return sys::kErrPermissionDenied;
  return sys::kErrDeviceIo;
}

// How long Lock waits for another station's lock on a plain file before it gives up. A lock is
// held for one read-advance-write (milliseconds); a station that dies holding it loses it with
// its connection, so only a station hung while holding it makes anyone wait this long.
constexpr auto kFlatLockPatience = std::chrono::seconds(30);

class DatabaseFile final : public sys::File {
 public:
  DatabaseFile(std::shared_ptr<Connection> conn, std::string key, bool readOnly)
      : conn_(std::move(conn)), key_(std::move(key)), readOnly_(readOnly) {}
  ~DatabaseFile() override {
    if (locked_) Unlock();
  }

  // A session advisory lock keyed by the schema and the file's name, on the file system's own
  // connection: every station's connection sees it, and the server drops it when the session
  // ends (a station killed or cut off). Each attempt waits at most the session's lock_timeout;
  // attempts go on up to kFlatLockPatience. Every read and write is a statement of its own
  // (read committed), so what is read under the lock is the latest committed content.
  int Lock() override { return TakeLock("pg_advisory_lock"); }

  // The same key taken shared (pg_advisory_lock_shared): it keeps out every Lock and TryLock
  // of another session, and other shared holds go on. The connection takes it again after it
  // was lost and made again (Connection::HoldShared), so reads and writes do not fail for it.
  int LockShared() override {
    const int err = TakeLock("pg_advisory_lock_shared");
    if (err == sys::kErrNone && !shared_) {
      shared_ = true;
      conn_->HoldShared(key_);
    }
    return err;
  }

  int TryLock(bool& got) override {
    got = false;
    if (locked_) {
      got = !shared_;
      return shared_ ? sys::kErrPermissionDenied : sys::kErrNone;
    }
    if (conn_->Held().count(key_) != 0) return sys::kErrPermissionDenied;
    Params p;
    p.Text(key_);
    const std::string sql = "SELECT pg_try_advisory_lock(" + pg::FileLockKeySql(pg::FileLockKind::kFlatLock) + ")";
    Result r = conn_->Exec(sql.c_str(), p, 0);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return sys::kErrDeviceIo;
    if (PQgetvalue(r.get(), 0, 0)[0] != 't') return sys::kErrNone;
    got = true;
    locked_ = true;
    lockGeneration_ = conn_->Generation();
    conn_->Held().insert(key_);
    return sys::kErrNone;
  }

  int Unlock() override {
    if (!locked_) return sys::kErrNone;
    const bool wasShared = shared_;
    const bool lost = wasShared ? conn_->SharedLost(key_) : LockLost();
    locked_ = false;
    shared_ = false;
    conn_->Held().erase(key_);
    if (wasShared) conn_->DropShared(key_);
    if (lost) return wasShared ? sys::kErrNone : sys::kErrDeviceIo;
    Params p;
    p.Text(key_);
    const std::string sql = std::string(wasShared ? "SELECT pg_advisory_unlock_shared(" : "SELECT pg_advisory_unlock(") +
                            pg::FileLockKeySql(pg::FileLockKind::kFlatLock) + ")";
    Result r = conn_->Exec(sql.c_str(), p);
    return r && PQresultStatus(r.get()) == PGRES_TUPLES_OK ? sys::kErrNone : sys::kErrDeviceIo;
  }

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) override {
    got = 0;
    if (LockLost()) return sys::kErrDeviceIo;
    Params p;
    p.Text(key_);
    p.Int8(static_cast<int64_t>(offset) + 1);
    p.Int8(static_cast<int64_t>(n));
    Result r = conn_->Exec("SELECT substring(bytes FROM $2::int4 FOR $3::int4) FROM shiplog_flat WHERE key = $1", p);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return sys::kErrDeviceIo;
    if (PQntuples(r.get()) == 0) return sys::kErrDeviceIo;  // removed while open
    got = std::min(n, static_cast<size_t>(PQgetlength(r.get(), 0, 0)));
    if (got > 0) std::memcpy(buffer, PQgetvalue(r.get(), 0, 0), got);
    return sys::kErrNone;
  }

  int WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (readOnly_) return sys::kErrPathFileAccess;
    if (LockLost()) return sys::kErrDeviceIo;
    if (conn_->Run("BEGIN") != kOk) return sys::kErrDeviceIo;
    Params p;
    p.Text(key_);
    Result r = conn_->Exec("SELECT bytes FROM shiplog_flat WHERE key = $1 FOR UPDATE", p);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) {
      conn_->RollBackIfOpen();
      return sys::kErrDeviceIo;
    }
    std::string bytes(PQgetvalue(r.get(), 0, 0), static_cast<size_t>(PQgetlength(r.get(), 0, 0)));
    if (bytes.size() < offset + n) bytes.resize(offset + n, '\0');
    if (n > 0) std::memcpy(bytes.data() + offset, buffer, n);
    Params q;
    q.Text(key_);
    q.Bytes(bytes);
    Result w = conn_->Exec("UPDATE shiplog_flat SET bytes = $2 WHERE key = $1", q);
    int err = w ? ErrorOf(conn_->Get(), w.get()) : sys::kErrDeviceIo;
    if (err == sys::kErrNone && conn_->Run("COMMIT") != kOk) err = sys::kErrDeviceIo;
    if (err != sys::kErrNone) conn_->RollBackIfOpen();
    return err;
  }

  int Sync() override { return sys::kErrNone; }

 private:
  // True when the file is locked but the session that held the lock is gone (the connection
  // was lost and made again): another station may have taken the file meanwhile, so reads and
  // writes under the lock fail rather than act on what may no longer be ours.
  // `function` (pg_advisory_lock or its shared form) on the file's key: each attempt waits at
  // most the session's lock_timeout, attempts go on up to kFlatLockPatience.
  int TakeLock(const char* function) {
    if (locked_) return sys::kErrNone;
    // Another open of this file in this file system: the session already holds the server's
    // lock for it, and waiting for ourselves (one thread) would never end.
    if (conn_->Held().count(key_) != 0) return sys::kErrPermissionDenied;
    const std::string sql = std::string("SELECT ") + function + "(" + pg::FileLockKeySql(pg::FileLockKind::kFlatLock) + ")";
    const auto giveUp = std::chrono::steady_clock::now() + kFlatLockPatience;
    for (;;) {
      Params p;
      p.Text(key_);
      Result r = conn_->Exec(sql.c_str(), p);
      if (!r) return sys::kErrDeviceIo;
      const int16_t status = pg::StatusOf(conn_->Get(), r.get());
      if (status == kOk) break;
      if (status != kFileInUse || std::chrono::steady_clock::now() >= giveUp) return sys::kErrDeviceIo;
    }
    locked_ = true;
    lockGeneration_ = conn_->Generation();
    conn_->Held().insert(key_);
    return sys::kErrNone;
  }

  bool LockLost() {
    if (!locked_ || shared_) return false;
    conn_->Get();
    return conn_->Generation() != lockGeneration_;
  }

 public:

  int Size(uint64_t& size) override {
    Params p;
    p.Text(key_);
    Result r = conn_->Exec("SELECT length(bytes)::int8 FROM shiplog_flat WHERE key = $1", p);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return sys::kErrDeviceIo;
    size = static_cast<uint64_t>(pg::Int8(r.get(), 0, 0));
    return sys::kErrNone;
  }

 private:
  std::shared_ptr<Connection> conn_;
  std::string key_;
  bool readOnly_;
  bool locked_ = false;
  bool shared_ = false;  // locked_ by LockShared
  uint64_t lockGeneration_ = 0;
};

class DatabaseFileSystem final : public sys::FileSystem {
 public:
  DatabaseFileSystem(std::shared_ptr<Connection> conn, std::string conninfo, std::string localDirectory)
      : conn_(std::move(conn)), conninfo_(std::move(conninfo)), local_(sys::MakePosixFileSystem(localDirectory)) {}

  bool Exists(const std::string& name) override {
    if (!sys::IsPlainDosName(name) || PostgresTableName(name).empty()) return false;
    return FlatRow(name, nullptr) || IsRecordFile(name);
  }

  std::vector<sys::FileEntry> List(const std::string& pattern) override {
    std::vector<sys::FileEntry> out;
    Result r = conn_->Exec("SELECT name, read_only FROM shiplog_flat", Params{}, 0);
    if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
      for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::string name = PQgetvalue(r.get(), i, 0);
        if (sys::DosNameMatches(pattern, name)) out.push_back({name, PQgetvalue(r.get(), i, 1)[0] == 't'});
      }
    }
    Result rec = conn_->Exec("SELECT spelled FROM shiplog_file", Params{}, 0);
    if (rec && PQresultStatus(rec.get()) == PGRES_TUPLES_OK) {
      for (int i = 0; i < PQntuples(rec.get()); ++i) {
        std::string name = PQgetvalue(rec.get(), i, 0);
        if (sys::DosNameMatches(pattern, name)) out.push_back({name, false});
      }
    }
    std::sort(out.begin(), out.end(), [](const sys::FileEntry& a, const sys::FileEntry& b) { return a.Name < b.Name; });
    return out;
  }

  int Open(const std::string& name, bool create, std::unique_ptr<sys::File>& out) override {
    if (!sys::IsPlainDosName(name) || PostgresTableName(name).empty()) return sys::kErrBadFileName;
    if (conn_->Get() == nullptr) return sys::kErrDeviceIo;
    bool readOnly = false;
    if (!FlatRow(name, &readOnly)) {
      if (IsRecordFile(name)) return sys::kErrPathFileAccess;
      if (!create) return sys::kErrFileNotFound;
      if (int err = MakeRow(name); err != sys::kErrNone) return err;
    }
    out = std::make_unique<DatabaseFile>(conn_, pg::CanonicalName(name), readOnly);
    return sys::kErrNone;
  }

  int Remove(const std::string& name) override {
    if (!sys::IsPlainDosName(name) || PostgresTableName(name).empty()) return sys::kErrBadFileName;
    if (conn_->Get() == nullptr) return sys::kErrDeviceIo;
    Params p;
    p.Text(pg::CanonicalName(name));
    Result r = conn_->Exec("DELETE FROM shiplog_flat WHERE key = $1", p);
    if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK && std::string(PQcmdTuples(r.get())) != "0") {
      return sys::kErrNone;
    }
    if (r && PQresultStatus(r.get()) != PGRES_COMMAND_OK && !UndefinedTable(r.get())) return sys::kErrDeviceIo;
    return RemoveRecordFile(name);
  }

  int MakeWritable(const std::string& name) override {
    if (!sys::IsPlainDosName(name)) return sys::kErrBadFileName;
    Params p;
    p.Text(pg::CanonicalName(name));
    Result r = conn_->Exec("UPDATE shiplog_flat SET read_only = false WHERE key = $1", p);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return sys::kErrFileNotFound;
    return std::string(PQcmdTuples(r.get())) == "0" ? sys::kErrFileNotFound : sys::kErrNone;
  }

  // The new bytes in one server transaction: another station reads the old file or the new
  // one, never a mix. A read-only file is refused and left alone.
  int Replace(const std::string& name, const std::string& bytes) override {
    if (!sys::IsPlainDosName(name) || PostgresTableName(name).empty()) return sys::kErrBadFileName;
    if (conn_->Get() == nullptr) return sys::kErrDeviceIo;
    bool readOnly = false;
    if (!FlatRow(name, &readOnly)) {
      if (IsRecordFile(name)) return sys::kErrPathFileAccess;
      if (int err = MakeRow(name); err != sys::kErrNone) return err;
    }
    if (readOnly) return sys::kErrPathFileAccess;
    Params p;
    p.Text(pg::CanonicalName(name));
    p.Bytes(bytes);
    Result w = conn_->Exec("UPDATE shiplog_flat SET bytes = $2 WHERE key = $1 AND NOT read_only", p);
    if (!w) return sys::kErrDeviceIo;
    if (int err = ErrorOf(conn_->Get(), w.get()); err != sys::kErrNone) return err;
    return std::string(PQcmdTuples(w.get())) == "0" ? sys::kErrPathFileAccess : sys::kErrNone;
  }

  // A row the server committed is there after a power cut: no directory to sync.
  int SyncDirectory() override { return sys::kErrNone; }

  int OpenFolder(const std::string& name, bool create, std::unique_ptr<sys::FileSystem>& out) override {
    return local_->OpenFolder(name, create, out);
  }

 private:
  bool FlatRow(const std::string& name, bool* readOnly) {
    Params p;
    p.Text(pg::CanonicalName(name));
    Result r = conn_->Exec("SELECT read_only FROM shiplog_flat WHERE key = $1", p);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return false;
    if (readOnly != nullptr) *readOnly = pg::Bool(r.get(), 0, 0);
    return true;
  }

  bool IsRecordFile(const std::string& name) {
    Params p;
    p.Text(pg::CanonicalName(name));
    Result r = conn_->Exec("SELECT 1 FROM shiplog_file WHERE name = $1", p);
    return r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0;
  }

  int MakeRow(const std::string& name) {
    Result made = conn_->Exec(kFlatSql, Params{});
    if (!made || PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
      // Two stations making the table at once: the loser finds it made.
      made = conn_->Exec(kFlatSql, Params{});
      if (!made || PQresultStatus(made.get()) != PGRES_COMMAND_OK) return sys::kErrDeviceIo;
    }
    Params p;
    p.Text(pg::CanonicalName(name));
    p.Text(sys::TrimDosName(name));
    Result r = conn_->Exec("INSERT INTO shiplog_flat(key, name) VALUES($1, $2) ON CONFLICT (key) DO NOTHING", p);
    return r ? ErrorOf(conn_->Get(), r.get()) : sys::kErrDeviceIo;
  }

  int RemoveRecordFile(const std::string& name) {
    if (conn_->Run("BEGIN") != kOk) return sys::kErrDeviceIo;
    PGconn* c = conn_->Get();
    int16_t status = c == nullptr ? int16_t{kServerError} : pg::DropRecordFile(c, pg::CanonicalName(name));
    if (status == kOk) status = conn_->Run("COMMIT");
    if (status != kOk) conn_->RollBackIfOpen();
    if (status == kOk) return sys::kErrNone;
    return status == kFileNotFound ? sys::kErrFileNotFound : sys::kErrDeviceIo;
  }

  std::shared_ptr<Connection> conn_;
  std::string conninfo_;
  std::unique_ptr<sys::FileSystem> local_;
};

}  // namespace

std::unique_ptr<sys::FileSystem> MakePostgresFileSystem(const std::string& conninfo,
                                                        const std::string& localDirectory, std::string& error) {
  PGconn* conn = pg::Connect(conninfo, 500, &error);
  if (conn == nullptr) return nullptr;
  return std::make_unique<DatabaseFileSystem>(std::make_shared<Connection>(conninfo, conn), conninfo,
                                              localDirectory);
}

}  // namespace shiplog::recman
