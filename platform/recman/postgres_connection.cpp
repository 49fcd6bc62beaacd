// Connections, statuses, parameters and the record file catalog on PostgreSQL; the file
// utility's spec read, check and listing.
#include "platform/recman/postgres_connection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {
namespace pg {

namespace {

void IgnoreNotice(void*, const char*) {}

std::string BigEndian(uint64_t v, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
  return out;
}

const char* const kCatalogSql =
    "CREATE TABLE IF NOT EXISTS shiplog_file(name text PRIMARY KEY, spelled text NOT NULL,"
    " table_name text NOT NULL, format integer NOT NULL, spec bytea NOT NULL)";

}  // namespace

void Params::Bytes(const void* data, size_t length) {
  values_.push_back(length == 0 ? "" : static_cast<const char*>(data));
  lengths_.push_back(static_cast<int>(length));
  formats_.push_back(1);
  types_.push_back(kBytea);
}

void Params::Owned(std::string bytes, Oid type) {
  lengths_.push_back(static_cast<int>(bytes.size()));
  owned_.push_back(std::move(bytes));
  ownedIndex_.push_back(static_cast<int>(values_.size()));
  values_.push_back(nullptr);
  formats_.push_back(1);
  types_.push_back(type);
}

void Params::Int8(int64_t v) { Owned(BigEndian(static_cast<uint64_t>(v), 8), kInt8); }

void Params::Int4(int32_t v) { Owned(BigEndian(static_cast<uint32_t>(v), 4), kInt4); }

void Params::Text(const std::string& v) { Owned(v, kText); }

void Params::Null(Oid type) {
  values_.push_back(nullptr);
  lengths_.push_back(0);
  formats_.push_back(1);
  types_.push_back(type);
  ownedIndex_.push_back(-1 - static_cast<int>(values_.size() - 1));  // stays null
}

const char* const* Params::values() const {
  // The owned strings may have moved while the vector grew: point at them now.
  size_t o = 0;
  for (int index : ownedIndex_) {
    if (index < 0) continue;
    values_[static_cast<size_t>(index)] = owned_[o++].data();
  }
  return values_.data();
}

bool SetUpSession(PGconn* conn, int busyTimeoutMs) {
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  std::string sql = "SET lock_timeout = " + std::to_string(std::max(1, busyTimeoutMs)) +
                    "; SET client_min_messages = warning";
  Result r(PQexec(conn, sql.c_str()));
  return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
}

PGconn* Connect(const std::string& conninfo, int busyTimeoutMs, std::string* error) {
  // A server that does not answer must not hang the station: 10 seconds unless the connection
  // string says otherwise (its own connect_timeout, coming later, wins).
  const char* keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"10", conninfo.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK || !SetUpSession(conn, busyTimeoutMs)) {
    if (error != nullptr) *error = conn != nullptr ? PQerrorMessage(conn) : "out of memory";
    if (error != nullptr) {
      while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) error->pop_back();
    }
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

int16_t StatusOf(PGconn* conn, const PGresult* result) {
  ExecStatusType t = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK) return kOk;
  if (PQstatus(conn) != CONNECTION_OK) return kServerError;
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state == nullptr) return kServerError;
  std::string s = state;
  if (s == "23505") return kDuplicateKey;
  if (s == "55P03" || s == "40P01" || s == "57014" || s == "40001") return kFileInUse;
  if (s == "53100") return kDiskFull;
  if (s == "42501") return kAccessDenied;
  if (s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0) return kServerError;
  return kIoError;
}

int64_t Int8(const PGresult* r, int row, int column) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(PQgetvalue(r, row, column));
  if (PQgetlength(r, row, column) != 8) return 0;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

bool Bool(const PGresult* r, int row, int column) {
  return !PQgetisnull(r, row, column) && PQgetlength(r, row, column) == 1 && PQgetvalue(r, row, column)[0] != 0;
}

