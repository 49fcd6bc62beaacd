// The site's plain files (the chart and settings files: upszone.dat, upsrates.dat,
// upsshipr.dat, ...) in the same PostgreSQL database as its record files, behind the program's
// FileSystem, so that one server holds the whole site.
//
// Table shiplog_flat, one row per file: key (the name upper-cased and trimmed, primary key),
// name (as first created), bytes (bytea, the whole file), read_only (boolean). Every write is
// one server transaction that reads the row FOR UPDATE, changes the bytes and writes them
// back, so a write that returned 0 is committed; Sync has nothing left to do. Files are small
// (a few kilobytes), so a file is always read and written whole on the server side.
//
// Record files are files too, as the program expects of a directory: Exists and List see the
// record files of the catalog (postgres_record_manager.h) by the name they were created with,
// and Remove of a record file drops its table and catalog row in one transaction. Opening a
// record file as a plain file gives kErrPathFileAccess. Folders (the print spool) stay on the
// station: OpenFolder opens them under `localDirectory`.
//
// A connection lost is made again at the next call; a call that finds it lost gives
// kErrDeviceIo.
#pragma once

#include <memory>
#include <string>

#include "platform/system/file_system.h"

namespace shiplog::recman {

// Null with the server's message in `error` when the server cannot be reached.
std::unique_ptr<sys::FileSystem> MakePostgresFileSystem(const std::string& conninfo,
                                                        const std::string& localDirectory, std::string& error);

}  // namespace shiplog::recman
