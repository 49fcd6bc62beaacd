// The file services of the working directory behind one small interface, in the way LevelDB
// puts every system call behind its Env: the POSIX implementation and an in-memory one that can
// be told to fail. Owns names-to-files, folders, byte reads and writes; its errors are the
// run-time error numbers of platform/system/runtime_errors.h. It knows no file format (record
// files, chart files and spool files are built on top of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/runtime_errors.h"

namespace shiplog::sys {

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
  // Takes the whole file for this open of it alone, waiting while another holds it: between
  // processes (stations) on one directory, and between two opens of the file in one process.
  // Unlock (or the File going, or its process ending) lets go. A file system whose files only
  // one process can see has nothing to lock.
  virtual int Lock() { return kErrNone; }
  virtual int Unlock() { return kErrNone; }
  // Holds the whole file together with every other open that holds it shared, waiting while
  // one holds it alone (Lock); a Lock or TryLock of another open is kept out meanwhile. Unlock
  // lets go, as above.
  virtual int LockShared() { return kErrNone; }
  // Lock without waiting: `got` false (and kErrNone) when another open holds the file, alone
  // or shared.
  virtual int TryLock(bool& got) {
    got = true;
    return kErrNone;
  }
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
  // gives kErrFileNotFound. A file is never made through a symbolic link: a name that is a link
  // to nothing gives kErrPathFileAccess with `create` (kErrFileNotFound without).
  virtual int Open(const std::string& name, bool create, std::unique_ptr<File>& out) = 0;
  // Removes the file (with the companion files the record manager keeps beside it).
  virtual int Remove(const std::string& name) = 0;
  // Gives the file `name` the content `bytes` as one step: the new content is written and made
  // durable beside the file, then takes its place, so that a failure at any point leaves the old
  // file (or no file, when there was none) as it was. An existing file keeps its spelling and
  // its permissions; one marked read-only gives kErrPathFileAccess and is left alone. Files
  // opened before keep reading the old content. A file system without it (a test wrapper)
  // gives kErrAdvancedFeature.
  virtual int Replace(const std::string& name, const std::string& bytes) {
    (void)name, (void)bytes;
    return kErrAdvancedFeature;
  }
  // Clears the read-only mark.
  virtual int MakeWritable(const std::string& name) = 0;
  // Makes the directory's names durable: a file made (or removed) before it is still there (or
  // still gone) after a power cut, which a Sync of the file alone does not promise. A file
  // system whose names are durable once made (the database's, a test wrapper) has nothing to do.
  virtual int SyncDirectory() { return kErrNone; }
  // The folder `name` of this directory as a directory of its own, under the same name rules
  // (the print spool folder): `create` makes a missing one. A missing folder without `create`
  // gives kErrPathNotFound, a file of that name kErrPathFileAccess. Folders are not files:
  // Exists and List do not see them. The folder object may outlive this one, its files may not
  // outlive it. A file system without folders (a test wrapper) gives kErrAdvancedFeature.
  virtual int OpenFolder(const std::string& name, bool create, std::unique_ptr<FileSystem>& out) {
    (void)name, (void)create, (void)out;
    return kErrAdvancedFeature;
  }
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
  int Replace(const std::string& name, const std::string& bytes) override;
  int MakeWritable(const std::string& name) override;
  int SyncDirectory() override;
  // A folder is a MemoryFileSystem of its own, with its own faults and capacity (Folder below
  // reaches it); this directory's FailOpens applies to opening it.
  int OpenFolder(const std::string& name, bool create, std::unique_ptr<FileSystem>& out) override;

  // Faults. Each returns the given run-time error number instead of doing the work.
  void FailNextWrites(int count, int error = kErrDeviceIo) { failWrites_ = count, writeError_ = error; }
  void FailOpens(int error) { openError_ = error; }   // every open, until set back to 0
  void SetCapacity(uint64_t bytes) { capacity_ = bytes; }  // total bytes; a write beyond: 61
  void FailDirectorySyncs(int error) { dirSyncError_ = error; }  // until set back to 0
  // What a power cut does to names: every file made since the last SyncDirectory is gone.
  void LoseUnsyncedNames();

  // Direct access for fixtures and checks.
  bool Contents(const std::string& name, std::string& bytes) const;
  void SetContents(const std::string& name, const std::string& bytes);
  void SetReadOnly(const std::string& name, bool readOnly);
  int Writes() const { return writes_; }
  int Syncs() const { return syncs_; }
  int DirectorySyncs() const { return dirSyncs_; }
  // The folder of that name (DOS name rules), nullptr when there is none.
  MemoryFileSystem* Folder(const std::string& name);

 private:
  struct Entry {
    std::string Name;
    std::shared_ptr<std::string> Data;
    bool ReadOnly = false;
    bool NameSynced = false;  // made before the last SyncDirectory
  };
  class MemoryFile;
  Entry* Find(const std::string& name);
  const Entry* Find(const std::string& name) const;
  uint64_t UsedBytes() const;

  struct FolderEntry {
    std::string Name;
    std::shared_ptr<MemoryFileSystem> Fs;
  };
  class FolderView;

  std::vector<Entry> entries_;
  std::vector<FolderEntry> folders_;
  int failWrites_ = 0, writeError_ = kErrDeviceIo, openError_ = 0;
  uint64_t capacity_ = UINT64_MAX;
  int writes_ = 0, syncs_ = 0, dirSyncs_ = 0, dirSyncError_ = 0;
};

}  // namespace shiplog::sys
