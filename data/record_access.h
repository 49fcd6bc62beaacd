// The record access layer: the only road from the program to the record manager. It names files
// by their file names instead of position blocks, spells operations as short words ("LO", "NX",
// "EQ" ...), builds create specs, and leaves the status of every call in one status
// word. It never shows a message (callers hand the status to the error dialog) and knows no
// record layout: records are byte buffers of the caller's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/recman/record_manager.h"

namespace shiplog::data {

inline constexpr int kRecordFileSlots = 48;        // slots 1 to 48; slot 0 is the spare
inline constexpr size_t kParameterBufferSize = 768;
inline constexpr int16_t kUnknownLockCode = 1023;  // what an unknown lock word turns a code into
inline constexpr int16_t kStatusNameNotOpen = recman::kFileNotOpen;  // 3: name not in the table

// One open file.
struct RecordFileSlot {
  std::string FileName;  // normalised ("SHIPLOG.DAT "); empty = slot free
  std::array<uint8_t, recman::kPositionBlockSize> PositionBlock{};
  int16_t RecordLength = 0;  // data length of every read, delete and position on this file
};

// A caller's record buffer: the bytes the record manager may read and write. The layer never
// passes the manager a data length beyond Size.
struct RecordBuffer {
  void* Data;
  size_t Size;
};

template <class R>
  requires(std::is_trivially_copyable_v<R> && !std::is_same_v<R, RecordBuffer>)
RecordBuffer BufferOf(R& record) {
  return {&record, sizeof(R)};
}

struct ChangeJournal;  // change_journal.h

// The layer's state; it will live in the program's one context object.
struct RecordAccess {
  explicit RecordAccess(recman::RecordManager& manager);

