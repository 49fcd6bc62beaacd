// Record file schema, key encoding, spec bytes and the verified open.
#include "platform/recman/sqlite_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace shiplog::recman {

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint16_t kServedKeyFlags = kKeyDuplicates | kKeyModifiable | kKeyNull | kKeyExtendedType;

}  // namespace

std::vector<uint8_t> EncodeFileSpec(const FileSpec& spec) {
  std::vector<uint8_t> out(kFileBlockSize + kKeyBlockSize * spec.Keys.size(), 0);
  Put16(&out[0], spec.RecordLength);
  Put16(&out[2], spec.PageSize);
  Put16(&out[4], static_cast<uint16_t>(spec.Keys.size()));
  uint32_t count = static_cast<uint32_t>(spec.RecordCount);
  for (int i = 0; i < 4; ++i) out[6 + i] = static_cast<uint8_t>(count >> (8 * i));
  Put16(&out[10], spec.FileFlags);
  Put16(&out[14], spec.PreallocatedPages);
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    uint8_t* block = &out[kFileBlockSize + kKeyBlockSize * k];
    Put16(block + 0, spec.Keys[k].Position);
    Put16(block + 2, spec.Keys[k].Length);
    Put16(block + 4, spec.Keys[k].Flags);
    block[10] = spec.Keys[k].Type;
    block[11] = spec.Keys[k].NullValue;
  }
  return out;
}

bool DecodeFileSpec(const uint8_t* bytes, size_t length, FileSpec& spec) {
  if (bytes == nullptr || length < kFileBlockSize) return false;
  uint16_t keyCount = Get16(bytes + 4);
  if (length < kFileBlockSize + kKeyBlockSize * keyCount) return false;
  spec = FileSpec{};
  spec.RecordLength = Get16(bytes);
  spec.PageSize = Get16(bytes + 2);
  spec.RecordCount = static_cast<int32_t>(static_cast<uint32_t>(bytes[6]) | (bytes[7] << 8) |
                                          (bytes[8] << 16) | (static_cast<uint32_t>(bytes[9]) << 24));
  spec.FileFlags = Get16(bytes + 10);
  spec.PreallocatedPages = Get16(bytes + 14);
  for (uint16_t k = 0; k < keyCount; ++k) {
    const uint8_t* block = bytes + kFileBlockSize + kKeyBlockSize * k;
    KeySpec key;
    key.Position = Get16(block);
    key.Length = Get16(block + 2);
    key.Flags = Get16(block + 4);
    key.Type = block[10];
    key.NullValue = block[11];
    spec.Keys.push_back(key);
  }
  return true;
}

int16_t ValidateFileSpec(const FileSpec& spec) {
  if (spec.RecordLength == 0) return kRecordLengthError;
  if (spec.PageSize < 512 || spec.PageSize > 4096 || spec.PageSize % 512 != 0) return kPageSizeError;
  if (spec.Keys.empty() || spec.Keys.size() > 119) return kNumberOfKeysInvalid;
  for (const KeySpec& key : spec.Keys) {
    if (key.Length == 0 || key.Length > 255) return kKeyLengthError;
    if (key.Position == 0 || key.Position + key.Length - 1 > spec.RecordLength) return kKeyPositionError;
    if ((key.Flags & ~kServedKeyFlags) != 0) return kInconsistentKeyFlags;
    if ((key.Flags & kKeyExtendedType) != 0 && key.Type != kTypeString && key.Type != kTypeInteger &&
        key.Type != kTypeUnsignedBinary) {
      return kKeyTypeError;
    }
  }
  return kOk;
}

