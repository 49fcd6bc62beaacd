// The record manager engine over a store: the call dispatcher, the open files with their
// position blocks and cursors, the record locks between position blocks of this engine, and
// the bookkeeping of a transaction over the files written while one is open.
#include "platform/recman/record_engine.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/recman/engine_call.h"
#include "platform/recman/sqlite_storage.h"

namespace shiplog::recman::engine {

namespace {

struct Cursor {
  bool positioned = false;  // a key position to step from
  bool hasRecord = false;   // a record that update, delete and get position act on
  int key = -1;
  bool keyNull = false;  // the record read is left out of the cursor's key
  std::string keyValue;  // encoded, as in the key column
  int64_t pos = 0;
};

struct OpenFile {
  uint32_t number = 0;
  std::unique_ptr<StoreFile> store;
  Cursor cursor;
  bool inTransaction = false;  // written in the open transaction
  bool inPart = false;         // written in the open part of it
  std::vector<int64_t> locks;  // positions locked through this position block
  KeyColumns columns;          // of the record being written
  std::string searchValue;
  FoundRow row;
};

class Engine final : public RecordManager {
 public:
  Engine(std::unique_ptr<RecordStore> store, bool loaded) : store_(std::move(store)), loaded_(loaded) {}

  ~Engine() override { CloseAll(); }

  bool Loaded() const override { return loaded_; }
  bool TransactionSpansFiles() const override { return store_->TransactionSpansFiles(); }
  bool TransactionOpen() const override { return loaded_ && transactionOpen_; }

  int16_t BeginPart() override {
    if (!loaded_) return kRecordManagerInactive;
    if (!transactionOpen_) return kEndAbortError;
    if (partOpen_) return kTransactionActive;
    EndRun();
    const int16_t status = store_->BeginPart();
    Settle();
    if (status == kOk) partOpen_ = true;
    return status;
  }

  void EndPart(bool keep) override {
    if (!partOpen_) return;
    partOpen_ = false;
    if (!transactionOpen_) return;  // the transaction went, and the part with it
    EndRun();
    store_->EndPart(keep);
    Settle();
    for (OpenFile* f : transactionFiles_) {
      // The record a cursor stood on may be one the part's rollback took away.
      if (!keep && f->inPart) f->cursor = Cursor{};
      f->inPart = false;
    }
  }

  int16_t RemoveFile(const std::string& name, const RecordFilter& mayGo,
                     const std::function<bool()>& remove) override {
    if (!loaded_) return kRecordManagerInactive;
    int16_t status = store_->Remove(name, mayGo, remove, OpenStoreFiles(), transactionOpen_);
    Settle();
    return status;
  }

  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (!loaded_) return kRecordManagerInactive;
    if (operation < 0) return kInvalidOperation;
    int16_t status = Dispatch(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
    Settle();
    return status;
  }

