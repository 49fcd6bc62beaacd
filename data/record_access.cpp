// The record access layer over RecordManagerCall.
#include "data/record_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text.h"

namespace shiplog::data {
namespace {

using recman::RecordManagerCall;

uint8_t KeyLength(const std::string& key) {
  return static_cast<uint8_t>(std::min<size_t>(key.size(), 255));
}

uint16_t ClampLength(int32_t wanted, size_t limit) {
  if (wanted < 0) wanted = 0;
  return static_cast<uint16_t>(std::min<size_t>({static_cast<size_t>(wanted), limit, 65535}));
}

void AppendInt16(std::string& s, int16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void BlankBlock(RecordFileSlot& slot) { slot.PositionBlock.fill(' '); }

// The slot holding `name` (already normalised), or -1; the spare slot is never searched.
int OpenSlot(RecordAccess& a, std::string& name) {
  int slot = FindFileSlot(a, name);
  return (slot != 0 && a.RecordFileTable[slot].FileName == name) ? slot : -1;
}

// Copies text into the parameter buffer, the rest blanks; returns the bytes that fit.
size_t FillParameterBuffer(RecordAccess& a, std::string_view text) {
  a.ParameterBuffer.fill(' ');
  size_t n = std::min(text.size(), a.ParameterBuffer.size());
  std::memcpy(a.ParameterBuffer.data(), text.data(), n);
  return n;
}

// The common path of every file operation: name to slot, one call, the returned data length
// kept. `useSlotLength` picks the slot's record length (reads, deletes, positions) over the
// caller's data length (inserts, updates).
int16_t FileOperation(RecordAccess& a, std::string& name, int16_t operation, int16_t keyNumber,
                      RecordBuffer record, std::string& key, bool useSlotLength,
                      int16_t dataLength) {
  int slot = OpenSlot(a, name);
  if (slot < 0) return a.Status = kStatusNameNotOpen;
  RecordFileSlot& s = a.RecordFileTable[slot];
  uint16_t length = ClampLength(useSlotLength ? s.RecordLength : dataLength, record.Size);
  a.Status = RecordManagerCall(a.Manager, operation, s.PositionBlock.data(), record.Data, length,
                               key.data(), KeyLength(key), keyNumber);
  a.LastDataLength = static_cast<int16_t>(length);
  return a.Status;
}

int16_t Create(RecordAccess& a, std::string& name, int16_t keyNumber) {
  // The record manager matches names without regard to case, so the caller's variable gets the
  // normalised upper-case form as for every other call; the new file itself is named as the
  // program spells it ("shiplog.dat", "UPSCust.Dat"), which is how people find it on disk.
  std::string spelled = name;
  size_t begin = spelled.find_first_not_of(' ');
  size_t end = spelled.find_last_not_of(' ');
  spelled = begin == std::string::npos ? std::string(" ") : spelled.substr(begin, end - begin + 1) + " ";
  FindFileSlot(a, name);
  size_t n = FillParameterBuffer(a, a.CreateSpec);
  std::array<uint8_t, recman::kPositionBlockSize> block;
  block.fill(' ');
  uint16_t length = static_cast<uint16_t>(n);
  std::string key = spelled;
  a.Status = RecordManagerCall(a.Manager, recman::kOpCreate, block.data(),
                               a.ParameterBuffer.data(), length, key.data(), KeyLength(key),
                               keyNumber);
  a.CreateSpec.clear();
  return a.Status;
}

}  // namespace

RecordAccess::RecordAccess(recman::RecordManager& manager) : Manager(manager) {
  for (RecordFileSlot& slot : RecordFileTable) BlankBlock(slot);
}

int16_t OperationCode(std::string_view operationWord) {
  static const struct {
    const char* word;
    int16_t code;
  } kWords[] = {
      {"EQ", 5},     {"=", 5},      {"GT", 8},      {">", 8},     {"GE", 9},     {">=", 9},
      {"LT", 10},    {"<", 10},     {"LE", 11},     {"<=", 11},   {"LO", 12},    {"LOW", 12},
      {"HI", 13},    {"HIGH", 13},  {"NX", 6},      {"NEXT", 6},  {"NXT", 6},    {"NXX", 36},
      {"NEXTX", 36}, {"NXTX", 36},  {"PV", 7},      {"PREV", 7},  {"PRV", 7},    {"PVX", 37},
      {"PREVX", 37}, {"PRVX", 37},
  };
  std::string upper = ToUpper(operationWord);
  for (const auto& w : kWords) {
    if (upper == w.word) return w.code;
  }
  return recman::kOpGetEqual;
}

int16_t ApplyLockWord(int16_t code, std::string_view lockWord) {
  std::string upper = ToUpper(lockWord);
  if (upper.empty()) return code;
  if (upper == "WAIT") return static_cast<int16_t>(code + recman::kLockSingleWait);
  if (upper == "NOWAIT") return static_cast<int16_t>(code + recman::kLockSingleNoWait);
  if (upper == "MULTWAIT") return static_cast<int16_t>(code + recman::kLockMultiWait);
  if (upper == "MULTNOWAIT") return static_cast<int16_t>(code + recman::kLockMultiNoWait);
  if (upper == "KEY") return static_cast<int16_t>(code + recman::kKeyOnly);
  return kUnknownLockCode;
}

int FindFileSlot(RecordAccess& access, std::string& name) {
  name = ToUpper(Trim(name)) + " ";
  int firstFree = 0;
  for (int slot = 1; slot <= kRecordFileSlots; ++slot) {
    const std::string& held = access.RecordFileTable[slot].FileName;
    if (held == name) return slot;
    if (held.empty() && firstFree == 0) firstFree = slot;
  }
  return firstFree;
}

int16_t OpenRecordFile(RecordAccess& access, std::string& name, int16_t openMode,
                       int16_t recordLength, int16_t dataLength, std::string_view ownerName) {
  int slot = FindFileSlot(access, name);
  RecordFileSlot& s = access.RecordFileTable[slot];
  if (slot != 0 && s.FileName == name) return access.Status = recman::kOk;
  BlankBlock(s);
  s.FileName = name;

  std::string owner = Trim(ownerName);
  if (owner.empty()) {
    owner = std::string(9, ' ');
  } else if (owner.back() != '\0') {
    owner.push_back('\0');
  }
  FillParameterBuffer(access, owner);
  uint16_t length = ClampLength(dataLength, access.ParameterBuffer.size());
  std::string key = name;
  access.Status = RecordManagerCall(access.Manager, recman::kOpOpen, s.PositionBlock.data(),
                                    access.ParameterBuffer.data(), length, key.data(),
                                    KeyLength(key), openMode);
  if (access.Status == recman::kOk) {
    s.RecordLength = recordLength;
  } else {
    s.FileName.clear();
  }
  access.CreateSpec.clear();
  return access.Status;
}

int16_t CloseRecordFile(RecordAccess& access, std::string& name) {
  int slot = OpenSlot(access, name);
  if (slot < 0) return access.Status = kStatusNameNotOpen;
  RecordFileSlot& s = access.RecordFileTable[slot];
  uint16_t length = 0;
  std::string key;
  access.Status = RecordManagerCall(access.Manager, recman::kOpClose, s.PositionBlock.data(),
                                    access.ParameterBuffer.data(), length, key.data(), 0, 0);
  if (access.Status == recman::kOk) {
    s.FileName.clear();
    BlankBlock(s);
  }
  return access.Status;
}

int16_t CloseAllRecordFiles(RecordAccess& access) {
  int16_t failed = 0;
  for (RecordFileSlot& s : access.RecordFileTable) {
    if (s.FileName.empty()) continue;
    uint16_t length = 0;
    std::string key;
    int16_t st = RecordManagerCall(access.Manager, recman::kOpClose, s.PositionBlock.data(),
                                   access.ParameterBuffer.data(), length, key.data(), 0, 0);
    if (st == recman::kOk) {
      s.FileName.clear();
      BlankBlock(s);
    } else {
      ++failed;
    }
  }
  return access.Status = failed;
}

void StartFileSpec(RecordAccess& access, const FileSpecStart& start) {
  std::string& bytes = access.CreateSpec;
  bytes.clear();
  AppendInt16(bytes, start.RecordLength);
  AppendInt16(bytes, start.PageSize);
  AppendInt16(bytes, start.NumberOfKeys);
  bytes.append(4, '\0');
  AppendInt16(bytes, start.FileFlags);
  bytes.append(2, '\0');
  AppendInt16(bytes, start.PreallocatedPages);
  AddKeySpec(access, start.KeyPosition, start.KeyLength, start.KeyFlags, start.KeyType);
}

void AddKeySpec(RecordAccess& access, int16_t position, int16_t length, int16_t flags,
                int16_t type) {
  // The type goes in as a 16-bit value: its high byte lands on the null value.
  AddKeySpecEx(access, position, length, flags, static_cast<uint8_t>(type & 0xFF),
               static_cast<uint8_t>((type >> 8) & 0xFF));
}

void AddKeySpecEx(RecordAccess& access, int16_t position, int16_t length, int16_t flags,
                  uint8_t typeByte, uint8_t nullByte) {
  std::string& bytes = access.CreateSpec;
  AppendInt16(bytes, position);
  AppendInt16(bytes, length);
  AppendInt16(bytes, flags);
  bytes.append(4, '\0');
  bytes.push_back(static_cast<char>(typeByte));
  bytes.push_back(static_cast<char>(nullByte));
  bytes.append(4, '\0');
}

int16_t CreateRecordFile(RecordAccess& access, std::string& name) { return Create(access, name, 0); }

int16_t CreateNewRecordFile(RecordAccess& access, std::string& name) {
  return Create(access, name, -1);
}

int16_t GetRecord(RecordAccess& access, std::string& name, int16_t keyNumber, RecordBuffer record,
                  std::string& key, std::string_view lockWord, std::string_view operationWord) {
  int16_t op = ApplyLockWord(OperationCode(operationWord), lockWord);
  return FileOperation(access, name, op, keyNumber, record, key, true, 0);
}

int16_t InsertRecord(RecordAccess& access, std::string& name, int16_t keyNumber,
                     RecordBuffer record, std::string& key, int16_t dataLength) {
  return FileOperation(access, name, recman::kOpInsert, keyNumber, record, key, false, dataLength);
}

int16_t InsertAndLock(RecordAccess& access, std::string& name, int16_t keyNumber,
                      RecordBuffer record, std::string& key, int16_t dataLength,
                      std::string_view lockWord, bool* inserted) {
  if (inserted != nullptr) *inserted = false;
  if (InsertRecord(access, name, keyNumber, record, key, dataLength) != recman::kOk) {
    return access.Status;
  }
  if (inserted != nullptr) *inserted = true;
  // The read-back goes through the caller's buffer (the position lands in its first bytes). When
  // it fails, the buffer gets back the record as inserted, so that the caller never holds a record
  // whose first bytes are a position.
  const uint8_t* bytes = static_cast<const uint8_t*>(record.Data);
  const std::vector<uint8_t> asInserted(bytes, bytes + record.Size);
  if (GetPosition(access, name, record) == recman::kOk) {
    GetDirect(access, name, keyNumber, record, key, lockWord);
  }
  if (access.Status != recman::kOk) std::memcpy(record.Data, asInserted.data(), asInserted.size());
  return access.Status;
}

int16_t UpdateRecord(RecordAccess& access, std::string& name, int16_t keyNumber,
                     RecordBuffer record, std::string& key, int16_t dataLength) {
  return FileOperation(access, name, recman::kOpUpdate, keyNumber, record, key, false, dataLength);
}

int16_t UpdateAndReread(RecordAccess& access, std::string& name, int16_t keyNumber,
                        RecordBuffer record, std::string& key, int16_t dataLength,
                        std::string_view lockWord) {
  if (UpdateRecord(access, name, keyNumber, record, key, dataLength) != recman::kOk) {
    return access.Status;
  }
  return GetRecord(access, name, keyNumber, record, key, lockWord, "EQ");
}

int16_t DeleteRecord(RecordAccess& access, std::string& name, int16_t keyNumber) {
  int slot = OpenSlot(access, name);
  if (slot < 0) return access.Status = kStatusNameNotOpen;
  // The delete passes no record; a scratch buffer of the slot's length stands in for it.
  std::vector<uint8_t> scratch(static_cast<size_t>(std::max<int16_t>(access.RecordFileTable[slot].RecordLength, 1)));
  std::string key;
  return FileOperation(access, name, recman::kOpDelete, keyNumber,
                       {scratch.data(), scratch.size()}, key, true, 0);
}

int16_t GetPosition(RecordAccess& access, std::string& name, RecordBuffer record) {
  std::string key;
  return FileOperation(access, name, recman::kOpGetPosition, 0, record, key, true, 0);
}

int16_t GetDirect(RecordAccess& access, std::string& name, int16_t keyNumber, RecordBuffer record,
                  std::string& key, std::string_view lockWord) {
  int16_t op = ApplyLockWord(recman::kOpGetDirect, lockWord);
  return FileOperation(access, name, op, keyNumber, record, key, true, 0);
}

int16_t StatRecordFile(RecordAccess& access, std::string& name, RecordBuffer buffer,
                       std::string& key) {
  return FileOperation(access, name, recman::kOpStat, 0, buffer, key, false,
                       static_cast<int16_t>(std::min<size_t>(buffer.Size, 32767)));
}

int64_t StatRecordCount(RecordAccess& access, std::string& name) {
  // The file block and the largest number of key blocks a file can have.
  std::vector<uint8_t> stat(recman::kFileBlockSize + 119 * recman::kKeyBlockSize, 0);
  std::string key(64, ' ');
  if (StatRecordFile(access, name, {stat.data(), stat.size()}, key) != 0) return -1;
  // The record count: 4 bytes, little-endian, at offset 6 of the file block.
  return static_cast<int64_t>(static_cast<uint32_t>(stat[6]) | static_cast<uint32_t>(stat[7]) << 8 |
                              static_cast<uint32_t>(stat[8]) << 16 | static_cast<uint32_t>(stat[9]) << 24);
}

int16_t StopRecordManager(RecordAccess& access) {
  std::array<uint8_t, recman::kPositionBlockSize> block;
  block.fill(' ');
  uint16_t length = 0;
  std::string key;
  return access.Status = RecordManagerCall(access.Manager, recman::kOpStop, block.data(),
                                           access.ParameterBuffer.data(), length, key.data(), 0, 0);
}

int16_t RemoveRecordFile(RecordAccess& access, std::string& name,
                         const recman::RecordManager::RecordFilter& mayGo,
                         const std::function<bool()>& remove) {
  const int slot = FindFileSlot(access, name);
  if (slot != 0 && access.RecordFileTable[static_cast<size_t>(slot)].FileName == name) {
    return access.Status = recman::kFileInUse;
  }
  return access.Status = access.Manager.RemoveFile(name, mayGo, remove);
}

namespace {

int16_t TransactionCall(RecordAccess& access, int16_t operation) {
  std::array<uint8_t, recman::kPositionBlockSize> block;
  block.fill(' ');
  uint16_t length = 0;
  std::string key;
  return access.Status = RecordManagerCall(access.Manager, operation, block.data(),
                                           access.ParameterBuffer.data(), length, key.data(), 0, 0);
}

}  // namespace

int16_t BeginTransaction(RecordAccess& access, int16_t lockBias) {
  return TransactionCall(access, static_cast<int16_t>(recman::kOpBeginTransaction + lockBias));
}

int16_t EndTransaction(RecordAccess& access) {
  return TransactionCall(access, recman::kOpEndTransaction);
}

int16_t AbortTransaction(RecordAccess& access) {
  return TransactionCall(access, recman::kOpAbortTransaction);
}

bool TransactionSpansFiles(const RecordAccess& access) { return access.Manager.TransactionSpansFiles(); }

bool TransactionOpen(const RecordAccess& access) { return access.Manager.TransactionOpen(); }

int16_t BeginTransactionPart(RecordAccess& access) { return access.Status = access.Manager.BeginPart(); }

void EndTransactionPart(RecordAccess& access, bool keep) { access.Manager.EndPart(keep); }

int16_t ResetStation(RecordAccess& access, int16_t keyNumber, int16_t stationNumber) {
  std::array<uint8_t, recman::kPositionBlockSize> block;
  block.fill(' ');
  uint16_t length = 0;
  std::string key;
  AppendInt16(key, stationNumber);
  return access.Status = RecordManagerCall(access.Manager, recman::kOpReset, block.data(),
                                           access.ParameterBuffer.data(), length, key.data(),
                                           KeyLength(key), keyNumber);
}

}  // namespace shiplog::data
