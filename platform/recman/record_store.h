// The store interface under the record manager engine (record_engine.h): what a back end
// (SQLite files, a PostgreSQL database, memory for tests) does with rows, files, transactions
// and the locks other stations see. A store keeps no cursor and knows no call: the engine owns
// the operations, the position blocks, the cursors, the transaction bookkeeping and the record
// locks between position blocks, so each rule of record_manager.h is written once. Only the
// engine and the stores include it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::recman::engine {

// How a read finds its record along a key (kDirect: by position, the key only names the column
// handed back).
enum class Seek { kEqual, kGreaterOrEqual, kGreater, kLess, kFirst, kLast, kNext, kPrevious, kDirect };

struct SeekRequest {
  Seek seek = Seek::kFirst;
  int key = 0;
  const std::string* value = nullptr;  // the encoded key value (Equal ... Less, Next, Previous)
  int64_t pos = 0;                     // Next, Previous: the current record; Direct: the one read
  bool lock = false;                   // take the record lock other stations see
};

// What a read found. The engine keeps one per file and the store fills it, reusing its buffers.
struct FoundRow {
  bool found = false;
  int64_t pos = 0;
  bool recordNull = false;  // the row has no record bytes (damaged)
  std::string record;
  bool keyNull = false;  // the record is left out of the key it was read along
  std::string keyValue;  // that key's column
  bool locked = false;       // the store took the record lock for this read
  bool lockRefused = false;  // another station holds the record
};

// The key columns of a record being written, as the engine encoded them (storage::EncodeKeyColumn).
struct KeyColumns {
  std::vector<std::string> values;
  std::vector<bool> present;  // false: a null key, left out of the key
};

// A write inside or outside a transaction. `join` makes the file part of the open transaction
// (the engine's books, then RecordStore::Join); a store calls it once it holds what the write
// needs (a record lock) and before it changes anything. Its status ends the write.
struct WriteContext {
  bool inTransaction = false;
  std::function<int16_t()> join;
};

// One open of a record file in a store. Statuses are the record manager's.
class StoreFile {
 public:
  virtual ~StoreFile() = default;

  // Whether `other` (of the same store) is an open of the same record file.
  virtual bool SameFile(const StoreFile& other) const = 0;

  // Finds one record. kOk with row.found false when nothing qualifies; another status when the
  // store failed (it has then set `damaged` when it met damage).
  virtual int16_t Read(const SeekRequest& request, FoundRow& row) = 0;
  // Nothing of a run of Next or Previous reads may be kept past this (a store that steps a
  // statement or reads ahead lets go of it). The engine calls it before any call that does not
  // go on with the run on this file.
  virtual void EndRun() {}

  // The writes, on the record at `pos` where there is one. Insert: 5 on a duplicate, `pos` set
  // on 0. Update: 8 when the record is gone, 10 when a key without the modifiable flag would
  // change, 5 a duplicate, 84 another station holds it. Delete: 8 when gone, 84 as Update.
  virtual int16_t Insert(const uint8_t* record, const KeyColumns& columns, const WriteContext& write,
                         int64_t& pos) = 0;
  virtual int16_t Update(int64_t pos, const uint8_t* record, const KeyColumns& columns,
                         const WriteContext& write) = 0;
  virtual int16_t Delete(int64_t pos, const WriteContext& write) = 0;
  virtual int16_t Count(int64_t& count) = 0;

  // Lets go of record locks reads took (Read with lock). ResetLocks: of every record lock this
  // station holds on the file, `mine` being the ones this open took.
  virtual int16_t Unlock(const std::vector<int64_t>& positions) = 0;
  virtual void ResetLocks(const std::vector<int64_t>& mine) { Unlock(mine); }

  FileSpec spec;
  std::string specBytes;  // the create spec as stored, for Stat
  bool damaged = false;   // met a damaged page or row: the engine refuses writes through it
};

// The open files of the engine, as a store's Create and Remove look at them.
using OpenFiles = std::vector<const StoreFile*>;

class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // The 4 bytes the engine writes at the head of a position block it opened.
  virtual const uint8_t* BlockTag() const = 0;

  // Before every call but Stop and Close (a store on a server connects again here).
  virtual int16_t BeforeCall() { return kOk; }

  // Whether `name` can name a record file here (11 when not).
  virtual bool ValidName(const std::string& name) const = 0;
  virtual int16_t Open(const std::string& name, bool checkStructure, std::unique_ptr<StoreFile>& file) = 0;
  // Create (14) with the engine's checks done; `mustBeNew` for key number -1.
  virtual int16_t Create(const std::string& name, const FileSpec& spec, const uint8_t* specBytes,
                         bool mustBeNew, const OpenFiles& open, bool inTransaction) = 0;
  // RecordManager::RemoveFile, loaded.
  virtual int16_t Remove(const std::string& name, const RecordManager::RecordFilter& mayGo,
                         const std::function<bool()>& remove, const OpenFiles& open, bool inTransaction) {
    (void)name, (void)mayGo, (void)remove, (void)open, (void)inTransaction;
    return kInvalidOperation;
  }

  // Transactions: Begin (19); Join at a file's first write in it; Commit (20) of the files in
  // the order of their first writes, `committed` saying how many of them were kept (the rest
  // are rolled back); Abort (21) of them all.
  virtual int16_t Begin() { return kOk; }
  // Whether Commit keeps every file's writes or none (RecordManager::TransactionSpansFiles).
  virtual bool TransactionSpansFiles() const { return false; }
  // A part of the open transaction (RecordManager::BeginPart): a write failing inside it loses
  // the part only, not the transaction. 1 where the store has none.
  virtual int16_t BeginPart() { return kInvalidOperation; }
  virtual void EndPart(bool keep) { (void)keep; }
  virtual int16_t Join(StoreFile& file) = 0;
  virtual int16_t Commit(const std::vector<StoreFile*>& files, size_t& committed) = 0;
  virtual void Abort(const std::vector<StoreFile*>& files) = 0;

  // Before the engine closes every file at once (Stop, Reset, its end), `recordLocks` telling
  // whether any record lock is held; and Stop after it.
  virtual void CloseAll(bool recordLocks) { (void)recordLocks; }
  virtual void Stop() {}

  // Set by a store when it could not keep the engine's open transaction (a write the back end
  // rolled back with the rest, a server transaction in error or gone): the engine then aborts
  // its books of it. Set when the session was made again and every record lock and the open
  // transaction went with the old one.
  bool transactionLost = false;
  bool sessionLost = false;
};

}  // namespace shiplog::recman::engine
