// The record manager: indexed record files behind one call, RecordManagerCall. It owns the
// files' on-disk form (one SQLite database per record file) and the cursor of every open file.
// It knows nothing of the program's record layouts; the record access layer in data/ is its
// only caller besides the error dialog's reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace shiplog::recman {

constexpr int kPositionBlockSize = 128;

// Operation codes the engine serves. A lock bias may be added to the get operations.
enum Operation : int16_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpGetPosition = 22,
  kOpGetDirect = 23,
  kOpStop = 25,
  kOpReset = 28,
};

// Lock biases added to an operation code.
constexpr int16_t kLockSingleWait = 100;
constexpr int16_t kLockSingleNoWait = 200;
constexpr int16_t kLockMultiWait = 300;
constexpr int16_t kLockMultiNoWait = 400;
constexpr int16_t kKeyOnly = 50;

// Statuses callers test (the error dialog has words for the rest).
enum Status : int16_t {
  kOk = 0,
  kInvalidOperation = 1,
  kIoError = 2,
  kFileNotOpen = 3,
  kKeyNotFound = 4,
  kDuplicateKey = 5,
  kInvalidKeyNumber = 6,
  kDifferentKeyNumber = 7,
  kInvalidPositioning = 8,
  kEndOfFile = 9,
  kModifiableKeyChanged = 10,
  kInvalidFileName = 11,
  kFileNotFound = 12,
  kDiskFull = 18,
  kRecordManagerInactive = 20,
  kKeyBufferTooShort = 21,
  kDataBufferTooShort = 22,
  kRecordLengthError = 28,
  kNotARecordFile = 30,
  kRecordInUse = 84,
  kFileInUse = 85,
};

// Key flags and extended key types of a create specification.
constexpr int16_t kKeyDuplicates = 1;
constexpr int16_t kKeyModifiable = 2;
constexpr int16_t kKeyNull = 8;
constexpr int16_t kKeyExtendedType = 0x100;
constexpr uint8_t kTypeString = 0;
constexpr uint8_t kTypeInteger = 1;
constexpr uint8_t kTypeUnsignedBinary = 14;

// The engine. An instance is "loaded" from construction until the Stop operation (or Unload);
// while not loaded every call returns status 20 and touches nothing.
class RecordManager {
 public:
  virtual ~RecordManager() = default;

  // One record manager call. `positionBlock` is the caller's 128-byte block, kept between calls;
  // `dataLength` is the data buffer's length in and the length of what was read out;
  // `keyBuffer`/`keyLength` are the caller's key buffer and its length (at most 255), into which
  // reads write the key of the record found. Only the low byte of `keyNumber` counts, read as
  // a signed byte (so -1 passes through).
  virtual int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer,
                       uint16_t& dataLength, void* keyBuffer, uint8_t keyLength,
                       int16_t keyNumber) = 0;

  virtual bool Loaded() const = 0;
};

// The engine on SQLite, its files under `directory` (the program's working directory).
std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory = ".");

// The one call the rest of the system names.
inline int16_t RecordManagerCall(RecordManager& manager, int16_t operation, uint8_t* positionBlock,
                                 void* dataBuffer, uint16_t& dataLength, void* keyBuffer,
                                 uint8_t keyLength, int16_t keyNumber) {
  return manager.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                      keyNumber);
}

}  // namespace shiplog::recman
