// The file services of the working directory behind one small interface, in the way LevelDB
// puts every system call behind its Env: the POSIX implementation and an in-memory one that can
// be told to fail. Owns names-to-files, byte reads and writes and the run-time error numbers;
// it knows no file format (record files and chart files are built on top of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shiplog::sys {

// Run-time error numbers in the style of the PC BASIC runtime; a later dialog shows them.
// 0 means no error.
enum RuntimeError : int {
  kErrNone = 0,
  kErrBadFileNumber = 52,      // "Bad file name or number": the file is not open
  kErrFileNotFound = 53,       // "File not found": no file of that name
  kErrDeviceIo = 57,           // "Device I/O error": the read or write itself failed
  kErrDiskFull = 61,           // "Disk full": no room for the write
  kErrBadRecordNumber = 63,    // "Bad record number": record 0 or below
  kErrBadFileName = 64,        // "Bad file name": empty, a path, wild cards where none belong
  kErrTooManyFiles = 67,       // "Too many files": the process is out of file handles
  kErrPermissionDenied = 70,   // "Permission denied": the system refused the access
  kErrPathFileAccess = 75,     // "Path/File access error": a read-only file, a directory ...
};

// One open file: byte reads and writes at an offset.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `n` bytes at `offset` into `buffer`; `got` is less than `n` at the end of file.
  virtual int ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) = 0;
  // Writes all `n` bytes at `offset`; writing past the end extends the file, the gap reading as
  // zero bytes.
  virtual int WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  // Makes the written bytes durable.
  virtual int Sync() = 0;
  virtual int Size(uint64_t& size) = 0;
};

// A file found by a name pattern.
struct FileEntry {
  std::string Name;       // as it is spelled in the directory
  bool ReadOnly = false;  // marked read-only (on POSIX: no write permission bit at all)
};

// The working directory. Every name is a DOS name (platform/system/dos_names.h): any case,
// blanks around ignored; a name that is not plain (a path, "..") gives kErrBadFileName or false.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True when a regular file of that name exists.
  virtual bool Exists(const std::string& name) = 0;
  // Files matching a pattern with the wild cards * and ?, sorted by name.
  virtual std::vector<FileEntry> List(const std::string& pattern) = 0;
  // Opens a file for reading and writing (a read-only file for reading only: its writes give
  // kErrPathFileAccess); `create` makes a missing file, empty. A missing file without `create`
  // gives kErrFileNotFound.
  virtual int Open(const std::string& name, bool create, std::unique_ptr<File>& out) = 0;
  // Removes the file (with the companion files the record manager keeps beside it).
  virtual int Remove(const std::string& name) = 0;
  // Clears the read-only mark.
  virtual int MakeWritable(const std::string& name) = 0;
};

// The real directory `directory` ("" = the current one).
std::unique_ptr<FileSystem> MakePosixFileSystem(const std::string& directory = ".");

// An in-memory directory for tests, with faults on demand.
class MemoryFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& name) override;
  std::vector<FileEntry> List(const std::string& pattern) override;
  int Open(const std::string& name, bool create, std::unique_ptr<File>& out) override;
  int Remove(const std::string& name) override;
  int MakeWritable(const std::string& name) override;

  // Faults. Each returns the given run-time error number instead of doing the work.
  void FailNextWrites(int count, int error = kErrDeviceIo) { failWrites_ = count, writeError_ = error; }
  void FailOpens(int error) { openError_ = error; }   // every open, until set back to 0
  void SetCapacity(uint64_t bytes) { capacity_ = bytes; }  // total bytes; a write beyond: 61

  // Direct access for fixtures and checks.
  bool Contents(const std::string& name, std::string& bytes) const;
  void SetContents(const std::string& name, const std::string& bytes);
  void SetReadOnly(const std::string& name, bool readOnly);
  int Writes() const { return writes_; }
  int Syncs() const { return syncs_; }

 private:
  struct Entry {
    std::string Name;
    std::shared_ptr<std::string> Data;
    bool ReadOnly = false;
  };
  class MemoryFile;
  Entry* Find(const std::string& name);
  const Entry* Find(const std::string& name) const;
  uint64_t UsedBytes() const;

  std::vector<Entry> entries_;
  int failWrites_ = 0, writeError_ = kErrDeviceIo, openError_ = 0;
  uint64_t capacity_ = UINT64_MAX;
  int writes_ = 0, syncs_ = 0;
};

}  // namespace shiplog::sys
