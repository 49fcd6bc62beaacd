// shiplog-files migrate: copies a site's files from one store to another (a data directory on
// the SQLite engine, or a PostgreSQL database), so that a site moves to a database server and
// back with one command.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "tools/files/record_store.h"

namespace shiplog::files {

// `source` and `target` are each a directory or "postgres:CONNINFO". Every record file of the
// source is checked, created in the target with its spec and filled with its records in
// position order (equal keys keep their insertion order; the copy hands out new positions
// from 1), then checked there; every other file (the chart and settings files) is copied
// byte for byte, except the station's own RECMAN.CFG, PORTS.MAP and BACKUP.CFG. Nothing is copied when the
// target already holds a file of any of those names. Exit codes as RunShiplogFiles: 0 done,
// 1 a check found problems, 2 usage, 3 a store or file that cannot be read or written.
int RunMigrate(const std::string& source, const std::string& target, std::ostream& out, std::ostream& err);
// The same for a backup, while stations keep writing the source: each record file is read in
// one statement (one snapshot of the server), and its copy must hold every record that read
// gave, not the count the source had a moment before.
int RunMigrateWhileStationsWork(const std::string& source, const std::string& target, std::ostream& out,
                                std::ostream& err);
// The same copy of only the files of `source` that `names` lists (a restore's record, chart and
// settings files, never its manifest); a name the source lacks is not copied.
int RunMigrateFiles(const std::string& source, const std::string& target, const std::vector<std::string>& names,
                    std::ostream& out, std::ostream& err);

// The pieces the backup and the restore share with the copy.
// Files that belong to one station, not to the site: RECMAN.CFG, PORTS.MAP and BACKUP.CFG.
bool IsStationFile(const std::string& name);
// SQLite's companions of a record file (-wal, -shm, -journal) and the engine's mark of a
// checked one (-chk).
bool IsCompanionFile(const std::string& name);
// Why the database `store` names ("postgres:CONNINFO" on the command line) cannot be used, by
// the same rules as the setting file (above all, no password on the command line): "postgres:
// needs a connection string", or the setting's reason without the file's name; empty when it
// can, or when `store` is a directory.
std::string CommandLineConninfoProblem(const RecordStore& store);
// A name every site may hold (the record files, charts, settings and the finalize journal).
bool IsSiteFileName(const std::string& name);
// The plain file `name` of `from` written whole to `to` and synced; `size` its bytes. A
// run-time error number (0 = done).
int CopyPlainFile(sys::FileSystem& from, sys::FileSystem& to, const std::string& name, uint64_t& size);

}  // namespace shiplog::files
