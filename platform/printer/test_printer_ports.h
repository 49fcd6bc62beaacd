// The printer of the tests: every job's bytes kept per port, opens, writes and closes counted,
// and faults on demand (the n-th open or the n-th write fails with a chosen run-time error
// number). For tests and benchmarks only; it touches no file and no device.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printer_port.h"

namespace shiplog::printer {

class TestPrinterPorts : public PrinterPorts {
 public:
  struct Job {
    std::string Port;     // the checked name ("LPT1")
    std::string Bytes;    // what its successful writes delivered, in order
    bool Closed = false;  // closed (explicitly, or by dropping the job)
    JobFormat Format;     // what the opener said the bytes are made for
    // The barcodes the job was given: the data and how many bytes had been written then.
    struct Mark {
      size_t Offset = 0;
      std::string Data;
      bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> Barcodes;
  };

  // Faults, counted from the call: 1 is the next open (or write, on any port), 2 the one after.
  // The failing call delivers nothing and returns `error`. Several faults may be pending.
  void FailOpen(int nth, int error) { openFaults_[openAttempts_ + nth] = error; }
  void FailWrite(int nth, int error) { writeFaults_[writeAttempts_ + nth] = error; }

  // What Destination says of a port (by its checked name, "LPT1"); "" when not set.
  void SetDestination(const std::string& port, std::string text) { destinations_[port] = std::move(text); }

  // Every job opened so far, in the order of opening.
  const std::vector<Job>& Jobs() const { return jobs_; }
  // All bytes delivered to the port named `name` (any spelling CheckPortName accepts), every
  // job in order; empty for a name it refuses.
  std::string Printed(std::string_view name) const;

  // Opens and writes that reached the back end (a refused port name or a write after Close do
  // not), failed ones included; jobs opened; jobs closed.
  int OpenAttempts() const { return openAttempts_; }
  int WriteAttempts() const { return writeAttempts_; }
  int Opens() const { return static_cast<int>(jobs_.size()); }
  int Closes() const { return closes_; }

 protected:
  int OpenPort(const std::string& port, const JobFormat& format,
               std::unique_ptr<PrinterPort>& out) override;
  std::string DestinationOf(const std::string& port) const override {
    auto it = destinations_.find(port);
    return it == destinations_.end() ? "" : it->second;
  }

 private:
  class Port;
  // The fault for attempt number `attempt`, taken off the list; 0 when there is none.
  static int TakeFault(std::map<int, int>& faults, int attempt);

  std::vector<Job> jobs_;
  std::map<int, int> openFaults_, writeFaults_;  // attempt number -> error
  std::map<std::string, std::string> destinations_;
  int openAttempts_ = 0, writeAttempts_ = 0, closes_ = 0;
};

}  // namespace shiplog::printer
