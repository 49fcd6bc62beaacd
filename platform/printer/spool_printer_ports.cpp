// Spool files: one per port in the print folder, each job appended.
#include "platform/printer/spool_printer_ports.h"

namespace shiplog::printer {
namespace {

class SpoolJob : public PrinterPort {
 public:
  SpoolJob(std::unique_ptr<sys::FileSystem> folder, std::unique_ptr<sys::File> file, uint64_t end)
      : folder_(std::move(folder)), file_(std::move(file)), end_(end) {}

  int Write(std::string_view bytes) override {
    if (bytes.empty()) return sys::kErrNone;
    // At the job's own end, not the file's: a failed write that got part of the piece into the
    // file leaves end_ where it was, so the retried piece lands over that part.
    int err = file_->WriteAt(end_, bytes.data(), bytes.size());
    if (err != sys::kErrNone) return err;
    end_ += bytes.size();
    return sys::kErrNone;
  }

  int Close() override { return file_->Sync(); }

 private:
  std::unique_ptr<sys::FileSystem> folder_;  // the spool folder, kept for as long as its file
  std::unique_ptr<sys::File> file_;
  uint64_t end_;
};

}  // namespace

int SpoolPrinterPorts::OpenPort(const std::string& port, std::unique_ptr<PrinterPort>& out) {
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
