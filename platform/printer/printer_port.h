// The printer port seam: a logical port named by the printer setup ("LPT1") opened as a job that
// takes bytes. Owns the rules every back end keeps (the port name check, one open job per port,
// bytes delivered as written, writes after the end refused); knows no printer type, no report and
// no screen. Errors are the run-time error numbers of platform/system/runtime_errors.h.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/system/runtime_errors.h"

namespace shiplog::printer {

// A port name is 1 to 8 letters and digits once its trailing blanks (and the zero bytes of an
// untouched setup field) are dropped; case does not matter.
inline constexpr size_t kMaxPortNameLength = 8;

// Checks a port name as the printer setup holds it ("lpt1", "LPT1 "): 0 and the name the back
// ends look up in `port` (upper case, "LPT1"), or sys::kErrBadFileName for anything else (empty,
// too long, a blank, a colon, a path separator, a byte outside ASCII letters and digits). A port
// name is only ever looked up: it never becomes a path of its own and never reaches a shell.
int CheckPortName(std::string_view name, std::string& port);

// One open job on a logical port.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends `bytes` to the device exactly as given: no translation, no line end added. 0, or the
  // run-time error number of the failure. After a failure the caller sends the same piece again
  // (once the operator has seen the retry dialog); the port sees to it that only that piece
  // goes out again, not what went before it. A back end may hold pieces it took (0) and
  // deliver them with a later Write or at Close; a failure in that delivery is reported by that
  // Write (whose piece is then not taken) or by Close, and the held pieces stay held.
  virtual int Write(std::string_view bytes) = 0;
  // Ends the job, delivering whatever is still held: 0, or a run-time error number, and then
  // the job is still open and Close may be tried again.
  virtual int Close() = 0;
};

// The ports of one machine. Each back end (spool files, test ports, and the device files and
// print queues to come) implements OpenPort; Open keeps the rules that hold for all of them.
class PrinterPorts {
 public:
  PrinterPorts() = default;
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;
  virtual ~PrinterPorts() = default;

  // Opens a job on the port `name`: 0 and the job in `out`, or a run-time error number:
  // sys::kErrBadFileName for a name CheckPortName refuses (the back end never sees it),
  // sys::kErrFileAlreadyOpen while the port has a job open here, else the back end's. On the
  // job: a Close after a successful one is 0, a Write after it sys::kErrBadFileNumber; a job
  // dropped without Close is closed all the same. A job must not outlive its ports.
  int Open(std::string_view name, std::unique_ptr<PrinterPort>& out);

 protected:
  // The back end's open of a checked port name (upper case letters and digits).
  virtual int OpenPort(const std::string& port, std::unique_ptr<PrinterPort>& out) = 0;

 private:
  class Job;
  std::set<std::string> open_;  // ports with a job open
};

}  // namespace shiplog::printer