namespace storage {

namespace {

std::string Hex(const void* bytes, size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Without the extended-type flag a key compares as a string, whatever the type byte says.
uint8_t EffectiveType(const KeySpec& spec) {
  return (spec.Flags & kKeyExtendedType) != 0 ? spec.Type : kTypeString;
}

}  // namespace

void CheckStoredRecord(const FileSpec& spec, int64_t pos, bool recordIsBytes, const uint8_t* data,
                       size_t size, const std::function<StoredColumn(size_t key)>& column,
                       std::vector<std::string>& problems) {
  const std::string where = "record at position " + std::to_string(pos);
  if (pos < 1 || pos > INT32_MAX) problems.push_back(where + ": position out of range");
  if (!recordIsBytes || size != spec.RecordLength) {
    problems.push_back(where + ": " + std::to_string(size) + " bytes, the record length is " +
                       std::to_string(spec.RecordLength));
    return;
  }
  std::string expected;
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    const KeySpec& ks = spec.Keys[k];
    const bool present = EncodeKeyColumn(ks, data + ks.Position - 1, expected);
    const StoredColumn stored = column(k);
    const bool ok = present ? stored.bytes && stored.value == expected : stored.null;
    if (!ok) {
      problems.push_back(where + ": key " + std::to_string(k) + " column does not match the record (" +
                         (present ? Hex(expected.data(), expected.size()) : std::string("null")) + ")");
    }
  }
}

void EncodeKeyValue(const KeySpec& spec, const uint8_t* key, std::string& out) {
  out.resize(spec.Length);
  uint8_t type = EffectiveType(spec);
  if (type == kTypeString) {
    std::memcpy(out.data(), key, spec.Length);
    return;
  }
  // Little-endian in the record; most significant byte first in the column so that memcmp,
  // which is how SQLite orders BLOBs, orders the numbers.
  for (size_t i = 0; i < spec.Length; ++i) out[i] = static_cast<char>(key[spec.Length - 1 - i]);
  if (type == kTypeInteger) out[0] = static_cast<char>(static_cast<uint8_t>(out[0]) ^ 0x80);
}

bool EncodeKeyColumn(const KeySpec& spec, const uint8_t* key, std::string& out) {
  if ((spec.Flags & kKeyNull) != 0) {
    bool allNull = true;
    for (size_t i = 0; i < spec.Length && allNull; ++i) allNull = key[i] == spec.NullValue;
    if (allNull) return false;
  }
  EncodeKeyValue(spec, key, out);
  return true;
}

int16_t StatusFromSqlite(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kFileInUse;
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_CONSTRAINT:
      return kDuplicateKey;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    default:
      return kIoError;
  }
}

std::string SchemaSql(const FileSpec& spec) {
  std::string sql =
      "CREATE TABLE shiplog_file(id INTEGER PRIMARY KEY CHECK (id = 1), format INTEGER NOT NULL,"
      " record_length INTEGER NOT NULL, page_size INTEGER NOT NULL, key_count INTEGER NOT NULL,"
      " file_flags INTEGER NOT NULL, prealloc INTEGER NOT NULL, spec BLOB NOT NULL);"
      "CREATE TABLE shiplog_key(key_no INTEGER PRIMARY KEY, position INTEGER NOT NULL,"
      " length INTEGER NOT NULL, flags INTEGER NOT NULL, type INTEGER NOT NULL,"
      " null_value INTEGER NOT NULL);"
      "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
  for (size_t k = 0; k < spec.Keys.size(); ++k) sql += ", k" + std::to_string(k) + " BLOB";
  sql += ");";
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    std::string n = std::to_string(k);
    const KeySpec& key = spec.Keys[k];
    sql += (key.Flags & kKeyDuplicates) != 0 ? "CREATE INDEX" : "CREATE UNIQUE INDEX";
    sql += " records_k" + n + " ON records(k" + n + ")";
    if ((key.Flags & kKeyNull) != 0) sql += " WHERE k" + n + " IS NOT NULL";
    sql += ";";
  }
  return sql;
}

namespace {

// True when the file starts with SQLite's 16-byte magic and is at least one header long. A
// zero-length file would be taken by SQLite for an empty database and written to.
bool HasSqliteHeader(const std::string& path, int& err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  uint8_t header[100];
  ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  err = 0;
  return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0;
}

int16_t ReadStoredSpec(sqlite3* db, FileSpec& spec, std::string* specBytes) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT format, spec FROM shiplog_file WHERE id = 1", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // No such table: a SQLite database, but not a record file.
    int16_t status = StatusFromSqlite(rc);
    return status == kFileInUse ? status : int16_t{kNotARecordFile};
  }
  int16_t status = kNotARecordFile;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(stmt, 1);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
    if (sqlite3_column_int(stmt, 0) == kFormatVersion && sqlite3_column_type(stmt, 1) == SQLITE_BLOB &&
        DecodeFileSpec(static_cast<const uint8_t*>(blob), size, spec) &&
        size == kFileBlockSize + kKeyBlockSize * spec.Keys.size() && ValidateFileSpec(spec) == kOk) {
      status = kOk;
      if (specBytes != nullptr) specBytes->assign(static_cast<const char*>(blob), size);
    }
  } else if (StatusFromSqlite(rc) == kFileInUse) {
    status = kFileInUse;
  }
  sqlite3_finalize(stmt);
  return status;
}

}  // namespace

