// Rendering jobs and the PDF files of a folder.
#include "platform/printer/render_printer_port.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/printer/barcode.h"
#include "platform/printer/pdf_render.h"

namespace shiplog::printer {
DocumentJob::DocumentJob(std::unique_ptr<PrinterPort> destination) : destination_(std::move(destination)) {}

int DocumentJob::Write(std::string_view bytes) {
  bytes_.append(bytes);
  return sys::kErrNone;
}

int DocumentJob::Close() {
  if (!made_ && !bytes_.empty()) {
    if (!MakeDocument(bytes_, document_)) return sys::kErrDeviceIo;
    std::string().swap(bytes_);
  }
  made_ = true;
  if (!sent_ && !document_.empty()) {
    const int err = destination_->Write(document_);
    if (err != sys::kErrNone) return err;
  }
  sent_ = true;
  return destination_->Close();
}

namespace {

class RenderJob : public DocumentJob {
 public:
  RenderJob(const PageFormat& format, std::unique_ptr<PrinterPort> destination)
      : DocumentJob(std::move(destination)), format_(format) {}

  void Barcode(std::string_view data) override {
    if (!Made()) marks_.Add(Written(), data);
  }

 private:
  bool MakeDocument(const std::string& bytes, std::string& pdf) override {
    std::string why;
    return RenderPdf(LayOutPages(bytes, format_, marks_.Marks()), pdf, why);
  }

  PageFormat format_;
  BarcodeMarks marks_;  // the barcodes given, at their byte offsets
};

class PdfFileJob : public PrinterPort {
 public:
  PdfFileJob(std::unique_ptr<sys::FileSystem> folder, std::string port, int64_t opened,
             int& counter)
      : folder_(std::move(folder)), port_(std::move(port)), opened_(opened), counter_(counter) {}

  int Write(std::string_view bytes) override {
    if (bytes.empty()) return sys::kErrNone;
    if (!file_) {
      std::string name;
      do {
        name = PdfFileName(port_, opened_, counter_++);
      } while (folder_->Exists(name));
      int err = folder_->Open(name, true, file_);
      if (err != sys::kErrNone) {
        file_.reset();
        return err;
      }
    }
    int err = file_->WriteAt(end_, bytes.data(), bytes.size());
    if (err != sys::kErrNone) return err;
    end_ += bytes.size();
    return sys::kErrNone;
  }

  int Close() override { return file_ ? file_->Sync() : sys::kErrNone; }

 private:
  std::unique_ptr<sys::FileSystem> folder_;
  std::string port_;
  int64_t opened_;
  int& counter_;
  std::unique_ptr<sys::File> file_;
  uint64_t end_ = 0;
};

}  // namespace

PageFormat PageFormatOf(const JobFormat& job, PaperSize reportPaper, PaperSize labelPaper) {
  PageFormat format;
  format.PrinterType = job.PrinterType;
  format.Paper = job.Labels ? labelPaper : reportPaper;
  format.LabelLines = job.LabelLines > 0 ? job.LabelLines : kDefaultLabelLines;
  return format;
}

std::unique_ptr<PrinterPort> MakeRenderJob(const PageFormat& format,
                                           std::unique_ptr<PrinterPort> destination) {
  return std::make_unique<RenderJob>(format, std::move(destination));
}

std::unique_ptr<PrinterPort> MakePdfFileJob(std::unique_ptr<sys::FileSystem> folder,
                                            const std::string& port, int64_t opened,
                                            int& counter) {
  return std::make_unique<PdfFileJob>(std::move(folder), port, opened, counter);
}

std::string PdfFileName(const std::string& port, int64_t opened, int counter) {
  const time_t t = static_cast<time_t>(opened);
  struct tm local {};
  localtime_r(&t, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d-%03d.pdf", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                counter);
  return port + stamp;
}

int OpenPdfFolder(const std::string& path, std::unique_ptr<sys::FileSystem>& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == EACCES ? sys::kErrPermissionDenied : sys::kErrPathNotFound;
  }
  if (!S_ISDIR(st.st_mode)) return sys::kErrPathFileAccess;
  out = sys::MakePosixFileSystem(path);
  return sys::kErrNone;
}

}  // namespace shiplog::printer
