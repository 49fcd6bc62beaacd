// The device file back end: a job written straight to a printer device (/dev/usb/lp0,
// /dev/lp0) named by the port map. Owns the open, the writes and the close of that one path and
// the table from the system's errno values to the run-time error numbers; the system calls sit
// behind DeviceIo so that tests can fake the device. Knows no port name and no spool file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer/printer_port.h"

namespace shiplog::printer {

// The system calls of a device job. The real one (PosixDeviceIo) opens write-only, O_NOCTTY,
// O_NONBLOCK, O_APPEND, O_CLOEXEC, never O_CREAT and never through a shell.
class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  // 0 and the descriptor, or the errno of the failed open. `regularFile` tells a plain file
  // standing in for the device (its ENOSPC is a full disk, not a printer out of paper).
  virtual int Open(const std::string& path, int& fd, bool& regularFile) = 0;
  // Bytes written (0 to n), or -1 and the errno in `error`.
  virtual long Write(int fd, const char* data, size_t n, int& error) = 0;
  // The printer's status byte (the lp drivers' LPGETSTATUS), false when the device gives none.
  virtual bool Status(int fd, int& status) = 0;
  // Waits up to `ms` milliseconds for the device to take bytes again; may return sooner.
  virtual void Pause(int fd, int ms) = 0;
  virtual int64_t NowMs() = 0;
  // 0, or the errno of the close. The descriptor is gone either way.
  virtual int Close(int fd) = 0;
};

// The process's one real DeviceIo.
DeviceIo& PosixDeviceIo();

// The status bits of the lp drivers (linux/lp.h) that the error table reads.
inline constexpr int kLpStatusPaperOut = 0x20;  // LP_POUTPA
inline constexpr int kLpStatusSelected = 0x10;  // LP_PSELECD: on line
inline constexpr int kLpStatusNoError = 0x08;   // LP_PERRORP: low when the printer has a fault
inline constexpr int kLpStatusUnknown = -1;     // the device gave no status

// The run-time error number of a failed open, write or close on a device. `status` is the
// printer's status byte when one was read (kLpStatusUnknown when not):
//
//   errno                           run-time error
//   ENOSPC                          27 out of paper (61 disk full on a regular file)
//   EIO                             status paper out 27, off line 24, else 25 device fault
//   EAGAIN (after the ready wait)   status paper out 27, fault 25, else 24 device timeout
//   ETIMEDOUT, EBUSY                24 device timeout
//   ENOENT, ENXIO, ENODEV, EPIPE    68 device unavailable
//   EACCES, EPERM                   70 permission denied
//   EROFS, EISDIR, ETXTBSY          75 path/file access error
//   ENOTDIR                         76 path not found
//   ENAMETOOLONG, ELOOP             64 bad file name
//   EMFILE, ENFILE                  67 too many files
//   EFBIG, EDQUOT                   61 disk full
//   anything else                   57 device I/O error
int DeviceErrorNumber(int error, bool regularFile, int status = kLpStatusUnknown);

struct DeviceOptions {
  // How long a device that takes no bytes (EAGAIN: busy, buffer full) is waited for before the
  // write gives 24 device timeout; the same piece sent again waits anew.
  int ReadyTimeoutMs = 20000;
};

// Opens a job on the device file `path` (absolute, from the port map): 0 and the job, or the
// run-time error number of the open. Writes continue a failed piece where it stopped: when the
// piece that failed is sent again, only the part the device did not take goes out. A device
// that went away (ENODEV, ENXIO, EPIPE) is opened again by the next write. `io` must outlive
// the job.
int OpenDeviceJob(const std::string& path, DeviceIo& io, const DeviceOptions& options,
                  std::unique_ptr<PrinterPort>& out);

}  // namespace shiplog::printer