const char* const kConnectionPragmas =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -8192;"
    " PRAGMA mmap_size = 268435456";

namespace {

// The file as the kernel describes it: any write to it, and any file put in its place, changes
// this (the change time cannot be set back by a program).
std::string Signature(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  char text[160];
  std::snprintf(text, sizeof text, "shiplog-checked 1 %llu %llu %lld %lld.%09ld %lld.%09ld\n",
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  return text;
}

// A write-ahead log with frames in it: the file's content is more than the main file's bytes.
bool LogHasFrames(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

std::string MarkPath(const std::string& path) { return path + "-chk"; }

bool MarkedSound(const std::string& path, const std::string& signature) {
  if (signature.empty() || LogHasFrames(path)) return false;
  int fd = ::open(MarkPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char text[200];
  ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  return got == static_cast<ssize_t>(signature.size()) && std::memcmp(text, signature.data(), signature.size()) == 0;
}

// A hint only: a mark that cannot be written costs the next open a check, nothing more.
void MarkSound(const std::string& path, const std::string& signature) {
  // Never through a link: a link put in its place must not make this write another file.
  int fd = ::open(MarkPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  ssize_t put = ::write(fd, signature.data(), signature.size());
  ::close(fd);
  if (put != static_cast<ssize_t>(signature.size())) ::unlink(MarkPath(path).c_str());
}

// The structural check of a checked open, skipped when the file is byte for byte what an earlier
// check found sound.
int16_t CheckUnlessMarked(sqlite3* db, const std::string& path) {
  const std::string before = Signature(path);
  if (MarkedSound(path, before)) return kOk;
  const bool frames = LogHasFrames(path);
  const int16_t status = CheckStructure(db);
  if (status == kOk && !frames && !before.empty() && !LogHasFrames(path) && Signature(path) == before) {
    MarkSound(path, before);
  }
  return status;
}

}  // namespace

int16_t CheckStructure(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  // One problem is enough to know: the check stops at the first.
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
  bool sound = false;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sound = text != nullptr && std::strcmp(text, "ok") == 0;
      rc = sqlite3_step(stmt);
    }
  }
  sqlite3_finalize(stmt);
  if (sound && rc == SQLITE_DONE) return kOk;
  // A problem found, or pages SQLite cannot make sense of: damaged. Busy, a disk that fails to
  // read and a refused read say nothing about the file itself and keep their own statuses.
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return StatusFromSqlite(rc);
    default:
      return kNotARecordFile;
  }
}

int16_t OpenRecordDatabase(const std::string& path, int busyTimeoutMs, sqlite3** db, FileSpec& spec,
                           std::string* specBytes, bool checkStructure) {
  *db = nullptr;
  int err = 0;
  if (!HasSqliteHeader(path, err)) {
    if (err == ENOENT) return kFileNotFound;
    if (err == EACCES || err == EPERM) return kAccessDenied;
    return err == 0 ? kNotARecordFile : kIoError;
  }
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return rc == SQLITE_CANTOPEN ? int16_t{kAccessDenied} : StatusFromSqlite(rc);
  }
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, busyTimeoutMs);
  // Nothing may be written until the file is known to be ours.
  sqlite3_exec(handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  int16_t status = ReadStoredSpec(handle, spec, specBytes);
  if (status == kOk && checkStructure) status = CheckUnlessMarked(handle, path);
  if (status == kOk) {
    sqlite3_exec(handle, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    char* message = nullptr;
    rc = sqlite3_exec(handle, kConnectionPragmas, nullptr, nullptr,
                      &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) status = StatusFromSqlite(rc);
  }
  if (status != kOk) {
    sqlite3_close_v2(handle);
    return status;
  }
  *db = handle;
  return kOk;
}

}  // namespace storage
}  // namespace shiplog::recman
