// Record-number access over a byte file.
#include "platform/system/record_file.h"

#include <cstring>

namespace shiplog::sys {

int FixedRecordFile::Open(FileSystem& fs, const std::string& name, int recordLength, bool create,
                          std::unique_ptr<FixedRecordFile>& out) {
  if (recordLength < 1 || recordLength > 32767) return kErrBadRecordNumber;
  std::unique_ptr<File> file;
  int err = fs.Open(name, create, file);
  if (err != kErrNone) return err;
  out.reset(new FixedRecordFile(std::move(file), name, recordLength));
  return kErrNone;
}

int FixedRecordFile::Read(int32_t recordNo, void* buffer) {
  if (recordNo < 1) return kErrBadRecordNumber;
  size_t got = 0;
  uint64_t offset = static_cast<uint64_t>(recordNo - 1) * static_cast<uint64_t>(recordLength_);
  int err = file_->ReadAt(offset, buffer, static_cast<size_t>(recordLength_), got);
  if (err != kErrNone) return err;
  std::memset(static_cast<char*>(buffer) + got, 0, static_cast<size_t>(recordLength_) - got);
  return kErrNone;
}

int FixedRecordFile::Write(int32_t recordNo, const void* buffer) {
  return WriteRecords(recordNo, 1, buffer);
}

int FixedRecordFile::WriteRecords(int32_t first, int32_t count, const void* buffer) {
  if (first < 1 || count < 0) return kErrBadRecordNumber;
  uint64_t offset = static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(recordLength_);
  int err = file_->WriteAt(offset, buffer,
                           static_cast<size_t>(count) * static_cast<size_t>(recordLength_));
  if (err != kErrNone) return err;
  // Settings records are tiny; syncing each one keeps a crash from leaving a torn record.
  return file_->Sync();
}

}  // namespace shiplog::sys
