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
// File::Lock is a session advisory lock on the file system's connection, keyed by the schema
// and the file's name (postgres_connection.h, FileLockKind::kFlatLock), so it holds between
// stations on any machine: it waits while another station holds it (each try up to the
// session's lock_timeout, tried again for up to 30 seconds, then kErrDeviceIo), and Unlock, the
// File going or the connection ending (a station killed) lets go. Every read is a statement of
// its own, so a read under the lock sees the latest committed bytes. Two opens of one file in
// one file system share the server session: the second one's Lock while the first holds it
// gives kErrPermissionDenied rather than wait for itself. A lock whose connection was lost and
// made again is gone: the locked File's reads, writes and Unlock give kErrDeviceIo.
// File::LockShared takes the same key shared (a running station's mark, STATIONS.LCK): a
// connection made again takes it again, at once or at a later call while another session holds
// the key alone. File::TryLock takes it alone without waiting (pg_try_advisory_lock).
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
