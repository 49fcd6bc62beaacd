// The record manager engine on SQLite: the call dispatcher, open files and their cursors,
// record locks between position blocks, transactions over the files written while one is open,
// and the create that builds a file beside its name.
#include "platform/recman/record_manager.h"
#include "platform/recman/engine_call.h"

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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the engine writes into a position block it opened: a tag and the open file's number.
constexpr uint8_t kBlockTag[4] = {'S', 'L', 'R', 'M'};

// A run of Next (or Previous) calls keeps its SQLite statement stepping instead of seeking
// again, as long as nothing else is called in between and the calls come this close together;
// the open read snapshot is never older than that.
constexpr auto kLiveStepWindow = std::chrono::milliseconds(50);


struct Cursor {
  bool positioned = false;  // a key position to step from
  bool hasRecord = false;   // a record that update, delete and get position act on
  int key = -1;
  bool keyNull = false;  // the record read is left out of the cursor's key
  std::string keyValue;  // encoded, as in the key column
  int64_t pos = 0;
};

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

struct StationLock;

struct OpenFile {
  uint32_t number = 0;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  sqlite3* db = nullptr;
  FileSpec spec;
  std::string specBytes;
  std::vector<KeyStatements> keys;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* direct = nullptr;
  sqlite3_stmt* count = nullptr;
  Cursor cursor;
  bool inTransaction = false;  // this connection holds an SQLite write transaction of ours
  bool damaged = false;        // a read or write met a damaged page or row: no more writes
  std::vector<int64_t> locks;  // positions locked through this position block
  std::shared_ptr<StationLock> station;  // this engine's hold on the file's lock file
  std::vector<std::string> columns;
  std::vector<bool> columnPresent;
  std::string searchValue;
  std::string oldRecord;
  // The statement of a Next/Previous run in progress (see kLiveStepWindow).
  sqlite3_stmt* live = nullptr;
  int liveOperation = 0;
  int liveKey = -1;
  Clock::time_point liveAt;

  ~OpenFile() {
    for (KeyStatements& k : keys) {
      for (sqlite3_stmt* s : {k.equal, k.greaterOrEqual, k.greater, k.less, k.first, k.last,
                              k.nextSameKey, k.nextGreater, k.previousSameKey, k.previousLess}) {
        sqlite3_finalize(s);
      }
    }
    for (sqlite3_stmt* s : {insert, update, remove, direct, count}) sqlite3_finalize(s);
    if (db != nullptr) sqlite3_close_v2(db);
  }
};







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

class SqliteRecordManager final : public RecordManager {
 public:
  SqliteRecordManager(std::string directory, RecordManagerOptions options, bool loaded)
      : directory_(std::move(directory)), options_(options), loaded_(loaded) {}

  ~SqliteRecordManager() override { CloseAll(); }

