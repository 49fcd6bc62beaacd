// The render command: the spool file read whole, laid out, painted, written to OUT.
#include "tools/files/render_command.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "data/chart_files.h"
#include "platform/printer/barcode.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_render.h"
#include "platform/recman/engine_setting.h"
#include "platform/system/bounded_read.h"
#include "platform/system/file_services.h"
#include "platform/system/record_file.h"
#include "platform/system/runtime_errors.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

// A spool file larger than this is no one print job's worth of pages. The limit holds on the
// bytes read, so a device or a FIFO given as FILE cannot fill the memory.
constexpr size_t kMaxSpoolBytes = 256LL * 1024 * 1024;

int Fail(std::ostream& err, int code, const std::string& why) {
  err << "shiplog-files: render: " << why << "\n";
  return code;
}

bool ParseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::stoi(text);
  return value >= low && value <= high;
}

// The characters of one line printed in one pitch, as text: each at its cell counted from the
// first of them, blanks where none prints.
std::vector<std::string> PitchTexts(const std::vector<const printer::PlacedChar*>& line) {
  std::map<float, std::vector<const printer::PlacedChar*>> byAdvance;
  for (const printer::PlacedChar* c : line) byAdvance[c->Advance].push_back(c);
  std::vector<std::string> texts;
  for (auto& [advance, chars] : byAdvance) {
    std::stable_sort(chars.begin(), chars.end(),
                     [](const printer::PlacedChar* a, const printer::PlacedChar* b) { return a->X < b->X; });
    std::string text;
    for (const printer::PlacedChar* c : chars) {
      const long cell = std::lround((c->X - chars.front()->X) / advance);
      if (cell < 0 || cell > 1000) continue;
      if (static_cast<size_t>(cell) >= text.size()) text.resize(static_cast<size_t>(cell) + 1, ' ');
      text[static_cast<size_t>(cell)] = static_cast<char>(c->Code);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// `count` cells of `text` from `at`, blanks past its end, trailing blanks dropped.
std::string CellsAt(const std::string& text, size_t at, size_t count) {
  std::string cells = at < text.size() ? text.substr(at, count) : "";
  while (!cells.empty() && cells.back() == ' ') cells.pop_back();
  return cells;
}

}  // namespace

std::vector<printer::BarcodeAnchor> PrintedBarcodes(const printer::PageLayout& layout, printer::PaperSize paper) {
  constexpr size_t kReferenceCells = 11;  // the log book's reference number, as printed
  constexpr std::string_view kBoxLine = "*  PKG ID #", kTagLine = "PKG ID ", kPickup = "PICKUP RECORD ";
  const bool labelPaper = printer::IsLabelPaper(paper);
  std::vector<printer::BarcodeAnchor> anchors;
  auto add = [&](size_t page, int line, const std::string& data) {
    printer::BarcodeSymbol symbol;
    if (data.empty() || !printer::EncodeCode128(data, symbol)) return;
    anchors.push_back({page, std::max(line, 0), std::move(symbol)});
  };
  for (size_t p = 0; p < layout.Pages.size(); ++p) {
    std::map<int, std::vector<const printer::PlacedChar*>> lines;
    for (const printer::PlacedChar& c : layout.Pages[p].Chars) lines[c.Line].push_back(&c);
    std::map<int, std::vector<std::string>> texts;
    bool manifestPageOne = false;
    for (const auto& [line, chars] : lines) {
      texts[line] = PitchTexts(chars);
      for (const std::string& text : texts[line]) {
        if (text.size() >= 7 && text.compare(text.size() - 7, 7, "PAGE  1") == 0) manifestPageOne = true;
      }
    }
    for (const auto& [line, pitchTexts] : texts) {
      for (const std::string& text : pitchTexts) {
        if (const size_t at = text.find(kBoxLine); at != std::string::npos) {
          // A label box: the number's 11 cells, a blank and the box's "*".
          if (text.compare(at + kBoxLine.size() + kReferenceCells, 2, " *") == 0) {
            add(p, labelPaper ? 0 : line - 3, CellsAt(text, at + kBoxLine.size(), kReferenceCells));
          }
        } else if (text.rfind(kTagLine, 0) == 0 && pitchTexts.size() == 1) {
          // A COD tag: the line begins with "PKG ID ", then the number's 11 cells.
          add(p, line - 1, CellsAt(text, kTagLine.size(), kReferenceCells));
        } else if (const size_t pickup = text.find(kPickup); manifestPageOne && pickup != std::string::npos) {
          std::string digits;
          for (char c : text.substr(pickup + kPickup.size())) {
            if (c == ' ') continue;
            if (c < '0' || c > '9') {
              digits.clear();
              break;
            }
            digits += c;
          }
          add(p, 0, digits);
        }
      }
    }
  }
  std::stable_sort(anchors.begin(), anchors.end(), [](const printer::BarcodeAnchor& a, const printer::BarcodeAnchor& b) {
    return a.Page != b.Page ? a.Page < b.Page : a.Line < b.Line;
  });
  return anchors;
}

int RenderPrinterTypeIn(const std::string& directory, printer::PaperSize paper, std::string& note) {
  note.clear();
  const std::string fallback = "; the bytes are read as printer type " + std::to_string(kRenderDefaultType) +
                               " (Epson)";
  recman::Site site = recman::OpenSite(directory);
  if (!site.Problem.empty()) {
    note = "the printer setup cannot be read: " + site.Problem + fallback;
    return kRenderDefaultType;
  }
  const char* name = data::kPrinterSetupFileName;
  if (sys::FileExists(*site.Files, name) == 0) return kRenderDefaultType;  // not a data directory
  std::unique_ptr<sys::FixedRecordFile> file;
  data::PrinterSetup setup{};
  int rc = sys::FixedRecordFile::Open(*site.Files, name, sizeof setup, false, file);
  if (rc == sys::kErrNone) rc = file->Read(1, &setup);
  if (rc != sys::kErrNone) {
    note = std::string(name) + " cannot be read (" + sys::RuntimeErrorText(rc) + ")" + fallback;
    return kRenderDefaultType;
  }
  const int type = printer::IsLabelPaper(paper) ? setup.LabelPrinterType : setup.StandardPrinterType;
  if (type < 0 || type > 4) {
    note = std::string(name) + " holds printer type " + std::to_string(type) + ", not 0 to 4" + fallback;
    return kRenderDefaultType;
  }
  return type;
}

std::string RenderUsageText() {
  return "  render FILE OUT [--type N] [--page letter|a4|label|label4x6] [--label-lines N]\n"
         "         [--png[=PAGE]] [--dpi N]\n"
         "                        the printed pages of spool file FILE as a PDF in OUT, or one\n"
         "                        page (default 1) as a PNG of --dpi dots an inch (default 150);\n"
         "                        --type is the printer type the bytes are for (0-4; default\n"
         "                        the printer setup's in a data directory, else 1 Epson),\n"
         "                        --label-lines the label height of label pages (default 36,\n"
         "                        6 inches); labels, COD tags and manifests carry their\n"
         "                        barcodes; FILE and OUT are paths\n";
}

int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  printer::PageFormat format;
  bool typeGiven = false;
  bool png = false;
  int pngPage = 1;
  int dotsPerInch = static_cast<int>(printer::kPngDotsPerInch);
  // An option's value: "--opt VALUE" or "--opt=VALUE".
  auto value = [&](size_t& i, const std::string& name, std::string& v) {
    const std::string& a = args[i];
    if (a == name) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    }
    v = a.substr(name.size() + 1);
    return true;
  };
  auto is = [](const std::string& a, const std::string& name) {
    return a == name || a.rfind(name + "=", 0) == 0;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--help") {
      out << "usage: shiplog-files render FILE OUT [OPTIONS]\n" << RenderUsageText();
      return kExitOk;
    }
    if (is(a, "--type")) {
      if (!value(i, "--type", v) || !ParseNumber(v, 0, 4, format.PrinterType)) {
        return Fail(err, kExitUsage, "--type needs a printer type 0 to 4");
      }
      typeGiven = true;
    } else if (is(a, "--page")) {
      if (!value(i, "--page", v) || !printer::ParsePaperSize(v, format.Paper)) {
        return Fail(err, kExitUsage, "--page needs letter, a4, label or label4x6");
      }
    } else if (is(a, "--label-lines")) {
      if (!value(i, "--label-lines", v) || !ParseNumber(v, 1, 999, format.LabelLines)) {
        return Fail(err, kExitUsage, "--label-lines needs a number of lines 1 to 999");
      }
    } else if (is(a, "--dpi")) {
      if (!value(i, "--dpi", v) || !ParseNumber(v, 72, 1200, dotsPerInch)) {
        return Fail(err, kExitUsage, "--dpi needs a number of dots an inch 72 to 1200");
      }
    } else if (a == "--png") {
      png = true;
    } else if (a.rfind("--png=", 0) == 0) {
      png = true;
      if (!ParseNumber(a.substr(6), 1, 999999, pngPage)) {
        return Fail(err, kExitUsage, "--png= needs a page number");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(err, kExitUsage, "unknown option \"" + a + "\"");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Fail(err, kExitUsage, "needs FILE and OUT");
  const std::string& from = positional[0];
  const std::string& to = positional[1];

  std::string bytes;
  switch (sys::ReadFileAtMost(from, kMaxSpoolBytes, bytes)) {
    case sys::BoundedReadResult::Ok: break;
    case sys::BoundedReadResult::TooLarge: return Fail(err, kExitFile, from + ": larger than 256 MiB");
    case sys::BoundedReadResult::CannotRead: return Fail(err, kExitFile, from + ": cannot be read");
  }

  if (!typeGiven) {
    std::string note;
    format.PrinterType = RenderPrinterTypeIn(".", format.Paper, note);
    if (!note.empty()) err << "shiplog-files: render: " << note << "\n";
  }
  printer::PageLayout layout = printer::LayOutPages(bytes, format);
  // A spool file keeps no barcode marks: the numbers are read back from the printed text.
  printer::PlaceBarcodes(layout, PrintedBarcodes(layout, format.Paper));
  // No page is no document: OUT is left as it was rather than given a blank page.
  if (layout.Pages.empty()) return Fail(err, kExitProblems, from + ": no printed pages, nothing written");
  std::string document, why;
  if (png) {
    if (static_cast<size_t>(pngPage) > layout.Pages.size()) {
      return Fail(err, kExitUsage, from + " has " + std::to_string(layout.Pages.size()) +
                                       " pages, no page " + std::to_string(pngPage));
    }
    if (!printer::RenderPng(layout, static_cast<size_t>(pngPage - 1), document, why, dotsPerInch)) {
      return Fail(err, kExitFile, why);
    }
  } else if (!printer::RenderPdf(layout, document, why)) {
    return Fail(err, kExitFile, why);
  }
  std::ofstream file(to, std::ios::binary | std::ios::trunc);
  file.write(document.data(), static_cast<std::streamsize>(document.size()));
  file.close();
  if (!file) return Fail(err, kExitFile, to + ": cannot be written");
  if (png) {
    out << to << ": page " << pngPage << " of " << layout.Pages.size() << "\n";
  } else {
    out << to << ": " << layout.Pages.size() << (layout.Pages.size() == 1 ? " page" : " pages")
        << " (" << printer::PaperSizeName(format.Paper) << ")\n";
  }
  return kExitOk;
}

}  // namespace shiplog::files
