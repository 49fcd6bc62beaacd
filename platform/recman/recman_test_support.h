// Test helpers for the record manager: temporary directories, file specs of the
// program's real files, and a small handle that keeps one position block. Tests only.
#pragma once

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/recman/memory_store.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"

namespace shiplog::recman::testing {

using TempDir = sys::TempDir;

inline KeySpec Key(uint16_t position, uint16_t length, uint16_t flags, uint8_t type = kTypeString,
                   uint8_t nullValue = 0) {
  return KeySpec{position, length, flags, type, nullValue};
}

// The log book shiplog.dat.
inline FileSpec ShiplogSpec() {
  FileSpec s;
  s.RecordLength = 246;
  s.Keys = {Key(1, 11, 2), Key(12, 30, 3), Key(42, 30, 3)};
  return s;
}

// UPSHist.Dat; UPSTemp.Dat has integer keys 3 and 4 instead.
inline FileSpec HistorySpec(uint8_t pickupType = kTypeUnsignedBinary) {
  FileSpec s = ShiplogSpec();
  s.Keys.push_back(Key(227, 4, 259, pickupType));
  s.Keys.push_back(Key(231, 4, 259, pickupType));
  return s;
}

inline FileSpec BillSpec() {
  FileSpec s;
  s.RecordLength = 16;
  s.Keys = {Key(1, 4, 258, kTypeInteger), Key(5, 4, 259, kTypeUnsignedBinary)};
  return s;
}

inline FileSpec CustomerSpec() {
  FileSpec s;
  s.RecordLength = 445;
  s.Keys = {Key(1, 15, 2),         Key(16, 30, 11, 0, 32), Key(46, 30, 11, 0, 32), Key(76, 10, 3),
            Key(86, 10, 11, 0, 32), Key(96, 4, 259, 1, 0),  Key(100, 3, 3),         Key(103, 5, 259, 0, 32)};
  return s;
}

// One open file: a position block and calls with string buffers.
class Handle {
 public:
  explicit Handle(RecordManager& rm) : rm_(&rm) { std::memset(block_, ' ', sizeof block_); }

  int16_t Call(int16_t op, std::string& data, std::string& key, int16_t keyNo) {
    uint16_t length = static_cast<uint16_t>(data.size());
    int16_t status = rm_->Call(op, block_, data.data(), length, key.data(), static_cast<uint8_t>(key.size()),
                               keyNo);
    lastLength = length;
    return status;
  }
  int16_t Open(const std::string& name, int16_t mode = 0) {
    std::string owner(9, ' ');
    std::string key = name;
    return Call(kOpOpen, owner, key, mode);
  }
  int16_t Close() {
    std::string none, key;
    return Call(kOpClose, none, key, 0);
  }
  int16_t Create(const std::string& name, const FileSpec& spec, int16_t keyNo = 0) {
    std::vector<uint8_t> bytes = EncodeFileSpec(spec);
    std::string data(bytes.begin(), bytes.end());
    std::string key = name;
    return Call(kOpCreate, data, key, keyNo);
  }
  int16_t Insert(const std::string& record, int16_t keyNo = 0) {
    std::string data = record, key(255, '\0');
    return Call(kOpInsert, data, key, keyNo);
  }
  int16_t Update(const std::string& record, int16_t keyNo = 0) {
    std::string data = record, key(255, '\0');
    return Call(kOpUpdate, data, key, keyNo);
  }
  int16_t Delete() {
    std::string data, key;
    return Call(kOpDelete, data, key, 0);
  }
  // A get: `record` is sized to `dataLength`, `key` holds the search value and gets the key.
  int16_t Get(int16_t op, int16_t keyNo, std::string& key, std::string& record, uint16_t dataLength) {
    record.assign(dataLength, '\x7f');
    return Call(op, record, key, keyNo);
  }
  int16_t Position(uint32_t& pos) {
    std::string data(4, '\0'), key;
    int16_t s = Call(kOpGetPosition, data, key, 0);
    std::memcpy(&pos, data.data(), 4);
    return s;
  }
  int16_t Direct(uint32_t pos, int16_t keyNo, std::string& record, uint16_t dataLength, std::string& key,
                 int16_t lockBias = 0) {
    record.assign(dataLength, '\0');
    std::memcpy(record.data(), &pos, 4);
    return Call(static_cast<int16_t>(kOpGetDirect + lockBias), record, key, keyNo);
  }
  int16_t Stat(FileSpec& spec) {
    std::string data(768, '\0'), key(64, '\0');
    int16_t s = Call(kOpStat, data, key, 0);
    if (s == kOk) DecodeFileSpec(reinterpret_cast<const uint8_t*>(data.data()), lastLength, spec);
    statBytes.assign(data.data(), s == kOk ? lastLength : 0);
    return s;
  }

