// Fixed-length record files read and written by record number: the DOS random-access files of
// the charts and settings. Owns the record arithmetic (record n at (n - 1) x length, no header),
// short reads as zeros and durable writes; knows no record layout.
// Errors are the run-time error numbers of platform/system/file_system.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/file_system.h"

namespace shiplog::sys {

class FixedRecordFile {
 public:
  // Opens `name` (a DOS name) with records of `recordLength` bytes (1 to 32767); `create`
  // makes a missing file, empty. Without `create` a missing file gives kErrFileNotFound.
  static int Open(FileSystem& fs, const std::string& name, int recordLength, bool create,
                  std::unique_ptr<FixedRecordFile>& out);

  // Reads record `recordNo` (from 1) into `buffer` (RecordLength() bytes). Bytes past the end
  // of the file read as zero: a record beyond the end is all zeros.
  int Read(int32_t recordNo, void* buffer);

  // Writes record `recordNo` from `buffer` and syncs it to the disk. A record beyond the end
  // extends the file; records in between read as zero.
  int Write(int32_t recordNo, const void* buffer);

  // Writes `count` records from record `first` on, from `buffer` (count x RecordLength()
  // bytes), in one write and one sync.
  int WriteRecords(int32_t first, int32_t count, const void* buffer);

  // The file's length in bytes.
  int Size(uint64_t& bytes) { return file_->Size(bytes); }

  // The whole file for this open alone until Unlock (File::Lock).
  int Lock() { return file_->Lock(); }
  int Unlock() { return file_->Unlock(); }

  int RecordLength() const { return recordLength_; }
  const std::string& Name() const { return name_; }

 private:
  FixedRecordFile(std::unique_ptr<File> file, std::string name, int recordLength)
      : file_(std::move(file)), name_(std::move(name)), recordLength_(recordLength) {}
  std::unique_ptr<File> file_;
  std::string name_;
  int recordLength_;
};

}  // namespace shiplog::sys
