// Label pages as ZPL, and the job of a zpl port.
#include "platform/printer/zpl_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/cp437.h"
#include "platform/printer/render_printer_port.h"

namespace shiplog::printer {
namespace {

constexpr double kBarHeightInches = 0.5;      // a barcode's bars where there is room
constexpr double kMinBarHeightInches = 0.25;  // the least a scanner at the desk reads well
constexpr double kBarTextInches = 0.15;       // the text line the printer puts under the bars

// The label's geometry in dots for one printhead.
struct Geometry {
  explicit Geometry(int dpi)
      : DotsPerInch(ZplDotsPerInch(dpi)),
        DotsPerPoint(DotsPerInch / kPointsPerInch * kThermalLabelScale),
        Module(dpi == 300 ? 3 : 2) {}
  long Dots(double points) const { return std::lround(points * DotsPerPoint); }
  long InchDots(double inches) const { return std::lround(inches * DotsPerInch); }
  long LineTop(int line) const { return Dots(line * kLineHeight); }
  double DotsPerInch, DotsPerPoint;
  int Module;  // the narrowest bar, about a quarter millimetre
};

// Plain ASCII that means nothing to the printer inside field data (^ and ~ start commands, _ is
// the hex indicator of ^FH).
bool PlainFieldByte(uint8_t c) { return c > 0x20 && c < 0x7F && c != '^' && c != '~' && c != '_'; }

void AppendNumber(std::string& out, long n) {
  char buf[24];
  const int len = std::snprintf(buf, sizeof buf, "%ld", n);
  out.append(buf, static_cast<size_t>(len));
}

// One printed character's field: its code page 437 glyph, as hex of its UTF-8 when it is not
// plain ASCII.
void AppendCharField(std::string& out, long x, long y, uint8_t code) {
  out += "^FO";
  AppendNumber(out, x);
  out += ',';
  AppendNumber(out, y);
  if (PlainFieldByte(code)) {
    out += "^FD";
    out += static_cast<char>(code);
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    out += "^FH^FD";
    for (unsigned char b : Cp437ToUtf8(code)) {
      out += '_';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  out += "^FS\n";
}

// The data of a Code 128 field in subset B: the start code, then each byte as itself, the three
// bytes ZPL reads otherwise by their invocation codes, and bytes subset B has no code for left out.
std::string BarcodeFieldData(std::string_view data) {
  std::string out = ">:";
  for (char ch : data) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '>') {
      out += ">0";
    } else if (c == '^') {
      out += "><";
    } else if (c == '~') {
      out += ">=";
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    }
  }
  return out;
}

struct ZplBarcode {
  long Y = 0, BarHeight = 0;
  std::string Data;
};

struct LabelPlan {
  long Length = 0;  // ^LL
  long FreeTop = 0;  // where the next barcode may go
  std::vector<ZplBarcode> Barcodes;
};

}  // namespace

double ZplDotsPerInch(int dpi) { return (dpi == 300 ? 12.0 : 8.0) * 25.4; }

std::string JobToZpl(std::string_view bytes, const std::vector<ZplBarcodeMark>& marks,
                     const JobFormat& job, int dpi) {
  JobFormat labels = job;
  labels.Labels = true;
  const PageLayout layout = LayOutPages(bytes, PageFormatOf(labels, PaperSize::Letter));
  if (layout.Pages.empty()) return "";
  const Geometry g(dpi);
  const long width = static_cast<long>(kThermalLabelWidthInches * g.DotsPerInch);
  const long length = job.LabelLines > 0
                          ? static_cast<long>(job.LabelLines * kLineHeight * g.DotsPerPoint)
                          : static_cast<long>(kThermalLabelLengthInches * g.DotsPerInch);

  std::vector<LabelPlan> plans(layout.Pages.size());
  for (size_t p = 0; p < layout.Pages.size(); ++p) {
    int last = -1;
    for (const PlacedChar& c : layout.Pages[p].Chars) last = std::max(last, c.Line);
    plans[p].Length = length;
    plans[p].FreeTop = g.LineTop(last + 2);  // a line of space under the text
  }

  // The barcodes: each mark on the page its offset falls on, or a later page of its own.
  auto pageOf = [&](size_t offset) {
    size_t p = 0;
    while (p + 1 < layout.Pages.size() && layout.Pages[p + 1].FirstByte <= offset) ++p;
    return p;
  };
  const long barText = g.InchDots(kBarTextInches);
  const long barMin = g.InchDots(kMinBarHeightInches), barMax = g.InchDots(kBarHeightInches);
  for (size_t m = 0; m < marks.size(); ++m) {
    // A mark of nothing subset B can hold has no barcode: only its start code would print.
    if (BarcodeFieldData(marks[m].Data).size() <= 2) continue;
    const size_t first = pageOf(marks[m].Offset);
    size_t end = m + 1 < marks.size() ? pageOf(marks[m + 1].Offset) : layout.Pages.size();
    end = std::max(end, first + 1);
    ZplBarcode barcode{0, 0, marks[m].Data};
    size_t page = end - 1;
    for (size_t p = first; p < end; ++p) {
      const long room = plans[p].Length - plans[p].FreeTop - barText;
      if (room >= barMin) {
        page = p;
        barcode.BarHeight = std::min(room, barMax);
        break;
      }
    }
    LabelPlan& plan = plans[page];
    if (barcode.BarHeight == 0) {
      // No room anywhere: under the text all the same, the label as long as it then needs.
      barcode.BarHeight = barMin;
      plan.Length = std::max(plan.Length, plan.FreeTop + barMin + barText);
    }
    barcode.Y = plan.FreeTop;
    plan.FreeTop += barcode.BarHeight + barText + g.LineTop(1);
    plan.Barcodes.push_back(std::move(barcode));
  }

  std::string out;
  out.reserve(layout.Pages.size() * 4096);
  for (size_t p = 0; p < layout.Pages.size(); ++p) {
    out += "^XA\n^CI28\n^PW";
    AppendNumber(out, width);
    out += "\n^LL";
    AppendNumber(out, plans[p].Length);
    out += "\n^LH0,0\n";
    const long height = g.Dots(10.0);
    float advance = -1;
    for (const PlacedChar& c : layout.Pages[p].Chars) {
      if (c.Advance != advance) {
        advance = c.Advance;
        out += "^CF0,";
        AppendNumber(out, height);
        out += ',';
        AppendNumber(out, g.Dots(advance));
        out += '\n';
      }
      AppendCharField(out, g.Dots(c.X), g.LineTop(c.Line), c.Code);
    }
    for (const ZplBarcode& b : plans[p].Barcodes) {
      out += "^BY";
      AppendNumber(out, g.Module);
      out += "\n^FO";
      AppendNumber(out, kBarcodeQuietModules * g.Module);
      out += ',';
      AppendNumber(out, b.Y);
      out += "^BCN,";
      AppendNumber(out, b.BarHeight);
      out += ",Y,N^FD";
      out += BarcodeFieldData(b.Data);
      out += "^FS\n";
    }
    out += "^XZ\n";
  }
  return out;
}

namespace {

class ZplJob : public DocumentJob {
 public:
  ZplJob(const JobFormat& job, int dpi, std::unique_ptr<PrinterPort> destination)
      : DocumentJob(std::move(destination)), job_(job), dpi_(dpi) {}

  void Barcode(std::string_view data) override { marks_.push_back({Written(), std::string(data)}); }

 private:
  bool MakeDocument(const std::string& bytes, std::string& zpl) override {
    zpl = JobToZpl(bytes, marks_, job_, dpi_);
    return true;
  }

  JobFormat job_;
  int dpi_;
  std::vector<ZplBarcodeMark> marks_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeZplJob(const JobFormat& job, int dpi,
                                        std::unique_ptr<PrinterPort> destination) {
  return std::make_unique<ZplJob>(job, dpi, std::move(destination));
}

}  // namespace shiplog::printer