  bool Loaded() const override { return loaded_; }

  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (!loaded_) return kRecordManagerInactive;
    if (operation < 0) return kInvalidOperation;
    if (int op = TransactionOperation(operation); op != 0) {
      EndLiveStep();
      if (op == kOpBeginTransaction) {
        if (transactionOpen_) return kTransactionActive;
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

    OpenFile* file = positionBlock != nullptr ? FindFile(positionBlock) : nullptr;
    bool continuesRun = (base == kOpGetNext || base == kOpGetPrevious) && file != nullptr &&
                        file == liveFile_;
    if (!continuesRun) EndLiveStep();

    switch (base) {
      case kOpOpen:
        return Open(positionBlock, key, keyLength, keyNo == kOpenChecked);
      case kOpCreate:
        return Create(data, dataLength, key, keyLength, keyNo);
      case kOpStop:
        CloseAll();
        loaded_ = false;
        return kOk;
      case kOpReset:
        if (keyNo != -1) CloseAll();
        for (auto& entry : files_) {
          entry.second->locks.clear();
          if (entry.second->station) entry.second->station->UnlockAll();
        }
        lockCount_ = 0;
        return kOk;
      default:
        break;
    }
    if (file == nullptr) return kFileNotOpen;
    ReleaseLocks(*file);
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
  OpenFile* FindFile(const uint8_t* positionBlock) {
    if (std::memcmp(positionBlock, kBlockTag, 4) != 0) return nullptr;
    auto it = files_.find(Load32(positionBlock + 4));
    return it == files_.end() ? nullptr : it->second.get();
  }

  void CloseFile(OpenFile& file) {
    if (liveFile_ == &file) EndLiveStep();
    // The transaction's writes to this file cannot be kept apart from its other writes.
    if (file.inTransaction) AbortTransaction();
    ReleaseLocks(file);
    files_.erase(file.number);
  }

  void CloseAll() {
    EndLiveStep();
    if (transactionOpen_) AbortTransaction();
    files_.clear();
    lockCount_ = 0;
  }

  // --- removal ---------------------------------------------------------------------------

 public:
  int16_t RemoveFile(const std::string& name, const RecordFilter& mayGo,
                     const std::function<bool()>& remove) override {
    if (!loaded_) return kRecordManagerInactive;
    if (!sys::IsPlainDosName(name)) return kInvalidFileName;
    std::optional<std::string> path = sys::ResolveDosName(directory_, name);
    if (!path) return kFileNotFound;
    if (IsOpenHere(*path)) return kFileInUse;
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

 private:
  // --- transactions ------------------------------------------------------------------------

  // Before a write inside a transaction: the file's connection takes its write transaction at
  // its first write. Another open of the same file here cannot write while one of them holds
  // it; waiting for ourselves would only end in 85 later.
  int16_t JoinTransaction(OpenFile& f) {
    if (!transactionOpen_ || f.inTransaction) return kOk;
    for (const OpenFile* other : transactionFiles_) {
      if (other->device == f.device && other->inode == f.inode) return kFileInUse;
    }
    int rc = sqlite3_exec(f.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return storage::StatusFromSqlite(rc);
    f.inTransaction = true;
    transactionFiles_.push_back(&f);
    return kOk;
  }

  // After a write that failed: SQLite rolls a whole transaction back on some errors (a full
  // disk, an I/O error). Then that file's earlier writes are gone, and the transaction can no
  // longer be all or nothing, so the rest of it goes too.
  void AfterFailedWrite(OpenFile& f) {
    if (f.inTransaction && sqlite3_get_autocommit(f.db) != 0) AbortTransaction();
  }

  // Ends one file's part of the transaction without keeping it.
  void RollBack(OpenFile& f) {
    if (sqlite3_get_autocommit(f.db) == 0) sqlite3_exec(f.db, "ROLLBACK", nullptr, nullptr, nullptr);
    f.inTransaction = false;
    // The record the cursor stood on may be one the rollback took away.
    f.cursor = Cursor{};
  }

  void AbortTransaction() {
    for (OpenFile* f : transactionFiles_) RollBack(*f);
    transactionFiles_.clear();
    transactionOpen_ = false;
    ReleaseTransactionLocks();
  }

  // The record locks the transaction's writes kept, on every open file (a write may have kept
  // its lock and then failed to join the transaction).
  void ReleaseTransactionLocks() {
    for (auto& entry : files_) {
      if (entry.second->station) entry.second->station->ReleaseKept();
    }
  }

  int16_t CommitTransaction() {
    int16_t status = kOk;
    for (OpenFile* f : transactionFiles_) {
      if (status == kOk) {
        int rc = sqlite3_exec(f->db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          f->inTransaction = false;
          continue;
        }
        status = storage::StatusFromSqlite(rc);
        if (status == kOk || status == kDuplicateKey) status = kIoError;
      }
      RollBack(*f);
    }
    transactionFiles_.clear();
    transactionOpen_ = false;
    ReleaseTransactionLocks();
    return status;
  }

  void EndLiveStep() {
    if (liveFile_ != nullptr) {
      if (liveFile_->live != nullptr) sqlite3_reset(liveFile_->live);
      liveFile_->live = nullptr;
      liveFile_ = nullptr;
    }
  }

  void ReleaseLocks(OpenFile& file) {
    lockCount_ -= file.locks.size();
    if (file.station) {
      for (int64_t pos : file.locks) file.station->Unlock(pos);
    }
    file.locks.clear();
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

  bool LockedElsewhere(const OpenFile& file, int64_t pos) const {
    if (lockCount_ == 0) return false;
    for (const auto& entry : files_) {
      const OpenFile& other = *entry.second;
      if (&other == &file || other.device != file.device || other.inode != file.inode) continue;
      for (int64_t locked : other.locks) {
        if (locked == pos) return true;
      }
    }
    return false;
  }

  // --- open and create -------------------------------------------------------------------

  int16_t Prepare(OpenFile& f, const std::string& sql, sqlite3_stmt** stmt) {
    int rc = sqlite3_prepare_v3(f.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc == SQLITE_OK) return kOk;
    int16_t status = storage::StatusFromSqlite(rc);
    return status == kFileInUse ? status : int16_t{kNotARecordFile};
  }

  int16_t PrepareAll(OpenFile& f) {
    size_t n = f.spec.Keys.size();
    std::string all;
    for (size_t k = 0; k < n; ++k) all += ", k" + std::to_string(k);
    int16_t s = kOk;
    auto prep = [&](const std::string& sql, sqlite3_stmt** stmt) {
      if (s == kOk) s = Prepare(f, sql, stmt);
    };
    f.keys.resize(n);
    for (size_t k = 0; k < n; ++k) {
      std::string c = "k" + std::to_string(k);
      std::string head = "SELECT pos, data, " + c + " FROM records WHERE " + c + " IS NOT NULL AND ";
      std::string up = " ORDER BY " + c + ", pos";
      std::string down = " ORDER BY " + c + " DESC, pos DESC";
      KeyStatements& ks = f.keys[k];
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
    prep("INSERT INTO records(data" + all + ") VALUES(?1" + params + ")", &f.insert);
    std::string sets;
    for (size_t k = 0; k < n; ++k) sets += ", k" + std::to_string(k) + " = ?" + std::to_string(k + 2);
    prep("UPDATE records SET data = ?1" + sets + " WHERE pos = ?" + std::to_string(n + 2), &f.update);
    prep("DELETE FROM records WHERE pos = ?1", &f.remove);
    prep("SELECT pos, data" + all + " FROM records WHERE pos = ?1", &f.direct);
    prep("SELECT count(*) FROM records", &f.count);
    f.columns.assign(n, std::string());
    f.columnPresent.assign(n, false);
    return s;
  }

  int16_t Open(uint8_t* positionBlock, const uint8_t* key, uint8_t keyLength, bool checkStructure) {
    if (positionBlock == nullptr) return kInvalidOperation;
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (!sys::IsPlainDosName(name)) return kInvalidFileName;
    std::optional<std::string> path = sys::ResolveDosName(directory_, name);
    if (!path) return kFileNotFound;
    auto f = std::make_unique<OpenFile>();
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
    status = PrepareAll(*f);
    if (status != kOk) return status;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) return kIoError;
    f->device = st.st_dev;
    f->inode = st.st_ino;
    f->path = *path;
    f->number = NextFileNumber();
    std::memset(positionBlock, 0, kPositionBlockSize);
    std::memcpy(positionBlock, kBlockTag, 4);
    Store32(positionBlock + 4, f->number);
    files_[f->number] = std::move(f);
    return kOk;
  }

  bool IsOpenHere(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    for (const auto& entry : files_) {
      if (entry.second->device == st.st_dev && entry.second->inode == st.st_ino) return true;
    }
    return false;
  }

  int16_t Create(const uint8_t* data, uint16_t dataLength, const uint8_t* key, uint8_t keyLength,
                 int keyNo) {
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (!sys::IsPlainDosName(name)) return kInvalidFileName;
    FileSpec spec;
    if (!DecodeFileSpec(data, dataLength, spec)) return kDataBufferTooShort;
    int16_t status = ValidateFileSpec(spec);
    if (status != kOk) return status;
    spec.RecordCount = 0;
    std::optional<std::string> existing = sys::ResolveDosName(directory_, name);
    if (existing && keyNo == -1) return kFileExists;
    std::string target = sys::PathForNewFile(directory_, name);
    if (target.empty()) return kInvalidFileName;
    if (existing && IsOpenHere(*existing)) return kFileInUse;
    // No other station may have the file open while it is replaced under its name.
    FileByteHold hold(target, F_WRLCK, options_.BusyTimeoutMs);
    if (!hold.Held()) return hold.Status();

    fs::path targetPath(target);
    std::string temp = (targetPath.parent_path() /
                        ("." + targetPath.filename().string() + ".new-" + std::to_string(::getpid())))
                           .string();
    sys::RemoveWithCompanions(temp);
    status = BuildFile(temp, spec, data);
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

  // --- reads -------------------------------------------------------------------------------

  // Hands the row `stmt` stands on to the caller: record, key buffer, cursor, lock. The key
  // column of the cursor's key is column `keyColumn`. Resets `stmt` unless it is kept live.
  int16_t Deliver(OpenFile& f, sqlite3_stmt* stmt, int keyColumn, const ReadRequest& read, bool keepLive) {
    const int keyNo = read.keyNo;
    const bool lock = read.lock;
    int64_t pos = sqlite3_column_int64(stmt, 0);
    const uint8_t* record = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
    size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
    int16_t status = kOk;
    if (record == nullptr || size != f.spec.RecordLength) {
      status = kIoError;  // damaged row
      f.damaged = true;
    }
    else if (lock && LockedElsewhere(f, pos)) status = kRecordInUse;
    else if (lock && f.station && !f.station->Lock(pos)) status = kRecordInUse;  // another station
    if (status != kOk) {
      sqlite3_reset(stmt);
      if (liveFile_ == &f) EndLiveStep();
      return status;
    }
    if (!read.keyOnly) {
      std::memcpy(read.data, record, size);
      read.dataLength = static_cast<uint16_t>(size);
    }
    WriteKey(f, keyNo, record, read.key, read.keyLength);
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = !read.keyOnly;
    c.key = keyNo;
    c.pos = pos;
    c.keyNull = sqlite3_column_type(stmt, keyColumn) == SQLITE_NULL;
    if (c.keyNull) {
      c.keyValue.clear();
    } else {
      c.keyValue.assign(static_cast<const char*>(sqlite3_column_blob(stmt, keyColumn)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, keyColumn)));
    }
    if (lock) {
      f.locks.push_back(pos);
      ++lockCount_;
    }
    if (!keepLive) sqlite3_reset(stmt);
    return kOk;
  }

  // Steps `stmt` once: the row goes to the caller, no row gives `notFound`.
  int16_t StepAndDeliver(OpenFile& f, sqlite3_stmt* stmt, const ReadRequest& read, int16_t notFound,
                         bool keepLive = false) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return Deliver(f, stmt, 2, read, keepLive);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? notFound : Failed(f, rc);
  }

  void BindSearchValue(OpenFile& f, sqlite3_stmt* stmt, int keyNo, const uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.spec.Keys[keyNo];
    bool isString = (ks.Flags & kKeyExtendedType) == 0 || ks.Type == kTypeString;
    // A search typed into a narrower field: the rest reads as blanks (strings) or zeros.
    std::string padded(ks.Length, isString ? ' ' : '\0');
    if (keyLength > 0) std::memcpy(padded.data(), key, std::min<size_t>(keyLength, ks.Length));
    storage::EncodeKeyValue(ks, reinterpret_cast<const uint8_t*>(padded.data()), f.searchValue);
    sqlite3_bind_blob(stmt, 1, f.searchValue.data(), static_cast<int>(f.searchValue.size()), SQLITE_STATIC);
  }

  int16_t Get(OpenFile& f, int base, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    const uint8_t* key = read.key;
    const uint8_t keyLength = read.keyLength;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    if (!read.keyOnly && read.dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    KeyStatements& ks = f.keys[keyNo];
    switch (base) {
      case kOpGetNext:
      case kOpGetPrevious:
        return Step(f, base, read);
      case kOpGetFirst:
        return StepAndDeliver(f, ks.first, read, kEndOfFile);
      case kOpGetLast:
        return StepAndDeliver(f, ks.last, read, kEndOfFile);
      case kOpGetEqual:
        BindSearchValue(f, ks.equal, keyNo, key, keyLength);
        return StepAndDeliver(f, ks.equal, read, kKeyNotFound);
      case kOpGetGreaterOrEqual:
        BindSearchValue(f, ks.greaterOrEqual, keyNo, key, keyLength);
        return StepAndDeliver(f, ks.greaterOrEqual, read, kEndOfFile);
      case kOpGetGreater:
        BindSearchValue(f, ks.greater, keyNo, key, keyLength);
        return StepAndDeliver(f, ks.greater, read, kEndOfFile);
      case kOpGetLess:
        BindSearchValue(f, ks.less, keyNo, key, keyLength);
        return StepAndDeliver(f, ks.less, read, kEndOfFile);
      case kOpGetLessOrEqual: {
        BindSearchValue(f, ks.equal, keyNo, key, keyLength);
        int16_t s = StepAndDeliver(f, ks.equal, read, kKeyNotFound);
        if (s != kKeyNotFound) return s;
        BindSearchValue(f, ks.less, keyNo, key, keyLength);
        return StepAndDeliver(f, ks.less, read, kEndOfFile);
      }
      default:
        return kInvalidOperation;
    }
  }

  int16_t Step(OpenFile& f, int base, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    Cursor& c = f.cursor;
    if (!c.positioned) return kInvalidPositioning;
    if (c.key != keyNo) return kDifferentKeyNumber;
    if (c.keyNull) return kLostPosition;
    Clock::time_point now = Clock::now();
    sqlite3_stmt* stmt;
    if (liveFile_ == &f && f.live != nullptr && f.liveOperation == base && f.liveKey == keyNo &&
        now - f.liveAt < kLiveStepWindow) {
      stmt = f.live;
    } else {
      EndLiveStep();
      stmt = base == kOpGetNext ? f.keys[keyNo].nextSameKey : f.keys[keyNo].previousSameKey;
      sqlite3_bind_blob(stmt, 1, c.keyValue.data(), static_cast<int>(c.keyValue.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, c.pos);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_stmt* beyond = base == kOpGetNext ? f.keys[keyNo].nextGreater : f.keys[keyNo].previousLess;
    if (rc == SQLITE_DONE && stmt != beyond) {
      // No more records with this key value: go on with the next value. The current record
      // still carries the value the same-key step was bound to.
      if (liveFile_ == &f) EndLiveStep();
      sqlite3_reset(stmt);
      stmt = beyond;
      sqlite3_bind_blob(stmt, 1, c.keyValue.data(), static_cast<int>(c.keyValue.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_ROW) {
      if (liveFile_ == &f) EndLiveStep();
      sqlite3_reset(stmt);
      return rc == SQLITE_DONE ? int16_t{kEndOfFile} : Failed(f, rc);
    }
    int16_t status = Deliver(f, stmt, 2, read, true);
    if (status != kOk) return status;  // Deliver has reset the statement
    f.live = stmt;
    f.liveOperation = base;
    f.liveKey = keyNo;
    f.liveAt = now;
    liveFile_ = &f;
    return kOk;
  }

  // Get Direct; the call refuses it key-only, so the whole record is always read.
  int16_t GetDirect(OpenFile& f, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    if (read.dataLength < 4 || read.dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    sqlite3_bind_int64(f.direct, 1, static_cast<int64_t>(Load32(read.data)));
    int rc = sqlite3_step(f.direct);
    if (rc != SQLITE_ROW) {
      sqlite3_reset(f.direct);
      return rc == SQLITE_DONE ? int16_t{kInvalidRecordAddress} : Failed(f, rc);
    }
    return Deliver(f, f.direct, 2 + keyNo, read, false);
  }

  // --- writes ------------------------------------------------------------------------------

  // The status of a failed SQLite call on `f`. A file SQLite finds damaged takes no more writes
  // through this open: what is written into a damaged b-tree may be lost with it, or damage
  // more of it.
  int16_t Failed(OpenFile& f, int rc) {
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) f.damaged = true;
    return storage::StatusFromSqlite(rc);
  }

  int16_t FailedWrite(OpenFile& f, int rc) {
    int16_t status = Failed(f, rc);
    AfterFailedWrite(f);
    return status;
  }

  int16_t CheckRecordLength(const OpenFile& f, uint16_t dataLength) const {
    if (dataLength < f.spec.RecordLength) return kDataBufferTooShort;
    if (dataLength > f.spec.RecordLength) return kRecordLengthError;
    return kOk;
  }

  void BindRecord(OpenFile& f, sqlite3_stmt* stmt, const uint8_t* data) {
    sqlite3_bind_blob(stmt, 1, data, f.spec.RecordLength, SQLITE_STATIC);
    for (size_t k = 0; k < f.spec.Keys.size(); ++k) {
      const KeySpec& ks = f.spec.Keys[k];
      f.columnPresent[k] = storage::EncodeKeyColumn(ks, data + ks.Position - 1, f.columns[k]);
      int index = static_cast<int>(k) + 2;
      if (f.columnPresent[k]) {
        sqlite3_bind_blob(stmt, index, f.columns[k].data(), static_cast<int>(f.columns[k].size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_null(stmt, index);
      }
    }
  }

  void WriteKey(const OpenFile& f, int keyNo, const uint8_t* record, uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.spec.Keys[keyNo];
    if (keyLength > 0) std::memcpy(key, record + ks.Position - 1, std::min<size_t>(keyLength, ks.Length));
  }

  void PlaceCursor(OpenFile& f, int keyNo, int64_t pos) {
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = true;
    c.key = keyNo;
    c.pos = pos;
    c.keyNull = !f.columnPresent[keyNo];
    c.keyValue = c.keyNull ? std::string() : f.columns[keyNo];
  }

  int16_t Insert(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength,
                 int keyNo) {
    if (f.damaged) return kIoError;
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (keyNo >= static_cast<int>(f.spec.Keys.size())) return kInvalidKeyNumber;
    status = JoinTransaction(f);
    if (status != kOk) return status;
    BindRecord(f, f.insert, data);
    int rc = sqlite3_step(f.insert);
    sqlite3_reset(f.insert);
    if (rc != SQLITE_DONE) return FailedWrite(f, rc);
    if (keyNo >= 0) {
      PlaceCursor(f, keyNo, sqlite3_last_insert_rowid(f.db));
      WriteKey(f, keyNo, data, key, keyLength);
    }
    return kOk;
  }

  int16_t Update(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength,
                 int keyNo) {
    Cursor& c = f.cursor;
    if (f.damaged) return kIoError;
    if (!c.hasRecord) return kInvalidPositioning;
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    return UnderRecordLock(f.station.get(), c.pos, transactionOpen_, [&] { return UpdateCurrent(f, data, key, keyLength, keyNo); });
  }

  int16_t UpdateCurrent(OpenFile& f, const uint8_t* data, uint8_t* key, uint8_t keyLength, int keyNo) {
    Cursor& c = f.cursor;
    int16_t status = JoinTransaction(f);
    if (status != kOk) return status;
    sqlite3_bind_int64(f.direct, 1, c.pos);
    int rc = sqlite3_step(f.direct);
    if (rc == SQLITE_ROW) {
      f.oldRecord.assign(static_cast<const char*>(sqlite3_column_blob(f.direct, 1)),
                         static_cast<size_t>(sqlite3_column_bytes(f.direct, 1)));
    }
    sqlite3_reset(f.direct);
    if (rc == SQLITE_DONE) return kInvalidPositioning;  // deleted through another position block
    if (rc != SQLITE_ROW) return Failed(f, rc);
    if (f.oldRecord.size() != f.spec.RecordLength) {
      f.damaged = true;
      return kIoError;
    }
    for (const KeySpec& ks : f.spec.Keys) {
      if ((ks.Flags & kKeyModifiable) == 0 &&
          std::memcmp(f.oldRecord.data() + ks.Position - 1, data + ks.Position - 1, ks.Length) != 0) {
        return kModifiableKeyChanged;
      }
    }
    BindRecord(f, f.update, data);
    sqlite3_bind_int64(f.update, static_cast<int>(f.spec.Keys.size()) + 2, c.pos);
    rc = sqlite3_step(f.update);
    sqlite3_reset(f.update);
    if (rc != SQLITE_DONE) return FailedWrite(f, rc);
    if (c.key >= 0) PlaceCursor(f, c.key, c.pos);
    if (keyNo >= 0 && keyNo < static_cast<int>(f.spec.Keys.size())) WriteKey(f, keyNo, data, key, keyLength);
    return kOk;
  }

  int16_t Delete(OpenFile& f) {
    Cursor& c = f.cursor;
    if (f.damaged) return kIoError;
    if (!c.hasRecord) return kInvalidPositioning;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    return UnderRecordLock(f.station.get(), c.pos, transactionOpen_, [&] { return DeleteCurrent(f); });
  }

  int16_t DeleteCurrent(OpenFile& f) {
    Cursor& c = f.cursor;
    int16_t status = JoinTransaction(f);
    if (status != kOk) return status;
    sqlite3_bind_int64(f.remove, 1, c.pos);
    int rc = sqlite3_step(f.remove);
    sqlite3_reset(f.remove);
    if (rc != SQLITE_DONE) return FailedWrite(f, rc);
    if (sqlite3_changes(f.db) == 0) return kInvalidPositioning;
    // The cursor keeps the deleted record's place, so Next and Previous go on from there.
    c.hasRecord = false;
    return kOk;
  }

  int16_t Stat(OpenFile& f, uint8_t* data, uint16_t& dataLength) {
    if (dataLength < f.specBytes.size()) return kDataBufferTooShort;
    int rc = sqlite3_step(f.count);
    int64_t count = rc == SQLITE_ROW ? sqlite3_column_int64(f.count, 0) : 0;
    sqlite3_reset(f.count);
    if (rc != SQLITE_ROW) return Failed(f, rc);
    std::memcpy(data, f.specBytes.data(), f.specBytes.size());
    Store32(data + 6, static_cast<uint32_t>(count));
    dataLength = static_cast<uint16_t>(f.specBytes.size());
    return kOk;
  }

  std::string directory_;
  RecordManagerOptions options_;
  bool loaded_;
  std::map<uint32_t, std::unique_ptr<OpenFile>> files_;
  size_t lockCount_ = 0;
  OpenFile* liveFile_ = nullptr;
  bool transactionOpen_ = false;
  std::vector<OpenFile*> transactionFiles_;  // in the order of their first write
  std::map<std::string, std::weak_ptr<StationLock>> stations_;  // by record file path
};

}  // namespace

std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory) {
  return MakeSqliteRecordManager(directory, RecordManagerOptions{});
}

std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory,
                                                       const RecordManagerOptions& options) {
  return std::make_unique<SqliteRecordManager>(directory, options, true);
}

std::unique_ptr<RecordManager> MakeUnloadedRecordManager() {
  return std::make_unique<SqliteRecordManager>(".", RecordManagerOptions{}, false);
}

}  // namespace shiplog::recman
