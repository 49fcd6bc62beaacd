// The record manager on SQLite: the store under the engine (record_engine.h) that keeps each
// record file as one SQLite database file, with the locks between stations on a lock file
// beside it, transactions as SQLite write transactions of the files written, and the create
// that builds a file beside its name.
#include "platform/recman/record_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "platform/recman/record_engine.h"
#include "platform/recman/record_store.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

// The store interface: FoundRow, KeyColumns, Seek, StoreFile, WriteContext ...
using namespace engine;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the engine writes into a position block it opened: a tag and the open file's number.
constexpr uint8_t kBlockTag[4] = {'S', 'L', 'R', 'M'};

// A run of Next (or Previous) calls keeps its SQLite statement stepping instead of seeking
// again, as long as nothing else is called in between and the calls come this close together;
// the open read snapshot is never older than that.
constexpr auto kLiveStepWindow = std::chrono::milliseconds(50);


bool SyncDirectory(const std::string& path) {
  std::string dir = fs::path(path).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void RemoveCompanions(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm", "-journal", "-chk"}) fs::remove(path + suffix, ec);
}

// --- locks between stations --------------------------------------------------------------
//
// Every record file has a lock file NAME-lck beside it, on which the engines of all processes
// take open-file-description byte-range locks (F_OFD_SETLK): the kernel drops them when the
// process ends, however it ends, so a killed station never leaves anything locked. Byte 0 is
// the file itself: every engine that has the file open holds it shared, and a create that
// replaces the file or a removal that deletes it holds it exclusively. Byte kRecordLockBase + p
// is the record at position p, held exclusively by the engine whose position block locked it.
// One engine holds one description per lock file, shared by all its opens of the file, so its
// own position blocks never stand in each other's way there: between them the engine keeps
// its own books (LockedElsewhere), as it did before there were stations. The lock file lives
// while someone has the file open, as the SQLite companions do: whoever lets go of it last
// (it can take the file byte exclusively) removes it, and whoever takes a lock file checks
// afterwards that it is still the one under the name, so that nobody locks a removed one.
constexpr off_t kRecordLockBase = 16;
constexpr auto kLockPollInterval = std::chrono::milliseconds(5);

std::string LockFilePath(const std::string& path) { return path + "-lck"; }

bool SetByteLock(int fd, short type, off_t start, off_t length, bool wait = false) {
  struct flock lk {};
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = start;
  lk.l_len = length;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lk) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Takes the file byte of the lock file `fd` (shared or exclusive), waiting up to `timeoutMs`
// for a station that holds it the other way.
bool TakeFileByte(int fd, short type, int timeoutMs) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (SetByteLock(fd, type, 0, 1)) return true;
    if ((errno != EAGAIN && errno != EACCES) || Clock::now() >= until) return false;
    std::this_thread::sleep_for(kLockPollInterval);
  }
}

// Opens the lock file of the record file at `path` and takes its file byte (F_RDLCK shared,
// F_WRLCK exclusive), waiting up to `timeoutMs`. Returns the descriptor; -1 with `status` 85
// when another station holds the byte beyond the wait, 46 when a symbolic link stands under
// the lock file's name, 2 on another failure, or 0 when no lock file can be made there (a
// read-only directory: no station can lock anything in it either).
int TakeLockFile(const std::string& path, short type, int timeoutMs, int16_t& status) {
  const std::string lockPath = LockFilePath(path);
  for (;;) {
    status = kOk;
    // A lock file is always a plain file of ours: a link under its name is never followed, so
    // that no file is made (or locked) wherever it points.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == ELOOP) {
        status = kAccessDenied;
      } else if (errno != EACCES && errno != EROFS && errno != EPERM) {
        status = kIoError;
      }
      return -1;
    }
    if (!TakeFileByte(fd, type, timeoutMs)) {
      status = errno == EAGAIN || errno == EACCES ? kFileInUse : kIoError;
      ::close(fd);
      return -1;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);  // removed by the last station letting go meanwhile: take the new one
  }
}

