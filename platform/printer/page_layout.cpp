// The printer's bytes interpreted into placed characters, page by page.
#include "platform/printer/page_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/printer/printer_codes.h"

namespace shiplog::printer {
namespace {

constexpr char kCr = '\r', kLf = '\n', kFf = '\f', kEsc = '\x1b';

// The printer's state while the bytes go by.
class Layouter {
 public:
  Layouter(const PageFormat& format, PageLayout& layout, const std::vector<BarcodeMark>& marks)
      : format_(format), layout_(layout), marks_(marks), anchored_(marks.size(), kNotAnchored) {
    for (PrinterPurpose p : kPrinterPurposes) {
      std::string_view s = ControlSequence(format.PrinterType, p);
      sequences_[static_cast<size_t>(p)] = s;
      if (!s.empty()) startsSequence_[static_cast<unsigned char>(s[0])] = true;
    }
  }

  void Run(std::string_view bytes) {
    size_t i = 0;
    for (;;) {
      RunFrom(bytes, i);
      const bool last = reached_ || (!bytes.empty() && layout_.Pages.empty());
      if (last && !FinishPage(i, i)) continue;  // the last page again, condensed
      return;
    }
  }

  // The marks that a printed line followed, where those lines begin, in the marks' order.
  std::vector<BarcodeAnchor> Anchors() const {
    std::vector<BarcodeAnchor> anchors;
    for (size_t k = 0; k < marks_.size(); ++k) {
      if (anchored_[k].first == kNotAnchored.first) continue;
      anchors.push_back({anchored_[k].first, anchored_[k].second, marks_[k].Symbol});
    }
    return anchors;
  }

 private:
  // Lays the bytes out from `i` to the end, or until a page has to be laid out again.
  void RunFrom(std::string_view bytes, size_t& i) {
    while (i < bytes.size()) {
      while (nextMark_ < marks_.size() && marks_[nextMark_].Offset <= i) pending_.push_back(nextMark_++);
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (startsSequence_[c]) {
        if (size_t n = MatchSequence(bytes, i); n > 0) {
          i += n;
          continue;
        }
      }
      if (c == kCr) {
        x_ = 0;
      } else if (c == kLf) {
        Reach();
        if (++line_ >= layout_.LinesPerPage && !FinishPage(i, i + 1)) continue;
      } else if (c == kFf) {
        x_ = 0;
        if (reached_ && !FinishPage(i, i + 1)) continue;
      } else if (c == kEsc) {
        i += UnknownEscapeLength(bytes, i);
        continue;
      } else if (c >= 0x20 && c != 0x7f) {
        Print(c);
      }
      ++i;
    }
  }

  // The length of the type's control sequence at `i`, 0 when none starts there. The longest
  // match wins (none of the table's sequences is a prefix of another, but a table may change).
  size_t MatchSequence(std::string_view bytes, size_t i) {
    size_t best = 0;
    int purpose = -1;
    for (size_t p = 0; p < sequences_.size(); ++p) {
      std::string_view s = sequences_[p];
      if (!s.empty() && s.size() > best && bytes.substr(i, s.size()) == s) {
        best = s.size();
        purpose = static_cast<int>(p);
      }
    }
    if (purpose < 0) return 0;
    switch (static_cast<PrinterPurpose>(purpose)) {
      case PrinterPurpose::NormalPitch: condensed_ = false; break;
      case PrinterPurpose::CondensedPitch: condensed_ = true; break;
      case PrinterPurpose::DoubleWidthOn: condensed_ = false, double_ = true; break;
      case PrinterPurpose::DoubleWidthOff: condensed_ = false, double_ = false; break;
    }
    return best;
  }

  // An escape sequence the printer type does not send: skipped whole, so that its bytes do not
  // print. PCL: ESC, a parameter character '!' to '/', then up to a capital letter (or the end).
  // Others (Epson, Okidata): ESC and its command byte.
  static size_t UnknownEscapeLength(std::string_view bytes, size_t i) {
    size_t j = i + 1;
    if (j < bytes.size() && bytes[j] >= '!' && bytes[j] <= '/') {
      for (++j; j < bytes.size(); ++j) {
        const char c = bytes[j];
        if (c >= 'A' && c <= 'Z') return j + 1 - i;
        if (static_cast<unsigned char>(c) < 0x20) return j - i;  // a broken sequence: stop
      }
      return j - i;
    }
    return j < bytes.size() ? 2 : 1;
  }