 private:
  int16_t Dispatch(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
                   void* keyBuffer, uint8_t keyLength, int16_t keyNumber) {
    // Stop and Close need nothing of the store's session: what they end is on this side.
    int plain = operation % 100 >= kKeyOnly ? operation % 100 - kKeyOnly : operation % 100;
    bool local = operation < 100 && (plain == kOpStop || plain == kOpClose);
    if (!local) {
      int16_t s = store_->BeforeCall();
      Settle();
      if (s != kOk) return s;
    }
    if (int op = TransactionOperation(operation); op != 0) {
      EndRun();
      if (op == kOpBeginTransaction) {
        if (transactionOpen_) return kTransactionActive;
        if (int16_t s = store_->Begin(); s != kOk) return s;
        transactionOpen_ = true;
        return kOk;
      }
      if (!transactionOpen_) return kEndAbortError;
      if (op == kOpEndTransaction) return CommitTransaction();
      AbortTransaction();
      return kOk;
    }
    DecodedCall call;
    if (int16_t s = DecodeCall(operation, keyNumber, call); s != kOk) return s;
    const int base = call.base;
    const int keyNo = call.keyNo;
    if (dataBuffer == nullptr) dataLength = 0;
    if (keyBuffer == nullptr) keyLength = 0;
    uint8_t* data = static_cast<uint8_t*>(dataBuffer);
    uint8_t* key = static_cast<uint8_t*>(keyBuffer);

    OpenFile* file = positionBlock != nullptr ? FindFile(positionBlock) : nullptr;
    bool continuesRun = (base == kOpGetNext || base == kOpGetPrevious) && file != nullptr && file == runFile_;
    if (!continuesRun) EndRun();

    switch (base) {
      case kOpOpen:
        return Open(positionBlock, key, keyLength, keyNo == kOpenChecked);
      case kOpCreate:
        return Create(data, dataLength, key, keyLength, keyNo);
      case kOpStop:
        CloseAll();
        store_->Stop();
        loaded_ = false;
        return kOk;
      case kOpReset:
        if (keyNo != -1) CloseAll();
        for (auto& entry : files_) {
          entry.second->store->ResetLocks(entry.second->locks);
          entry.second->locks.clear();
        }
        lockCount_ = 0;
        return kOk;
      default:
        break;
    }
    if (file == nullptr) return kFileNotOpen;
    if (int16_t s = ReleaseLocks(*file); s != kOk && base != kOpClose) return s;
    switch (base) {
      case kOpClose:
        CloseFile(*file);
        std::memset(positionBlock, ' ', kPositionBlockSize);
        return kOk;
      case kOpInsert:
        return Insert(*file, data, dataLength, key, keyLength, keyNo);
      case kOpUpdate:
        return Update(*file, data, dataLength, key, keyLength, keyNo);
      case kOpDelete:
        return Delete(*file);
      case kOpStat:
        return Stat(*file, data, dataLength);
      case kOpGetPosition:
        if (!file->cursor.hasRecord) return kInvalidPositioning;
        if (dataLength < 4) return kDataBufferTooShort;
        Store32(data, static_cast<uint32_t>(file->cursor.pos));
        dataLength = 4;
        return kOk;
      case kOpGetDirect:
        return GetDirect(*file, {keyNo, false, call.lock, data, dataLength, key, keyLength});
      default:
        if (IsGet(base)) return Get(*file, base, {keyNo, call.keyOnly, call.lock, data, dataLength, key, keyLength});
        return kInvalidOperation;
    }
  }

  // What a store said after its last step: a transaction it could not keep is over here too,
  // and a session made again holds no record lock.
  void Settle() {
    if (store_->sessionLost) {
      store_->sessionLost = false;
      for (auto& entry : files_) entry.second->locks.clear();
      lockCount_ = 0;
      if (transactionOpen_) AbortTransaction();
    }
    if (store_->transactionLost) {
      store_->transactionLost = false;
      if (transactionOpen_) AbortTransaction();
    }
  }

  // --- files -------------------------------------------------------------------------------

  OpenFile* FindFile(const uint8_t* positionBlock) {
    if (std::memcmp(positionBlock, store_->BlockTag(), 4) != 0) return nullptr;
    auto it = files_.find(Load32(positionBlock + 4));
    return it == files_.end() ? nullptr : it->second.get();
  }

  OpenFiles OpenStoreFiles() const {
    OpenFiles open;
    for (const auto& entry : files_) open.push_back(entry.second->store.get());
    return open;
  }

  int16_t Open(uint8_t* positionBlock, const uint8_t* key, uint8_t keyLength, bool checkStructure) {
    if (positionBlock == nullptr) return kInvalidOperation;
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (!store_->ValidName(name)) return kInvalidFileName;
    auto f = std::make_unique<OpenFile>();
    if (int16_t s = store_->Open(name, checkStructure, f->store); s != kOk) return s;
    size_t n = f->store->spec.Keys.size();
    f->columns.values.assign(n, std::string());
    f->columns.present.assign(n, false);
    f->number = NextFileNumber();
    std::memset(positionBlock, 0, kPositionBlockSize);
    std::memcpy(positionBlock, store_->BlockTag(), 4);
    Store32(positionBlock + 4, f->number);
    files_[f->number] = std::move(f);
    return kOk;
  }

  void CloseFile(OpenFile& file) {
    if (runFile_ == &file) EndRun();
    // The transaction's writes to this file cannot be kept apart from its other writes.
    if (file.inTransaction) AbortTransaction();
    ReleaseLocks(file);
    files_.erase(file.number);
  }

  void CloseAll() {
    EndRun();
    if (transactionOpen_) AbortTransaction();
    store_->CloseAll(lockCount_ > 0);
    files_.clear();
    lockCount_ = 0;
  }