// Lets go of a lock file taken by TakeLockFile, every lock on it with it; removes the file when
// no other station holds it.
void LetGoOfLockFile(int fd, const std::string& path) {
  if (fd < 0) return;
  if (SetByteLock(fd, F_WRLCK, 0, 1)) ::unlink(LockFilePath(path).c_str());
  ::close(fd);
}

// One engine's hold on a record file's lock file, shared by its opens of that file.
struct StationLock {
  std::string path;  // the record file's
  int fd = -1;  // -1: the lock file could not be made (a read-only directory); no station locks
  std::map<int64_t, int> held;  // record positions locked here, with how many blocks hold each
  ~StationLock() { LetGoOfLockFile(fd, path); }

  // The record lock of `pos` for one more position block of this engine; false when another
  // station holds it.
  bool Lock(int64_t pos) {
    int& count = held[pos];
    if (count == 0 && fd >= 0 && !SetByteLock(fd, F_WRLCK, kRecordLockBase + pos, 1)) {
      held.erase(pos);
      return false;
    }
    ++count;
    return true;
  }
  void Unlock(int64_t pos) {
    auto it = held.find(pos);
    if (it == held.end()) return;
    if (--it->second == 0) {
      if (fd >= 0) SetByteLock(fd, F_UNLCK, kRecordLockBase + pos, 1);
      held.erase(it);
    }
  }
  void UnlockAll() {
    if (fd >= 0 && !held.empty()) SetByteLock(fd, F_UNLCK, kRecordLockBase, 0);
    held.clear();
    kept.clear();
  }

  // Record locks taken for writes of the open transaction, held until it ends: another station
  // must not lock a record whose change is not yet committed, and a long transaction (a history
  // delete) then costs one lock call per record instead of a lock and an unlock.
  std::vector<int64_t> kept;
  bool Keep(int64_t pos) {
    if (held.count(pos) != 0) return true;
    if (!Lock(pos)) return false;
    kept.push_back(pos);
    return true;
  }
  void ReleaseKept() {
    if (kept.empty()) return;
    if (kept.size() == held.size() &&
        std::all_of(held.begin(), held.end(), [](const auto& h) { return h.second == 1; })) {
      UnlockAll();  // nothing else is held: one call lets go of them all
      return;
    }
    for (int64_t pos : kept) Unlock(pos);
    kept.clear();
  }
};

// Runs a write of the record at `pos` under its record lock, so that no other station's lock
// is taken or held meanwhile: 84 when another station holds it. In a transaction the lock is
// kept until the transaction ends.
template <class Write>
int16_t UnderRecordLock(StationLock* station, int64_t pos, bool inTransaction, Write write) {
  if (station == nullptr || station->fd < 0 || station->held.count(pos) != 0) return write();
  if (inTransaction) return station->Keep(pos) ? write() : int16_t{kRecordInUse};
  if (!station->Lock(pos)) return kRecordInUse;
  int16_t status = write();
  station->Unlock(pos);
  return status;
}

// The file byte of a record file's lock file, held for the length of one step (a create that
// replaces the file, a removal), on a description of its own.
class FileByteHold {
 public:
  FileByteHold(const std::string& path, short type, int timeoutMs)
      : path_(path), fd_(TakeLockFile(path, type, timeoutMs, status_)) {}
  ~FileByteHold() { LetGoOfLockFile(fd_, path_); }
  FileByteHold(const FileByteHold&) = delete;
  FileByteHold& operator=(const FileByteHold&) = delete;
  bool Held() const { return status_ == kOk; }
  int16_t Status() const { return status_; }

 private:
  std::string path_;
  int16_t status_ = kOk;
  int fd_;
};


class SqliteStore;

