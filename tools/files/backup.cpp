// Backing a site up into a folder and restoring one from it.
#include "tools/files/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "data/chart_files.h"
#include "data/finalize_journal.h"
#include "platform/recman/engine_setting.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_site.h"
#include "platform/recman/record_manager.h"
#include "platform/system/dos_names.h"
#include "platform/system/file_system.h"
#include "tools/files/files_tool.h"
#include "tools/files/migrate.h"
#include "tools/files/record_file.h"
#include "tools/files/record_store.h"

namespace shiplog::files {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestFirstLine = "shiplog backup 1";

struct ManifestEntry {
  bool Record = false;
  uint32_t Crc = 0;
  uint64_t Size = 0;
  std::string Name;
};

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Two names of one file under DOS rules: blanks around them and case aside.
bool SameName(const std::string& a, const std::string& b) {
  return Upper(sys::TrimDosName(a)) == Upper(sys::TrimDosName(b));
}

// Whether `names` holds `name` under DOS rules.
bool HoldsName(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
}

// The lock files: the station mark and the record locks' NAME-lck files belong to the running
// stations, never to a copy.
bool LockFile(const std::string& name) {
  return Upper(name) == Upper(data::kStationsFileName) || EndsWith(name, "-lck");
}

// The CRC-32 and size of the file at `path`; false when it cannot be read.
bool Checksum(const std::string& path, uint32_t& crc, uint64_t& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  uLong sum = crc32(0L, Z_NULL, 0);
  size = 0;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    size += static_cast<uint64_t>(got);
  }
  if (in.bad()) return false;
  crc = static_cast<uint32_t>(sum);
  return true;
}

std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// The permission bits of `from` given to `to` (0600 when `from` cannot be read).
void CopyMode(const std::string& from, const std::string& to) {
  struct stat st {};
  const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  ::chmod(to.c_str(), mode);
}

// `bytes` as the new file at `path` (never through a link, never over a file), synced.
bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) ok = false; else done += static_cast<size_t>(put);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  ::close(fd);
  if (ok) ::chmod(path.c_str(), mode);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool SyncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The whole content of an open plain file.
int ReadWhole(sys::File& file, std::string& bytes) {
  uint64_t size = 0;
  if (int e = file.Size(size); e != sys::kErrNone) return e;
  bytes.assign(size, '\0');
  size_t got = 0;
  if (int e = file.ReadAt(0, bytes.data(), bytes.size(), got); e != sys::kErrNone) return e;
  bytes.resize(got);
  return sys::kErrNone;
}

std::string RunTimeError(int e) { return "run-time error " + std::to_string(e); }

bool ReadManifest(const std::string& folder, std::vector<ManifestEntry>& entries, std::string& error) {
  std::ifstream in(folder + "/" + kBackupManifestName);
  if (!in) {
    error = folder + ": no " + kBackupManifestName + " (not a backup folder)";
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != kManifestFirstLine) {
    error = folder + "/" + kBackupManifestName + ": not a backup manifest";
    return false;
  }
  size_t lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind, crc, size, name, extra;
    fields >> kind >> crc >> size >> name;
    const bool sound = (kind == "record" || kind == "file") && crc.size() == 8 &&
                       crc.find_first_not_of("0123456789abcdef") == std::string::npos && !size.empty() &&
                       size.size() <= 19 && size.find_first_not_of("0123456789") == std::string::npos &&
                       !(fields >> extra);
    // A name is a plain DOS name of the folder: never a path out of it.
    if (!sound || !sys::IsPlainDosName(name) || name.find_first_of("*?/") != std::string::npos ||
        LockFile(name) || Upper(name) == Upper(kBackupManifestName)) {
      error = folder + "/" + kBackupManifestName + ": line " + std::to_string(lineNo) + " is not a file line";
      return false;
    }
    ManifestEntry e;
    e.Record = kind == "record";
    e.Crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    e.Size = std::stoull(size);
    e.Name = name;
    entries.push_back(e);
  }
  if (entries.empty()) {
    error = folder + "/" + kBackupManifestName + ": lists no file";
    return false;
  }
  return true;
}

