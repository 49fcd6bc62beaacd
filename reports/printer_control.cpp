// The logical printers, their control sequences and the output channel.
#include "reports/printer_control.h"

#include "core/text.h"

namespace shiplog::reports {

std::string PortOf(const data::PrinterSetup& setup, LogicalPrinter printer) {
  const char* field = printer == LogicalPrinter::Standard ? setup.StandardPrinterPort
                      : printer == LogicalPrinter::CodTag ? setup.CodPrinterPort
                                                          : setup.LabelPrinterPort;
  std::string name(field, sizeof setup.StandardPrinterPort);
  for (char& c : name) {
    if (c == '\0') c = ' ';
  }
  if (IsAllBlanks(name)) return "LPT1";
  return name;
}

int TypeOf(const data::PrinterSetup& setup, LogicalPrinter printer) {
  const int16_t type = printer == LogicalPrinter::Standard ? setup.StandardPrinterType
                       : printer == LogicalPrinter::CodTag ? setup.CodPrinterType
                                                           : setup.LabelPrinterType;
  return type;
}

PrinterChannel::PrinterChannel(printer::PrinterPorts& ports, RuntimeErrorHandler& errors,
                               const data::PrinterSetup& setup, LogicalPrinter printer,
                               int labelLines)
    : ports_(ports), errors_(errors), portName_(PortOf(setup, printer)), type_(TypeOf(setup, printer)) {
  format_.PrinterType = type_;
  format_.Labels = printer == LogicalPrinter::Label;
  format_.LabelLines = format_.Labels ? labelLines : 0;
}

PrinterChannel::~PrinterChannel() {
  if (port_) port_->Close();
}

void PrinterChannel::Open() {
  if (port_) return;
  RetryUntilDone(errors_, [&] { return ports_.Open(portName_, format_, port_); });
}

void PrinterChannel::Send(std::string_view bytes) {
  if (!port_ || bytes.empty()) return;
  RetryUntilDone(errors_, [&] { return port_->Write(bytes); });
}

void PrinterChannel::SendWithLineEnd(std::string_view text) {
  // One piece, text and line end together, so that a retry sends the whole line again; the
  // room for it is kept from one line to the next.
  pending_.assign(text);
  pending_ += kLineEnd;
  Send(pending_);
}

void PrinterChannel::Control(PrinterPurpose purpose, bool suppressLineEnd) {
  const std::string_view sequence = ControlSequence(type_, purpose);
  if (suppressLineEnd) {
    Send(sequence);
  } else {
    SendWithLineEnd(sequence);
  }
}

char PrintableChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f ? ' ' : c;
}

namespace {

void MakePrintable(std::string& text) {
  for (char& c : text) c = PrintableChar(c);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out(text);
  MakePrintable(out);
  return out;
}

void PrinterChannel::Line(std::string_view text) {
  // Text and line end as one piece in the buffer kept from line to line; the control bytes of
  // the text become blanks there.
  pending_.assign(text);
  MakePrintable(pending_);
  pending_ += kLineEnd;
  Send(pending_);
}

void PrinterChannel::Text(std::string_view text) { Send(PrintableText(text)); }

void PrinterChannel::FormFeed() { Send(kFormFeed); }

void PrinterChannel::Close() {
  if (!port_) return;
  RetryUntilDone(errors_, [&] { return port_->Close(); });
  port_.reset();
}

}  // namespace shiplog::reports