struct KeyStatements {
  sqlite3_stmt* equal = nullptr;
  sqlite3_stmt* greaterOrEqual = nullptr;
  sqlite3_stmt* greater = nullptr;
  sqlite3_stmt* less = nullptr;
  sqlite3_stmt* first = nullptr;
  sqlite3_stmt* last = nullptr;
  // Next and Previous in two steps, each a plain index range: first the records after (before)
  // the current one with the same key value, then those with a greater (lesser) value. A single
  // row-value range "(k, pos) > (?, ?)" is served by SQLite with the key column alone, which
  // walks every earlier duplicate of the value on each seek.
  sqlite3_stmt* nextSameKey = nullptr;
  sqlite3_stmt* nextGreater = nullptr;
  sqlite3_stmt* previousSameKey = nullptr;
  sqlite3_stmt* previousLess = nullptr;
};

// One open of a record file: its own SQLite connection and prepared statements.
class SqliteFile final : public StoreFile {
 public:
  explicit SqliteFile(SqliteStore& store) : store_(store) {}

  ~SqliteFile() override {
    for (KeyStatements& k : keys) {
      for (sqlite3_stmt* s : {k.equal, k.greaterOrEqual, k.greater, k.less, k.first, k.last,
                              k.nextSameKey, k.nextGreater, k.previousSameKey, k.previousLess}) {
        sqlite3_finalize(s);
      }
    }
    for (sqlite3_stmt* s : {insert, update, remove, direct, count}) sqlite3_finalize(s);
    if (db != nullptr) sqlite3_close_v2(db);
  }

  bool SameFile(const StoreFile& other) const override {
    const auto& o = static_cast<const SqliteFile&>(other);
    return o.device == device && o.inode == inode;
  }

  int16_t Read(const SeekRequest& r, FoundRow& row) override {
    KeyStatements& ks = keys[static_cast<size_t>(r.key)];
    sqlite3_stmt* stmt = nullptr;
    int keyColumn = 2;
    switch (r.seek) {
      case Seek::kNext:
      case Seek::kPrevious:
        return Step(r, row);
      case Seek::kFirst: stmt = ks.first; break;
      case Seek::kLast: stmt = ks.last; break;
      case Seek::kEqual: stmt = ks.equal; break;
      case Seek::kGreaterOrEqual: stmt = ks.greaterOrEqual; break;
      case Seek::kGreater: stmt = ks.greater; break;
      case Seek::kLess: stmt = ks.less; break;
      case Seek::kDirect:
        stmt = direct;
        keyColumn = 2 + r.key;
        sqlite3_bind_int64(stmt, 1, r.pos);
        break;
    }
    if (r.value != nullptr) {
      sqlite3_bind_blob(stmt, 1, r.value->data(), static_cast<int>(r.value->size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) Take(stmt, keyColumn, r.lock, row);
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? int16_t{kOk} : Failed(rc);
  }

  void EndRun() override {
    if (live != nullptr) sqlite3_reset(live);
    live = nullptr;
  }

  int16_t Insert(const uint8_t* record, const KeyColumns& columns, const WriteContext& write,
                 int64_t& pos) override {
    if (int16_t status = write.join(); status != kOk) return status;
    BindRecord(insert, record, columns);
    int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) return FailedWrite(rc);
    pos = sqlite3_last_insert_rowid(db);
    return kOk;
  }

  int16_t Update(int64_t pos, const uint8_t* record, const KeyColumns& columns,
                 const WriteContext& write) override {
    return UnderRecordLock(station.get(), pos, write.inTransaction, [&] { return UpdateAt(pos, record, columns, write); });
  }

  int16_t Delete(int64_t pos, const WriteContext& write) override {
    return UnderRecordLock(station.get(), pos, write.inTransaction, [&] {
      if (int16_t status = write.join(); status != kOk) return status;
      sqlite3_bind_int64(remove, 1, pos);
      int rc = sqlite3_step(remove);
      sqlite3_reset(remove);
      if (rc != SQLITE_DONE) return FailedWrite(rc);
      return sqlite3_changes(db) == 0 ? int16_t{kInvalidPositioning} : int16_t{kOk};
    });
  }

  int16_t Count(int64_t& n) override {
    int rc = sqlite3_step(count);
    n = rc == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
    sqlite3_reset(count);
    return rc == SQLITE_ROW ? int16_t{kOk} : Failed(rc);
  }

  int16_t Unlock(const std::vector<int64_t>& positions) override {
    for (int64_t pos : positions) station->Unlock(pos);
    return kOk;
  }
  void ResetLocks(const std::vector<int64_t>&) override { station->UnlockAll(); }

  // The status of a failed SQLite call. A file SQLite finds damaged takes no more writes
  // through this open: what is written into a damaged b-tree may be lost with it, or damage
  // more of it.
  int16_t Failed(int rc) {
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) damaged = true;
    return storage::StatusFromSqlite(rc);
  }

