// The utility's record store on either engine.
#include "tools/files/record_store.h"

#include <algorithm>
#include <filesystem>

#include "platform/recman/engine_setting.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/system/dos_names.h"

namespace shiplog::files {

namespace {
constexpr const char* kPostgresPrefix = "postgres:";
}

bool RecordStore::ForDirectory(const std::string& directory, RecordStore& store, std::string& error) {
  store = RecordStore{};
  store.Directory = directory;
  recman::EngineSetting setting;
  if (!recman::ReadEngineSetting(directory, setting, error)) return false;
  store.Postgres = setting.Postgres;
  store.Conninfo = setting.Conninfo;
  return true;
}

RecordStore RecordStore::Parse(const std::string& text) {
  RecordStore store;
  if (text.rfind(kPostgresPrefix, 0) == 0) {
    store.Postgres = true;
    store.Conninfo = text.substr(std::char_traits<char>::length(kPostgresPrefix));
  } else {
    store.Directory = text;
  }
  return store;
}

std::string RecordStore::Shown() const {
  return Postgres ? std::string(kPostgresPrefix) + Conninfo : Directory;
}

std::unique_ptr<recman::RecordManager> RecordStore::Make(const recman::RecordManagerOptions& options) const {
  if (Postgres) return recman::MakePostgresRecordManager(Conninfo, options);
  return recman::MakeSqliteRecordManager(Directory, options);
}

int16_t RecordStore::ReadSpec(const std::string& name, recman::FileSpec& spec) const {
  if (Postgres) return recman::ReadPostgresRecordFileSpec(Conninfo, name, spec);
  return recman::ReadRecordFileSpec(Directory, name, spec);
}

int16_t RecordStore::Check(const std::string& name, std::vector<std::string>& problems) const {
  if (Postgres) return recman::CheckPostgresRecordFile(Conninfo, name, problems);
  return recman::CheckRecordFile(Directory, name, problems);
}

int16_t RecordStore::ReadByPosition(const std::string& name,
                                    const std::function<bool(int64_t, const std::string&)>& each) const {
  if (Postgres) return recman::ReadPostgresRecordsByPosition(Conninfo, name, each);
  return recman::ReadRecordsByPosition(Directory, name, each);
}

bool RecordStore::Exists(const std::string& name) const {
  if (!Postgres) return sys::ResolveDosName(Directory, name).has_value();
  recman::FileSpec spec;
  int16_t s = recman::ReadPostgresRecordFileSpec(Conninfo, name, spec);
  return s != recman::kFileNotFound && s != recman::kInvalidFileName;
}

bool IsInFlightName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool RecordStore::RecordFiles(std::vector<std::string>& names, std::string& error) const {
  names.clear();
  if (Postgres) return recman::ListPostgresRecordFiles(Conninfo, names, error);
  std::error_code ec;
  if (!std::filesystem::is_directory(Directory, ec)) {
    error = Directory + ": no such directory";
    return false;
  }
  for (const std::string& path : sys::MatchingFiles(Directory, "*")) {
    std::string name = std::filesystem::path(path).filename().string();
    // A name that starts with a dot is no file of the site (no DOS name does): the engine's new
    // file on its way into place under another's name (".NAME.new-PID") may be gone a moment
    // later.
    if (IsInFlightName(name)) continue;
    recman::FileSpec spec;
    if (recman::ReadRecordFileSpec(Directory, name, spec) == recman::kOk) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace shiplog::files