std::string Timestamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[40];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

}  // namespace

int RunBackup(const std::string& directory, const std::string& outText, std::ostream& out, std::ostream& err,
              const BackupOptions& options) {
  auto fail = [&](int code, const std::string& message) {
    err << "shiplog-files: backup: " << message << "\n";
    return code;
  };
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return fail(kExitFile, directory + ": no such directory");
  RecordStore store;
  std::string error;
  if (!RecordStore::ForDirectory(directory, store, error)) return fail(kExitFile, error);
  if (fs::exists(outText, ec) && !(fs::is_directory(outText, ec) && fs::is_empty(outText, ec))) {
    return fail(kExitUsage, outText + " is not a new or empty folder");
  }
  if (fs::equivalent(directory, outText, ec)) return fail(kExitUsage, "DIR and OUT are the same folder");
  fs::create_directories(outText, ec);
  if (ec || !fs::is_directory(outText)) return fail(kExitFile, outText + ": cannot be made (" + ec.message() + ")");

  // The site's plain files are where its record files are.
  std::unique_ptr<sys::FileSystem> siteFiles =
      store.Postgres ? recman::MakePostgresFileSystem(store.Conninfo, ".", error) : sys::MakePosixFileSystem(directory);
  if (!siteFiles) return fail(kExitFile, store.Shown() + ": " + error);
  std::unique_ptr<sys::FileSystem> stationFiles = sys::MakePosixFileSystem(directory);

  // The stations' locks, in the order the stations take them.
  std::unique_ptr<sys::File> mark, settings;
  if (int e = data::HoldStationMark(*siteFiles, mark); e != sys::kErrNone) {
    return fail(kExitFile, std::string(data::kStationsFileName) + ": " + RunTimeError(e));
  }
  if (int e = siteFiles->Open(data::kShipperSetupFileName, true, settings); e != sys::kErrNone) {
    return fail(kExitFile, std::string(data::kShipperSetupFileName) + ": " + RunTimeError(e));
  }
  const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.FinalizeWaitMs);
  bool pending = false;
  for (;;) {
    if (int e = settings->Lock(); e != sys::kErrNone) {
      return fail(kExitFile, std::string(data::kShipperSetupFileName) + ": " + RunTimeError(e));
    }
    data::FinalizeJournal journal{};
    if (int e = data::ReadFinalizeJournal(*siteFiles, journal, pending); e != sys::kErrNone) {
      return fail(kExitFile, std::string(data::kFinalizeJournalFileName) + ": " + RunTimeError(e));
    }
    // A finalize starts under this lock: once it is held and no day is being closed, none is
    // until the copy is done.
    if (!pending || std::chrono::steady_clock::now() >= waitUntil) break;
    settings->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (pending) {
    out << "a finalize is pending: the backup holds its journal, and the station that starts on "
           "the restored site completes that day\n";
  }

  std::vector<ManifestEntry> entries;

  if (store.Postgres) {
    // The database's record files and charts through migrate's own copy into the folder.
    std::ostringstream copied;
    if (int rc = RunMigrateWhileStationsWork("postgres:" + store.Conninfo, outText, copied, err); rc != kExitOk) {
      return fail(rc, "the copy from " + store.Shown() + " failed");
    }
    // The backup is what the copy holds: a record file a station makes or removes while it runs
    // is in it as migrate's own listing found it, and never named without its copy (the site's
    // listing from before the copy would name a log book made meanwhile as a plain file).
    std::vector<std::string> copiedRecords;
    if (!RecordStore::Parse(outText).RecordFiles(copiedRecords, error)) return fail(kExitFile, outText + ": " + error);
    for (const std::string& r : copiedRecords) entries.push_back({true, 0, 0, r});
    for (const sys::FileEntry& e : sys::MakePosixFileSystem(outText)->List("*")) {
      if (IsInFlightName(e.Name) || LockFile(e.Name) || IsCompanionFile(e.Name) || IsStationFile(e.Name) ||
          HoldsName(copiedRecords, e.Name)) {
        continue;
      }
      entries.push_back({false, 0, 0, e.Name});
    }
  } else {
    // One pass over the site's files, each tried as a record file by the copy itself: no listing
    // beforehand that a file made or removed meanwhile would make wrong (a log book made again
    // copied byte by byte as a plain file), and no connection of the tool's own to a record file
    // beyond the copy's (whose close never checkpoints the file, record_manager.h).
    for (const sys::FileEntry& e : siteFiles->List("*")) {
      if (IsInFlightName(e.Name) || LockFile(e.Name) || IsCompanionFile(e.Name) || IsStationFile(e.Name)) continue;
      const std::string target = outText + "/" + e.Name;
      const int16_t s = recman::BackupRecordFile(directory, e.Name, target);
      if (s == recman::kOk) {
        CopyMode(directory + "/" + e.Name, target);
        entries.push_back({true, 0, 0, e.Name});
        continue;
      }
      if (s == recman::kFileNotFound) continue;  // gone since the listing: no file of the copy
      if (s != recman::kNotARecordFile) return fail(kExitFile, e.Name + ": " + StatusText(s));
      std::string bytes;
      int code = sys::kErrNone;
      if (Upper(e.Name) == Upper(data::kShipperSetupFileName)) {
        code = ReadWhole(*settings, bytes);  // already held alone by this backup
      } else {
        std::unique_ptr<sys::File> file;
        code = siteFiles->Open(e.Name, false, file);
        // Under the file's lock, so that a chart save is in the copy whole or not at all.
        if (code == sys::kErrNone) code = file->LockShared();
        if (code == sys::kErrNone) code = ReadWhole(*file, bytes);
      }
      if (code != sys::kErrNone) return fail(kExitFile, e.Name + ": cannot be read (" + RunTimeError(code) + ")");
      struct stat st {};
      const std::string source = directory + "/" + e.Name;
      const mode_t mode = ::stat(source.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
      if (!WriteNewFile(outText + "/" + e.Name, bytes, mode)) {
        return fail(kExitFile, outText + "/" + e.Name + ": cannot be written");
      }
      entries.push_back({false, 0, 0, e.Name});
    }
  }
  // The station's own files: its engine setting and port map.
  for (const sys::FileEntry& e : stationFiles->List("*")) {
    if (!IsStationFile(e.Name)) continue;
    uint64_t size = 0;
    if (int code = CopyPlainFile(*stationFiles, *sys::MakePosixFileSystem(outText), e.Name, size); code != 0) {
      return fail(kExitFile, e.Name + ": cannot be copied (" + RunTimeError(code) + ")");
    }
    CopyMode(directory + "/" + e.Name, outText + "/" + e.Name);
    entries.push_back({false, 0, 0, e.Name});
  }
  settings.reset();
  mark.reset();

  // The manifest over the copies as they are on disk, then the copies' check.
  std::string manifest = std::string(kManifestFirstLine) + "\n";
  for (ManifestEntry& e : entries) {
    if (!Checksum(outText + "/" + e.Name, e.Crc, e.Size)) return fail(kExitFile, outText + "/" + e.Name + ": cannot be read");
    manifest += std::string(e.Record ? "record " : "file ") + Hex8(e.Crc) + " " + std::to_string(e.Size) + " " +
                e.Name + "\n";
  }
  struct stat st {};
  const std::string modeOf = entries.empty() ? directory : outText + "/" + entries.front().Name;
  const mode_t mode = ::stat(modeOf.c_str(), &st) == 0 && !entries.empty() ? (st.st_mode & 0777) : 0600;
  if (!WriteNewFile(outText + "/" + kBackupManifestName, manifest, mode) || !SyncFolder(outText)) {
    return fail(kExitFile, outText + "/" + kBackupManifestName + ": cannot be written");
  }
  bool sound = true;
  std::vector<std::string> problems;
  for (const ManifestEntry& e : entries) {
    if (!e.Record) continue;
    int16_t s = recman::CheckRecordFile(outText, e.Name, problems);
    if (s != recman::kOk) problems.push_back(StatusText(s));
    for (const std::string& p : problems) out << outText << "/" << e.Name << ": " << p << "\n";
    sound = sound && problems.empty();
  }
  out << entries.size() << " files backed up to " << outText << (sound ? "; check ok" : "; check found problems")
      << "\n";
  return sound ? kExitOk : kExitProblems;
}

namespace {

using Fail = std::function<int(int, const std::string&)>;

// True when `bytes` are an engine setting that names a database.
bool NamesADatabase(const std::string& bytes) {
  recman::EngineSetting setting;
  std::string error;
  return recman::ParseEngineSetting(bytes, setting, error) && setting.Postgres;
}

// The files `names` of `directory` moved into a new folder DIR/replaced-YYYYMMDD-HHMMSS; an
// error text, or empty when they went.
std::string MoveAsideInFolder(const std::string& directory, const std::vector<std::string>& names, std::ostream& out) {
  std::error_code ec;
  const std::string aside = directory + "/replaced-" + Timestamp("%Y%m%d-%H%M%S");
  if (!fs::create_directory(aside, ec)) return aside + ": cannot be made; nothing restored";
  for (const std::string& name : names) {
    fs::rename(directory + "/" + name, aside + "/" + name, ec);
    if (ec) return name + ": cannot be moved to " + aside + " (" + ec.message() + ")";
  }
  SyncFolder(aside);
  out << names.size() << " files moved to " << aside << "\n";
  return "";
}

// The backup's file `e` written into `directory` under a temporary name, synced and renamed
// into place with the permissions it had in the backup; an error text, or empty.
std::string RestoreFile(const std::string& backup, const ManifestEntry& e, const std::string& directory) {
  std::error_code ec;
  const std::string from = backup + "/" + e.Name;
  const std::string temp = directory + "/" + e.Name + ".restoring";
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct stat st {};
  const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  ::unlink(temp.c_str());
  if (!in.good() && !in.eof()) return from + ": cannot be read";
  if (bytes.size() != e.Size || !WriteNewFile(temp, bytes, mode)) return directory + "/" + e.Name + ": cannot be written";
  fs::rename(temp, directory + "/" + e.Name, ec);
  if (ec) return directory + "/" + e.Name + ": cannot be written (" + ec.message() + ")";
  return "";
}

std::string ReadBackupFile(const std::string& backup, const std::string& name) {
  std::ifstream in(backup + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A restore into the database `target` names: the record files and the chart and settings files
// go into the database (through migrate's copy), the station's own files into its data
// directory (when one is named), whose RECMAN.CFG is the one that named the database and stays.
int RestoreIntoDatabase(const std::string& backup, const std::vector<ManifestEntry>& entries, const RecordStore& target,
                        bool replace, std::ostream& out, std::ostream& err, const Fail& fail) {
  const std::string shown = target.Shown();
  const std::string local = target.Directory;
  std::vector<std::string> siteNames;
  std::vector<const ManifestEntry*> stationEntries;
  for (const ManifestEntry& e : entries) {
    if (IsStationFile(e.Name)) {
      stationEntries.push_back(&e);
    } else if (recman::PostgresTableName(e.Name).empty()) {
      return fail(kExitFile, e.Name + ": the name cannot be kept in a database; nothing restored");
    } else {
      siteNames.push_back(e.Name);
    }
  }
  std::string error;
  std::unique_ptr<sys::FileSystem> site = recman::MakePostgresFileSystem(target.Conninfo, local.empty() ? "." : local, error);
  if (!site) return fail(kExitFile, shown + ": " + error);
  // The stations of a database site take their mark there.
  std::unique_ptr<sys::File> alone;
  bool got = false;
  if (int e = data::TakeSiteAlone(*site, alone, got); e != sys::kErrNone) {
    return fail(kExitFile, shown + "/" + data::kStationsFileName + ": " + RunTimeError(e));
  }
  if (!got) return fail(kExitFile, shown + " is open at a station; nothing restored");

  // The site files the database holds now: any record file, and the plain files a site has.
  std::vector<std::string> records;
  if (!target.RecordFiles(records, error)) return fail(kExitFile, shown + ": " + error);
  std::vector<std::string> present = records;
  for (const sys::FileEntry& e : site->List("*")) {
    if (!LockFile(e.Name) && !HoldsName(records, e.Name) && (IsSiteFileName(e.Name) || HoldsName(siteNames, e.Name))) {
      present.push_back(e.Name);
    }
  }
  // The station's own files its data directory holds, which the backup's would replace.
  std::vector<std::string> localPresent;
  for (const ManifestEntry* e : stationEntries) {
    if (local.empty() || SameName(e->Name, recman::kEngineSettingFileName)) continue;
    if (std::optional<std::string> found = sys::ResolveDosName(local, e->Name)) {
      localPresent.push_back(fs::path(*found).filename().string());
    }
  }
  if (!replace && (!present.empty() || !localPresent.empty())) {
    const std::string where = present.empty() ? local : shown;
    const std::string what = present.empty() ? localPresent.front() : present.front();
    return fail(kExitFile, where + " already holds " + what + " (--replace moves the site's files aside); nothing restored");
  }
  // The station's own files first: a move that fails there leaves the database's site in place.
  if (!localPresent.empty()) {
    if (std::string e = MoveAsideInFolder(local, localPresent, out); !e.empty()) return fail(kExitFile, e);
  }
  if (!present.empty()) {
    std::string schema;
    int moved = 0;
    if (!recman::MovePostgresSiteAside(target.Conninfo, Timestamp("%Y%m%d_%H%M%S"), schema, moved, error)) {
      return fail(kExitFile, shown + ": the site's tables cannot be moved aside (" + error + "); nothing restored");
    }
    out << moved << " tables of " << shown << " moved to the schema " << schema << "\n";
  }

  // The record files, the charts and the settings, as migrate copies a site into a database.
  const int copied = RunMigrateFiles(backup, "postgres:" + target.Conninfo, siteNames, out, err);
  if (copied != kExitOk && copied != kExitProblems) return fail(copied, "the copy into " + shown + " failed");
  size_t restored = siteNames.size();
  for (const ManifestEntry* e : stationEntries) {
    if (SameName(e->Name, recman::kEngineSettingFileName)) {
      out << e->Name << ": not restored (" << (local.empty() ? "the database is named" : local + "'s own names the database") << ")\n";
      continue;
    }
    if (local.empty()) {
      out << e->Name << ": not restored (a station's file, and no data directory is named)\n";
      continue;
    }
    if (std::string problem = RestoreFile(backup, *e, local); !problem.empty()) return fail(kExitFile, problem);
    ++restored;
  }
  if (!local.empty() && !SyncFolder(local)) return fail(kExitFile, local + ": cannot be synced");
  out << restored << " files restored to " << shown << (copied == kExitOk ? "; check ok" : "; check found problems")
      << "\n";
  return copied;
}

}  // namespace

int RunRestore(const std::string& backup, const std::string& directory, bool replace, std::ostream& out,
               std::ostream& err) {
  auto fail = [&](int code, const std::string& message) {
    err << "shiplog-files: restore: " << message << "\n";
    return code;
  };
  std::error_code ec;
  if (!fs::is_directory(backup, ec)) return fail(kExitFile, backup + ": no such directory");
  // Where the site goes: a database named as migrate names one, the database DIR's RECMAN.CFG
  // names, or DIR itself.
  RecordStore target = RecordStore::Parse(directory);
  std::string error;
  if (target.Postgres) {
    if (std::string problem = CommandLineConninfoProblem(target); !problem.empty()) return fail(kExitUsage, problem);
  } else {
    if (fs::equivalent(backup, directory, ec)) return fail(kExitUsage, "BACKUP and DIR are the same folder");
    if (fs::is_directory(directory, ec) && !RecordStore::ForDirectory(directory, target, error)) {
      return fail(kExitFile, error + "; nothing restored");
    }
  }
  std::vector<ManifestEntry> entries;
  if (!ReadManifest(backup, entries, error)) return fail(kExitProblems, error + "; nothing restored");

  // Every file as the manifest says, before anything is written.
  bool sound = true;
  for (const ManifestEntry& e : entries) {
    uint32_t crc = 0;
    uint64_t size = 0;
    const std::string path = backup + "/" + e.Name;
    if (fs::is_symlink(path, ec) || !Checksum(path, crc, size)) {
      out << path << ": missing or unreadable\n";
      sound = false;
    } else if (size != e.Size || crc != e.Crc) {
      out << path << ": " << size << " bytes, checksum " << Hex8(crc) << ", not the manifest's " << e.Size
          << " bytes, " << Hex8(e.Crc) << "\n";
      sound = false;
    }
  }
  std::vector<std::string> problems;
  for (const ManifestEntry& e : entries) {
    if (!e.Record || !sound) continue;
    int16_t s = recman::CheckRecordFile(backup, e.Name, problems);
    if (s != recman::kOk) problems.push_back(StatusText(s));
    for (const std::string& p : problems) out << backup << "/" << e.Name << ": " << p << "\n";
    sound = sound && problems.empty();
  }
  if (!sound) return fail(kExitProblems, backup + " does not match its manifest; nothing restored");
  if (target.Postgres) return RestoreIntoDatabase(backup, entries, target, replace, out, err, fail);

  fs::create_directories(directory, ec);
  if (!fs::is_directory(directory, ec)) return fail(kExitFile, directory + ": cannot be made");
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(directory);
  std::unique_ptr<sys::File> alone;
  bool got = false;
  if (int e = data::TakeSiteAlone(*files, alone, got); e != sys::kErrNone) {
    return fail(kExitFile, directory + "/" + data::kStationsFileName + ": " + RunTimeError(e));
  }
  if (!got) return fail(kExitFile, directory + " is open at a station; nothing restored");

  // The site files DIR holds now, with their companions.
  auto siteFile = [&](std::string name) {
    if (IsCompanionFile(name)) name = name.substr(0, name.rfind('-'));
    if (IsSiteFileName(name) || IsStationFile(name)) return true;
    for (const ManifestEntry& e : entries) {
      if (Upper(e.Name) == Upper(name)) return true;
    }
    return false;
  };
  std::vector<std::string> present;
  for (const sys::FileEntry& e : files->List("*")) {
    if (!LockFile(e.Name) && siteFile(e.Name)) present.push_back(e.Name);
  }
  if (!present.empty() && !replace) {
    return fail(kExitFile, directory + " already holds " + present.front() +
                               " (--replace moves the site's files aside); nothing restored");
  }
  if (!present.empty()) {
    if (std::string e = MoveAsideInFolder(directory, present, out); !e.empty()) return fail(kExitFile, e);
  }

  size_t restored = 0;
  for (const ManifestEntry& e : entries) {
    // A database site's engine setting would send DIR's stations to that database, past the
    // files restored here.
    if (SameName(e.Name, recman::kEngineSettingFileName) && NamesADatabase(ReadBackupFile(backup, e.Name))) {
      out << e.Name << ": not restored (it names the database the backup came from; " << directory
          << " keeps its files itself)\n";
      continue;
    }
    if (std::string problem = RestoreFile(backup, e, directory); !problem.empty()) return fail(kExitFile, problem);
    ++restored;
  }
  if (!SyncFolder(directory)) return fail(kExitFile, directory + ": cannot be synced");
  for (const ManifestEntry& e : entries) {
    if (!e.Record) continue;
    int16_t s = recman::CheckRecordFile(directory, e.Name, problems);
    if (s != recman::kOk) problems.push_back(StatusText(s));
    for (const std::string& p : problems) out << directory << "/" << e.Name << ": " << p << "\n";
    sound = sound && problems.empty();
  }
  out << restored << " files restored to " << directory << (sound ? "; check ok" : "; check found problems")
      << "\n";
  return sound ? kExitOk : kExitProblems;
}

}  // namespace shiplog::files
