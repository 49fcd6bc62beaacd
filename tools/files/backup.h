// shiplog-files backup and restore: a checked copy of every file of a site taken while its
// stations keep working, with a manifest of sizes and checksums, and the way back from one.
// A backup writes only in its new OUT folder; a restore writes only in its DIR (and the database
// DIR's setting names), and moves the files it would replace aside there, never deleting one.
#pragma once

#include <ostream>
#include <string>

namespace shiplog::files {

// The manifest a backup folder holds: a first line "shiplog backup 1", then one line per file,
// "record|file CRC32 SIZE NAME" (the CRC-32 of zlib in eight hex digits, the size in bytes).
inline constexpr const char* kBackupManifestName = "BACKUP.MAN";

struct BackupOptions {
  // How long a backup waits for a finalize under way to end before it copies the site with
  // the finalize's journal still pending (the station completes that day when it starts).
  int FinalizeWaitMs = 60000;
};

// `directory` is a data directory (its record files where its RECMAN.CFG says: the directory
// or a PostgreSQL database); `outText` a folder that is missing or empty. Takes the station
// mark (STATIONS.LCK, shared: imports wait for the backup, the backup for an import) and the
// settings lock (upsshipr.dat: no finalize starts meanwhile, and one under way is waited for),
// copies each record file in one snapshot (SQLite's online backup, or migrate's copy from a
// database), every chart and settings file under its lock, RECMAN.CFG, PORTS.MAP, BACKUP.CFG, writes the
// manifest and checks every copied record file. The copies get the permissions of the files
// they copy. Exit codes as RunShiplogFiles: 0 done, 1 a copy's check found problems, 2 usage,
// 3 a store or file that cannot be read or written.
int RunBackup(const std::string& directory, const std::string& outText, std::ostream& out, std::ostream& err,
              const BackupOptions& options = {});

// Checks the manifest of `backup` and every file it names (size, checksum, the record files'
// check) before anything is written; refuses while a station holds DIR's STATIONS.LCK, and a
// DIR that holds site files unless `replace`, which moves them into a new folder
// DIR/replaced-YYYYMMDD-HHMMSS first. Then writes each file (under a temporary name, synced,
// renamed into place, with the permissions it had in the backup) and checks the record files;
// a backup's RECMAN.CFG that names a database is not written into a directory.
// When DIR's RECMAN.CFG names a PostgreSQL database (or `directory` is "postgres:CONNINFO", as
// migrate names one), the site goes into that database instead: refused while a station holds
// the database's STATIONS.LCK, and while the database holds site files unless `replace`, which
// moves its site's tables into a schema of their own (postgres_site.h); then the record, chart
// and settings files go in through migrate's copy, and the station's PORTS.MAP and BACKUP.CFG
// into DIR (refused or moved aside as above), whose RECMAN.CFG stays.
int RunRestore(const std::string& backup, const std::string& directory, bool replace, std::ostream& out,
               std::ostream& err);

}  // namespace shiplog::files