  recman::RecordManager& Manager;
  std::array<RecordFileSlot, kRecordFileSlots + 1> RecordFileTable;  // [0] = spare slot
  int16_t Status = 0;            // status of the last call; 0 = success
  int16_t LastDataLength = 0;    // data length returned by the last file operation
  std::string CreateSpec;        // built by StartFileSpec/AddKeySpec, consumed by a create
  std::array<uint8_t, kParameterBufferSize> ParameterBuffer{};
  // The site's change journal, when this program keeps one (JournalChange writes to it).
  ChangeJournal* Journal = nullptr;
};

// Operation word to operation code ("EQ" 5, "NX" 6 ...; case ignored, any other word is "EQ").
int16_t OperationCode(std::string_view operationWord);
// Adds the lock bias of a lock word ("WAIT" 100, "NOWAIT" 200, "MULTWAIT" 300, "MULTNOWAIT" 400,
// "KEY" 50, "" nothing; case ignored); any other word gives kUnknownLockCode.
int16_t ApplyLockWord(int16_t code, std::string_view lockWord);

// Normalises `name` in place (upper case, blanks around removed, one blank appended) and returns
// its slot: the slot holding that name, else the first free slot, else 0.
int FindFileSlot(RecordAccess& access, std::string& name);

// Opens a file (operation 0). A name already in the table: status 0, nothing else happens. The
// owner name is trimmed; a non-empty one gets a closing zero byte, an empty one is 9 blanks.
int16_t OpenRecordFile(RecordAccess& access, std::string& name, int16_t openMode,
                       int16_t recordLength, int16_t dataLength, std::string_view ownerName = "");
// Closes a file (operation 1); frees the slot only on status 0. Not in the table: status 3.
int16_t CloseRecordFile(RecordAccess& access, std::string& name);
// Closes every used slot (the spare slot 0 included, so that an overflow open is not left open
// in the record manager); status = number of files that failed to close.
int16_t CloseAllRecordFiles(RecordAccess& access);

// Create specs: a 16-byte file block and one 16-byte block per key.
//
// What StartFileSpec writes: the file block and the block of key 0. Fields left out are 0.
struct FileSpecStart {
  int16_t RecordLength = 0;
  int16_t PageSize = 0;
  int16_t NumberOfKeys = 0;
  int16_t FileFlags = 0;
  int16_t PreallocatedPages = 0;
  int16_t KeyPosition = 0;  // key 0, as AddKeySpec takes a key
  int16_t KeyLength = 0;
  int16_t KeyFlags = 0;
  int16_t KeyType = 0;
};
// Empties the create spec and starts it anew with `start`.
void StartFileSpec(RecordAccess& access, const FileSpecStart& start);
void AddKeySpec(RecordAccess& access, int16_t position, int16_t length, int16_t flags,
                int16_t type);
void AddKeySpecEx(RecordAccess& access, int16_t position, int16_t length, int16_t flags,
                  uint8_t typeByte, uint8_t nullByte);
// Operation 14 with the create spec built so far, key number 0 (replaces an existing file);
// the create spec is emptied afterwards. `name` is normalised like every other name, but the
// record manager receives it as the caller spelled it (trimmed, one blank appended), so that a
// new file carries the program's spelling on disk.
int16_t CreateRecordFile(RecordAccess& access, std::string& name);
// As CreateRecordFile with key number -1: fails when the file exists.
int16_t CreateNewRecordFile(RecordAccess& access, std::string& name);

// Reads one record by key: the operation word's code plus the lock word's bias.
int16_t GetRecord(RecordAccess& access, std::string& name, int16_t keyNumber, RecordBuffer record,
                  std::string& key, std::string_view lockWord, std::string_view operationWord);
int16_t InsertRecord(RecordAccess& access, std::string& name, int16_t keyNumber,
                     RecordBuffer record, std::string& key, int16_t dataLength);
// Inserts, then reads the new record back by its position with the lock (operation 23 + lock).
// `inserted`, when given, tells whether the insert itself succeeded: a failed read-back leaves a
// non-zero status although the record is stored, and a caller that retries must not insert it
// twice.
int16_t InsertAndLock(RecordAccess& access, std::string& name, int16_t keyNumber,
                      RecordBuffer record, std::string& key, int16_t dataLength,
                      std::string_view lockWord, bool* inserted = nullptr);
int16_t UpdateRecord(RecordAccess& access, std::string& name, int16_t keyNumber,
                     RecordBuffer record, std::string& key, int16_t dataLength);
// Updates, then on success reads the record again with "EQ" plus the lock.
int16_t UpdateAndReread(RecordAccess& access, std::string& name, int16_t keyNumber,
                        RecordBuffer record, std::string& key, int16_t dataLength,
                        std::string_view lockWord);
int16_t DeleteRecord(RecordAccess& access, std::string& name, int16_t keyNumber);
// The 4-byte position of the current record lands in the first bytes of the buffer.
int16_t GetPosition(RecordAccess& access, std::string& name, RecordBuffer record);
// Reads the record whose position is in the first 4 bytes of the buffer.
int16_t GetDirect(RecordAccess& access, std::string& name, int16_t keyNumber, RecordBuffer record,
                  std::string& key, std::string_view lockWord);
// The file's spec (operation 15) into `buffer`; `key` receives what the manager puts
// there.
int16_t StatRecordFile(RecordAccess& access, std::string& name, RecordBuffer buffer,
                       std::string& key);
// The records of the open file `name`, from its Stat (one call, no pass over the records); -1
// when the Stat fails. For the totals of a progress line.
int64_t StatRecordCount(RecordAccess& access, std::string& name);
int16_t StopRecordManager(RecordAccess& access);
// Removes the record file `name` while no station has it open (RecordManager::RemoveFile: the
// records `mayGo` is shown, `remove` doing the removal); a name open in the table gives 85 and
// touches nothing. The status is left in the status word.
int16_t RemoveRecordFile(RecordAccess& access, std::string& name,
                         const recman::RecordManager::RecordFilter& mayGo,
                         const std::function<bool()>& remove = nullptr);
// Begin (19, plus `lockBias`), end (20) and abort (21) transaction: they act on the record
// manager as a whole, not on one file, so they pass a blank position block of their own, no
// data and no key. The status is left in the status word as for every call.
int16_t BeginTransaction(RecordAccess& access, int16_t lockBias = 0);
int16_t EndTransaction(RecordAccess& access);
int16_t AbortTransaction(RecordAccess& access);
// Whether the record manager's transactions keep the writes of every file in them or of none
// (RecordManager::TransactionSpansFiles), and whether one is open now. Neither touches the
// status word.
bool TransactionSpansFiles(const RecordAccess& access);
bool TransactionOpen(const RecordAccess& access);
// A part of the open transaction that may fail alone (RecordManager::BeginPart / EndPart):
// BeginTransactionPart's status (1 on an engine without parts) is left in the status word.
int16_t BeginTransactionPart(RecordAccess& access);
void EndTransactionPart(RecordAccess& access, bool keep);
// Operation 28; the key buffer holds the station number as two little-endian bytes.
int16_t ResetStation(RecordAccess& access, int16_t keyNumber, int16_t stationNumber);

// Record-typed forms of the calls above.
template <class R>
int16_t GetRecord(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                  std::string& key, std::string_view lockWord, std::string_view operationWord) {
  return GetRecord(a, name, keyNumber, BufferOf(record), key, lockWord, operationWord);
}
template <class R>
int16_t InsertRecord(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                     std::string& key, int16_t dataLength) {
  return InsertRecord(a, name, keyNumber, BufferOf(record), key, dataLength);
}
template <class R>
int16_t InsertAndLock(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                      std::string& key, int16_t dataLength, std::string_view lockWord,
                      bool* inserted = nullptr) {
  return InsertAndLock(a, name, keyNumber, BufferOf(record), key, dataLength, lockWord, inserted);
}
template <class R>
int16_t UpdateRecord(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                     std::string& key, int16_t dataLength) {
  return UpdateRecord(a, name, keyNumber, BufferOf(record), key, dataLength);
}
template <class R>
int16_t UpdateAndReread(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                        std::string& key, int16_t dataLength, std::string_view lockWord) {
  return UpdateAndReread(a, name, keyNumber, BufferOf(record), key, dataLength, lockWord);
}
template <class R>
int16_t GetPosition(RecordAccess& a, std::string& name, R& record) {
  return GetPosition(a, name, BufferOf(record));
}
template <class R>
int16_t GetDirect(RecordAccess& a, std::string& name, int16_t keyNumber, R& record,
                  std::string& key, std::string_view lockWord) {
  return GetDirect(a, name, keyNumber, BufferOf(record), key, lockWord);
}

}  // namespace shiplog::data