  uint8_t* block() { return block_; }
  uint16_t lastLength = 0;
  std::string statBytes;

 private:
  RecordManager* rm_;
  uint8_t block_[kPositionBlockSize];
};

// Begin, end or abort transaction (they take no file, so a blank position block of their own).
inline int16_t Transaction(RecordManager& rm, int16_t operation) {
  uint8_t block[kPositionBlockSize];
  std::memset(block, ' ', sizeof block);
  uint16_t length = 0;
  return rm.Call(operation, block, nullptr, length, nullptr, 0, 0);
}

// Creates an empty shiplog.dat in `dir` through an engine of its own.
inline int16_t CreateShiplog(const std::string& dir) {
  auto rm = MakeSqliteRecordManager(dir);
  Handle f(*rm);
  return f.Create("shiplog.dat", ShiplogSpec());
}

// An engine on `dir` whose files may grow only to a few pages, so that a disk-full comes soon.
inline std::unique_ptr<RecordManager> NearlyFullEngine(const std::string& dir) {
  RecordManagerOptions options;
  options.MaxPageCount = 40;
  return MakeSqliteRecordManager(dir, options);
}

// The engines the engine suite runs against: the one engine on each store. The memory store
// serves the suites of one station (it has no stations and no file form).
enum class Engine { kSqlite, kPostgres, kMemory };

inline const char* EngineName(Engine e) {
  return e == Engine::kSqlite ? "Sqlite" : e == Engine::kPostgres ? "Postgres" : "Memory";
}
inline void PrintTo(Engine e, std::ostream* os) { *os << EngineName(e); }

// Where one test's record files live: a scratch directory for the SQLite engine, a schema of
// its own on the test server for the PostgreSQL engine. Make() gives a new engine on the same
// files, as another process or station would see them.
class TestSite {
 public:
  explicit TestSite(Engine engine) : engine_(engine) {
    if (engine_ == Engine::kSqlite) {
      dir_ = std::make_unique<TempDir>(true);
    } else if (engine_ == Engine::kPostgres) {
      schema_ = std::make_unique<TestSchema>();
    } else {
      memory_ = MakeMemorySite();
    }
  }

  Engine engine() const { return engine_; }
  bool ready() const {
    if (engine_ == Engine::kMemory) return true;
    return engine_ == Engine::kSqlite ? !dir_->path().empty() : !schema_->conninfo().empty();
  }
  std::string why() const { return schema_ ? schema_->why() : "no scratch directory"; }
  // The SQLite engine's directory (empty for PostgreSQL), the PostgreSQL engine's conninfo.
  std::string path() const { return dir_ ? dir_->path() : std::string(); }
  std::string conninfo() const { return schema_ ? schema_->conninfo() : std::string(); }
  const MemorySite* memory() const { return memory_.get(); }

  std::unique_ptr<RecordManager> Make(const RecordManagerOptions& options = {}) const {
    if (engine_ == Engine::kSqlite) return MakeSqliteRecordManager(dir_->path(), options);
    if (engine_ == Engine::kMemory) return MakeMemoryRecordManager(memory_);
    return MakePostgresRecordManager(schema_->conninfo(), options);
  }
  // The file utility's check of the stored form; memory keeps no form of its own to check.
  int16_t Check(const std::string& name, std::vector<std::string>& problems) const {
    if (engine_ == Engine::kMemory) return kOk;
    if (engine_ == Engine::kSqlite) return CheckRecordFile(dir_->path(), name, problems);
    return CheckPostgresRecordFile(schema_->conninfo(), name, problems);
  }
  int16_t ReadSpec(const std::string& name, FileSpec& spec) const {
    if (engine_ == Engine::kSqlite) return ReadRecordFileSpec(dir_->path(), name, spec);
    return ReadPostgresRecordFileSpec(schema_->conninfo(), name, spec);
  }

 private:
  Engine engine_;
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TestSchema> schema_;
  std::shared_ptr<MemorySite> memory_;
};

// `s` cut or padded with blanks to `width`.
inline std::string Pad(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// A 246-byte shipment of ShiplogSpec: the reference, "ATTN " and the reference, the company.
inline std::string Shipment(const std::string& ref, const std::string& company = "CO") {
  std::string r(246, '\0');
  r.replace(0, 11, Pad(ref, 11));
  r.replace(11, 30, Pad("ATTN " + ref, 30));
  r.replace(41, 30, Pad(company, 30));
  return r;
}

}  // namespace shiplog::recman::testing