  int16_t Create(const uint8_t* data, uint16_t dataLength, const uint8_t* key, uint8_t keyLength, int keyNo) {
    std::string name = NameFromKeyBuffer(key, keyLength);
    if (!store_->ValidName(name)) return kInvalidFileName;
    FileSpec spec;
    if (!DecodeFileSpec(data, dataLength, spec)) return kDataBufferTooShort;
    int16_t status = ValidateFileSpec(spec);
    if (status != kOk) return status;
    spec.RecordCount = 0;
    return store_->Create(name, spec, data, keyNo == -1, OpenStoreFiles(), transactionOpen_);
  }

  int16_t Stat(OpenFile& f, uint8_t* data, uint16_t& dataLength) {
    const std::string& spec = f.store->specBytes;
    if (dataLength < spec.size()) return kDataBufferTooShort;
    int64_t count = 0;
    if (int16_t s = f.store->Count(count); s != kOk) return s;
    std::memcpy(data, spec.data(), spec.size());
    Store32(data + 6, static_cast<uint32_t>(count));
    dataLength = static_cast<uint16_t>(spec.size());
    return kOk;
  }

  // --- transactions ------------------------------------------------------------------------

  // Before a file's first write inside a transaction. Another open of the same file here
  // cannot write while one of them is in it: waiting for ourselves would only end in 85 later.
  int16_t JoinTransaction(OpenFile& f) {
    if (!transactionOpen_ || f.inTransaction) return kOk;
    for (const OpenFile* other : transactionFiles_) {
      if (other->store->SameFile(*f.store)) return kFileInUse;
    }
    if (int16_t s = store_->Join(*f.store); s != kOk) return s;
    f.inTransaction = true;
    transactionFiles_.push_back(&f);
    return kOk;
  }

  WriteContext Write(OpenFile& f) {
    if (partOpen_) f.inPart = true;
    return WriteContext{transactionOpen_, [this, &f] { return JoinTransaction(f); }};
  }

  std::vector<StoreFile*> TransactionStoreFiles() const {
    std::vector<StoreFile*> files;
    for (OpenFile* f : transactionFiles_) files.push_back(f->store.get());
    return files;
  }

  // Ends the books of the transaction; the files from `lostFrom` on lost its writes, and the
  // record each cursor stood on may be one the rollback took away.
  void EndTransaction(size_t lostFrom) {
    for (size_t i = 0; i < transactionFiles_.size(); ++i) {
      if (i >= lostFrom) transactionFiles_[i]->cursor = Cursor{};
      transactionFiles_[i]->inTransaction = false;
      transactionFiles_[i]->inPart = false;
    }
    transactionFiles_.clear();
    transactionOpen_ = false;
    partOpen_ = false;
  }

  void AbortTransaction() {
    store_->Abort(TransactionStoreFiles());
    EndTransaction(0);
  }

  int16_t CommitTransaction() {
    size_t committed = 0;
    int16_t status = store_->Commit(TransactionStoreFiles(), committed);
    EndTransaction(committed);
    return status;
  }

  // --- locks -------------------------------------------------------------------------------

  int16_t ReleaseLocks(OpenFile& file) {
    if (file.locks.empty()) return kOk;
    int16_t status = file.store->Unlock(file.locks);
    lockCount_ -= file.locks.size();
    file.locks.clear();
    Settle();
    return status;
  }

  bool LockedElsewhere(const OpenFile& file, int64_t pos) const {
    if (lockCount_ == 0) return false;
    for (const auto& entry : files_) {
      const OpenFile& other = *entry.second;
      if (&other == &file || !other.store->SameFile(*file.store)) continue;
      if (std::find(other.locks.begin(), other.locks.end(), pos) != other.locks.end()) return true;
    }
    return false;
  }

  // --- reads -------------------------------------------------------------------------------

  void EndRun() {
    if (runFile_ != nullptr) runFile_->store->EndRun();
    runFile_ = nullptr;
  }

