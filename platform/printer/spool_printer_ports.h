// The spool back end, the default on a machine without a printer: what is printed on port P is
// appended to the file print/P.prn of the data directory (print/LPT1.prn ...), the folder made
// when it is missing. Owns the spool folder and its files; goes through sys::FileSystem only,
// never through paths of its own, and knows nothing of what the bytes mean.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/printer/printer_port.h"
#include "platform/system/file_system.h"

namespace shiplog::printer {

inline constexpr const char* kSpoolFolderName = "print";
inline constexpr const char* kSpoolFileExtension = ".prn";

// A job gathers its pieces and writes them to the file in runs of up to kSpoolRunBytes: a
// piece that fits the run is taken at once (0) and written later; the run is written when the
// next piece would overflow it, and what is left at Close, which then makes the job durable (a
// sync). A file error therefore reaches the caller at the Write that needed the run written, or
// at Close: a read-only spool file or a full disk refuses the bytes at the latest at Close.
// That Write does not take its piece and the run stays gathered, so the caller's resend (after
// the retry dialog) writes the run and then takes the piece; a failed Close keeps the run too,
// and Close tried again writes it. A piece of kSpoolRunBytes or more is written on its own,
// once the run before it is in the file. Nothing taken is lost and nothing is written twice:
// the bytes go on at the end of the spool file as it was when the job opened, a failed write
// moves nothing on, and the next attempt overwrites whatever part of it got through.
// Errors are the file system's run-time error numbers, as they come: disk full 61, permission
// denied 70 (a folder or file the system will not let us make or write), Path/File access error
// 75 (a read-only spool file, a file called "print" in the way), Device I/O error 57, too many
// files 67.
inline constexpr size_t kSpoolRunBytes = 64 * 1024;

class SpoolPrinterPorts : public PrinterPorts {
 public:
  // `dataDir` is the program's working directory; it must outlive the ports and their jobs.
  explicit SpoolPrinterPorts(sys::FileSystem& dataDir) : dataDir_(dataDir) {}

 protected:
  int OpenPort(const std::string& port, const JobFormat& format,
               std::unique_ptr<PrinterPort>& out) override;

 private:
  sys::FileSystem& dataDir_;
};

}  // namespace shiplog::printer