  void Print(unsigned char c) {
    Reach();
    const bool narrow = condensed_ || squeezed_;
    const float advance = static_cast<float>((narrow ? kCondensedAdvance : kNormalAdvance) *
                                             (double_ ? 2 : 1));
    if (c != ' ') {
      if (layout_.MarginLeft + x_ + advance <= layout_.Width / layout_.Scale + 0.01) {
        page_.Chars.push_back({line_, x_, advance, c});
      } else if (!condensed_) {
        overflow_ = true;  // lost in normal pitch: the page is laid out again condensed
      }
    }
    x_ += advance;
  }

  // The page is done: `i` is the byte that ended it, `next` where the next page starts. A page
  // on which a character printed in normal pitch went past the right edge (a 132-column report
  // for a printer type that sends no pitch sequences) is laid out once more from its start with
  // normal pitch at the condensed advance, as an operator would switch the printer to condensed
  // for it; then false, and `i` is the page's first byte. Else the page is kept: true.
  bool FinishPage(size_t& i, size_t next) {
    if (overflow_ && !squeezed_) {
      // The marks are anchored again as the page's bytes go by once more: those before its
      // first byte that reached this page wait for its first line again.
      const size_t page = layout_.Pages.size();
      pending_.clear();
      for (size_t k = 0; k < marks_.size(); ++k) {
        if (anchored_[k].first == page) {
          anchored_[k] = kNotAnchored;
          if (marks_[k].Offset < start_.Byte) pending_.push_back(k);
        }
      }
      nextMark_ = static_cast<size_t>(
          std::lower_bound(marks_.begin(), marks_.end(), start_.Byte,
                           [](const BarcodeMark& m, size_t b) { return m.Offset < b; }) -
          marks_.begin());
      for (size_t k = nextMark_; k < marks_.size(); ++k) anchored_[k] = kNotAnchored;
      i = start_.Byte;
      condensed_ = start_.Condensed;
      double_ = start_.Double;
      x_ = start_.X;
      line_ = 0;
      reached_ = false;
      page_ = Page{};
      squeezed_ = true;
      overflow_ = false;
      return false;
    }
    EndPage();
    squeezed_ = overflow_ = false;
    start_ = {next, condensed_, double_, x_};
    return true;
  }

  // Something reached the page: a form feed now ends it, and the marks waiting for a line are
  // anchored on this one.
  void Reach() {
    reached_ = true;
    for (size_t k : pending_) anchored_[k] = {layout_.Pages.size(), line_};
    pending_.clear();
  }

  void EndPage() {
    page_.FirstByte = start_.Byte;
    layout_.Pages.push_back(std::move(page_));
    page_ = Page{};
    line_ = 0;
    reached_ = false;
  }

  static constexpr std::pair<size_t, int> kNotAnchored = {SIZE_MAX, 0};

  const PageFormat& format_;
  PageLayout& layout_;
  const std::vector<BarcodeMark>& marks_;          // by offset
  std::vector<std::pair<size_t, int>> anchored_;  // each mark's page and line
  std::vector<size_t> pending_;                   // marks passed, waiting for a line
  size_t nextMark_ = 0;
  std::array<std::string_view, std::size(kPrinterPurposes)> sequences_;
  std::array<bool, 256> startsSequence_{};  // the first bytes of the type's sequences
  Page page_;
  int line_ = 0;
  float x_ = 0;
  bool condensed_ = false, double_ = false, reached_ = false;
  bool squeezed_ = false;  // this page is laid out with normal pitch condensed
  bool overflow_ = false;  // a character in normal pitch went past the edge on this page
  // Where the page being laid out began: its first byte and the printer's state there.
  struct PageStart {
    size_t Byte = 0;
    bool Condensed = false, Double = false;
    float X = 0;
  } start_;
};

}  // namespace

bool ParsePaperSize(std::string_view word, PaperSize& paper) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "letter") {
    paper = PaperSize::Letter;
  } else if (lower == "a4") {
    paper = PaperSize::A4;
  } else if (lower == "label") {
    paper = PaperSize::Label;
  } else if (lower == "label4x6") {
    paper = PaperSize::Label4x6;
  } else {
    return false;
  }
  return true;
}

