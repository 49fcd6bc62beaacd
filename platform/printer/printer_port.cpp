// The port name check and the job rules shared by every back end.
#include "platform/printer/printer_port.h"

#include "core/text.h"

namespace shiplog::printer {

int CheckPortName(std::string_view name, std::string& port) {
  std::string trimmed = TrimRight(name);
  if (trimmed.empty() || trimmed.size() > kMaxPortNameLength) return sys::kErrBadFileName;
  for (char c : trimmed) {
    bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return sys::kErrBadFileName;
  }
  port = ToUpper(trimmed);
  return sys::kErrNone;
}

// The back end's job, wrapped so that the rules above hold whatever the back end does.
class PrinterPorts::Job : public PrinterPort {
 public:
  Job(PrinterPorts& owner, std::string port, std::unique_ptr<PrinterPort> inner)
      : owner_(owner), port_(std::move(port)), inner_(std::move(inner)) {}
  ~Job() override {
    if (!closed_) inner_->Close();
    owner_.open_.erase(port_);
  }

  int Write(std::string_view bytes) override {
    return closed_ ? sys::kErrBadFileNumber : inner_->Write(bytes);
  }

  void Barcode(std::string_view data) override {
    if (!closed_) inner_->Barcode(data);
  }

  int Close() override {
    if (closed_) return sys::kErrNone;
    int err = inner_->Close();
    if (err != sys::kErrNone) return err;
    closed_ = true;
    owner_.open_.erase(port_);
    return sys::kErrNone;
  }

 private:
  PrinterPorts& owner_;
  std::string port_;
  std::unique_ptr<PrinterPort> inner_;
  bool closed_ = false;
};

int PrinterPorts::Open(std::string_view name, const JobFormat& format,
                       std::unique_ptr<PrinterPort>& out) {
  std::string port;
  int err = CheckPortName(name, port);
  if (err != sys::kErrNone) return err;
  if (open_.count(port) != 0) return sys::kErrFileAlreadyOpen;
  std::unique_ptr<PrinterPort> job;
  err = OpenPort(port, format, job);
  if (err != sys::kErrNone) return err;
  open_.insert(port);
  out = std::make_unique<Job>(*this, port, std::move(job));
  return sys::kErrNone;
}

std::string PrinterPorts::Destination(std::string_view name) const {
  std::string port;
  if (CheckPortName(name, port) != sys::kErrNone) return "";
  return DestinationOf(port);
}

}  // namespace shiplog::printer
