// The on-disk form of a record file: one SQLite database, its schema, the key encoding and the
// checked way of opening one. Shared by the engine and the file check; nothing outside
// platform/recman includes it. It never writes to a file it has not verified as its own.
//
// A record file holds three tables (format 1):
//
//   shiplog_file   one row, id 1        shiplog_key     one row per key
//   column         content              column          content
//   id             1                    key_no          0, 1, ...
//   format         1                    position        key position (1 = first byte)
//   record_length  record length        length          key length
//   page_size      page size as created flags           key flags as created
//   key_count      number of keys       type            extended type byte as created
//   file_flags     file flags           null_value      null value byte
//   prealloc       preallocated pages
//   spec           the create spec bytes exactly as given (Stat answers from it)
//
//   records        one row per record
//   pos            INTEGER PRIMARY KEY AUTOINCREMENT: the record's position, never reused
//   data           BLOB, the record's bytes (record_length of them)
//   k0, k1, ...    BLOB, the key's bytes in an order-preserving encoding: string keys as
//                  stored; integer keys turned big-endian with the sign bit flipped; unsigned
//                  binary keys turned big-endian. NULL for a null key (every byte equal to the
//                  null value of a key with the null-key flag).
//
// Indexes records_k<n> on (k<n>): UNIQUE without the duplicates flag; with the null-key flag a
// partial index WHERE k<n> IS NOT NULL. SQLite ends every index entry with the rowid, so equal
// keys come back in position order, that is insertion order.
//
// Pragmas: journal_mode WAL (persistent), synchronous FULL on every connection, SQLite's
// default 4096-byte pages whatever page size the file's spec names (that value is kept for
// Stat only). Each connection keeps an 8 MB page cache and maps up to 256 MB of the file, so
// that a look-up in a large file does not go to the operating system for its pages. Companion files name-wal and name-shm live beside the file while it is open.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::recman::storage {

constexpr int kFormatVersion = 1;

// The key's column value for the record bytes `key` (spec.Length of them): false for a null key.
bool EncodeKeyColumn(const KeySpec& spec, const uint8_t* key, std::string& out);

// Same encoding without the null rule, for search values.
void EncodeKeyValue(const KeySpec& spec, const uint8_t* key, std::string& out);

// The status for a failed SQLite call (busy 85, full 18, unique constraint 5, else 2).
int16_t StatusFromSqlite(int rc);

// Opens the record file at `path` read-write and checks that it is one of ours before anything
// is written: the SQLite header, then the stored spec. On 0 `*db` is open with the
// connection pragmas set and `spec` filled; on any other status `*db` is null. 30 for a file
// that is not ours or is damaged, 85 when another process holds it, 12 when missing.
// `checkStructure` adds SQLite's quick check of every page and b-tree (the file's structure,
// not the records' keys; CheckRecordFile does those), still before anything is written: 30
// when it finds a problem. A sound check leaves a mark NAME-chk beside the file (its device,
// inode, size, change and modification times); while the file still matches it, and no
// write-ahead log holds frames, the check is not run again.
int16_t OpenRecordDatabase(const std::string& path, int busyTimeoutMs, sqlite3** db,
                           FileSpec& spec, std::string* specBytes, bool checkStructure = false);

// SQLite's quick check of an open record file: 0 sound, 30 damaged; busy, an I/O error and a
// refused read keep their statuses (85, 2, 46).
int16_t CheckStructure(sqlite3* db);

// The pragmas every connection to a record file runs (the benchmark's raw SQLite runs them too).
extern const char* const kConnectionPragmas;

// The SQL that creates the schema above for `spec`.
std::string SchemaSql(const FileSpec& spec);

// A key column as a record table holds it: null, or a byte string `value` (`bytes` false for a
// value of any other type).
struct StoredColumn {
  bool null = true;
  bool bytes = false;
  std::string_view value;
};

// The file check of one stored record, on either engine: the position `pos` in range, the record
// (`recordIsBytes` false when its column is no byte string) of the record length, and every key
// column, as `column(k)` gives key k's, what the record's bytes give. Problems go onto `problems`.
void CheckStoredRecord(const FileSpec& spec, int64_t pos, bool recordIsBytes, const uint8_t* data,
                       size_t size, const std::function<StoredColumn(size_t key)>& column,
                       std::vector<std::string>& problems);

}  // namespace shiplog::recman::storage
