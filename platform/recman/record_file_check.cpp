// Reading a record file's spec, checking a record file and copying one, for the file utility.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

// Opens the file the way the engine does (never writing to a file that is not ours). These
// reads go through the whole file once: it is not mapped, so that the pages read do not stay
// resident and the memory does not grow with the file.
int16_t OpenByName(const std::string& directory, const std::string& name, sqlite3** db, FileSpec& spec,
                   std::string* specBytes) {
  *db = nullptr;
  if (!sys::IsPlainDosName(name)) return kInvalidFileName;
  std::optional<std::string> path = sys::ResolveDosName(directory, name);
  if (!path) return kFileNotFound;
  const int16_t status = storage::OpenRecordDatabase(*path, 500, db, spec, specBytes);
  if (status == kOk) sqlite3_exec(*db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
  return status;
}

int16_t CountRecords(sqlite3* db, int32_t& count) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) count = static_cast<int32_t>(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW ? int16_t{kOk} : storage::StatusFromSqlite(rc);
}

void CheckKeyTable(sqlite3* db, const FileSpec& spec, std::vector<std::string>& problems) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT key_no, position, length, flags, type, null_value FROM shiplog_key"
                         " ORDER BY key_no",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    problems.push_back(std::string("key table unreadable: ") + sqlite3_errmsg(db));
    return;
  }
  size_t seen = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    int k = sqlite3_column_int(stmt, 0);
    if (k < 0 || static_cast<size_t>(k) >= spec.Keys.size() || static_cast<size_t>(k) != seen) {
      problems.push_back("key table: unexpected key " + std::to_string(k));
      break;
    }
    const KeySpec& ks = spec.Keys[k];
    if (sqlite3_column_int(stmt, 1) != ks.Position || sqlite3_column_int(stmt, 2) != ks.Length ||
        sqlite3_column_int(stmt, 3) != ks.Flags || sqlite3_column_int(stmt, 4) != ks.Type ||
        sqlite3_column_int(stmt, 5) != ks.NullValue) {
      problems.push_back("key table: key " + std::to_string(k) + " differs from the file's spec");
    }
    ++seen;
  }
  if (seen != spec.Keys.size()) {
    problems.push_back("key table: " + std::to_string(seen) + " keys, the file's spec has " +
                       std::to_string(spec.Keys.size()));
  }
  sqlite3_finalize(stmt);
}

void CheckIndexes(sqlite3* db, const FileSpec& spec, std::vector<std::string>& problems) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    problems.push_back(std::string("schema unreadable: ") + sqlite3_errmsg(db));
    return;
  }
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    std::string name = "records_k" + std::to_string(k);
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW) problems.push_back("index of key " + std::to_string(k) + " missing");
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

void CheckRecords(sqlite3* db, const FileSpec& spec, std::vector<std::string>& problems) {
  std::string sql = "SELECT pos, data";
  for (size_t k = 0; k < spec.Keys.size(); ++k) sql += ", k" + std::to_string(k);
  sql += " FROM records ORDER BY pos";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    problems.push_back(std::string("record table unreadable: ") + sqlite3_errmsg(db));
    return;
  }
  int rc;
  constexpr size_t kMaxReported = 100;
  auto column = [&](size_t k) {
    const int index = static_cast<int>(k) + 2;
    storage::StoredColumn c;
    const int type = sqlite3_column_type(stmt, index);
    c.null = type == SQLITE_NULL;
    c.bytes = type == SQLITE_BLOB;
    if (c.bytes) {
      const char* stored = static_cast<const char*>(sqlite3_column_blob(stmt, index));
      c.value = std::string_view(stored, static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
    }
    return c;
  };
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && problems.size() < kMaxReported) {
    const int64_t pos = sqlite3_column_int64(stmt, 0);
    const bool isBlob = sqlite3_column_type(stmt, 1) == SQLITE_BLOB;
    const uint8_t* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
    const size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
    storage::CheckStoredRecord(spec, pos, isBlob, data, size, column, problems);
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    problems.push_back(std::string("reading records failed: ") + sqlite3_errmsg(db));
  }
  sqlite3_finalize(stmt);
}

}  // namespace