const char* PaperSizeName(PaperSize paper) {
  switch (paper) {
    case PaperSize::Letter: return "letter";
    case PaperSize::A4: return "a4";
    case PaperSize::Label: return "label";
    case PaperSize::Label4x6: return "label4x6";
  }
  return "letter";
}

PageLayout EmptyLayout(const PageFormat& format) {
  PageLayout layout;
  switch (format.Paper) {
    case PaperSize::Letter:
      layout.Width = 8.5 * kPointsPerInch, layout.Height = 11 * kPointsPerInch;
      break;
    case PaperSize::A4:
      layout.Width = 595, layout.Height = 842;
      break;
    case PaperSize::Label: {
      const int lines = format.LabelLines > 0 ? format.LabelLines : kDefaultLabelLines;
      layout.Width = kLabelPageWidth, layout.Height = lines * kLineHeight;
      layout.LinesPerPage = lines;
      return layout;
    }
    case PaperSize::Label4x6: {
      const int lines = format.LabelLines > 0 ? format.LabelLines : kDefaultLabelLines;
      layout.Width = kLabel4x6Width, layout.Height = kLabel4x6Height;
      layout.Scale = kLabel4x6Scale;
      layout.LinesPerPage = std::min(lines, BarcodeRows(layout));
      return layout;
    }
  }
  layout.MarginLeft = layout.MarginTop = kPageMargin;
  layout.LinesPerPage = static_cast<int>((layout.Height - 2 * kPageMargin) / kLineHeight);
  return layout;
}

PageLayout LayOutPages(std::string_view bytes, const PageFormat& format,
                       const std::vector<BarcodeMark>& marks) {
  PageLayout layout = EmptyLayout(format);
  std::vector<BarcodeMark> byOffset = marks;
  std::stable_sort(byOffset.begin(), byOffset.end(),
                   [](const BarcodeMark& a, const BarcodeMark& b) { return a.Offset < b.Offset; });
  Layouter layouter(format, layout, byOffset);
  layouter.Run(bytes);
  if (!byOffset.empty()) PlaceBarcodes(layout, layouter.Anchors());
  return layout;
}

int BarcodeRows(const PageLayout& layout) {
  const double row = kLineHeight * layout.Scale;
  const double usable = layout.Height - 2 * layout.MarginTop * layout.Scale;
  return std::max(layout.LinesPerPage, static_cast<int>(std::floor(usable / row + 1e-6)));
}

namespace {

// A span of page points across, [From, To).
struct Span {
  double From = 0, To = 0;
};

// Finding room on one page: what each row holds, as spans of page points.
class FreeArea {
 public:
  FreeArea(const PageLayout& layout, const Page& page) : layout_(layout), page_(page) {
    rows_.resize(static_cast<size_t>(BarcodeRows(layout)));
    for (const PlacedChar& c : page.Chars) {
      if (c.Line < 0 || static_cast<size_t>(c.Line) >= rows_.size()) continue;
      const double from = (layout.MarginLeft + c.X) * layout.Scale;
      rows_[static_cast<size_t>(c.Line)].push_back({from, from + c.Advance * layout.Scale});
    }
  }

  double RowTop(int row) const { return (layout_.MarginTop + row * kLineHeight) * layout_.Scale; }
  int Rows() const { return static_cast<int>(rows_.size()); }

