// Spool files: one per port in the print folder, each job appended, its pieces gathered into
// runs so that a report of thousands of lines costs a handful of file writes.
#include "platform/printer/spool_printer_ports.h"

namespace shiplog::printer {
namespace {

class SpoolJob : public PrinterPort {
 public:
  SpoolJob(std::unique_ptr<sys::FileSystem> folder, std::unique_ptr<sys::File> file, uint64_t end)
      : folder_(std::move(folder)), file_(std::move(file)), end_(end) {
    run_.reserve(kSpoolRunBytes);
  }

  int Write(std::string_view bytes) override {
    if (bytes.empty()) return sys::kErrNone;
    if (run_.size() + bytes.size() <= kSpoolRunBytes) {
      run_.append(bytes);
      return sys::kErrNone;
    }
    // The piece does not fit: the run goes to the file first. When that fails the piece is
    // not taken; its resend writes the run again and then takes it.
    int err = WriteRun();
    if (err != sys::kErrNone) return err;
    if (bytes.size() < kSpoolRunBytes) {
      run_.append(bytes);
      return sys::kErrNone;
    }
    // A piece of a run's size or more goes to the file as it is.
    err = file_->WriteAt(end_, bytes.data(), bytes.size());
    if (err != sys::kErrNone) return err;
    end_ += bytes.size();
    return sys::kErrNone;
  }

  int Close() override {
    int err = WriteRun();
    if (err != sys::kErrNone) return err;
    return file_->Sync();
  }

 private:
  // Writes the gathered run at the job's own end, not the file's: a failed write that got part
  // of the run into the file leaves end_ and the run where they were, so the next attempt lands
  // over that part instead of spooling it twice.
  int WriteRun() {
    if (run_.empty()) return sys::kErrNone;
    int err = file_->WriteAt(end_, run_.data(), run_.size());
    if (err != sys::kErrNone) return err;
    end_ += run_.size();
    run_.clear();
    return sys::kErrNone;
  }

  std::unique_ptr<sys::FileSystem> folder_;  // the spool folder, kept for as long as its file
  std::unique_ptr<sys::File> file_;
  uint64_t end_;     // where the run goes: the file's end when the job opened, plus what we wrote
  std::string run_;  // pieces taken and not yet in the file, at most kSpoolRunBytes
};

}  // namespace

int SpoolPrinterPorts::OpenPort(const std::string& port, const JobFormat& /*format*/,
                                std::unique_ptr<PrinterPort>& out) {
  std::unique_ptr<sys::FileSystem> folder;
  int err = dataDir_.OpenFolder(kSpoolFolderName, true, folder);
  if (err != sys::kErrNone) return err;
  std::unique_ptr<sys::File> file;
  err = folder->Open(port + kSpoolFileExtension, true, file);
  if (err != sys::kErrNone) return err;
  uint64_t end = 0;
  err = file->Size(end);
  if (err != sys::kErrNone) return err;
  out = std::make_unique<SpoolJob>(std::move(folder), std::move(file), end);
  return sys::kErrNone;
}

}  // namespace shiplog::printer
