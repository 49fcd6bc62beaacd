// Moving a database site's tables aside into a schema of their own.
#include "platform/recman/postgres_site.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/recman/postgres_connection.h"

namespace shiplog::recman {

namespace {

// Lets unique_ptr close the connection on every return path; a transaction still open then is
// rolled back by the server.
struct ConnectionFree {
  void operator()(PGconn* c) const { PQfinish(c); }
};

// libpq ends its messages with a newline, which is trimmed here; an empty message gets a fixed
// text, so a failure is never reported blank.
std::string Message(PGconn* conn) {
  std::string m = PQerrorMessage(conn);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m.empty() ? "the server refused" : m;
}

// The text values of one column of a query with text parameters; false on an error.
bool Column(PGconn* conn, const char* sql, const std::vector<std::string>& params, std::vector<std::string>& values) {
  pg::Params p;
  for (const std::string& v : params) p.Text(v);
  pg::Result r(PQexecParams(conn, sql, p.count(), p.types(), p.values(), p.lengths(), p.formats(), 0));
  if (pg::StatusOf(conn, r.get()) != kOk) return false;
  values.clear();
  for (int i = 0; i < PQntuples(r.get()); ++i) values.emplace_back(PQgetvalue(r.get(), i, 0));
  return true;
}

}  // namespace

bool MovePostgresSiteAside(const std::string& conninfo, const std::string& stamp, std::string& schema, int& moved,
                           std::string& error) {
  schema.clear();
  moved = 0;
  std::unique_ptr<PGconn, ConnectionFree> conn(pg::Connect(conninfo, 5000, &error));
  if (!conn) return false;
  PGconn* c = conn.get();
  // The message is read before ROLLBACK, since the next command on the connection replaces it.
  auto failed = [&] {
    error = Message(c);
    if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE) pg::Run(c, "ROLLBACK");
    return false;
  };
  if (pg::Run(c, "BEGIN") != kOk) return failed();
  std::vector<std::string> found;
  // The search path's order decides when several schemas hold a site; current_schemas(false)
  // leaves out the implicit ones such as pg_catalog.
  if (!Column(c,
              "SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
              " WHERE c.relname IN ('shiplog_file', 'shiplog_flat') AND n.nspname = ANY(current_schemas(false))"
              " ORDER BY array_position(current_schemas(false), n.nspname) LIMIT 1",
              {}, found)) {
    return failed();
  }
  if (found.empty()) return pg::Run(c, "COMMIT") == kOk || failed();
  const std::string from = found.front();
  std::vector<std::string> tables;
  // The escaped underscore matches literally, so "rec_a" is taken but "recent" is not. Indexes and
  // owned sequences follow their table and need no listing.
  if (!Column(c,
              "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
              " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')"
              " AND (c.relname IN ('shiplog_file', 'shiplog_flat') OR c.relname LIKE 'rec\\_%') ORDER BY c.relname",
              {from}, tables)) {
    return failed();
  }
  // A name free in the database: the stamp's second already taken by another restore gets a
  // number after it.
  const std::string tail = "_replaced_" + stamp;
  // With a 15-character stamp the tail takes 25, leaving 35 for the old schema's name; a suffix
  // such as "_99" then brings the total to 63.
  const std::string base = from.substr(0, std::min(from.size(), 60 - tail.size())) + tail;  // "_NN" fits after it
  std::string name = base;
  // Tries base, then base_2 up to base_99, and gives up when n reaches 100.
  for (int n = 2;; ++n) {
    std::vector<std::string> taken;
    if (!Column(c, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {name}, taken)) return failed();
    if (taken.empty()) break;
    if (n > 99) {
      // Set by hand because no statement failed: failed() would put the server's message in its
      // place.
      error = "schema " + base + " and its numbered followers are all taken";
      pg::Run(c, "ROLLBACK");
      return false;
    }
    name = base + "_" + std::to_string(n);
  }
  const std::string quoted = pg::QuoteIdentifier(name);
  // If another session takes the name after the check above, this fails and the whole move is
  // rolled back.
  if (pg::Run(c, ("CREATE SCHEMA " + quoted).c_str()) != kOk) return failed();
  for (const std::string& t : tables) {
    // Identifiers can't be sent as parameters, and table names may hold a dot, as in
    // "rec_shiplog.dat", hence the quoting.
    const std::string sql = "ALTER TABLE " + pg::QuoteIdentifier(from) + "." + pg::QuoteIdentifier(t) + " SET SCHEMA " + quoted;
    if (pg::Run(c, sql.c_str()) != kOk) return failed();
  }
  if (pg::Run(c, "COMMIT") != kOk) return failed();
  // Filled in only after the commit, so a failure leaves the cleared values.
  schema = name;
  moved = static_cast<int>(tables.size());
  return true;
}

}  // namespace shiplog::recman