std::string CanonicalName(const std::string& name) {
  std::string n = sys::TrimDosName(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int16_t Run(PGconn* conn, const char* sql) {
  Result r(PQexec(conn, sql));
  return StatusOf(conn, r.get());
}

int16_t DropRecordFile(PGconn* conn, const std::string& canonical) {
  Params p;
  p.Text(canonical);
  Result r(PQexecParams(conn, "DELETE FROM shiplog_file WHERE name = $1 RETURNING table_name", p.count(), p.types(),
                        p.values(), p.lengths(), p.formats(), 0));
  if (int16_t s = StatusOf(conn, r.get()); s != kOk) {
    // No catalog yet: no record file either (the failed statement has ended the transaction).
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    return state != nullptr && std::strcmp(state, "42P01") == 0 ? int16_t{kFileNotFound} : s;
  }
  if (PQntuples(r.get()) == 0) return kFileNotFound;
  // The table name comes from our own catalog row, and is quoted as an identifier.
  std::string drop = "DROP TABLE IF EXISTS " + QuoteIdentifier(PQgetvalue(r.get(), 0, 0));
  return Run(conn, drop.c_str());
}

std::string FileLockKeySql(FileLockKind kind) {
  return "hashtextextended(coalesce(current_schema(), '') || '/' || $1::text, " +
         std::to_string(static_cast<int>(kind)) + ")";
}

namespace {

// Which of the two catalog tables the database has. Asked first, so that a look-up never fails
// on a missing table (which would end the caller's server transaction). Asked of pg_class with
// the statement's snapshot: a name look-up (to_regclass) inside a transaction may not yet see a
// table another connection has just made, such as a create made during the transaction.
int16_t CatalogTables(PGconn* conn, bool& records, bool& plain) {
  Result r(PQexec(conn,
                  "SELECT coalesce(bool_or(c.relname = 'shiplog_file'), false),"
                  " coalesce(bool_or(c.relname = 'shiplog_flat'), false)"
                  " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                  " WHERE n.nspname = ANY(current_schemas(false)) AND c.relname IN ('shiplog_file', 'shiplog_flat')"));
  if (int16_t s = StatusOf(conn, r.get()); s != kOk) return s;
  records = PQgetvalue(r.get(), 0, 0)[0] == 't';
  plain = PQgetvalue(r.get(), 0, 1)[0] == 't';
  return kOk;
}

// True when the database's plain files (the chart and settings files) hold `canonical`.
bool IsPlainFile(PGconn* conn, const std::string& canonical) {
  Params p;
  p.Text(canonical);
  Result r(PQexecParams(conn, "SELECT 1 FROM shiplog_flat WHERE key = $1", 1, p.types(), p.values(),
                        p.lengths(), p.formats(), 1));
  return PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0;
}

}  // namespace

int16_t LookUpRecordFile(PGconn* conn, const std::string& name, std::string& canonical, std::string& table,
                         uint32_t& oid, FileSpec& spec, std::string* specBytes) {
  if (PostgresTableName(name).empty()) return kInvalidFileName;
  canonical = CanonicalName(name);
  bool records = false, plain = false;
  if (int16_t s = CatalogTables(conn, records, plain); s != kOk) return s;
  if (!records) return plain && IsPlainFile(conn, canonical) ? kNotARecordFile : kFileNotFound;
  Params p;
  p.Text(canonical);
  Result r(PQexecParams(conn,
                        "SELECT f.table_name, f.format, f.spec, c.oid::int8 FROM shiplog_file f"
                        " LEFT JOIN pg_class c ON c.relname = f.table_name AND c.relnamespace ="
                        " (SELECT x.relnamespace FROM pg_class x WHERE x.oid = f.tableoid) WHERE f.name = $1",
                        1, p.types(), p.values(), p.lengths(), p.formats(), 1));
  if (int16_t s = StatusOf(conn, r.get()); s != kOk) return s;
  if (PQntuples(r.get()) == 0) return plain && IsPlainFile(conn, canonical) ? kNotARecordFile : kFileNotFound;
  std::string tableName(PQgetvalue(r.get(), 0, 0), static_cast<size_t>(PQgetlength(r.get(), 0, 0)));
  const uint8_t* fmt = reinterpret_cast<const uint8_t*>(PQgetvalue(r.get(), 0, 1));
  int format = PQgetlength(r.get(), 0, 1) == 4 ? (fmt[0] << 24 | fmt[1] << 16 | fmt[2] << 8 | fmt[3]) : -1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(PQgetvalue(r.get(), 0, 2));
  size_t size = static_cast<size_t>(PQgetlength(r.get(), 0, 2));
  if (format != kFormatVersion || PQgetisnull(r.get(), 0, 3) || tableName != PostgresTableName(name) ||
      !DecodeFileSpec(bytes, size, spec) || size != kFileBlockSize + kKeyBlockSize * spec.Keys.size() ||
      ValidateFileSpec(spec) != kOk) {
    return kNotARecordFile;
  }
  table = QuoteIdentifier(tableName);
  oid = static_cast<uint32_t>(Int8(r.get(), 0, 3));
  if (specBytes != nullptr) specBytes->assign(reinterpret_cast<const char*>(bytes), size);
  return kOk;
}

int16_t CreateRecordFile(PGconn* conn, const std::string& name, const FileSpec& spec, const uint8_t* specBytes,
                         bool mustBeNew) {
  std::string tableName = PostgresTableName(name);
  if (tableName.empty()) return kInvalidFileName;
  std::string canonical = CanonicalName(name);
  std::string table = QuoteIdentifier(tableName);
  int16_t status = Run(conn, "BEGIN");
  if (status != kOk) return status;
  // Two stations making the catalog at once: the loser's statement fails, and a second try
  // finds it made.
  status = Run(conn, kCatalogSql);
  if (status != kOk) {
    Run(conn, "ROLLBACK");
    if (status == kServerError) return status;
    if ((status = Run(conn, "BEGIN")) != kOk) return status;
    if ((status = Run(conn, kCatalogSql)) != kOk) {
      Run(conn, "ROLLBACK");
      return status;
    }
  }
  Params p;
  p.Text(canonical);
  Result existing(PQexecParams(conn, "SELECT table_name FROM shiplog_file WHERE name = $1 FOR UPDATE", 1,
                               p.types(), p.values(), p.lengths(), p.formats(), 0));
  status = StatusOf(conn, existing.get());
  if (status == kOk && PQntuples(existing.get()) > 0) {
    if (mustBeNew) {
      status = kFileExists;
    } else {
      std::string drop = "DROP TABLE IF EXISTS " + QuoteIdentifier(PQgetvalue(existing.get(), 0, 0));
      status = Run(conn, drop.c_str());
    }
  }
  if (status == kOk) {
    // A table of that name left without its catalog row is not a file: it goes too.
    std::string sql = "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
                      "(pos bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, data bytea NOT NULL";
    for (size_t k = 0; k < spec.Keys.size(); ++k) sql += ", k" + std::to_string(k) + " bytea";
    sql += ");";
    for (size_t k = 0; k < spec.Keys.size(); ++k) {
      const KeySpec& key = spec.Keys[k];
      std::string c = "k" + std::to_string(k);
      bool unique = (key.Flags & kKeyDuplicates) == 0;
      sql += unique ? "CREATE UNIQUE INDEX ON " : "CREATE INDEX ON ";
      sql += table + "(" + c + (unique ? "" : ", pos") + ")";
      if ((key.Flags & kKeyNull) != 0) sql += " WHERE " + c + " IS NOT NULL";
      sql += ";";
    }
    status = Run(conn, sql.c_str());
  }
  if (status == kOk) {
    Params q;
    q.Text(canonical);
    q.Text(sys::TrimDosName(name));
    q.Text(tableName);
    q.Int4(kFormatVersion);
    q.Bytes(specBytes, kFileBlockSize + kKeyBlockSize * spec.Keys.size());
    Result r(PQexecParams(conn,
                          "INSERT INTO shiplog_file(name, spelled, table_name, format, spec)"
                          " VALUES($1, $2, $3, $4, $5) ON CONFLICT (name) DO UPDATE SET"
                          " table_name = EXCLUDED.table_name, format = EXCLUDED.format, spec = EXCLUDED.spec",
                          q.count(), q.types(), q.values(), q.lengths(), q.formats(), 0));
    status = StatusOf(conn, r.get());
  }
  if (status == kOk) {
    status = Run(conn, "COMMIT");
    if (status == kDuplicateKey) status = kIoError;
  }
  if (status != kOk && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE) {
    Run(conn, "ROLLBACK");
  }
  return status;
}

namespace {

// The bytes of a key column as the SQL of the record's bytes `data`, as EncodeKeyColumn makes
// them: only numbers from the file spec reach the text.
std::string KeyColumnSql(const KeySpec& key) {
  const std::string raw =
      "substring(data FROM " + std::to_string(key.Position) + " FOR " + std::to_string(key.Length) + ")";
  const uint8_t type = (key.Flags & kKeyExtendedType) ? key.Type : kTypeString;
  std::string value = raw;
  if (type == kTypeInteger || type == kTypeUnsignedBinary) {
    // Little-endian bytes turned most significant first.
    std::string reversed;
    for (int i = key.Length - 1; i >= 0; --i) {
      if (!reversed.empty()) reversed += " || ";
      reversed += "substring(data FROM " + std::to_string(key.Position + i) + " FOR 1)";
    }
    value = "(" + reversed + ")";
    if (type == kTypeInteger) value = "set_byte(" + value + ", 0, get_byte(" + value + ", 0) # 128)";
  }
  if ((key.Flags & kKeyNull) == 0) return value;
  static const char kHex[] = "0123456789abcdef";
  std::string nulls;
  for (int i = 0; i < key.Length; ++i) {
    nulls += kHex[key.NullValue >> 4];
    nulls += kHex[key.NullValue & 15];
  }
  return "CASE WHEN " + raw + " = decode('" + nulls + "', 'hex') THEN NULL ELSE " + value + " END";
}

}  // namespace

int16_t CheckRecordsOnServer(PGconn* conn, const std::string& table, const FileSpec& spec) {
  std::string wrong = "octet_length(data) IS DISTINCT FROM " + std::to_string(spec.RecordLength);
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    wrong += " OR k" + std::to_string(k) + " IS DISTINCT FROM " + KeyColumnSql(spec.Keys[k]);
  }
  const std::string sql = "SELECT EXISTS (SELECT 1 FROM " + table + " WHERE " + wrong + ")";
  Result r(PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
  const int16_t status = StatusOf(conn, r.get());
  if (status != kOk) return status;
  if (PQntuples(r.get()) != 1) return kIoError;
  return Bool(r.get(), 0, 0) ? int16_t{kNotARecordFile} : int16_t{kOk};
}

}  // namespace pg

std::string PostgresTableName(const std::string& name) {
  if (!sys::IsPlainDosName(name)) return {};
  std::string n = sys::TrimDosName(name);
  if (n.size() > 59) return {};
  for (char c : n) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e || c == '"' || c == '*' || c == '?') return {};
  }
  std::string out = "rec_";
  for (char c : n) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

struct Connection {
  PGconn* conn = nullptr;
  ~Connection() { PQfinish(conn); }
};

// Connects for the file utility and looks the record file `name` up: its table, the table's
// oid and its spec. kOk, or the status that ends the request.
int16_t OpenUtilityFile(const std::string& conninfo, const std::string& name, Connection& c,
                        std::string& table, uint32_t& oid, FileSpec& spec) {
  if (PostgresTableName(name).empty()) return kInvalidFileName;
  c.conn = pg::Connect(conninfo, 500, nullptr);
  if (c.conn == nullptr) return kRecordManagerInactive;
  std::string canonical;
  return pg::LookUpRecordFile(c.conn, name, canonical, table, oid, spec, nullptr);
}

}  // namespace

int16_t ReadPostgresRecordFileSpec(const std::string& conninfo, const std::string& name, FileSpec& spec) {
  Connection c;
  std::string table;
  uint32_t oid = 0;
  int16_t status = OpenUtilityFile(conninfo, name, c, table, oid, spec);
  if (status != kOk) return status;
  std::string sql = "SELECT count(*) FROM " + table;
  pg::Result r(PQexecParams(c.conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
  status = pg::StatusOf(c.conn, r.get());
  if (status == kOk) spec.RecordCount = static_cast<int32_t>(pg::Int8(r.get(), 0, 0));
  return status;
}

int16_t CheckPostgresRecordFile(const std::string& conninfo, const std::string& name,
                                std::vector<std::string>& problems) {
  problems.clear();
  Connection c;
  std::string table;
  uint32_t oid = 0;
  FileSpec spec;
  int16_t status = OpenUtilityFile(conninfo, name, c, table, oid, spec);
  if (status != kOk) return status;
  // One snapshot for the whole check.
  pg::Run(c.conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");

  // Each key's index, by the columns it covers, uniqueness and partial predicate.
  pg::Params p;
  p.Int8(oid);
  pg::Result idx(PQexecParams(c.conn,
                              "SELECT pg_get_indexdef(indexrelid), indisunique FROM pg_index"
                              " WHERE indrelid = $1::oid",
                              1, p.types(), p.values(), p.lengths(), p.formats(), 0));
  if (pg::StatusOf(c.conn, idx.get()) != kOk) {
    problems.push_back(std::string("index list unreadable: ") + PQerrorMessage(c.conn));
  } else {
    for (size_t k = 0; k < spec.Keys.size(); ++k) {
      const KeySpec& key = spec.Keys[k];
      bool unique = (key.Flags & kKeyDuplicates) == 0;
      std::string c0 = "k" + std::to_string(k);
      std::string columns = "(" + c0 + (unique ? "" : ", pos") + ")";
      bool found = false;
      for (int i = 0; i < PQntuples(idx.get()) && !found; ++i) {
        std::string def = PQgetvalue(idx.get(), i, 0);
        bool isUnique = PQgetvalue(idx.get(), i, 1)[0] == 't';
        bool partial = def.find(" WHERE ") != std::string::npos;
        found = def.find("USING btree " + columns) != std::string::npos && isUnique == unique &&
                partial == ((key.Flags & kKeyNull) != 0);
      }
      if (!found) problems.push_back("index of key " + std::to_string(k) + " missing");
    }
  }

  std::string sql = "SELECT pos, data";
  for (size_t k = 0; k < spec.Keys.size(); ++k) sql += ", k" + std::to_string(k);
  sql += " FROM " + table + " ORDER BY pos";
  // Row by row, so that the check's memory does not grow with the file.
  if (!PQsendQueryParams(c.conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
      !PQsetSingleRowMode(c.conn)) {
    problems.push_back(std::string("record table unreadable: ") + PQerrorMessage(c.conn));
    while (PGresult* rest = PQgetResult(c.conn)) PQclear(rest);
    return kOk;
  }
  constexpr size_t kMaxReported = 100;
  int64_t highest = 0;
  bool unreadable = false;
  while (PGresult* raw = PQgetResult(c.conn)) {
    pg::Result row(raw);
    const ExecStatusType t = PQresultStatus(raw);
    if (t == PGRES_SINGLE_TUPLE) {
      const int64_t pos = pg::Int8(raw, 0, 0);
      highest = std::max(highest, pos);
      if (problems.size() >= kMaxReported) continue;
      const uint8_t* data = reinterpret_cast<const uint8_t*>(PQgetvalue(raw, 0, 1));
      const size_t size = static_cast<size_t>(PQgetlength(raw, 0, 1));
      auto column = [&](size_t k) {
        const int index = static_cast<int>(k) + 2;
        storage::StoredColumn c;
        c.null = PQgetisnull(raw, 0, index) != 0;
        c.bytes = !c.null;
        if (c.bytes) {
          c.value = std::string_view(PQgetvalue(raw, 0, index), static_cast<size_t>(PQgetlength(raw, 0, index)));
        }
        return c;
      };
      storage::CheckStoredRecord(spec, pos, true, data, size, column, problems);
    } else if (t != PGRES_TUPLES_OK && !unreadable) {
      unreadable = true;
      problems.push_back(std::string("record table unreadable: ") + PQerrorMessage(c.conn));
    }
  }
  if (unreadable) return kOk;
  // The identity must be past every position, or an insert would collide with a record.
  pg::Params q;
  q.Text(table);
  pg::Result seq(PQexecParams(c.conn, "SELECT pg_get_serial_sequence($1, 'pos')", 1, q.types(), q.values(),
                              q.lengths(), q.formats(), 0));
  if (pg::StatusOf(c.conn, seq.get()) != kOk || PQntuples(seq.get()) != 1 || PQgetisnull(seq.get(), 0, 0)) {
    problems.push_back("the position identity of the record table is missing");
  } else {
    // The name comes quoted from the server's own catalog.
    std::string sql = std::string("SELECT last_value FROM ") + PQgetvalue(seq.get(), 0, 0);
    pg::Result last(PQexec(c.conn, sql.c_str()));
    long long value = pg::StatusOf(c.conn, last.get()) == kOk && PQntuples(last.get()) == 1
                          ? std::atoll(PQgetvalue(last.get(), 0, 0))
                          : -1;
    if (value < highest) {
      problems.push_back("position identity " + std::to_string(value) + " is below the highest position " +
                         std::to_string(highest));
    }
  }
  pg::Run(c.conn, "COMMIT");
  return kOk;
}

int16_t ReadPostgresRecordsByPosition(const std::string& conninfo, const std::string& name,
                                      const std::function<bool(int64_t position, const std::string& record)>& each) {
  Connection c;
  std::string table;
  uint32_t oid = 0;
  FileSpec spec;
  int16_t status = OpenUtilityFile(conninfo, name, c, table, oid, spec);
  if (status != kOk) return status;
  // Row by row, so a large file is never held whole in memory.
  std::string sql = "SELECT pos, data FROM " + table + " ORDER BY pos";
  if (!PQsendQueryParams(c.conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
      !PQsetSingleRowMode(c.conn)) {
    return kServerError;
  }
  status = kOk;
  bool stopped = false;
  std::string record;
  while (PGresult* raw = PQgetResult(c.conn)) {
    pg::Result r(raw);
    ExecStatusType t = PQresultStatus(raw);
    if (t == PGRES_SINGLE_TUPLE && !stopped && status == kOk) {
      record.assign(PQgetvalue(raw, 0, 1), static_cast<size_t>(PQgetlength(raw, 0, 1)));
      if (record.size() != spec.RecordLength) {
        status = kIoError;
      } else if (!each(pg::Int8(raw, 0, 0), record)) {
        stopped = true;
      }
    } else if (t != PGRES_SINGLE_TUPLE && t != PGRES_TUPLES_OK && status == kOk) {
      status = pg::StatusOf(c.conn, raw);
    }
  }
  return status;
}

bool ListPostgresRecordFiles(const std::string& conninfo, std::vector<std::string>& names, std::string& error) {
  names.clear();
  Connection c;
  c.conn = pg::Connect(conninfo, 500, &error);
  if (c.conn == nullptr) return false;
  pg::Result r(PQexec(c.conn, "SELECT spelled FROM shiplog_file ORDER BY name"));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (state != nullptr && std::strcmp(state, "42P01") == 0) return true;  // no record file yet
    error = PQerrorMessage(c.conn);
    return false;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) names.push_back(PQgetvalue(r.get(), i, 0));
  return true;
}

}  // namespace shiplog::recman