  int16_t PrepareAll();

  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  sqlite3* db = nullptr;
  std::vector<KeyStatements> keys;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* direct = nullptr;
  sqlite3_stmt* count = nullptr;
  bool inTransaction = false;  // this connection holds an SQLite write transaction of ours
  std::shared_ptr<StationLock> station;  // this engine's hold on the file's lock file

 private:
  // Copies the row `stmt` stands on into `row`; takes the record lock when asked, unless the
  // row is damaged.
  void Take(sqlite3_stmt* stmt, int keyColumn, bool lock, FoundRow& row) {
    row.found = true;
    row.pos = sqlite3_column_int64(stmt, 0);
    const char* record = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
    row.recordNull = record == nullptr;
    row.record.assign(record != nullptr ? record : "", record != nullptr ? static_cast<size_t>(sqlite3_column_bytes(stmt, 1)) : 0);
    row.keyNull = sqlite3_column_type(stmt, keyColumn) == SQLITE_NULL;
    if (row.keyNull) {
      row.keyValue.clear();
    } else {
      row.keyValue.assign(static_cast<const char*>(sqlite3_column_blob(stmt, keyColumn)),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, keyColumn)));
    }
    if (lock && !row.recordNull && row.record.size() == spec.RecordLength) {
      if (station->Lock(row.pos)) {
        row.locked = true;
      } else {
        row.lockRefused = true;  // another station
      }
    }
  }

  int16_t Step(const SeekRequest& r, FoundRow& row) {
    const bool next = r.seek == Seek::kNext;
    KeyStatements& ks = keys[static_cast<size_t>(r.key)];
    Clock::time_point now = Clock::now();
    sqlite3_stmt* stmt;
    if (live != nullptr && liveSeek == r.seek && liveKey == r.key && now - liveAt < kLiveStepWindow) {
      stmt = live;
    } else {
      EndRun();
      stmt = next ? ks.nextSameKey : ks.previousSameKey;
      sqlite3_bind_blob(stmt, 1, r.value->data(), static_cast<int>(r.value->size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, r.pos);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_stmt* beyond = next ? ks.nextGreater : ks.previousLess;
    if (rc == SQLITE_DONE && stmt != beyond) {
      // No more records with this key value: go on with the next value. The current record
      // still carries the value the same-key step was bound to.
      EndRun();
      sqlite3_reset(stmt);
      stmt = beyond;
      sqlite3_bind_blob(stmt, 1, r.value->data(), static_cast<int>(r.value->size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_ROW) {
      EndRun();
      sqlite3_reset(stmt);
      return rc == SQLITE_DONE ? int16_t{kOk} : Failed(rc);
    }
    Take(stmt, 2, r.lock, row);
    live = stmt;
    liveSeek = r.seek;
    liveKey = r.key;
    liveAt = now;
    return kOk;
  }

  int16_t UpdateAt(int64_t pos, const uint8_t* record, const KeyColumns& columns, const WriteContext& write) {
    if (int16_t status = write.join(); status != kOk) return status;
    sqlite3_bind_int64(direct, 1, pos);
    int rc = sqlite3_step(direct);
    if (rc == SQLITE_ROW) {
      oldRecord_.assign(static_cast<const char*>(sqlite3_column_blob(direct, 1)),
                        static_cast<size_t>(sqlite3_column_bytes(direct, 1)));
    }
    sqlite3_reset(direct);
    if (rc == SQLITE_DONE) return kInvalidPositioning;  // deleted through another position block
    if (rc != SQLITE_ROW) return Failed(rc);
    if (oldRecord_.size() != spec.RecordLength) {
      damaged = true;
      return kIoError;
    }
    for (const KeySpec& ks : spec.Keys) {
      if ((ks.Flags & kKeyModifiable) == 0 &&
          std::memcmp(oldRecord_.data() + ks.Position - 1, record + ks.Position - 1, ks.Length) != 0) {
        return kModifiableKeyChanged;
      }
    }
    BindRecord(update, record, columns);
    sqlite3_bind_int64(update, static_cast<int>(spec.Keys.size()) + 2, pos);
    rc = sqlite3_step(update);
    sqlite3_reset(update);
    return rc == SQLITE_DONE ? int16_t{kOk} : FailedWrite(rc);
  }

  void BindRecord(sqlite3_stmt* stmt, const uint8_t* record, const KeyColumns& columns) {
    sqlite3_bind_blob(stmt, 1, record, spec.RecordLength, SQLITE_STATIC);
    for (size_t k = 0; k < spec.Keys.size(); ++k) {
      int index = static_cast<int>(k) + 2;
      if (columns.present[k]) {
        sqlite3_bind_blob(stmt, index, columns.values[k].data(), static_cast<int>(columns.values[k].size()),
                          SQLITE_STATIC);
      } else {
        sqlite3_bind_null(stmt, index);
      }
    }
  }

  // After a write that failed: SQLite rolls a whole transaction back on some errors (a full
  // disk, an I/O error). Then that file's earlier writes are gone, and the transaction can no
  // longer be all or nothing, so the rest of it goes too.
  int16_t FailedWrite(int rc);

  SqliteStore& store_;
  std::string oldRecord_;
  // The statement of a Next/Previous run in progress (see kLiveStepWindow).
  sqlite3_stmt* live = nullptr;
  Seek liveSeek = Seek::kNext;
  int liveKey = -1;
  Clock::time_point liveAt;
};

int16_t SqliteFile::PrepareAll() {
  auto prepare = [this](const std::string& sql, sqlite3_stmt** stmt) {
    int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc == SQLITE_OK) return int16_t{kOk};
    int16_t status = storage::StatusFromSqlite(rc);
    return status == kFileInUse ? status : int16_t{kNotARecordFile};
  };
  size_t n = spec.Keys.size();
  std::string all;
  for (size_t k = 0; k < n; ++k) all += ", k" + std::to_string(k);
  int16_t s = kOk;
  auto prep = [&](const std::string& sql, sqlite3_stmt** stmt) {
    if (s == kOk) s = prepare(sql, stmt);
  };
  keys.resize(n);
  for (size_t k = 0; k < n; ++k) {
    std::string c = "k" + std::to_string(k);
    std::string head = "SELECT pos, data, " + c + " FROM records WHERE " + c + " IS NOT NULL AND ";
    std::string up = " ORDER BY " + c + ", pos";
    std::string down = " ORDER BY " + c + " DESC, pos DESC";
    KeyStatements& ks = keys[k];
    prep(head + c + " = ?1" + up + " LIMIT 1", &ks.equal);
    prep(head + c + " >= ?1" + up + " LIMIT 1", &ks.greaterOrEqual);
    prep(head + c + " > ?1" + up + " LIMIT 1", &ks.greater);
    prep(head + c + " < ?1" + down + " LIMIT 1", &ks.less);
    prep(head + "1" + up + " LIMIT 1", &ks.first);
    prep(head + "1" + down + " LIMIT 1", &ks.last);
    // No LIMIT: a run of Next calls keeps stepping these statements.
    prep(head + c + " = ?1 AND pos > ?2 ORDER BY pos", &ks.nextSameKey);
    prep(head + c + " > ?1" + up, &ks.nextGreater);
    prep(head + c + " = ?1 AND pos < ?2 ORDER BY pos DESC", &ks.previousSameKey);
    prep(head + c + " < ?1" + down, &ks.previousLess);
  }
  std::string params;
  for (size_t k = 0; k < n; ++k) params += ", ?" + std::to_string(k + 2);
  prep("INSERT INTO records(data" + all + ") VALUES(?1" + params + ")", &insert);
  std::string sets;
  for (size_t k = 0; k < n; ++k) sets += ", k" + std::to_string(k) + " = ?" + std::to_string(k + 2);
  prep("UPDATE records SET data = ?1" + sets + " WHERE pos = ?" + std::to_string(n + 2), &update);
  prep("DELETE FROM records WHERE pos = ?1", &remove);
  prep("SELECT pos, data" + all + " FROM records WHERE pos = ?1", &direct);
  prep("SELECT count(*) FROM records", &count);
  return s;
}

class SqliteStore final : public engine::RecordStore {
 public:
  SqliteStore(std::string directory, RecordManagerOptions options)
      : directory_(std::move(directory)), options_(options) {}

  const uint8_t* BlockTag() const override { return kBlockTag; }

  bool ValidName(const std::string& name) const override { return sys::IsPlainDosName(name); }

  int16_t Open(const std::string& name, bool checkStructure, std::unique_ptr<StoreFile>& out) override {
    std::optional<std::string> path = sys::ResolveDosName(directory_, name);
    if (!path) return kFileNotFound;
    auto f = std::make_unique<SqliteFile>(*this);
    int16_t status = kOk;
    f->station = HoldStation(*path, status);
    if (status != kOk) return status;
    status = storage::OpenRecordDatabase(*path, options_.BusyTimeoutMs, &f->db, f->spec, &f->specBytes,
                                         checkStructure);
    if (status != kOk) return status;
    if (options_.MaxPageCount > 0) {
      std::string pragma = "PRAGMA max_page_count = " + std::to_string(options_.MaxPageCount);
      sqlite3_exec(f->db, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    if (options_.MapBytes >= 0) {
      std::string pragma = "PRAGMA mmap_size = " + std::to_string(options_.MapBytes);
      sqlite3_exec(f->db, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    status = f->PrepareAll();
    if (status != kOk) return status;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) return kIoError;
    f->device = st.st_dev;
    f->inode = st.st_ino;
    f->path = *path;
    out = std::move(f);
    return kOk;
  }

  int16_t Create(const std::string& name, const FileSpec& spec, const uint8_t* specBytes, bool mustBeNew,
                 const OpenFiles& open, bool inTransaction) override {
    (void)inTransaction;  // a create builds a file of its own, never part of the transaction
    std::optional<std::string> existing = sys::ResolveDosName(directory_, name);
    if (existing && mustBeNew) return kFileExists;
    std::string target = sys::PathForNewFile(directory_, name);
    if (target.empty()) return kInvalidFileName;
    if (existing && IsOpenHere(*existing, open)) return kFileInUse;
    // No other station may have the file open while it is replaced under its name.
    FileByteHold hold(target, F_WRLCK, options_.BusyTimeoutMs);
    if (!hold.Held()) return hold.Status();

    fs::path targetPath(target);
    std::string temp = (targetPath.parent_path() /
                        ("." + targetPath.filename().string() + ".new-" + std::to_string(::getpid())))
                           .string();
    sys::RemoveWithCompanions(temp);
    int16_t status = BuildFile(temp, spec, specBytes);
    if (status == kOk) {
      // The old file's log must not outlive it: it would be read as part of the new file.
      RemoveCompanions(target);
      std::error_code ec;
      fs::rename(temp, target, ec);
      if (ec) status = kIoError;
      else if (!SyncDirectory(target)) status = kIoError;
    }
    if (status != kOk) sys::RemoveWithCompanions(temp);
    RemoveCompanions(temp);
    return status;
  }

  int16_t Remove(const std::string& name, const RecordManager::RecordFilter& mayGo,
                 const std::function<bool()>& remove, const OpenFiles& open, bool inTransaction) override {
    (void)inTransaction;
    if (!sys::IsPlainDosName(name)) return kInvalidFileName;
    std::optional<std::string> path = sys::ResolveDosName(directory_, name);
    if (!path) return kFileNotFound;
    if (IsOpenHere(*path, open)) return kFileInUse;
    // Held exclusively, the file byte says that no station has the file open, and none can open
    // it until the file is gone: what is read here is all the file holds.
    FileByteHold hold(*path, F_WRLCK, 0);
    if (!hold.Held()) return hold.Status();
    if (mayGo) {
      sqlite3* db = nullptr;
      FileSpec spec;
      int16_t status = storage::OpenRecordDatabase(*path, options_.BusyTimeoutMs, &db, spec, nullptr);
      if (status != kOk) return status;
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(db, "SELECT data FROM records", -1, &stmt, nullptr);
      while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) break;
        const uint8_t* record = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 0));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 0));
        if (!mayGo(record, size)) {
          status = kConflict;
          break;
        }
      }
      if (status == kOk && rc != SQLITE_DONE) status = storage::StatusFromSqlite(rc);
      if (status == kOk && rc != SQLITE_DONE) status = kIoError;
      sqlite3_finalize(stmt);
      sqlite3_close_v2(db);
      if (status != kOk) return status;
    }
    if (!(remove ? remove() : sys::RemoveWithCompanions(*path))) return kAccessDenied;
    SyncDirectory(*path);
    return kOk;
  }

  // --- transactions ------------------------------------------------------------------------

  // A file's first write in the transaction starts an SQLite write transaction on its
  // connection; from then on no other process can write the file until the end.
  int16_t Join(StoreFile& file) override {
    auto& f = static_cast<SqliteFile&>(file);
    int rc = sqlite3_exec(f.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return storage::StatusFromSqlite(rc);
    f.inTransaction = true;
    return kOk;
  }

  int16_t Commit(const std::vector<StoreFile*>& files, size_t& committed) override {
    int16_t status = kOk;
    committed = 0;
    for (StoreFile* file : files) {
      auto& f = static_cast<SqliteFile&>(*file);
      if (status == kOk) {
        int rc = sqlite3_exec(f.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          f.inTransaction = false;
          ++committed;
          continue;
        }
        status = storage::StatusFromSqlite(rc);
        if (status == kOk || status == kDuplicateKey) status = kIoError;
      }
      RollBack(f);
    }
    ReleaseTransactionLocks();
    return status;
  }

  void Abort(const std::vector<StoreFile*>& files) override {
    for (StoreFile* f : files) RollBack(static_cast<SqliteFile&>(*f));
    ReleaseTransactionLocks();
  }

 private:
  // Ends one file's part of the transaction without keeping it.
  static void RollBack(SqliteFile& f) {
    if (sqlite3_get_autocommit(f.db) == 0) sqlite3_exec(f.db, "ROLLBACK", nullptr, nullptr, nullptr);
    f.inTransaction = false;
  }

  // The record locks the transaction's writes kept, on every open file (a write may have kept
  // its lock and then failed to join the transaction).
  void ReleaseTransactionLocks() {
    for (auto& entry : stations_) {
      if (std::shared_ptr<StationLock> station = entry.second.lock()) station->ReleaseKept();
    }
  }

  // This engine's hold on the lock file of the record file at `path`, shared by every open of
  // it here; the first open takes the file byte shared. Null with `status` 85 when another
  // station holds the file exclusively beyond the busy wait.
  std::shared_ptr<StationLock> HoldStation(const std::string& path, int16_t& status) {
    status = kOk;
    std::weak_ptr<StationLock>& slot = stations_[path];
    if (std::shared_ptr<StationLock> held = slot.lock()) return held;
    auto station = std::make_shared<StationLock>();
    station->path = path;
    station->fd = TakeLockFile(path, F_RDLCK, options_.BusyTimeoutMs, status);
    if (status != kOk) return nullptr;
    slot = station;
    return station;
  }

  static bool IsOpenHere(const std::string& path, const OpenFiles& open) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    for (const StoreFile* file : open) {
      const auto& f = static_cast<const SqliteFile&>(*file);
      if (f.device == st.st_dev && f.inode == st.st_ino) return true;
    }
    return false;
  }

  int16_t BuildFile(const std::string& path, const FileSpec& spec, const uint8_t* specBytes) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      std::string sql = "BEGIN;" + storage::SchemaSql(spec);
      rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) {
      rc = sqlite3_prepare_v2(db,
                              "INSERT INTO shiplog_file VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1,
                              &stmt, nullptr);
    }
    if (rc == SQLITE_OK) {
      sqlite3_bind_int(stmt, 1, storage::kFormatVersion);
      sqlite3_bind_int(stmt, 2, spec.RecordLength);
      sqlite3_bind_int(stmt, 3, spec.PageSize);
      sqlite3_bind_int(stmt, 4, static_cast<int>(spec.Keys.size()));
      sqlite3_bind_int(stmt, 5, spec.FileFlags);
      sqlite3_bind_int(stmt, 6, spec.PreallocatedPages);
      sqlite3_bind_blob(stmt, 7, specBytes, static_cast<int>(kFileBlockSize + kKeyBlockSize * spec.Keys.size()),
                        SQLITE_STATIC);
      rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (rc == SQLITE_OK) {
      rc = sqlite3_prepare_v2(db, "INSERT INTO shiplog_key VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &stmt,
                              nullptr);
    }
    for (size_t k = 0; rc == SQLITE_OK && k < spec.Keys.size(); ++k) {
      const KeySpec& ks = spec.Keys[k];
      sqlite3_bind_int(stmt, 1, static_cast<int>(k));
      sqlite3_bind_int(stmt, 2, ks.Position);
      sqlite3_bind_int(stmt, 3, ks.Length);
      sqlite3_bind_int(stmt, 4, ks.Flags);
      sqlite3_bind_int(stmt, 5, ks.Type);
      sqlite3_bind_int(stmt, 6, ks.NullValue);
      rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    int16_t status = storage::StatusFromSqlite(rc);
    if (sqlite3_close(db) != SQLITE_OK && status == kOk) status = kIoError;
    return status;
  }


  std::string directory_;
  RecordManagerOptions options_;
  std::map<std::string, std::weak_ptr<StationLock>> stations_;  // by record file path
};

int16_t SqliteFile::FailedWrite(int rc) {
  int16_t status = Failed(rc);
  if (inTransaction && sqlite3_get_autocommit(db) != 0) store_.transactionLost = true;
  return status;
}

}  // namespace

std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory) {
  return MakeSqliteRecordManager(directory, RecordManagerOptions{});
}

std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory,
                                                       const RecordManagerOptions& options) {
  return engine::MakeEngine(std::make_unique<SqliteStore>(directory, options));
}

std::unique_ptr<RecordManager> MakeUnloadedRecordManager() {
  return engine::MakeEngine(std::make_unique<SqliteStore>(".", RecordManagerOptions{}), false);
}

}  // namespace shiplog::recman