int16_t ReadRecordFileSpec(const std::string& directory, const std::string& name, FileSpec& spec) {
  sqlite3* db = nullptr;
  int16_t status = OpenByName(directory, name, &db, spec, nullptr);
  if (status != kOk) return status;
  status = CountRecords(db, spec.RecordCount);
  sqlite3_close_v2(db);
  return status;
}

int16_t CheckRecordFile(const std::string& directory, const std::string& name,
                        std::vector<std::string>& problems) {
  problems.clear();
  sqlite3* db = nullptr;
  FileSpec spec;
  int16_t status = OpenByName(directory, name, &db, spec, nullptr);
  if (status != kOk) return status;
  sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // integrity_check also proves every index entry matches its table row.
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      std::string line = text != nullptr ? text : "";
      if (line != "ok") problems.push_back("integrity: " + line);
    }
    if (rc != SQLITE_DONE) problems.push_back(std::string("integrity check failed: ") + sqlite3_errmsg(db));
  } else {
    problems.push_back(std::string("integrity check failed: ") + sqlite3_errmsg(db));
  }
  sqlite3_finalize(stmt);
  CheckKeyTable(db, spec, problems);
  CheckIndexes(db, spec, problems);
  CheckRecords(db, spec, problems);
  sqlite3_close_v2(db);
  return kOk;
}

int16_t ReadRecordsByPosition(const std::string& directory, const std::string& name,
                              const std::function<bool(int64_t position, const std::string& record)>& each) {
  sqlite3* db = nullptr;
  FileSpec spec;
  int16_t status = OpenByName(directory, name, &db, spec, nullptr);
  if (status != kOk) return status;
  sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT pos, data FROM records ORDER BY pos", -1, &stmt, nullptr);
  std::string record;
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    record.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                  static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    if (record.size() != spec.RecordLength) {
      rc = SQLITE_CORRUPT;
      break;
    }
    if (!each(sqlite3_column_int64(stmt, 0), record)) {
      rc = SQLITE_DONE;
      break;
    }
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  return rc == SQLITE_DONE ? int16_t{kOk} : storage::StatusFromSqlite(rc);
}

int16_t BackupRecordFile(const std::string& directory, const std::string& name, const std::string& targetPath) {
  sqlite3* db = nullptr;
  FileSpec spec;
  int16_t status = OpenByName(directory, name, &db, spec, nullptr);
  if (status != kOk) return status;
  sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  // The last connection to close a file checkpoints its log under the file's exclusive lock, and a
  // station opening the file meanwhile waits for that and fails after its busy wait: the copy's
  // connection, which wrote nothing, never does, and leaves the log to the stations.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The copy is a new file: never written through a link or over a file already there.
  int fd = ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    sqlite3_close_v2(db);
    return kIoError;
  }
  ::close(fd);
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(targetPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
    if (backup == nullptr) {
      rc = sqlite3_errcode(copy);
    } else {
      // All pages in one step, so that the copy is read in one transaction of the source: a
      // writer that commits meanwhile is not in it (WAL lets it go on), and the copy never
      // starts over. A writer that holds the file at that moment makes it wait and try again.
      for (int tries = 0;; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 100) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      const int finish = sqlite3_backup_finish(backup);
      if (rc == SQLITE_DONE) rc = finish;
    }
  }
  sqlite3_close_v2(db);
  if (copy != nullptr && sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
  if (rc == SQLITE_OK || rc == SQLITE_DONE) {
    fd = ::open(targetPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fsync(fd) != 0) rc = SQLITE_IOERR;
    if (fd >= 0) ::close(fd);
  }
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return kOk;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((targetPath + suffix).c_str());
  return rc == SQLITE_FULL ? int16_t{kDiskFull} : int16_t{kIoError};
}

}  // namespace shiplog::recman
