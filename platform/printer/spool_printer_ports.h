// The spool back end, the default on a machine without a printer: what is printed on port P is
// appended to the file print/P.prn of the data directory (print/LPT1.prn ...), the folder made
// when it is missing. Owns the spool folder and its files; goes through sys::FileSystem only,
// never through paths of its own, and knows nothing of what the bytes mean.
#pragma once

#include <memory>
#include <string>

#include "platform/printer/printer_port.h"
#include "platform/system/file_system.h"

namespace shiplog::printer {

inline constexpr const char* kSpoolFolderName = "print";
inline constexpr const char* kSpoolFileExtension = ".prn";

// Errors are the file system's run-time error numbers, as they come: disk full 61, permission
// denied 70 (a folder or file the system will not let us make or write), Path/File access error
// 75 (a read-only spool file, a file called "print" in the way), Device I/O error 57, too many
// files 67. A job's bytes go on at the end of the spool file as it was when the job opened; a
// failed write moves nothing on, so sending the piece again overwrites whatever part of it got
// through instead of printing it twice. Close makes the job durable (a sync).
class SpoolPrinterPorts : public PrinterPorts {
 public:
  // `dataDir` is the program's working directory; it must outlive the ports and their jobs.
  explicit SpoolPrinterPorts(sys::FileSystem& dataDir) : dataDir_(dataDir) {}

 protected:
  int OpenPort(const std::string& port, std::unique_ptr<PrinterPort>& out) override;

 private:
  sys::FileSystem& dataDir_;
};

}  // namespace shiplog::printer