  // The box of `width` x `height` in rows [first, end): the top row that has room and the right
  // end of its rightmost gap. False when there is none.
  bool Find(int first, int end, double width, double height, double& x, double& y) const {
    const double row = kLineHeight * layout_.Scale;
    const int needed = std::max(1, static_cast<int>(std::ceil(height / row - 1e-9)));
    const double left = std::max(layout_.MarginLeft * layout_.Scale, kBarcodeEdge);
    const double right = layout_.Width - left;
    const double top0 = std::max(layout_.MarginTop * layout_.Scale, kBarcodeEdge);
    first = std::max(first, 0);
    end = std::min(end, Rows());
    for (int top = first; top + needed <= end; ++top) {
      std::vector<Span> taken;
      for (int r = top; r < top + needed; ++r) {
        taken.insert(taken.end(), rows_[static_cast<size_t>(r)].begin(), rows_[static_cast<size_t>(r)].end());
      }
      const double boxTop = RowTop(top), boxBottom = RowTop(top + needed);
      if (boxTop < top0 - 1e-6) continue;
      if (boxBottom > layout_.Height - top0 + 1e-6) break;
      for (const PlacedBarcode& b : page_.Barcodes) {
        if (b.Y < boxBottom && b.Y + b.Height() > boxTop) taken.push_back({b.X, b.X + b.Width()});
      }
      // The gaps between what the rows hold, from the right end leftwards.
      std::sort(taken.begin(), taken.end(), [](const Span& a, const Span& b) { return a.From < b.From; });
      std::vector<Span> gaps;
      double from = left;
      for (const Span& t : taken) {
        if (t.From > from) gaps.push_back({from, std::min(t.From, right)});
        from = std::max(from, t.To);
      }
      if (from < right) gaps.push_back({from, right});
      for (auto g = gaps.rbegin(); g != gaps.rend(); ++g) {
        double at = AlignedDown(g->To - width);
        if (at < g->From) at = AlignedUp(g->From);
        if (at + width > g->To + 1e-6) continue;
        x = at;
        y = AlignedUp(boxTop + (needed * row - height) / 2);
        return true;
      }
    }
    return false;
  }

  // `v` down to the dots of a 203 dpi printer, so that the bars cover whole dots.
  static double AlignedDown(double v) {
    const double dot = kPointsPerInch / kBarcodeDotsPerInch;
    return std::floor(v / dot + 1e-6) * dot;
  }
  static double AlignedUp(double v) {
    const double dot = kPointsPerInch / kBarcodeDotsPerInch;
    return std::ceil(v / dot - 1e-6) * dot;
  }

 private:
  const PageLayout& layout_;
  const Page& page_;
  std::vector<std::vector<Span>> rows_;
};

}  // namespace

void PlaceBarcodes(PageLayout& layout, const std::vector<BarcodeAnchor>& anchors) {
  for (size_t k = 0; k < anchors.size(); ++k) {
    const BarcodeAnchor& a = anchors[k];
    if (a.Symbol.Modules <= 0 || a.Page >= layout.Pages.size()) continue;
    // The mark's lines: to the next anchor's line, or to the end of the job.
    size_t lastPage = layout.Pages.size() - 1;
    int endLine = -1;  // on lastPage; -1 for every row
    if (k + 1 < anchors.size()) {
      lastPage = std::min(anchors[k + 1].Page, lastPage);
      if (anchors[k + 1].Page == lastPage) endLine = anchors[k + 1].Line;
    }
    PlacedBarcode placed{a.Symbol, 0, 0, kBarcodeBarHeight, false};
    bool found = false;
    for (double bars : {kBarcodeBarHeight, kBarcodeShortBarHeight}) {
      placed.BarHeight = bars;
      for (size_t p = a.Page; p <= lastPage && !found; ++p) {
        const FreeArea area(layout, layout.Pages[p]);
        const int first = p == a.Page ? a.Line : 0;
        const int end = p == lastPage && endLine >= 0 ? endLine : area.Rows();
        if (area.Find(first, end, placed.Width(), placed.Height(), placed.X, placed.Y)) {
          layout.Pages[p].Barcodes.push_back(placed);
          found = true;
        }
      }
      if (found) break;
    }
    if (found) continue;
    // No room anywhere: below the last line of a page made taller for it.
    Page& page = layout.Pages[a.Page];
    placed.BarHeight = kBarcodeBarHeight;
    placed.Below = true;
    placed.X = FreeArea::AlignedUp(std::max(layout.MarginLeft * layout.Scale, kBarcodeEdge));
    placed.Y = layout.Height + page.ExtraHeight;
    page.ExtraHeight += placed.Height();
    page.Barcodes.push_back(placed);
  }
}

}  // namespace shiplog::printer
