// Which record manager engine a data directory uses: the setting file RECMAN.CFG in it, read
// at start-up. Without the file the directory keeps its files itself (the SQLite engine and the
// directory's plain files); with `engine = postgres` the record files and the chart and
// settings files live in one PostgreSQL database that every station of the site shares.
//
// The file, one setting a line, blanks around names and values ignored, '#' starts a comment:
//
//   # The site's database server
//   engine   = postgres
//   conninfo = host=db.example port=5432 dbname=shiplog user=shiplog
//
//   engine     sqlite (the default) or postgres
//   conninfo   a libpq connection string; required for postgres. It must not carry a
//              password: libpq reads it from the password file (~/.pgpass, or the file
//              PGPASSFILE names, owner-only permissions) or the PG* environment variables.
//
// The print spool folder stays in the data directory with either engine.
#pragma once

#include <memory>
#include <string>

#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"

namespace shiplog::recman {

inline constexpr const char* kEngineSettingFileName = "RECMAN.CFG";

struct EngineSetting {
  bool Postgres = false;
  std::string Conninfo;
};

// Parses the setting file's text: false with a one-line reason in `error` for an unknown
// setting or engine, a missing conninfo, a conninfo libpq cannot parse or one with a password.
bool ParseEngineSetting(const std::string& text, EngineSetting& setting, std::string& error);

// Reads `directory`'s setting file: true with the default setting when there is none.
bool ReadEngineSetting(const std::string& directory, EngineSetting& setting, std::string& error);

// The engine and the file system of a data directory, as its setting asks. A setting that
// cannot be read, or a server that cannot be reached, gives the unloaded engine (every call
// 20, so the program says at start-up that the record manager is not active) over the
// directory's own files, with the reason in Problem.
struct Site {
  std::unique_ptr<RecordManager> Manager;
  std::unique_ptr<sys::FileSystem> Files;
  EngineSetting Setting;
  std::string Problem;
};
Site OpenSite(const std::string& directory);

}  // namespace shiplog::recman
