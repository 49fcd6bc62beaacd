// The memory store: a record file is its rows by position and, for each key, the ordered set
// of (key column, position) of the records the key holds, so the order of equal keys is the
// order of insertion, as on the other stores. A transaction keeps a copy of each file it
// writes, put back by an abort (positions drawn meanwhile stay used).
#include "platform/recman/memory_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "platform/recman/record_engine.h"
#include "platform/recman/record_store.h"
#include "platform/recman/sqlite_storage.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {

namespace {

// The store interface: FoundRow, KeyColumns, Seek, StoreFile, WriteContext ...
using namespace engine;

constexpr uint8_t kBlockTag[4] = {'S', 'L', 'M', 'M'};
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

using Index = std::set<std::pair<std::string, int64_t>>;

struct Table {
  std::string spelled;  // the name as first created
  FileSpec spec;
  std::string specBytes;
  std::map<int64_t, std::string> rows;
  std::vector<Index> keys;
  int64_t lastPos = 0;

  std::optional<std::string> Column(size_t k, const uint8_t* record) const {
    std::string value;
    const KeySpec& ks = spec.Keys[k];
    if (!storage::EncodeKeyColumn(ks, record + ks.Position - 1, value)) return std::nullopt;
    return value;
  }
  // Another record than `pos` holding a unique key's value of `columns`.
  bool Duplicate(const KeyColumns& columns, int64_t pos) const {
    for (size_t k = 0; k < keys.size(); ++k) {
      if ((spec.Keys[k].Flags & kKeyDuplicates) != 0 || !columns.present[k]) continue;
      auto it = keys[k].lower_bound({columns.values[k], kLowest});
      if (it != keys[k].end() && it->first == columns.values[k] && it->second != pos) return true;
    }
    return false;
  }
  void Reindex(int64_t pos, const std::string& record, bool add) {
    for (size_t k = 0; k < keys.size(); ++k) {
      auto value = Column(k, reinterpret_cast<const uint8_t*>(record.data()));
      if (!value) continue;
      if (add) keys[k].insert({*value, pos});
      else keys[k].erase({*value, pos});
    }
  }
};

}  // namespace

struct MemorySite {
  std::map<std::string, std::shared_ptr<Table>> files;  // by the name upper-cased, trimmed
};

