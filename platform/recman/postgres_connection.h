// The PostgreSQL side of the record files (the form postgres_record_manager.h describes):
// connecting, statuses from server errors, binary parameters and results, looking a file up
// and creating one. Shared by the engine, the file check and the database file system; nothing
// outside platform/ includes it.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::recman::pg {

constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;

constexpr int kFormatVersion = 1;

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Binary parameters for PQexecPrepared/PQexecParams. The values it points at are its own
// copies, except Bytes(pointer, length), which must outlive the call.
class Params {
 public:
  void Bytes(const void* data, size_t length);
  void Bytes(const std::string& data) { Bytes(data.data(), data.size()); }
  void Int8(int64_t v);
  void Int4(int32_t v);
  void Text(const std::string& v);
  void Null(Oid type);

  int count() const { return static_cast<int>(values_.size()); }
  const char* const* values() const;
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }
  const Oid* types() const { return types_.data(); }

 private:
  // A parameter whose bytes the list keeps; values() points at them.
  void Owned(std::string bytes, Oid type);

  std::vector<std::string> owned_;  // indexes into values_ that point at owned_ storage
  std::vector<int> ownedIndex_;
  mutable std::vector<const char*> values_;
  std::vector<int> lengths_, formats_;
  std::vector<Oid> types_;
};

// A connection for `conninfo` with the session set up (lock_timeout `busyTimeoutMs`, notices
// silenced), or null with the server's message in `error`.
PGconn* Connect(const std::string& conninfo, int busyTimeoutMs, std::string* error);
bool SetUpSession(PGconn* conn, int busyTimeoutMs);

// 0 for a successful result; otherwise the status for the server's error: 91 for a lost
// connection, 5 unique violation, 85 a lock wait that ran out or a deadlock, 18 disk full,
// 46 no privilege, 2 the rest.
int16_t StatusOf(PGconn* conn, const PGresult* result);

// Binary result fields.
int64_t Int8(const PGresult* r, int row, int column);
bool Bool(const PGresult* r, int row, int column);

// The name as the catalog keys it: trimmed, upper-cased (ASCII).
std::string CanonicalName(const std::string& name);
std::string QuoteIdentifier(const std::string& name);

// Looks up the record file `name`: 0 with its catalog name, quoted table, table oid and spec;
// 11 for a refused name, 12 when there is none, 30 when the catalog row is not one of ours or
// the name is one of the database's plain files.
int16_t LookUpRecordFile(PGconn* conn, const std::string& name, std::string& canonical, std::string& table,
                         uint32_t& oid, FileSpec& spec, std::string* specBytes);

// The structural check of a checked open, run on the server over the record table `table`
// (quoted, as LookUpRecordFile gives it): every record of the file spec's record length and every key
// column what the record's bytes give (the server keeps its own pages sound). 0 sound, 30 a
// record that is not, or the status of the statement.
int16_t CheckRecordsOnServer(PGconn* conn, const std::string& table, const FileSpec& spec);

// Creates (or, unless `mustBeNew`, replaces) the record file `name` in one server transaction,
// the catalog made when missing. 59 when `mustBeNew` and it exists.
int16_t CreateRecordFile(PGconn* conn, const std::string& name, const FileSpec& spec, const uint8_t* specBytes,
                         bool mustBeNew);

// Runs `sql` (no parameters) and gives its status.
int16_t Run(PGconn* conn, const char* sql);

// Removes the record file `canonical` (a catalog name, CanonicalName): its catalog row and its
// table, inside the caller's server transaction (the caller begins and commits it). 0, 12 when
// the catalog has no such file, or the status of the statement that failed. The one way a
// record file leaves the database: the engine's RemoveFile and the file system's Remove.
int16_t DropRecordFile(PGconn* conn, const std::string& canonical);

// Advisory locks that stand for a whole file, in the one-bigint key space of the server's
// advisory locks (record locks use the two-int4 space, which never meets it). The key is derived
// on the server from the schema the files live in and the name, so two sites in one database
// never share one:
//   kOpenMark   held shared by every engine that has the record file open, taken alone by a
//               removal (postgres_record_manager.h);
//   kFlatLock   a plain file's File::Lock (postgres_file_system.h).
enum class FileLockKind : int { kOpenMark = 1, kFlatLock = 2 };
// The SQL expression of the key for the name bound as parameter $1 (text).
std::string FileLockKeySql(FileLockKind kind);

}  // namespace shiplog::recman::pg
