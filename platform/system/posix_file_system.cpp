// The working directory on POSIX: DOS names resolved with dos_names, errno turned into run-time
// error numbers.
#include <cerrno>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system/dos_names.h"
#include "platform/system/file_system.h"

namespace shiplog::sys {
namespace {

int FromErrno(int e) {
  switch (e) {
    case ENOENT: return kErrFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EIO: return kErrDeviceIo;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case ENAMETOOLONG: return kErrBadFileName;
    default: return kErrPathFileAccess;  // ELOOP (a link where none may be) among them
  }
}

// Read-only is the absence of every write permission bit: the mode says so even for a process
// that may write anyway (root), so the mark means the same for every user.
bool ModeReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Opens without access-time updates where the system lets us (our own files): the program has
// no use for the access time, and a report reads a chart record for every entry it prints, each
// read otherwise paying for the update check. A file of another owner opens as usual.
int OpenNoAtime(const std::string& path, int flags) {
#ifdef O_NOATIME
  int fd = ::open(path.c_str(), flags | O_NOATIME, 0666);
  if (fd >= 0 || errno != EPERM) return fd;
#endif
  return ::open(path.c_str(), flags, 0666);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixFile() override { ::close(fd_); }

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) override {
    got = 0;
    auto* p = static_cast<char*>(buffer);
    while (got < n) {
      ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno == EIO ? kErrDeviceIo : FromErrno(errno);
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return kErrNone;
  }

  int WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_) return kErrPathFileAccess;
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno == EBADF ? kErrPathFileAccess : FromErrno(errno);
      if (r == 0) return kErrDiskFull;
      done += static_cast<size_t>(r);
    }
    return kErrNone;
  }

  int Sync() override {
    if (!writable_) return kErrNone;
    if (::fsync(fd_) != 0) return errno == ENOSPC ? kErrDiskFull : kErrDeviceIo;
    return kErrNone;
  }

  int Size(uint64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return FromErrno(errno);
    size = static_cast<uint64_t>(st.st_size);
    return kErrNone;
  }

  // An open-file-description lock: it belongs to this open, not to the process, so two opens in
  // one process exclude each other too, and the kernel drops it when the process ends.
  int Lock() override { return SetLock(writable_ ? F_WRLCK : F_RDLCK, true); }
  int Unlock() override { return SetLock(F_UNLCK, false); }
  int LockShared() override { return SetLock(F_RDLCK, true); }
  // A file opened for reading only cannot be held alone (the kernel's write lock wants a
  // writable open): kErrPathFileAccess rather than a shared hold passed off as the whole file.
  int TryLock(bool& got) override {
    got = false;
    if (!writable_) return kErrPathFileAccess;
    const int err = SetLock(F_WRLCK, false);
    if (err == kErrNone) got = true;
    return err == kErrLockHeld ? int{kErrNone} : err;
  }

 private:
  static constexpr int kErrLockHeld = -1;  // another open holds it: only seen without a wait

  int SetLock(short type, bool wait) {
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;  // the whole file, however long it grows
    while (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lk) != 0) {
      if (!wait && (errno == EAGAIN || errno == EACCES)) return kErrLockHeld;
      if (errno != EINTR) return FromErrno(errno);
    }
    return kErrNone;
  }

  int fd_;
  bool writable_;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory) : dir_(directory.empty() ? "." : directory) {}

  bool Exists(const std::string& name) override {
    auto path = ResolveDosName(dir_, name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::vector<FileEntry> List(const std::string& pattern) override {
    std::vector<FileEntry> out;
    for (const std::string& path : MatchingFiles(dir_, pattern)) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      out.push_back({std::filesystem::path(path).filename().string(), ModeReadOnly(st)});
    }
    return out;
  }

  int Open(const std::string& name, bool create, std::unique_ptr<File>& out) override {
    if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
      return kErrBadFileName;
    }
    auto existing = ResolveDosName(dir_, name);
    if (!existing && !create) return kErrFileNotFound;
    std::string path = existing ? *existing : PathForNewFile(dir_, name);
    bool writable = true;
    struct stat st;
    if (existing && ::stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return kErrPathFileAccess;
      writable = !ModeReadOnly(st);
    } else if (existing && errno == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link to nothing. Making the file would make it wherever the link points, outside this
      // folder perhaps: that is refused as an access error; a plain open finds no file.
      return create ? kErrPathFileAccess : kErrFileNotFound;
    }
    // A new file is made under its own name only: a link put there meanwhile is refused (ELOOP).
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create && !existing ? O_CREAT | O_NOFOLLOW : 0);
    int fd = OpenNoAtime(path, flags);
    if (fd < 0 && writable && (errno == EACCES || errno == EROFS) && existing) {
      // A file we may read but not write still serves its reads; its writes will fail.
      writable = false;
      fd = OpenNoAtime(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return FromErrno(errno);
    out = std::make_unique<PosixFile>(fd, writable);
    return kErrNone;
  }

  int Remove(const std::string& name) override {
    auto path = ResolveDosName(dir_, name);
    if (!path) return IsPlainDosName(name) ? kErrFileNotFound : kErrBadFileName;
    if (RemoveWithCompanions(*path)) return kErrNone;
    return ::access(dir_.c_str(), W_OK) != 0 ? kErrPermissionDenied : kErrPathFileAccess;
  }

  int Replace(const std::string& name, const std::string& bytes) override {
    if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
      return kErrBadFileName;
    }
    auto existing = ResolveDosName(dir_, name);
    std::string path = existing ? *existing : PathForNewFile(dir_, name);
    struct stat st {};
    if (existing) {
      if (::stat(path.c_str(), &st) != 0) return FromErrno(errno);
      if (!S_ISREG(st.st_mode) || ModeReadOnly(st)) return kErrPathFileAccess;
    }
    // A hidden name of its own in the same directory (the rename must not cross file systems),
    // made with O_EXCL so that two writers never share it; a new file gets the usual mode.
    const std::string base = std::filesystem::path(path).filename().string();
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      static unsigned counter = 0;
      temp = dir_ + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) return FromErrno(errno);
    }
    if (fd < 0) return kErrPathFileAccess;
    int err = kErrNone;
    PosixFile file(fd, true);  // closes fd
    if (existing) {
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file to another owner; the mode below holds all the same.
      }
      if (::fchmod(fd, st.st_mode & 07777) != 0) err = FromErrno(errno);
    }
    if (err == kErrNone) err = file.WriteAt(0, bytes.data(), bytes.size());
    if (err == kErrNone) err = file.Sync();
    if (err == kErrNone && ::rename(temp.c_str(), path.c_str()) != 0) err = FromErrno(errno);
    if (err != kErrNone) {
      ::unlink(temp.c_str());
      return err;
    }
    // The rename itself is durable once the directory is.
    int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      if (::fsync(dirFd) != 0) err = kErrDeviceIo;
      ::close(dirFd);
    }
    return err;
  }

  int SyncDirectory() override {
    const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno == ENOENT ? int{kErrPathNotFound} : FromErrno(errno);
    int err = kErrNone;
    // EINVAL: a file system that cannot sync a directory keeps its names without it.
    if (::fsync(dirFd) != 0 && errno != EINVAL) err = errno == ENOSPC ? kErrDiskFull : kErrDeviceIo;
    ::close(dirFd);
    return err;
  }

  int MakeWritable(const std::string& name) override {
    auto path = ResolveDosName(dir_, name);
    if (!path) return kErrFileNotFound;
    struct stat st;
    if (::stat(path->c_str(), &st) != 0) return FromErrno(errno);
    if (::chmod(path->c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return FromErrno(errno);
    return kErrNone;
  }

  int OpenFolder(const std::string& name, bool create, std::unique_ptr<FileSystem>& out) override {
    if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
      return kErrBadFileName;
    }
    auto existing = ResolveDosName(dir_, name);
    if (!existing && !create) return kErrPathNotFound;
    std::string path = existing ? *existing : PathForNewFile(dir_, name);
    // A folder that is not there (a dangling link, the directory itself gone) is a missing
    // path, not a missing file.
    auto folderError = [](int e) { return e == ENOENT ? int{kErrPathNotFound} : FromErrno(e); };
    if (!existing && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      return folderError(errno);  // EEXIST: another program made it meanwhile; looked at below
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return folderError(errno);
    if (!S_ISDIR(st.st_mode)) return kErrPathFileAccess;  // a file of that name is in the way
    out = MakePosixFileSystem(path);
    return kErrNone;
  }

 private:
  std::string dir_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(const std::string& directory) {
  return std::make_unique<PosixFileSystem>(directory);
}

}  // namespace shiplog::sys
