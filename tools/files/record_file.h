// One record file opened through the record manager engine's one call, as the utility uses it:
// open, stat, reads by key, positions, inserts, and the close on destruction. It owns only its
// position block and key buffer; it never reaches under the engine to the storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::files {

inline constexpr uint8_t kMaxKeyBuffer = 255;

// The record manager status as a phrase for messages ("no such record file" ...).
std::string StatusText(int16_t status);

// The engine's transactions (they belong to the engine, not to one file): every write made
// between Begin and End is stored with one flush, and Abort drops them all.
int16_t BeginTransaction(recman::RecordManager& engine);
int16_t EndTransaction(recman::RecordManager& engine);
int16_t AbortTransaction(recman::RecordManager& engine);

class OpenFile {
 public:
  explicit OpenFile(recman::RecordManager& engine);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Opens `name` (a DOS name in the engine's directory) in normal mode.
  int16_t Open(const std::string& name);
  // The file's spec with its record count.
  int16_t Stat(recman::FileSpec& spec);
  // A read by key (kOpGetFirst, kOpGetNext ...) into `record` (its size is the data length);
  // the key of the record found lands in KeyBytes().
  int16_t Get(int16_t operation, int keyNumber, std::vector<uint8_t>& record);
  // The position of the record last read or inserted.
  int16_t Position(uint32_t& position);
  int16_t Insert(std::vector<uint8_t>& record);

  const uint8_t* KeyBytes() const { return key_; }
  // The key value a read by key (kOpGetEqual, kOpGetGreaterOrEqual ...) looks for: `size`
  // bytes (at most kMaxKeyBuffer), the rest of the key buffer zero.
  void SetKey(const void* bytes, size_t size);

 private:
  int16_t Call(int16_t operation, void* data, uint16_t& length, int keyNumber);

  recman::RecordManager& engine_;
  uint8_t positionBlock_[recman::kPositionBlockSize];
  uint8_t key_[kMaxKeyBuffer] = {};
  bool open_ = false;
};

}  // namespace shiplog::files
