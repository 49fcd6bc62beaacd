// Where the utility finds a data directory's record files: the directory itself (the SQLite
// engine), or the PostgreSQL database its RECMAN.CFG names, as the program does. One place for
// the engine, reading a file's layout, the check, existence and listing on either.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::files {

// A file on its way into place under another's name (the engine builds a replaced record file
// as ".NAME.new-PID" beside it): never a file of the site, listed or copied.
bool IsInFlightName(const std::string& name);

struct RecordStore {
  bool Postgres = false;
  std::string Directory;  // the SQLite engine's directory
  std::string Conninfo;   // the PostgreSQL engine's server

  // The store a data directory's setting names; false with `error` for a setting that cannot
  // be read.
  static bool ForDirectory(const std::string& directory, RecordStore& store, std::string& error);
  // "postgres:CONNINFO" names a database, anything else a directory (its files, whatever its
  // setting says).
  static RecordStore Parse(const std::string& text);

  std::string Shown() const;  // for messages: the directory, or "postgres:" and the conninfo
  std::unique_ptr<recman::RecordManager> Make(const recman::RecordManagerOptions& options = {}) const;
  int16_t ReadSpec(const std::string& name, recman::FileSpec& spec) const;
  int16_t Check(const std::string& name, std::vector<std::string>& problems) const;
  int16_t ReadByPosition(const std::string& name,
                         const std::function<bool(int64_t, const std::string&)>& each) const;
  bool Exists(const std::string& name) const;
  // The record files, by name; false with `error` when the store cannot be read.
  bool RecordFiles(std::vector<std::string>& names, std::string& error) const;
};

}  // namespace shiplog::files