namespace {

std::string Canonical(const std::string& name) {
  size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
  std::string s = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class MemoryFile final : public StoreFile {
 public:
  explicit MemoryFile(std::shared_ptr<Table> table) : table_(std::move(table)) {
    spec = table_->spec;
    specBytes = table_->specBytes;
  }
  bool SameFile(const StoreFile& other) const override {
    return static_cast<const MemoryFile&>(other).table_ == table_;
  }

  int16_t Read(const SeekRequest& r, FoundRow& row) override {
    Table& t = *table_;
    if (r.seek == Seek::kDirect) {
      auto it = t.rows.find(r.pos);
      if (it == t.rows.end()) return kOk;
      auto value = t.Column(static_cast<size_t>(r.key), reinterpret_cast<const uint8_t*>(it->second.data()));
      return Found(r.pos, value ? *value : std::string(), !value, row);
    }
    const Index& index = t.keys[static_cast<size_t>(r.key)];
    const std::string v = r.value != nullptr ? *r.value : std::string();
    Index::const_iterator it = index.end();
    switch (r.seek) {
      case Seek::kEqual:
        it = index.lower_bound({v, kLowest});
        if (it != index.end() && it->first != v) it = index.end();
        break;
      case Seek::kGreaterOrEqual: it = index.lower_bound({v, kLowest}); break;
      case Seek::kGreater: it = index.upper_bound({v, kHighest}); break;
      case Seek::kNext: it = index.upper_bound({v, r.pos}); break;
      case Seek::kFirst: it = index.begin(); break;
      case Seek::kLess:
      case Seek::kPrevious:
      case Seek::kLast: {
        auto bound = r.seek == Seek::kLast ? index.end() : index.lower_bound({v, r.seek == Seek::kLess ? kLowest : r.pos});
        if (bound != index.begin()) it = std::prev(bound);
        break;
      }
      case Seek::kDirect: break;
    }
    if (it == index.end()) return kOk;
    return Found(it->second, it->first, false, row);
  }

  int16_t Insert(const uint8_t* record, const KeyColumns& columns, const WriteContext& write,
                 int64_t& pos) override {
    if (table_->Duplicate(columns, 0)) return kDuplicateKey;
    if (int16_t s = write.join(); s != kOk) return s;
    pos = ++table_->lastPos;
    Put(pos, record);
    return kOk;
  }

  int16_t Update(int64_t pos, const uint8_t* record, const KeyColumns& columns,
                 const WriteContext& write) override {
    auto it = table_->rows.find(pos);
    if (it == table_->rows.end()) return kInvalidPositioning;
    for (const KeySpec& ks : spec.Keys) {
      if ((ks.Flags & kKeyModifiable) == 0 &&
          std::memcmp(it->second.data() + ks.Position - 1, record + ks.Position - 1, ks.Length) != 0) {
        return kModifiableKeyChanged;
      }
    }
    if (table_->Duplicate(columns, pos)) return kDuplicateKey;
    if (int16_t s = write.join(); s != kOk) return s;
    table_->Reindex(pos, it->second, false);
    table_->rows.erase(it);
    Put(pos, record);
    return kOk;
  }

  int16_t Delete(int64_t pos, const WriteContext& write) override {
    auto it = table_->rows.find(pos);
    if (it == table_->rows.end()) return kInvalidPositioning;
    if (int16_t s = write.join(); s != kOk) return s;
    table_->Reindex(pos, it->second, false);
    table_->rows.erase(it);
    return kOk;
  }

  int16_t Count(int64_t& count) override {
    count = static_cast<int64_t>(table_->rows.size());
    return kOk;
  }
  int16_t Unlock(const std::vector<int64_t>&) override { return kOk; }

  std::shared_ptr<Table> table_;
  std::optional<Table> saved;  // the file as the open transaction found it

 private:
  int16_t Found(int64_t pos, const std::string& keyValue, bool keyNull, FoundRow& row) {
    row.found = true;
    row.pos = pos;
    row.recordNull = false;
    row.record = table_->rows.at(pos);
    row.keyNull = keyNull;
    row.keyValue = keyValue;
    return kOk;
  }
  void Put(int64_t pos, const uint8_t* record) {
    std::string& stored = table_->rows[pos];
    stored.assign(reinterpret_cast<const char*>(record), spec.RecordLength);
    table_->Reindex(pos, stored, true);
  }
};

class MemoryStore final : public engine::RecordStore {
 public:
  explicit MemoryStore(std::shared_ptr<MemorySite> site) : site_(std::move(site)) {}

  const uint8_t* BlockTag() const override { return kBlockTag; }
  bool ValidName(const std::string& name) const override { return sys::IsPlainDosName(name); }

  int16_t Open(const std::string& name, bool, std::unique_ptr<StoreFile>& out) override {
    auto it = site_->files.find(Canonical(name));
    if (it == site_->files.end()) return kFileNotFound;
    out = std::make_unique<MemoryFile>(it->second);
    return kOk;
  }

  int16_t Create(const std::string& name, const FileSpec& spec, const uint8_t* specBytes, bool mustBeNew,
                 const OpenFiles& open, bool) override {
    std::shared_ptr<Table>& slot = site_->files[Canonical(name)];
    if (slot && mustBeNew) return kFileExists;
    if (slot && IsOpen(slot, open)) return kFileInUse;
    // A new file gets the name as given, trimmed; a replaced one keeps its own.
    std::string spelled = slot ? slot->spelled : name.substr(name.find_first_not_of(' '));
    slot = std::make_shared<Table>();
    slot->spelled = spelled.substr(0, spelled.find_last_not_of(' ') + 1);
    slot->spec = spec;
    slot->specBytes.assign(reinterpret_cast<const char*>(specBytes), kFileBlockSize + kKeyBlockSize * spec.Keys.size());
    slot->keys.resize(spec.Keys.size());
    return kOk;
  }

  int16_t Remove(const std::string& name, const RecordManager::RecordFilter& mayGo,
                 const std::function<bool()>& remove, const OpenFiles& open, bool) override {
    if (!sys::IsPlainDosName(name)) return kInvalidFileName;
    auto it = site_->files.find(Canonical(name));
    if (it == site_->files.end()) return kFileNotFound;
    if (IsOpen(it->second, open)) return kFileInUse;
    for (const auto& row : it->second->rows) {
      if (mayGo && !mayGo(reinterpret_cast<const uint8_t*>(row.second.data()), row.second.size())) return kConflict;
    }
    (void)remove;  // the caller's file services do not hold these files
    site_->files.erase(it);
    return kOk;
  }

  // A commit here never fails: it keeps every file's writes.
  bool TransactionSpansFiles() const override { return true; }
  int16_t Join(StoreFile& file) override {
    auto& f = static_cast<MemoryFile&>(file);
    f.saved = *f.table_;
    return kOk;
  }
  int16_t Commit(const std::vector<StoreFile*>& files, size_t& committed) override {
    for (StoreFile* f : files) static_cast<MemoryFile&>(*f).saved.reset();
    committed = files.size();
    return kOk;
  }
  void Abort(const std::vector<StoreFile*>& files) override {
    for (StoreFile* file : files) {
      auto& f = static_cast<MemoryFile&>(*file);
      if (f.saved) {
        // As on a server's identity, a position drawn inside the transaction is never drawn again.
        const int64_t lastPos = f.table_->lastPos;
        *f.table_ = std::move(*f.saved);
        f.table_->lastPos = lastPos;
      }
      f.saved.reset();
    }
  }

 private:
  static bool IsOpen(const std::shared_ptr<Table>& table, const OpenFiles& open) {
    return std::any_of(open.begin(), open.end(),
                       [&](const StoreFile* f) { return static_cast<const MemoryFile*>(f)->table_ == table; });
  }

  std::shared_ptr<MemorySite> site_;
};

}  // namespace

std::shared_ptr<MemorySite> MakeMemorySite() { return std::make_shared<MemorySite>(); }

std::vector<std::string> MemoryRecordFiles(const MemorySite& site) {
  std::vector<std::string> names;
  for (const auto& entry : site.files) names.push_back(entry.second->spelled);
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<RecordManager> MakeMemoryRecordManager(std::shared_ptr<MemorySite> site) {
  return engine::MakeEngine(std::make_unique<MemoryStore>(std::move(site)));
}

}  // namespace shiplog::recman
