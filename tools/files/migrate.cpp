// Copying a site's record files and plain files between stores.
#include "tools/files/migrate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/finalize_journal.h"
#include "platform/recman/engine_setting.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/system/dos_names.h"
#include "platform/system/file_system.h"
#include "reports/site_backup.h"
#include "tools/files/files_tool.h"
#include "tools/files/record_file.h"
#include "tools/files/record_store.h"

namespace shiplog::files {

namespace {

// Rows per transaction while filling a copy.
constexpr size_t kCopyBatchRows = 10000;

std::string Upper(std::string s) {
  s = sys::TrimDosName(s);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StationFile(const std::string& name) { return IsStationFile(name); }

// Every file name of a site, record files and plain files: a target that holds any of them is
// another site (or part of one), whether or not the source has that file, and a copy beside it
// would leave a mix of the two sites.
constexpr const char* kSiteFileNames[] = {
    data::kLogFileName,         data::kHistoryFileName,        data::kTempFileName,
    data::kBillFileName,        data::kCustomerFileName,       data::kZoneChartFileName,
    data::kCanadaZoneChartFileName, data::kRateFileName,       data::kShipperSetupFileName,
    data::kPrinterSetupFileName, data::kShipperNumberFileName, data::kLabelSetupFileName,
    data::kFinalizeJournalFileName,
};

bool Companion(const std::string& name) { return IsCompanionFile(name); }

std::unique_ptr<sys::FileSystem> FilesOf(const RecordStore& store, std::string& error) {
  if (!store.Postgres) {
    std::error_code ec;
    if (!std::filesystem::is_directory(store.Directory, ec)) {
      error = store.Directory + ": no such directory";
      return nullptr;
    }
    return sys::MakePosixFileSystem(store.Directory);
  }
  // Folders are never copied, so the local directory does not matter.
  return recman::MakePostgresFileSystem(store.Conninfo, ".", error);
}

}  // namespace

int CopyPlainFile(sys::FileSystem& from, sys::FileSystem& to, const std::string& name, uint64_t& size) {
  std::unique_ptr<sys::File> in, out;
  if (int err = from.Open(name, false, in); err != sys::kErrNone) return err;
  if (int err = in->Size(size); err != sys::kErrNone) return err;
  std::string bytes(size, '\0');
  size_t got = 0;
  if (int err = in->ReadAt(0, bytes.data(), bytes.size(), got); err != sys::kErrNone) return err;
  if (got != size) return sys::kErrDeviceIo;
  if (int err = to.Open(name, true, out); err != sys::kErrNone) return err;
  if (int err = out->WriteAt(0, bytes.data(), bytes.size()); err != sys::kErrNone) return err;
  return out->Sync();
}

namespace {

int16_t CreateCopy(recman::RecordManager& engine, const std::string& name, recman::FileSpec spec) {
  spec.RecordCount = 0;
  std::vector<uint8_t> bytes = recman::EncodeFileSpec(spec);
  uint8_t block[recman::kPositionBlockSize];
  std::memset(block, ' ', sizeof block);
  std::string key = name + " ";
  uint16_t length = static_cast<uint16_t>(bytes.size());
  return engine.Call(recman::kOpCreate, block, bytes.data(), length, key.data(), static_cast<uint8_t>(key.size()),
                     -1);
}

}  // namespace

bool IsStationFile(const std::string& name) {
  std::string n = Upper(name);
  return n == Upper(recman::kEngineSettingFileName) || n == "PORTS.MAP" || n == Upper(reports::kBackupSettingFileName);
}

bool IsCompanionFile(const std::string& name) {
  for (const char* suffix : {"-wal", "-shm", "-journal", "-chk"}) {
    size_t n = std::strlen(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) return true;
  }
  return false;
}

bool IsSiteFileName(const std::string& name) {
  const std::string n = Upper(name);
  for (const char* site : kSiteFileNames) {
    if (n == Upper(site)) return true;
  }
  return false;
}

std::string CommandLineConninfoProblem(const RecordStore& store) {
  if (!store.Postgres) return "";
  if (store.Conninfo.empty()) return "postgres: needs a connection string";
  recman::EngineSetting setting;
  std::string error;
  if (recman::ParseEngineSetting("engine = postgres\nconninfo = " + store.Conninfo + "\n", setting, error)) return "";
  return error.substr(error.find(": ") + 2);
}

namespace {
int Migrate(const std::string& sourceText, const std::string& targetText, std::ostream& out, std::ostream& err,
            bool live, const std::vector<std::string>* only = nullptr);
}  // namespace

int RunMigrate(const std::string& source, const std::string& target, std::ostream& out, std::ostream& err) {
  return Migrate(source, target, out, err, false);
}

int RunMigrateWhileStationsWork(const std::string& source, const std::string& target, std::ostream& out,
                                std::ostream& err) {
  return Migrate(source, target, out, err, true);
}

int RunMigrateFiles(const std::string& source, const std::string& target, const std::vector<std::string>& names,
                    std::ostream& out, std::ostream& err) {
  return Migrate(source, target, out, err, false, &names);
}

namespace {

int Migrate(const std::string& sourceText, const std::string& targetText, std::ostream& out, std::ostream& err,
            bool live, const std::vector<std::string>* only) {
  auto fail = [&](int code, const std::string& message) {
    err << "shiplog-files: migrate: " << message << "\n";
    return code;
  };
  RecordStore source = RecordStore::Parse(sourceText);
  RecordStore target = RecordStore::Parse(targetText);
  if ((source.Postgres && source.Conninfo.empty()) || (target.Postgres && target.Conninfo.empty())) {
    return fail(kExitUsage, "postgres: needs a connection string");
  }
  for (const RecordStore* s : {&source, &target}) {
    if (std::string problem = CommandLineConninfoProblem(*s); !problem.empty()) return fail(kExitUsage, problem);
  }
  if (!source.Postgres && !target.Postgres) {
    std::error_code ec;
    if (std::filesystem::equivalent(source.Directory, target.Directory, ec)) {
      return fail(kExitUsage, "SOURCE and TARGET are the same directory");
    }
  }

  std::string error;
  std::unique_ptr<sys::FileSystem> sourceFiles = FilesOf(source, error);
  if (!sourceFiles) return fail(kExitFile, source.Shown() + ": " + error);
  // Every file first, then the record files among them: a record file a station makes in
  // between (while a backup copies a working site) is then a record file of the copy, never
  // one taken for a plain file that cannot be opened as one.
  const std::vector<sys::FileEntry> listed = sourceFiles->List("*");
  std::vector<std::string> records;
  if (!source.RecordFiles(records, error)) return fail(kExitFile, source.Shown() + ": " + error);
  if (!target.Postgres) {
    std::error_code ec;
    std::filesystem::create_directories(target.Directory, ec);
  }
  std::unique_ptr<sys::FileSystem> targetFiles = FilesOf(target, error);
  if (!targetFiles) return fail(kExitFile, target.Shown() + ": " + error);

  std::vector<std::string> recordKeys;
  for (const std::string& r : records) recordKeys.push_back(Upper(r));
  std::vector<std::string> plain;
  for (const sys::FileEntry& e : listed) {
    if (StationFile(e.Name) || Companion(e.Name)) continue;
    if (std::find(recordKeys.begin(), recordKeys.end(), Upper(e.Name)) != recordKeys.end()) continue;
    plain.push_back(e.Name);
  }
  if (only != nullptr) {
    auto unlisted = [&](const std::string& name) {
      return std::none_of(only->begin(), only->end(), [&](const std::string& o) { return Upper(o) == Upper(name); });
    };
    records.erase(std::remove_if(records.begin(), records.end(), unlisted), records.end());
    plain.erase(std::remove_if(plain.begin(), plain.end(), unlisted), plain.end());
  }
  std::vector<std::string> all = records;
  all.insert(all.end(), plain.begin(), plain.end());
  for (const std::string& name : all) {
    if (target.Postgres && recman::PostgresTableName(name).empty()) {
      return fail(kExitFile, name + ": the name cannot be kept in a database; nothing copied");
    }
  }
  std::vector<std::string> refused = all;
  refused.insert(refused.end(), std::begin(kSiteFileNames), std::end(kSiteFileNames));
  for (const std::string& name : refused) {
    if (target.Exists(name) || targetFiles->Exists(name)) {
      return fail(kExitFile, target.Shown() + " already holds " + name + "; nothing copied");
    }
  }

  // The source must be sound before anything is copied.
  std::vector<std::string> problems;
  for (const std::string& name : records) {
    int16_t s = source.Check(name, problems);
    if (s != recman::kOk) return fail(kExitFile, name + ": " + StatusText(s));
    if (!problems.empty()) {
      for (const std::string& p : problems) out << source.Shown() << "/" << name << ": " << p << "\n";
      return fail(kExitProblems, name + " has problems in " + source.Shown() + "; nothing copied");
    }
  }

  std::unique_ptr<recman::RecordManager> engine = target.Make();
  if (!engine->Loaded()) return fail(kExitFile, target.Shown() + ": the record manager cannot start");
  for (const std::string& name : records) {
    recman::FileSpec spec;
    int16_t s = source.ReadSpec(name, spec);
    if (s == recman::kOk) s = CreateCopy(*engine, name, spec);
    if (s != recman::kOk) return fail(kExitFile, name + ": " + StatusText(s));
    OpenFile copy(*engine);
    if ((s = copy.Open(name)) != recman::kOk) return fail(kExitFile, name + ": " + StatusText(s));
    size_t copied = 0;
    int16_t writeStatus = BeginTransaction(*engine);
    std::vector<uint8_t> record;
    s = source.ReadByPosition(name, [&](int64_t, const std::string& bytes) {
      record.assign(bytes.begin(), bytes.end());
      if (writeStatus == recman::kOk) writeStatus = copy.Insert(record);
      if (writeStatus != recman::kOk) return false;
      if (++copied % kCopyBatchRows == 0) {
        writeStatus = EndTransaction(*engine);
        if (writeStatus == recman::kOk) writeStatus = BeginTransaction(*engine);
        err << name << ": " << copied << " records copied\n";
      }
      return writeStatus == recman::kOk;
    });
    if (writeStatus == recman::kOk) {
      writeStatus = EndTransaction(*engine);
    } else {
      AbortTransaction(*engine);
    }
    if (s != recman::kOk) return fail(kExitFile, source.Shown() + "/" + name + ": " + StatusText(s));
    if (writeStatus != recman::kOk) return fail(kExitFile, target.Shown() + "/" + name + ": " + StatusText(writeStatus));
    recman::FileSpec copiedSpec;
    const int64_t expected = live ? static_cast<int64_t>(copied) : spec.RecordCount;
    if (copy.Stat(copiedSpec) != recman::kOk || copiedSpec.RecordCount != expected) {
      return fail(kExitFile, name + ": the copy holds " + std::to_string(copiedSpec.RecordCount) + " of " +
                                 std::to_string(expected) + " records");
    }
    out << name << ": " << copied << " records\n";
  }
  for (const std::string& name : plain) {
    uint64_t size = 0;
    if (int e = CopyPlainFile(*sourceFiles, *targetFiles, name, size); e != sys::kErrNone) {
      return fail(kExitFile, name + ": cannot be copied (run-time error " + std::to_string(e) + ")");
    }
    out << name << ": " << size << " bytes\n";
  }
  engine.reset();

  // The copies must pass the same check.
  bool sound = true;
  for (const std::string& name : records) {
    int16_t s = target.Check(name, problems);
    if (s != recman::kOk) problems.push_back(StatusText(s));
    for (const std::string& p : problems) out << target.Shown() << "/" << name << ": " << p << "\n";
    sound = sound && problems.empty();
  }
  out << records.size() << " record files and " << plain.size() << " other files copied to " << target.Shown()
      << (sound ? "; check ok" : "; check found problems") << "\n";
  return sound ? kExitOk : kExitProblems;
}

}  // namespace

}  // namespace shiplog::files
