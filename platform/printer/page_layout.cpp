// The printer's bytes interpreted into placed characters, page by page.
#include "platform/printer/page_layout.h"

#include <array>
#include <cctype>

#include "platform/printer/printer_codes.h"

namespace shiplog::printer {
namespace {

constexpr char kCr = '\r', kLf = '\n', kFf = '\f', kEsc = '\x1b';

// The printer's state while the bytes go by.
class Layouter {
 public:
  Layouter(const PageFormat& format, PageLayout& layout) : format_(format), layout_(layout) {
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

 private:
  // Lays the bytes out from `i` to the end, or until a page has to be laid out again.
  void RunFrom(std::string_view bytes, size_t& i) {
    while (i < bytes.size()) {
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
      if (layout_.MarginLeft + x_ + advance <= layout_.Width + 0.01) {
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

  // Something reached the page: a form feed now ends it.
  void Reach() { reached_ = true; }

  void EndPage() {
    page_.FirstByte = start_.Byte;
    layout_.Pages.push_back(std::move(page_));
    page_ = Page{};
    line_ = 0;
    reached_ = false;
  }

  const PageFormat& format_;
  PageLayout& layout_;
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
  }
  layout.MarginLeft = layout.MarginTop = kPageMargin;
  layout.LinesPerPage = static_cast<int>((layout.Height - 2 * kPageMargin) / kLineHeight);
  return layout;
}

PageLayout LayOutPages(std::string_view bytes, const PageFormat& format) {
  PageLayout layout = EmptyLayout(format);
  Layouter(format, layout).Run(bytes);
  return layout;
}

}  // namespace shiplog::printer
