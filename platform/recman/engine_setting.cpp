// The data directory's engine setting and the site it opens.
#include "platform/recman/engine_setting.h"

#include <libpq-fe.h>

#include <fstream>
#include <sstream>

#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// False when libpq cannot parse `conninfo` or it names a password.
bool CheckConninfo(const std::string& conninfo, std::string& error) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
  if (options == nullptr) {
    error = "conninfo: " + (message != nullptr ? Trim(message) : std::string("cannot be read"));
    PQfreemem(message);
    return false;
  }
  bool ok = true;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string(o->keyword) == "password" && o->val != nullptr && o->val[0] != '\0') {
      error = "conninfo must not hold a password: put it in ~/.pgpass or the file PGPASSFILE names";
      ok = false;
    }
  }
  PQconninfoFree(options);
  return ok;
}

}  // namespace

bool ParseEngineSetting(const std::string& text, EngineSetting& setting, std::string& error) {
  setting = EngineSetting{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = std::string(kEngineSettingFileName) + " line " + std::to_string(number) + ": ";
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected name = value";
      return false;
    }
    std::string name = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (name == "engine") {
      if (value == "postgres") {
        setting.Postgres = true;
      } else if (value == "sqlite") {
        setting.Postgres = false;
      } else {
        error = where + "engine is sqlite or postgres, not \"" + value + "\"";
        return false;
      }
    } else if (name == "conninfo") {
      setting.Conninfo = value;
    } else {
      error = where + "unknown setting \"" + name + "\"";
      return false;
    }
  }
  if (setting.Postgres) {
    if (setting.Conninfo.empty()) {
      error = std::string(kEngineSettingFileName) + ": engine postgres needs a conninfo";
      return false;
    }
    if (!CheckConninfo(setting.Conninfo, error)) {
      error = std::string(kEngineSettingFileName) + ": " + error;
      return false;
    }
  }
  return true;
}

bool ReadEngineSetting(const std::string& directory, EngineSetting& setting, std::string& error) {
  setting = EngineSetting{};
  std::optional<std::string> path = sys::ResolveDosName(directory, kEngineSettingFileName);
  if (!path) return true;
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    error = std::string(kEngineSettingFileName) + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseEngineSetting(text.str(), setting, error);
}

Site OpenSite(const std::string& directory) {
  Site site;
  if (!ReadEngineSetting(directory, site.Setting, site.Problem)) {
    site.Manager = MakeUnloadedRecordManager();
    site.Files = sys::MakePosixFileSystem(directory);
    return site;
  }
  if (!site.Setting.Postgres) {
    site.Manager = MakeSqliteRecordManager(directory);
    site.Files = sys::MakePosixFileSystem(directory);
    return site;
  }
  site.Manager = MakePostgresRecordManager(site.Setting.Conninfo);
  std::string error;
  if (site.Manager->Loaded()) site.Files = MakePostgresFileSystem(site.Setting.Conninfo, directory, error);
  if (!site.Manager->Loaded() || !site.Files) {
    // Say which server and why; the connection string carries no password.
    PGconn* probe = PQconnectdb(site.Setting.Conninfo.c_str());
    std::string why = PQerrorMessage(probe);
    PQfinish(probe);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    site.Problem = "the database server cannot be reached (" + site.Setting.Conninfo + "): " +
                   (why.empty() ? error : why);
    site.Manager = MakeUnloadedRecordManager();
    site.Files = sys::MakePosixFileSystem(directory);
  }
  return site;
}

}  // namespace shiplog::recman
