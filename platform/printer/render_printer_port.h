// Rendering destinations: a job whose bytes are laid out as printed pages (page_layout.h) and
// rendered to a PDF (pdf_render.h) when it is closed, the PDF then going to a destination job,
// one file in a folder of PDF files or a CUPS job in PDF format. Owns the gathering of a job into
// one document (DocumentJob, the ZPL job's too), its rendering and the naming of the PDF files;
// the destinations own their delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer/page_layout.h"
#include "platform/printer/printer_port.h"
#include "platform/system/file_system.h"

namespace shiplog::printer {

// The page format of a job on a rendering port: the job's printer type, `labelPaper` (label
// pages, or 4 x 6 label pages, of the label height) for the label printer's jobs, else
// `reportPaper` (the port map's letter or a4).
PageFormat PageFormatOf(const JobFormat& job, PaperSize reportPaper,
                        PaperSize labelPaper = PaperSize::Label);

// A job that takes every piece (0 always) and at Close makes one document of them
// (MakeDocument, once) and sends it to the destination as one piece, then closes it. A job of no
// bytes closes the destination without sending anything. A document that cannot be made is 57
// (Device I/O error), the bytes kept for the next Close. A destination that fails keeps its
// error for Close, which may be tried again: the document is sent again only when the
// destination did not take it.
class DocumentJob : public PrinterPort {
 public:
  explicit DocumentJob(std::unique_ptr<PrinterPort> destination);
  int Write(std::string_view bytes) override;
  int Close() override;

 protected:
  // Makes the document of the job's bytes (at least one): true, or false when it cannot be.
  virtual bool MakeDocument(const std::string& bytes, std::string& document) = 0;
  // The bytes written until the document is made (a barcode mark's offset), and whether it is.
  size_t Written() const { return bytes_.size(); }
  bool Made() const { return made_; }

 private:
  std::unique_ptr<PrinterPort> destination_;
  std::string bytes_;  // the job's bytes until the document is made
  std::string document_;
  bool made_ = false, sent_ = false;
};

// A DocumentJob that at Close lays the bytes out in `format` with the barcodes it was given
// (Barcode: each at the job's byte count then; barcode.h encodes them), renders them and sends
// the PDF to `destination`. A PDF that cannot be rendered is 57 (Device I/O error).
std::unique_ptr<PrinterPort> MakeRenderJob(const PageFormat& format,
                                           std::unique_ptr<PrinterPort> destination);

// One PDF file in `folder`, named "PORT-YYYYMMDD-HHMMSS-NNN.pdf": the port, the date and time
// `opened` (local time) and the first counter from `counter` up whose name the folder does not
// hold yet (counter is left after it). The file is made at the first Write, which writes at
// its start; the same piece sent again after a failure overwrites what part of it got through.
// Close makes the file durable (a sync). No Write, no file. Errors are the folder's run-time
// error numbers as the spool gives them (61 disk full, 70 permission denied, 75, 57 ...).
std::unique_ptr<PrinterPort> MakePdfFileJob(std::unique_ptr<sys::FileSystem> folder,
                                            const std::string& port, int64_t opened,
                                            int& counter);

// The file name of that job for a counter ("LPT1-20261221-032501-001.pdf").
std::string PdfFileName(const std::string& port, int64_t opened, int counter);

// The folder `path` (absolute, from the port map) as a directory of files: 0 and the folder,
// 76 (Path not found) when there is no such folder, 75 when it is no folder.
int OpenPdfFolder(const std::string& path, std::unique_ptr<sys::FileSystem>& out);

}  // namespace shiplog::printer
