// Device files: open, write with a bounded wait for a busy printer, close; errno values turned
// into the run-time error numbers of the retry dialog.
#include "platform/printer/device_printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace shiplog::printer {
namespace {

static_assert(kLpStatusPaperOut == LP_POUTPA && kLpStatusSelected == LP_PSELECD &&
              kLpStatusNoError == LP_PERRORP);

// What the printer's status byte says, or `fallback` when it says nothing wrong or is unknown.
int StatusErrorNumber(int status, int fallback) {
  if (status == kLpStatusUnknown) return fallback;
  if (status & kLpStatusPaperOut) return sys::kErrOutOfPaper;
  if (!(status & kLpStatusSelected)) return sys::kErrDeviceTimeout;  // off line
  if (!(status & kLpStatusNoError)) return sys::kErrDeviceFault;
  return fallback;
}

class PosixIo : public DeviceIo {
 public:
  int Open(const std::string& path, int& fd, bool& regularFile) override {
    // Non-blocking, so that a device or pipe with nobody on the other end fails the open
    // (ENXIO) instead of hanging the program; writes wait for a busy printer in Write's loop.
    // No O_CREAT: a mistyped path must not become a new file.
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_APPEND | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    regularFile = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return 0;
  }

  long Write(int fd, const char* data, size_t n, int& error) override {
    // A pipe whose reader went away raises SIGPIPE, which would end the program: held back
    // here, and the write gives EPIPE instead.
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t got = ::write(fd, data, n);
    error = got < 0 ? errno : 0;
    if (got < 0 && error == EPIPE && !wasPending) {
      timespec zero{};
      sigtimedwait(&pipeOnly, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return static_cast<long>(got);
  }

  bool Status(int fd, int& status) override {
    int s = 0;
    if (::ioctl(fd, LPGETSTATUS, &s) != 0) return false;
    status = s & 0xFF;
    return true;
  }

  void Pause(int fd, int ms) override {
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, ms);
    // A driver without poll (the parallel port's) says "ready" at once: a short sleep keeps the
    // wait from spinning.
    if (ready != 0) {
      timespec nap{0, std::min(ms, 10) * 1000000L};
      nanosleep(&nap, nullptr);
    }
  }

  int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  int Close(int fd) override { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }
};

// A device that is gone: its descriptor is of no more use, the next write opens the path again.
bool DeviceGone(int error) { return error == ENODEV || error == ENXIO || error == EPIPE; }

class DeviceJob : public PrinterPort {
 public:
  DeviceJob(std::string path, DeviceIo& io, const DeviceOptions& options, int fd, bool regular)
      : path_(std::move(path)), io_(io), options_(options), fd_(fd), regular_(regular) {}
  ~DeviceJob() override { Close(); }

  int Write(std::string_view bytes) override {
    // The piece that failed last, sent again: only what the device did not take goes out.
    size_t done = failed_ && bytes == failedPiece_ ? failedDone_ : 0;
    failed_ = false;
    if (fd_ < 0) {
      int err = io_.Open(path_, fd_, regular_);
      if (err != 0) {
        fd_ = -1;
        return Fail(bytes, done, DeviceErrorNumber(err, regular_));
      }
    }
    int64_t deadline = -1;  // of the current wait for a busy device
    while (done < bytes.size()) {
      int error = 0;
      long n = io_.Write(fd_, bytes.data() + done, bytes.size() - done, error);
      if (n > 0) {
        done += static_cast<size_t>(n);
        deadline = -1;
        continue;
      }
      if (n == 0) error = EAGAIN;  // took nothing: as busy
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        int64_t now = io_.NowMs();
        if (deadline < 0) deadline = now + options_.ReadyTimeoutMs;
        if (now < deadline) {
          io_.Pause(fd_, static_cast<int>(std::min<int64_t>(deadline - now, 100)));
          continue;
        }
        error = EAGAIN;
      }
      int status = kLpStatusUnknown;
      if (error == EIO || error == EAGAIN) {
        int s = 0;
        if (io_.Status(fd_, s)) status = s;
      }
      int number = DeviceErrorNumber(error, regular_, status);
      if (DeviceGone(error)) {
        io_.Close(fd_);
        fd_ = -1;
      }
      return Fail(bytes, done, number);
    }
    return sys::kErrNone;
  }

  int Close() override {
    failed_ = false;
    if (fd_ < 0) return sys::kErrNone;
    int err = io_.Close(fd_);
    fd_ = -1;
    return err == 0 ? sys::kErrNone : DeviceErrorNumber(err, regular_);
  }

 private:
  int Fail(std::string_view bytes, size_t done, int number) {
    failed_ = true;
    failedPiece_.assign(bytes);
    failedDone_ = done;
    return number;
  }

  std::string path_;
  DeviceIo& io_;
  DeviceOptions options_;
  int fd_;
  bool regular_;
  bool failed_ = false;
  std::string failedPiece_;
  size_t failedDone_ = 0;
};

}  // namespace

DeviceIo& PosixDeviceIo() {
  static PosixIo io;
  return io;
}

int DeviceErrorNumber(int error, bool regularFile, int status) {
  switch (error) {
    case 0:
      return sys::kErrNone;
    case ENOSPC:
      return regularFile ? sys::kErrDiskFull : sys::kErrOutOfPaper;
    case EIO:
      return StatusErrorNumber(status, sys::kErrDeviceFault);
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return StatusErrorNumber(status, sys::kErrDeviceTimeout);
    case ETIMEDOUT:
    case EBUSY:
      return sys::kErrDeviceTimeout;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EPIPE:
      return sys::kErrDeviceUnavailable;
    case EACCES:
    case EPERM:
      return sys::kErrPermissionDenied;
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return sys::kErrPathFileAccess;
    case ENOTDIR:
      return sys::kErrPathNotFound;
    case ENAMETOOLONG:
    case ELOOP:
      return sys::kErrBadFileName;
    case EMFILE:
    case ENFILE:
      return sys::kErrTooManyFiles;
    case EFBIG:
    case EDQUOT:
      return sys::kErrDiskFull;
    default:
      return sys::kErrDeviceIo;
  }
}

int OpenDeviceJob(const std::string& path, DeviceIo& io, const DeviceOptions& options,
                  std::unique_ptr<PrinterPort>& out) {
  int fd = -1;
  bool regular = false;
  int err = io.Open(path, fd, regular);
  if (err != 0) return DeviceErrorNumber(err, false);
  out = std::make_unique<DeviceJob>(path, io, options, fd, regular);
  return sys::kErrNone;
}

}  // namespace shiplog::printer
