// The recording, fault-injecting printer ports of the tests.
#include "platform/printer/test_printer_ports.h"

namespace shiplog::printer {

// A job refers to its record by index: the records' vector grows as jobs open.
class TestPrinterPorts::Port : public PrinterPort {
 public:
  Port(TestPrinterPorts& owner, size_t job) : owner_(owner), job_(job) {}

  int Write(std::string_view bytes) override {
    int err = TakeFault(owner_.writeFaults_, ++owner_.writeAttempts_);
    if (err != sys::kErrNone) return err;
    owner_.jobs_[job_].Bytes.append(bytes);
    return sys::kErrNone;
  }

  void Barcode(std::string_view data) override {
    Job& job = owner_.jobs_[job_];
    job.Barcodes.push_back({job.Bytes.size(), std::string(data)});
  }

  int Close() override {
    owner_.jobs_[job_].Closed = true;
    ++owner_.closes_;
    return sys::kErrNone;
  }

 private:
  TestPrinterPorts& owner_;
  size_t job_;
};

int TestPrinterPorts::TakeFault(std::map<int, int>& faults, int attempt) {
  auto it = faults.find(attempt);
  if (it == faults.end()) return sys::kErrNone;
  int err = it->second;
  faults.erase(it);
  return err;
}

std::string TestPrinterPorts::Printed(std::string_view name) const {
  std::string port, bytes;
  if (CheckPortName(name, port) != sys::kErrNone) return bytes;
  for (const Job& job : jobs_) {
    if (job.Port == port) bytes += job.Bytes;
  }
  return bytes;
}

int TestPrinterPorts::OpenPort(const std::string& port, const JobFormat& format,
                               std::unique_ptr<PrinterPort>& out) {
  int err = TakeFault(openFaults_, ++openAttempts_);
  if (err != sys::kErrNone) return err;
  jobs_.push_back({port, {}, false, format, {}});
  out = std::make_unique<Port>(*this, jobs_.size() - 1);
  return sys::kErrNone;
}

}  // namespace shiplog::printer
