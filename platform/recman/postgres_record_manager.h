// The record manager engine on a PostgreSQL server, for a site whose stations are on several
// machines: the same RecordManagerCall, every operation and status as record_manager.h
// describes them, with the differences listed below. One server database holds the whole site.
//
// Storage (format 1), in the schema the connection's search_path names first:
//
//   shiplog_file   one row per record file     "rec_<name>"   one table per record file
//   column         content                     column         content
//   name           the name upper-cased and    pos            bigint identity, primary key:
//                  trimmed (DOS names ignore                  the record's position, never
//                  case), primary key                         reused
//   spelled        the name as first created   data           bytea, the record's bytes
//   table_name     the record table's name     k0, k1, ...    bytea, each key in the same
//   format         1                                          order-preserving encoding as
//   spec           the create spec bytes                      the SQLite engine (NULL for a
//                                                             null key)
//
// The record table's name is "rec_" and the trimmed name in lower case, always quoted; a name
// reaches SQL as a parameter or as that identifier only, and a name that could not make a safe
// identifier (not printable ASCII, a double quote, wild cards, longer than 59) gives 11.
// Indexes: a unique key has a UNIQUE index on (k<n>); a key with duplicates an index on
// (k<n>, pos), so equal keys come back in insertion order; a null key's index is partial,
// WHERE k<n> IS NOT NULL. Create builds the table, its indexes and the catalog row in one
// server transaction, dropping the file it replaces in the same one.
//
// Connection: one libpq connection per engine. `conninfo` is a libpq connection string (say
// "host=/var/run/postgresql dbname=shiplog user=shiplog"); the password never appears in it:
// libpq takes it from the password file (~/.pgpass or PGPASSFILE, owner-only permissions) or
// PGPASSWORD in the environment. A server that cannot be reached when the engine is made gives
// an unloaded engine (every call 20). Each connection waits for a row or table another
// station holds at most RecordManagerOptions::BusyTimeoutMs (lock_timeout), then gives 85.
// A connection lost later gives 91 (server error) to the call that found it; the next call
// connects again: the open files stay open with their cursors, while record locks and an open
// transaction are gone with the old connection (End then gives 39).
//
// Differences from the SQLite engine:
// - Record locks are seen by every station: a locked read takes a session-level advisory lock
//   keyed by the record table's oid and the position (pg_try_advisory_lock, never waiting), so
//   it lasts past the statement without holding a server transaction open, and dies with the
//   connection; a locked read, update or delete of a record another station holds gives 84
//   (an update or delete takes the same key for its own statement or transaction). Between
//   position blocks of one engine the rule is the SQLite engine's.
// - Positions come from the table's identity, which an abort does not roll back: positions
//   handed out inside an aborted transaction (or drawn by an insert that found a duplicate)
//   are never handed out. Stations insert side by side, also while one of them has a
//   transaction open; an insert that must wait for another station's uncommitted record of
//   the same unique key gives 85 after the busy wait.
// - Transactions (19/20/21) are one server transaction: End commits every file at once, so
//   across files the commit is atomic too. Another open of a file in the same engine reads the
//   transaction's writes (one connection), and a write through it still gives 85. A write that
//   fails with a server error (not 5, 8, 10, 84, which are found without one) ends the whole
//   transaction: the failed call's status stands and End or Abort give 39.
// - A part of a transaction (RecordManager::BeginPart / EndPart) is a savepoint: a statement
//   that fails inside it rolls back to the savepoint, and the transaction goes on.
//   TransactionSpansFiles is true.
// - Durability is the server's: a write that returned 0 is committed (synchronous_commit as
//   the server is set).
// - Stations on one file: every open of a record file holds the file's open mark, a
//   session-level advisory lock taken shared (postgres_connection.h, FileLockKind::kOpenMark),
//   for as long as the file is open; it dies with the connection, so a killed station leaves
//   nothing behind (a connection made again takes the marks of its open files again). An open
//   while another station removes the file waits up to the busy wait (then 85) and then finds
//   the file missing (12), as on a directory. Create (14) does not look at the marks: a
//   replace of a file another station has open is not refused.
// - RemoveFile: one server transaction (on a connection of its own while the caller's
//   transaction is open, as a create) takes the open mark alone (85 at once while any station,
//   this one included, has the file open), takes the record table IN EXCLUSIVE MODE, so that
//   nothing can write it, not even a tool that does not open it the program's way (85 when a
//   write not yet committed holds it beyond the busy wait), reads every record through `mayGo`
//   (80 and nothing changed when one is refused), and drops the table and its catalog row as the
//   database file system's Remove does (pg::DropRecordFile), committing it all at once.
//   `remove` is not called: the caller's file services on this engine are the database's, and
//   their Remove would have to wait for the very locks this transaction holds. A drop the server
//   refuses gives the status of its error (46 no privilege, 91 the connection lost, 2 the rest).
// - A run of Get Next or Get Previous without a lock reads ahead (a run of rows in one
//   statement, served to the calls that go on from it): the station's own writes show at once,
//   another station's commits within 50 ms (docs/record_files.md says why that is safe).
// - RecordManagerOptions::MaxPageCount is not served.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::recman {

std::unique_ptr<RecordManager> MakePostgresRecordManager(const std::string& conninfo,
                                                         const RecordManagerOptions& options = {});

// The engine's record table name for a file name, or empty when the name is refused (11).
std::string PostgresTableName(const std::string& name);

// For the file utility, as ReadRecordFileSpec and CheckRecordFile: 0, 11, 12, 30, 85, or 20
// when the server cannot be reached. The check reads the stored spec, proves each key's index
// is there, each record's length and key columns against its bytes, and the counter against
// the highest position.
int16_t ReadPostgresRecordFileSpec(const std::string& conninfo, const std::string& name, FileSpec& spec);
int16_t CheckPostgresRecordFile(const std::string& conninfo, const std::string& name,
                                std::vector<std::string>& problems);

// As ReadRecordsByPosition, from the database (20 when the server cannot be reached).
int16_t ReadPostgresRecordsByPosition(const std::string& conninfo, const std::string& name,
                                      const std::function<bool(int64_t position, const std::string& record)>& each);

// The record files of the database by the name they were created with, sorted; false (with
// `error`) when the server cannot be reached.
bool ListPostgresRecordFiles(const std::string& conninfo, std::vector<std::string>& names, std::string& error);

}  // namespace shiplog::recman