  // Reads along `request` and hands the record found to the caller: record, key buffer,
  // cursor, lock. `notFound` when nothing qualifies. A failed read leaves the cursor and the
  // buffers as they were.
  int16_t ReadAndDeliver(OpenFile& f, const SeekRequest& request, const ReadRequest& read, int16_t notFound) {
    FoundRow& row = f.row;
    row.found = row.locked = row.lockRefused = false;
    int16_t status = f.store->Read(request, row);
    const bool step = request.seek == Seek::kNext || request.seek == Seek::kPrevious;
    if (status == kOk && !row.found) status = notFound;
    if (status == kOk && row.lockRefused) status = kRecordInUse;  // another station
    if (status == kOk && (row.recordNull || row.record.size() != f.store->spec.RecordLength)) {
      status = kIoError;  // damaged row
      f.store->damaged = true;
    }
    if (status == kOk && read.lock && LockedElsewhere(f, row.pos)) status = kRecordInUse;
    if (status != kOk) {
      // Not kept: a lock the read took stacks on this engine's own, or stands on a damaged row.
      if (row.locked) f.store->Unlock({row.pos});
      f.store->EndRun();
      if (runFile_ == &f) runFile_ = nullptr;
      return status;
    }
    if (!read.keyOnly) {
      std::memcpy(read.data, row.record.data(), row.record.size());
      read.dataLength = static_cast<uint16_t>(row.record.size());
    }
    WriteKey(f, read.keyNo, reinterpret_cast<const uint8_t*>(row.record.data()), read.key, read.keyLength);
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = !read.keyOnly;
    c.key = read.keyNo;
    c.pos = row.pos;
    c.keyNull = row.keyNull;
    if (c.keyNull) {
      c.keyValue.clear();
    } else {
      c.keyValue = row.keyValue;
    }
    if (read.lock) {
      f.locks.push_back(row.pos);
      ++lockCount_;
    }
    if (step) runFile_ = &f;
    return kOk;
  }

  int16_t Find(OpenFile& f, Seek seek, const ReadRequest& read, int16_t notFound,
               const std::string* value = nullptr, int64_t pos = 0) {
    return ReadAndDeliver(f, SeekRequest{seek, read.keyNo, value, pos, read.lock}, read, notFound);
  }

  // The search value of a key buffer: one shorter than the key reads as padded with blanks
  // (string keys) or zero bytes (integer, unsigned binary), as typed into a narrower field.
  const std::string& SearchValue(OpenFile& f, int keyNo, const uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.store->spec.Keys[static_cast<size_t>(keyNo)];
    bool isString = (ks.Flags & kKeyExtendedType) == 0 || ks.Type == kTypeString;
    std::string padded(ks.Length, isString ? ' ' : '\0');
    if (keyLength > 0) std::memcpy(padded.data(), key, std::min<size_t>(keyLength, ks.Length));
    storage::EncodeKeyValue(ks, reinterpret_cast<const uint8_t*>(padded.data()), f.searchValue);
    return f.searchValue;
  }

  int16_t Get(OpenFile& f, int base, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.store->spec.Keys.size())) return kInvalidKeyNumber;
    if (!read.keyOnly && read.dataLength < f.store->spec.RecordLength) return kDataBufferTooShort;
    switch (base) {
      case kOpGetNext:
      case kOpGetPrevious: {
        const Cursor& c = f.cursor;
        if (!c.positioned) return kInvalidPositioning;
        if (c.key != keyNo) return kDifferentKeyNumber;
        if (c.keyNull) return kLostPosition;
        // The cursor's value is copied: the read overwrites the cursor when it delivers.
        stepValue_ = c.keyValue;
        return Find(f, base == kOpGetNext ? Seek::kNext : Seek::kPrevious, read, kEndOfFile, &stepValue_, c.pos);
      }
      case kOpGetFirst:
        return Find(f, Seek::kFirst, read, kEndOfFile);
      case kOpGetLast:
        return Find(f, Seek::kLast, read, kEndOfFile);
      default:
        break;
    }
    const std::string& value = SearchValue(f, keyNo, read.key, read.keyLength);
    switch (base) {
      case kOpGetEqual:
        return Find(f, Seek::kEqual, read, kKeyNotFound, &value);
      case kOpGetGreaterOrEqual:
        return Find(f, Seek::kGreaterOrEqual, read, kEndOfFile, &value);
      case kOpGetGreater:
        return Find(f, Seek::kGreater, read, kEndOfFile, &value);
      case kOpGetLess:
        return Find(f, Seek::kLess, read, kEndOfFile, &value);
      case kOpGetLessOrEqual: {
        // The first of equal keys, else the last one below.
        int16_t s = Find(f, Seek::kEqual, read, kKeyNotFound, &value);
        if (s != kKeyNotFound) return s;
        return Find(f, Seek::kLess, read, kEndOfFile, &value);
      }
      default:
        return kInvalidOperation;
    }
  }

  // Get Direct; the call refuses it key-only, so the whole record is always read.
  int16_t GetDirect(OpenFile& f, const ReadRequest& read) {
    const int keyNo = read.keyNo;
    if (keyNo < 0 || keyNo >= static_cast<int>(f.store->spec.Keys.size())) return kInvalidKeyNumber;
    if (read.dataLength < 4 || read.dataLength < f.store->spec.RecordLength) return kDataBufferTooShort;
    return Find(f, Seek::kDirect, read, kInvalidRecordAddress, nullptr, static_cast<int64_t>(Load32(read.data)));
  }

