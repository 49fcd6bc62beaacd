// The logical printers, their control sequences and the output channel.
#include "reports/printer_control.h"

#include <cstdint>
#include <cstring>

#include "core/text.h"
#include "data/change_journal.h"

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
  // The port as the dialog names it: the checked name, or the setup's own text when it is none.
  if (printer::CheckPortName(portName_, place_.Port) != sys::kErrNone) place_.Port = TrimRight(portName_);
  place_.Destination = ports_.Destination(portName_);
}

PrinterChannel::~PrinterChannel() {
  if (port_) port_->Close();
}

void PrinterChannel::Open() {
  if (port_ || cancelled_) return;
  if (!RetryPrinterStep(errors_, place_, [&] { return ports_.Open(portName_, format_, port_); })) Cancel();
}

void PrinterChannel::Cancel() {
  // The job is dropped: its port closes it, a failure of that close is no one's to retry.
  port_.reset();
  cancelled_ = true;
  JournalJob("cancelled");
}

void PrinterChannel::JournalJob(const char* outcome) {
  if (errors_.JournalAccess == nullptr) return;
  std::string details = "port " + portName_;
  if (!place_.Destination.empty()) details += "; " + place_.Destination;
  details += "; " + std::to_string(bytesSent_) + " bytes; " + outcome;
  data::JournalChange(*errors_.JournalAccess, {data::ChangeKind::PrintJob, "", "", details});
}

void PrinterChannel::Send(std::string_view bytes) {
  if (!port_ || bytes.empty()) return;
  if (!RetryPrinterStep(errors_, place_, [&] { return port_->Write(bytes); })) {
    Cancel();
    return;
  }
  bytesSent_ += static_cast<int64_t>(bytes.size());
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

// The eight bytes at `from` copied to `to` as PrintableChar makes them.
inline void CopyPrintableWord(char* to, const char* from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint64_t w;
  std::memcpy(&w, from, 8);
  // Some byte below 0x20, or some byte equal to 0x7F (zero after the XOR): the classic tests
  // for a byte below a bound and for a zero byte, exact for the word as a whole.
  const uint64_t below = (w - kOnes * 0x20) & ~w & kHighBits;
  const uint64_t x = w ^ (kOnes * 0x7F);
  const uint64_t del = (x - kOnes) & ~x & kHighBits;
  if ((below | del) != 0) {
    char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = PrintableChar(from[k]);
    std::memcpy(&w, bytes, 8);
  }
  std::memcpy(to, &w, 8);
}

}  // namespace

void CopyPrintable(char* to, std::string_view from) {
  const char* p = from.data();
  const size_t n = from.size();
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = PrintableChar(p[i]);
    return;
  }
  for (size_t i = 0; i + 8 <= n; i += 8) CopyPrintableWord(to + i, p + i);
  // The last eight bytes again, over what the words before wrote: the same bytes come out.
  if (n % 8 != 0) CopyPrintableWord(to + n - 8, p + n - 8);
}

std::string PrintableText(std::string_view text) {
  std::string out(text.size(), ' ');
  CopyPrintable(out.data(), text);
  return out;
}

void PrinterChannel::Line(std::string_view text) {
  // Text and line end as one piece in the buffer kept from line to line; the control bytes of
  // the text become blanks there.
  pending_.resize(text.size() + kLineEnd.size());
  CopyPrintable(pending_.data(), text);
  std::memcpy(pending_.data() + text.size(), kLineEnd.data(), kLineEnd.size());
  Send(pending_);
}

void PrinterChannel::Text(std::string_view text) { Send(PrintableText(text)); }

void PrinterChannel::FormFeed() { Send(kFormFeed); }

void PrinterChannel::Barcode(std::string_view data) {
  if (!port_ || cancelled_) return;
  const std::string text = TrimRight(data);
  if (!text.empty()) port_->Barcode(text);
}

void PrinterChannel::Close() {
  if (!port_) return;
  if (!RetryPrinterStep(errors_, place_, [&] { return port_->Close(); })) {
    Cancel();
    return;
  }
  port_.reset();
  JournalJob("done");
}

}  // namespace shiplog::reports
