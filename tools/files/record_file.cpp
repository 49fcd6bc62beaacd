// The utility's open record file over the engine's call.
#include "tools/files/record_file.h"

#include <cstring>

namespace shiplog::files {

std::string StatusText(int16_t status) {
  switch (status) {
    case recman::kFileNotFound:
      return "no such record file";
    case recman::kNotARecordFile:
      return "not a SHIPLOG record file, or damaged";
    case recman::kFileInUse:
    case recman::kRecordInUse:
      return "in use by another process";
    case recman::kInvalidFileName:
      return "not a valid file name";
    case recman::kDiskFull:
      return "disk full";
    case recman::kAccessDenied:
      return "access denied";
    case recman::kIoError:
      return "I/O error, or the file is damaged";
    case recman::kFileExists:
      return "the file already exists";
    default:
      return "record manager status " + std::to_string(status);
  }
}

namespace {

int16_t EngineCall(recman::RecordManager& engine, int16_t operation) {
  uint8_t block[recman::kPositionBlockSize];
  std::memset(block, ' ', sizeof block);
  uint16_t length = 0;
  return engine.Call(operation, block, nullptr, length, nullptr, 0, 0);
}

}  // namespace

int16_t BeginTransaction(recman::RecordManager& engine) {
  return EngineCall(engine, recman::kOpBeginTransaction);
}

int16_t EndTransaction(recman::RecordManager& engine) {
  return EngineCall(engine, recman::kOpEndTransaction);
}

int16_t AbortTransaction(recman::RecordManager& engine) {
  return EngineCall(engine, recman::kOpAbortTransaction);
}

OpenFile::OpenFile(recman::RecordManager& engine) : engine_(engine) {
  std::memset(positionBlock_, ' ', sizeof positionBlock_);
}

OpenFile::~OpenFile() {
  if (open_) {
    uint16_t length = 0;
    engine_.Call(recman::kOpClose, positionBlock_, nullptr, length, key_, kMaxKeyBuffer, 0);
  }
}

int16_t OpenFile::Open(const std::string& name) {
  // The name ends in a blank, as the record access layer passes it; the owner name is blank.
  std::string keyName = name + " ";
  if (keyName.size() > kMaxKeyBuffer) return recman::kInvalidFileName;
  std::memcpy(key_, keyName.data(), keyName.size());
  char owner[9];
  std::memset(owner, ' ', sizeof owner);
  uint16_t length = sizeof owner;
  int16_t status = engine_.Call(recman::kOpOpen, positionBlock_, owner, length, key_,
                                static_cast<uint8_t>(keyName.size()), 0);
  open_ = status == recman::kOk;
  return status;
}

int16_t OpenFile::Stat(recman::FileSpec& spec) {
  std::vector<uint8_t> buffer(recman::kFileBlockSize + 255 * recman::kKeyBlockSize);
  uint16_t length = static_cast<uint16_t>(buffer.size());
  int16_t status = Call(recman::kOpStat, buffer.data(), length, 0);
  if (status != recman::kOk) return status;
  if (length > buffer.size()) return recman::kNotARecordFile;
  return recman::DecodeFileSpec(buffer.data(), length, spec) ? int16_t{recman::kOk}
                                                              : int16_t{recman::kNotARecordFile};
}

int16_t OpenFile::Get(int16_t operation, int keyNumber, std::vector<uint8_t>& record) {
  uint16_t length = static_cast<uint16_t>(record.size());
  return Call(operation, record.data(), length, keyNumber);
}

void OpenFile::SetKey(const void* bytes, size_t size) {
  std::memset(key_, 0, sizeof key_);
  std::memcpy(key_, bytes, size < sizeof key_ ? size : sizeof key_);
}

int16_t OpenFile::Position(uint32_t& position) {
  uint8_t bytes[4] = {};
  uint16_t length = sizeof bytes;
  int16_t status = Call(recman::kOpGetPosition, bytes, length, 0);
  std::memcpy(&position, bytes, sizeof position);
  return status;
}

int16_t OpenFile::Insert(std::vector<uint8_t>& record) {
  uint16_t length = static_cast<uint16_t>(record.size());
  return Call(recman::kOpInsert, record.data(), length, 0);
}

int16_t OpenFile::Call(int16_t operation, void* data, uint16_t& length, int keyNumber) {
  return engine_.Call(operation, positionBlock_, data, length, key_, kMaxKeyBuffer,
                      static_cast<int16_t>(keyNumber));
}

}  // namespace shiplog::files
