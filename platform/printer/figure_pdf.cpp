// Figure pages: the blocks flowed down letter pages twice, once to count the pages and once to
// paint them, so that every page's foot can say "page N of M".
#include "platform/printer/figure_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/printer/print_font.h"

namespace shiplog::printer {
namespace {

// The sizes of the pieces, in points.
constexpr double kTitleSize = 18, kTitleHeight = 28;
constexpr double kHeadingSize = 12, kHeadingHeight = 22;
constexpr double kLineSize = 9, kLineHeight = 12.5;
constexpr double kBlockTitleSize = 10.5, kBlockTitleHeight = 17;
constexpr double kRowSize = 8, kRowHeight = 11;
constexpr double kScaleSize = 7, kScaleHeight = 20;
constexpr double kFooterSize = 7.5;
constexpr double kTableCellGap = 2;  // characters between two columns
constexpr int kScaleMarks = 5;       // the scale's steps from 0 to its top

// A chart or table that has begun is not left with fewer rows than this on a page (unless that
// is all it has): a title with one row under it reads as a stray.
constexpr size_t kFewestRows = 4;

constexpr double kBottom = kFigurePageHeight - kFigureMargin;
constexpr double kContentWidth = kFigurePageWidth - 2 * kFigureMargin;

// The characters of a UTF-8 text: every cell of the monospaced font is one of them.
size_t Chars(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// A scale mark's value: whole numbers with a comma between groups of three digits, others with
// the decimals they need (at most two).
std::string ScaleText(double value) {
  char text[64];
  if (std::fabs(value - std::round(value)) < 1e-9) {
    std::snprintf(text, sizeof text, "%.0f", value);
    std::string digits = text, grouped;
    const size_t lead = digits[0] == '-' ? 1 : 0;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > lead && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    return grouped;
  }
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  return s;
}

// Lays the blocks out page after page; draws only when `cr` is given.
class Flow {
 public:
  Flow(cairo_t* cr, double advance, int pages, const std::string& footer)
      : cr_(cr), advance_(advance), pages_(pages), footer_(footer) {}

  void Run(const std::vector<FigureBlock>& blocks) {
    for (const FigureBlock& block : blocks) std::visit([this](const auto& b) { Place(b); }, block);
    EndPage();
  }

  int Pages() const { return page_; }

 private:
  double Width(const std::string& text, double size) const {
    return static_cast<double>(Chars(text)) * advance_ * size;
  }

  void Text(const std::string& text, double x, double baseline, double size) {
    if (!cr_ || text.empty()) return;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_font_size(cr_, size);
    cairo_move_to(cr_, x, baseline);
    cairo_show_text(cr_, text.c_str());
  }
  void TextRight(const std::string& text, double right, double baseline, double size) {
    Text(text, right - Width(text, size), baseline, size);
  }

  void Rule(double x0, double y0, double x1, double y1, double grey, double width) {
    if (!cr_) return;
    cairo_set_source_rgb(cr_, grey, grey, grey);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
  }

  void Box(double x, double y, double w, double h, double r, double g, double b) {
    if (!cr_ || w <= 0 || h <= 0) return;
    cairo_set_source_rgb(cr_, r, g, b);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  void EndPage() {
    if (!pageOpen_) return;
    const double baseline = kFigurePageHeight - kFigureMargin / 2;
    Text(footer_, kFigureMargin, baseline, kFooterSize);
    TextRight("page " + std::to_string(page_) + " of " + std::to_string(pages_),
              kFigurePageWidth - kFigureMargin, baseline, kFooterSize);
    if (cr_) cairo_show_page(cr_);
    pageOpen_ = false;
  }

  // Room for `height` points on the page, a new page when there is not.
  void Need(double height) {
    if (pageOpen_ && y_ + height <= kBottom) return;
    EndPage();
    ++page_;
    pageOpen_ = true;
    y_ = kFigureMargin;
  }
  // How many rows of `rowHeight` under `above` points fit on the page: a new page first when
  // fewer than kFewestRows of the `left` would.
  size_t RowsHere(double above, double below, double rowHeight, size_t left) {
    auto fit = [&] {
      const double room = kBottom - y_ - above - below;
      return room < rowHeight ? size_t{0} : static_cast<size_t>(room / rowHeight);
    };
    Need(above + below + rowHeight);
    size_t rows = fit();
    if (rows < std::min(left, kFewestRows) && y_ > kFigureMargin) {
      EndPage();
      Need(above + below + rowHeight);
      rows = fit();
    }
    return std::max<size_t>(1, std::min(rows, left));
  }

  // A line's size: `size`, or smaller for a text wider than the page.
  double Fitting(const std::string& text, double size) const {
    const double width = Width(text, size);
    return width > kContentWidth ? size * kContentWidth / width : size;
  }

  void Place(const FigureHeading& h) {
    const double size = h.Large ? kTitleSize : kHeadingSize;
    const double height = h.Large ? kTitleHeight : kHeadingHeight;
    // A heading keeps a few lines of what follows with it.
    Need(height + 3 * kLineHeight);
    Text(h.Text, kFigureMargin, y_ + height - 7, Fitting(h.Text, size));
    y_ += height;
  }

  void Place(const FigureLine& l) {
    Need(kLineHeight);
    Text(l.Text, kFigureMargin, y_ + kLineHeight - 3, Fitting(l.Text, kLineSize));
    y_ += kLineHeight;
  }

  void Place(const FigureGap& g) {
    if (pageOpen_) y_ = std::min(y_ + g.Height, kBottom);
  }

  void Place(const FigureChart& c) {
    double largest = 0;
    size_t labelChars = 0, valueChars = 0;
    for (const FigureBar& b : c.Bars) {
      largest = std::max(largest, b.Value);
      labelChars = std::max(labelChars, Chars(b.Label));
      valueChars = std::max(valueChars, Chars(b.ValueText));
    }
    const FigureScale scale = FigureScaleFor(largest, c.WholeNumbers);
    const double top = scale.Top;
    const double unitWidth = Width(c.Unit, kScaleSize);
    const double labelWidth = std::max(static_cast<double>(labelChars) * advance_ * kRowSize, unitWidth);
    const double x0 = kFigureMargin + labelWidth + 6;
    const double x1 = kFigurePageWidth - kFigureMargin - static_cast<double>(valueChars) * advance_ * kRowSize - 6;
    // A chart that fits on a page of its own is not cut in two: it begins on the next page
    // when the rest of this one is too short for it.
    const double whole = kBlockTitleHeight + kScaleHeight + static_cast<double>(c.Bars.size()) * kRowHeight;
    if (pageOpen_ && y_ + whole > kBottom && kFigureMargin + whole <= kBottom) EndPage();
    size_t done = 0;
    do {
      const size_t left = c.Bars.size() - done;
      const size_t rows = c.Bars.empty() ? 0 : RowsHere(kBlockTitleHeight, kScaleHeight, kRowHeight, left);
      if (c.Bars.empty()) Need(kBlockTitleHeight + kScaleHeight);
      Text(done == 0 ? c.Title : c.Title + " (continued)", kFigureMargin, y_ + kBlockTitleHeight - 5,
           kBlockTitleSize);
      const double rowsTop = y_ + kBlockTitleHeight;
      const double rowsBottom = rowsTop + static_cast<double>(rows) * kRowHeight;
      // The scale's marks as light lines behind the bars.
      for (int m = 0; m <= scale.Marks; ++m) {
        const double x = x0 + (x1 - x0) * m / scale.Marks;
        if (m > 0) Rule(x, rowsTop, x, rowsBottom, 0.85, 0.4);
        Rule(x, rowsBottom, x, rowsBottom + 3, 0, 0.6);
        const std::string mark = ScaleText(top * m / scale.Marks);
        Text(mark, x - Width(mark, kScaleSize) / 2, rowsBottom + 11, kScaleSize);
      }
      TextRight(c.Unit, x0 - 6, rowsBottom + 11, kScaleSize);
      for (size_t i = 0; i < rows; ++i) {
        const FigureBar& b = c.Bars[done + i];
        const double rowTop = rowsTop + static_cast<double>(i) * kRowHeight;
        const double length = (x1 - x0) * std::clamp(b.Value / top, 0.0, 1.0);
        TextRight(b.Label, x0 - 6, rowTop + 8, kRowSize);
        Box(x0, rowTop + 1.5, length, kRowHeight - 3, 0.27, 0.45, 0.70);
        Text(b.ValueText, x0 + length + 3, rowTop + 8, kRowSize);
      }
      // The axes: the bars' base and the scale's line.
      Rule(x0, rowsTop, x0, rowsBottom, 0, 0.8);
      Rule(x0, rowsBottom, x1, rowsBottom, 0, 0.8);
      y_ = rowsBottom + kScaleHeight;
      done += rows;
    } while (done < c.Bars.size());
  }

  void Place(const FigureTable& t) {
    size_t columns = t.Head.size();
    for (const auto& row : t.Rows) columns = std::max(columns, row.size());
    std::vector<size_t> widths(columns, 0);
    auto measure = [&](const std::vector<std::string>& row) {
      for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Chars(row[i]));
    };
    measure(t.Head);
    for (const auto& row : t.Rows) measure(row);
    double chars = 0;
    for (size_t w : widths) chars += static_cast<double>(w);
    chars += kTableCellGap * static_cast<double>(columns ? columns - 1 : 0);
    const double size = chars > 0 ? std::min(kRowSize + 0.5, kContentWidth / (chars * advance_)) : kRowSize;
    const double cell = advance_ * size;
    std::vector<double> lefts(columns);
    double x = kFigureMargin;
    for (size_t i = 0; i < columns; ++i) {
      lefts[i] = x;
      x += (static_cast<double>(widths[i]) + kTableCellGap) * cell;
    }
    auto drawRow = [&](const std::vector<std::string>& row, double rowTop) {
      for (size_t i = 0; i < row.size(); ++i) {
        const bool right = i < t.RightAligned.size() && t.RightAligned[i];
        if (right) {
          TextRight(row[i], lefts[i] + static_cast<double>(widths[i]) * cell, rowTop + 8, size);
        } else {
          Text(row[i], lefts[i], rowTop + 8, size);
        }
      }
    };
    const double tableRight = x - kTableCellGap * cell;
    size_t done = 0;
    do {
      const size_t left = t.Rows.size() - done;
      const size_t rows = t.Rows.empty() ? 0 : RowsHere(kBlockTitleHeight + kRowHeight + 2, 0, kRowHeight, left);
      if (t.Rows.empty()) Need(kBlockTitleHeight + kRowHeight + 2);
      Text(done == 0 ? t.Title : t.Title + " (continued)", kFigureMargin, y_ + kBlockTitleHeight - 5,
           kBlockTitleSize);
      double rowTop = y_ + kBlockTitleHeight;
      if (!t.Head.empty()) {
        drawRow(t.Head, rowTop);
        rowTop += kRowHeight;
        Rule(kFigureMargin, rowTop, tableRight, rowTop, 0, 0.6);
        rowTop += 2;
      }
      for (size_t i = 0; i < rows; ++i) {
        // Every other row shaded, so that a long row is followed by eye.
        if ((done + i) % 2 == 1) Box(kFigureMargin, rowTop, tableRight - kFigureMargin, kRowHeight, 0.93, 0.93, 0.93);
        drawRow(t.Rows[done + i], rowTop);
        rowTop += kRowHeight;
      }
      y_ = rowTop;
      done += rows;
    } while (done < t.Rows.size());
  }

  cairo_t* cr_;
  double advance_;  // the font's advance per point of size
  int pages_;
  const std::string& footer_;
  int page_ = 0;
  bool pageOpen_ = false;
  double y_ = kFigureMargin;
};

}  // namespace

FigureScale FigureScaleFor(double largest, bool wholeNumbers) {
  if (!(largest > 0)) return {1, wholeNumbers ? 1 : kScaleMarks};
  // The smallest round step that reaches the largest value in at most kScaleMarks steps.
  const double least = largest / kScaleMarks;
  double power = std::pow(10.0, std::floor(std::log10(least)));
  double step = 10 * power;
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    // A hair of tolerance, so that 300 / 5 is not taken for a shade above 60.
    if (m * power >= least * (1 - 1e-12)) {
      step = m * power;
      break;
    }
  }
  if (wholeNumbers) {
    if (step < 1) step = 1;
    if (step < 10 && step != std::floor(step)) step = 5;  // 2.5 is no count
  }
  const int marks = std::max(1, static_cast<int>(std::ceil(largest / step * (1 - 1e-12))));
  return {step * marks, marks};
}

bool RenderFigurePdf(const FigureDocument& document, std::string& pdf, std::string& why, int* pages) {
  pdf.clear();
  Surface surface(cairo_pdf_surface_create_for_stream(AppendToString, &pdf, kFigurePageWidth, kFigurePageHeight));
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "SHIPLOG");
  Context cr(cairo_create(surface.get()));
  if (Failed(cairo_status(cr.get()), why)) return false;
  SetPrintFontFace(cr.get());
  // The font's advance per point of size, from its own figures at a large size.
  cairo_set_font_size(cr.get(), 100);
  cairo_text_extents_t extents;
  cairo_text_extents(cr.get(), "0", &extents);
  const double advance = extents.x_advance > 0 ? extents.x_advance / 100 : 0.6;

  Flow count(nullptr, advance, 0, document.Footer);
  count.Run(document.Blocks);
  const int total = std::max(1, count.Pages());
  Flow paint(cr.get(), advance, total, document.Footer);
  paint.Run(document.Blocks);
  if (paint.Pages() == 0) cairo_show_page(cr.get());
  if (Failed(cairo_status(cr.get()), why)) return false;
  cr.reset();
  cairo_surface_finish(surface.get());
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  if (pages) *pages = total;
  return true;
}

}  // namespace shiplog::printer
