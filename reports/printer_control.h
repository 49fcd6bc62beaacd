// Printer control: the three logical printers (standard, COD tag, label) on their ports and
// types from the printer setup, the pitch and width sequences of each printer type, printed lines
// ending CR LF and the form feed. Every piece (the open, a line, a control sequence, the close)
// goes out through the run-time error dialog, which names the port and where it prints, so a
// printer fault is retried piece by piece and nothing printed before is sent again, or the job
// is cancelled there. Composes no report and owns no port back end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/chart_records.h"
#include "platform/printer/printer_codes.h"
#include "platform/printer/printer_port.h"
#include "reports/runtime_error.h"

namespace shiplog::reports {

enum class LogicalPrinter { Standard, CodTag, Label };

// Printer types of the printer setup and their control sequences: one table, in
// platform/printer/printer_codes.h, which the page renderer reads back too.
using printer::kPrinterUnknown;
using printer::kPrinterEpson;
using printer::kPrinterLaserJet;
using printer::kPrinterOkidata;
using printer::PrinterPurpose;
using printer::ControlSequence;

// Printed lines end with CR LF; a page is ejected with one form feed byte, without a line end.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kFormFeed = "\f";

// Text as a printed line carries it: bytes below 0x20 and 0x7F become blanks.
char PrintableChar(char c);
std::string PrintableText(std::string_view text);
// `from` copied to `to` (room for from.size() bytes, not overlapping unless the same place) with
// PrintableChar applied to every byte: eight bytes at a time while none of them is a control
// byte, which is every byte of an ordinary line.
void CopyPrintable(char* to, std::string_view from);

// The port name of a logical printer as the setup holds it (4 characters). A port never set
// (blanks or zero bytes, as in a new upsprtr.dat) is LPT1, the first printer port, so that a
// fresh installation prints (into its spool file) before the printer setup has been filled in.
std::string PortOf(const data::PrinterSetup& setup, LogicalPrinter printer);
// The printer type of a logical printer.
int TypeOf(const data::PrinterSetup& setup, LogicalPrinter printer);

// One output channel: OpenPrinter to ClosePrinter on one logical printer. The setup is copied
// when the channel is made, so a report keeps the port and type it started with.
class PrinterChannel {
 public:
  // The job is opened with its format (printer_port.h JobFormat): the printer type, and for
  // the label printer label stock of `labelLines` lines (the shipper setup's label height;
  // 0: not known), so that a port that renders pages lays them out as the paper takes them.
  PrinterChannel(printer::PrinterPorts& ports, RuntimeErrorHandler& errors,
                 const data::PrinterSetup& setup, LogicalPrinter printer, int labelLines = 0);
  ~PrinterChannel();  // a channel left open (the program ending) is closed
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // OpenPrinter: the port, opened through the retry dialog until it opens. Every piece below
  // goes through that dialog too; a job cancelled there is dropped (what reached the port
  // stays there), and the channel then sends nothing more, opens nothing and says Cancelled:
  // the report stops as it can, the program goes on.
  void Open();
  // SendPrinterControl: the type's sequence for `purpose`, then CR LF unless suppressed.
  void Control(PrinterPurpose purpose, bool suppressLineEnd = false);
  // A printed line: the text as composed, then CR LF. Control bytes in the text (the zero bytes
  // of a field never filled in, a form feed typed into a field) go out as blanks: a printer
  // skips a zero byte, which would shift the rest of the line, and a stored control byte must
  // not drive the printer. Control sequences go through Control only.
  void Line(std::string_view text);
  // Text without a line end (the rest of the printed line follows), control bytes as in Line.
  void Text(std::string_view text);
  // The form feed byte, without a line end.
  void FormFeed();
  // The barcode of the label, tag or page whose lines follow (printer_port.h Barcode), its
  // trailing blanks dropped; nothing when the channel is not open or its job was cancelled.
  void Barcode(std::string_view data);
  // ClosePrinter; nothing when the channel is not open.
  void Close();

  bool IsOpen() const { return port_ != nullptr; }
  // The operator cancelled this channel's job in the run-time error dialog.
  bool Cancelled() const { return cancelled_; }
  int Type() const { return type_; }

 private:
  void Send(std::string_view bytes);
  void SendWithLineEnd(std::string_view text);
  void Cancel();
  // The job's entry in the change journal (when the error handler has one): its port, its
  // destination, the bytes that reached the port and `outcome`.
  void JournalJob(const char* outcome);

  printer::PrinterPorts& ports_;
  RuntimeErrorHandler& errors_;
  std::string portName_;
  int type_;
  printer::JobFormat format_;
  std::unique_ptr<printer::PrinterPort> port_;
  std::string pending_;  // the line being sent with its line end
  PrinterPlace place_;    // what the dialog says of a failed piece
  bool cancelled_ = false;
  int64_t bytesSent_ = 0;  // of this job, for its journal entry
};

}  // namespace shiplog::reports
