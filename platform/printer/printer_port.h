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

// What a job's bytes are made for, as the printer setup says: the printer type whose control
// sequences they hold and the stock they go on. Back ends that pass the bytes on as they are
// (spool files, device files, raw CUPS queues) ignore it; the rendering ones (a folder of PDF
// files, a CUPS queue in render mode: render_printer_port.h) lay the pages out by it.
struct JobFormat {
  int PrinterType = 0;  // printer_codes.h: 0 none, 1 Epson, 2 LaserJet, 3 Okidata
  bool Labels = false;  // the label printer's stock: one page per label
  int LabelLines = 0;   // a label's height in lines at 6 per inch; 0 or less: 36 (6 inches)
};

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
  // Says that the label, tag or page whose lines are written next carries a barcode of `data`
  // (a label's or COD tag's reference number, the manifest's pickup record number), as the job's
  // bytes stand at the call. Only a back end that lays pages out draws it; one that passes the
  // bytes on ignores it, so no byte sent to a printer changes.
  virtual void Barcode(std::string_view data) { (void)data; }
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
  int Open(std::string_view name, std::unique_ptr<PrinterPort>& out) {
    return Open(name, JobFormat{}, out);
  }
  // The same for bytes made for `format` (the printer channel says what it sends).
  int Open(std::string_view name, const JobFormat& format, std::unique_ptr<PrinterPort>& out);

  // Where the port `name` prints, in the operator's words ("CUPS queue Office", "device
  // /dev/usb/lp0"), for the run-time error dialog; "" for a name CheckPortName refuses or a back
  // end that does not say.
  std::string Destination(std::string_view name) const;

 protected:
  // The back end's open of a checked port name (upper case letters and digits).
  virtual int OpenPort(const std::string& port, const JobFormat& format,
                       std::unique_ptr<PrinterPort>& out) = 0;
  // The back end's Destination of a checked port name.
  virtual std::string DestinationOf(const std::string& /*port*/) const { return ""; }

 private:
  class Job;
  std::set<std::string> open_;  // ports with a job open
};

}  // namespace shiplog::printer
