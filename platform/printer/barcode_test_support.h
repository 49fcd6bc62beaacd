// Test support for the printed barcodes: zbar's zbarimg (Debian package zbar-tools) reads the
// barcodes of a PNG image back, poppler's pdftoppm draws a PDF's page as one, and the check that
// no barcode covers a printed character. Tests only; runs both without a shell (RunTool of
// pdf_test_support.h), on files in a temporary directory of their own.
#pragma once

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/printer/barcode.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::printer::testing {

inline constexpr const char* kZbarImg = "/usr/bin/zbarimg";
inline constexpr const char* kNoZbarImg = "zbarimg is not installed (zbar-tools; scripts/ensure-deps.sh test)";

inline bool HaveZbarImg() { return ::access(kZbarImg, X_OK) == 0; }

// The data of every barcode zbarimg finds in `png`, one entry a symbol; empty when it finds none.
inline std::vector<std::string> ReadBarcodes(const std::string& png) {
  std::vector<std::string> found;
  sys::TempDir tmp(false, "shiplog-zbar");
  if (tmp.path().empty()) return found;
  const std::string in = tmp.File("in.png"), out = tmp.File("out.txt");
  std::ofstream(in, std::ios::binary) << png;
  // Any exit status: zbarimg's is 4 when it finds no barcode. Its stderr is dropped: it talks of
  // D-Bus there on a machine without one.
  if (RunTool(kZbarImg, {"-q", "--raw", "-Sdisable", "-Scode128.enable", in}, out) < 0) return found;
  std::ifstream file(out, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    found.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

inline constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";

inline bool HavePdfToPpm() { return ::access(kPdfToPpm, X_OK) == 0; }

// Page 1 of `pdf` as a PNG at `dotsPerInch`, drawn by poppler's pdftoppm (poppler-utils), as a
// printer's driver would rasterize it; empty when it cannot.
inline std::string RasterizedPdf(const std::string& pdf, int dotsPerInch) {
  sys::TempDir tmp(false, "shiplog-ppm");
  if (tmp.path().empty()) return "";
  const std::string in = tmp.File("in.pdf"), out = tmp.File("out");
  std::ofstream(in, std::ios::binary) << pdf;
  const std::string dpi = std::to_string(dotsPerInch);
  if (RunTool(kPdfToPpm, {"-q", "-png", "-singlefile", "-r", dpi, in, out}) != 0) return "";
  std::ifstream file(out + ".png", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The mark of `data` at `offset` of a job's bytes, encoded.
inline BarcodeMark MarkOf(size_t offset, const std::string& data) {
  BarcodeMark mark{offset, {}};
  EncodeCode128(data, mark.Symbol);
  return mark;
}

// What of the page a barcode's box covers that it must not: a description of the first printed
// character or other barcode under it, or of the paper's edge it passes; empty when none.
inline std::string Covered(const PageLayout& layout, const Page& page, const PlacedBarcode& b) {
  const double left = b.X, right = b.X + b.Width(), top = b.Y, bottom = b.Y + b.Height();
  if (left < -1e-6 || right > layout.Width + 1e-6 || top < -1e-6 || bottom > PageHeight(layout, page) + 1e-6) {
    return "the paper's edge";
  }
  for (const PlacedChar& c : page.Chars) {
    const double cl = (layout.MarginLeft + c.X) * layout.Scale, cr = cl + c.Advance * layout.Scale;
    const double ct = (layout.MarginTop + c.Line * kLineHeight) * layout.Scale, cb = ct + kLineHeight * layout.Scale;
    if (cl < right - 1e-6 && cr > left + 1e-6 && ct < bottom - 1e-6 && cb > top + 1e-6) {
      return std::string("'") + static_cast<char>(c.Code) + "' on line " + std::to_string(c.Line);
    }
  }
  for (const PlacedBarcode& o : page.Barcodes) {
    if (&o == &b) continue;
    if (o.X < right && o.X + o.Width() > left && o.Y < bottom && o.Y + o.Height() > top) {
      return "the barcode of " + o.Symbol.Data;
    }
  }
  return "";
}

}  // namespace shiplog::printer::testing