  // --- writes ------------------------------------------------------------------------------

  int16_t CheckRecordLength(const OpenFile& f, uint16_t dataLength) const {
    if (dataLength < f.store->spec.RecordLength) return kDataBufferTooShort;
    if (dataLength > f.store->spec.RecordLength) return kRecordLengthError;
    return kOk;
  }

  void EncodeColumns(OpenFile& f, const uint8_t* data) {
    const FileSpec& spec = f.store->spec;
    for (size_t k = 0; k < spec.Keys.size(); ++k) {
      const KeySpec& ks = spec.Keys[k];
      f.columns.present[k] = storage::EncodeKeyColumn(ks, data + ks.Position - 1, f.columns.values[k]);
    }
  }

  void WriteKey(const OpenFile& f, int keyNo, const uint8_t* record, uint8_t* key, uint8_t keyLength) {
    const KeySpec& ks = f.store->spec.Keys[static_cast<size_t>(keyNo)];
    if (keyLength > 0) std::memcpy(key, record + ks.Position - 1, std::min<size_t>(keyLength, ks.Length));
  }

  // The cursor on the record just written, along `keyNo`.
  void PlaceCursor(OpenFile& f, int keyNo, int64_t pos) {
    Cursor& c = f.cursor;
    c.positioned = true;
    c.hasRecord = true;
    c.key = keyNo;
    c.pos = pos;
    c.keyNull = !f.columns.present[static_cast<size_t>(keyNo)];
    c.keyValue = c.keyNull ? std::string() : f.columns.values[static_cast<size_t>(keyNo)];
  }

  int16_t Insert(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength, int keyNo) {
    if (f.store->damaged) return kIoError;
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (keyNo >= static_cast<int>(f.store->spec.Keys.size())) return kInvalidKeyNumber;
    EncodeColumns(f, data);
    int64_t pos = 0;
    status = f.store->Insert(data, f.columns, Write(f), pos);
    if (status != kOk) return status;
    if (keyNo >= 0) {
      PlaceCursor(f, keyNo, pos);
      WriteKey(f, keyNo, data, key, keyLength);
    }
    return kOk;
  }

  int16_t Update(OpenFile& f, const uint8_t* data, uint16_t dataLength, uint8_t* key, uint8_t keyLength, int keyNo) {
    Cursor& c = f.cursor;
    if (f.store->damaged) return kIoError;
    if (!c.hasRecord) return kInvalidPositioning;
    int16_t status = CheckRecordLength(f, dataLength);
    if (status != kOk) return status;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    EncodeColumns(f, data);
    status = f.store->Update(c.pos, data, f.columns, Write(f));
    if (status != kOk) return status;
    if (c.key >= 0) PlaceCursor(f, c.key, c.pos);
    if (keyNo >= 0 && keyNo < static_cast<int>(f.store->spec.Keys.size())) WriteKey(f, keyNo, data, key, keyLength);
    return kOk;
  }

  int16_t Delete(OpenFile& f) {
    Cursor& c = f.cursor;
    if (f.store->damaged) return kIoError;
    if (!c.hasRecord) return kInvalidPositioning;
    if (LockedElsewhere(f, c.pos)) return kRecordInUse;
    int16_t status = f.store->Delete(c.pos, Write(f));
    if (status != kOk) return status;
    // The cursor keeps the deleted record's place, so Next and Previous go on from there.
    c.hasRecord = false;
    return kOk;
  }

  std::unique_ptr<RecordStore> store_;
  bool loaded_;
  std::map<uint32_t, std::unique_ptr<OpenFile>> files_;
  size_t lockCount_ = 0;
  OpenFile* runFile_ = nullptr;  // the file of a run of Next or Previous calls going on
  bool transactionOpen_ = false;
  bool partOpen_ = false;  // a part of the open transaction (BeginPart)
  std::vector<OpenFile*> transactionFiles_;  // in the order of their first write
  std::string stepValue_;
};

}  // namespace

std::unique_ptr<RecordManager> MakeEngine(std::unique_ptr<RecordStore> store, bool loaded) {
  return std::make_unique<Engine>(std::move(store), loaded);
}

}  // namespace shiplog::recman::engine
