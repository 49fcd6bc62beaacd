// The rendered PDF as a reader sees it: the words of a page of known text at both pitches and in
// double width where the grid puts them, one PDF page per laid-out page in the paper's size,
// and the PNG of one page.
#include "platform/printer/pdf_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/printer/pdf_test_support.h"
#include "platform/printer/printer_codes.h"

namespace shiplog::printer {
namespace {

using testing::FindWord;
using testing::PdfPage;

class PdfRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  }

  std::vector<PdfPage> Render(const std::string& bytes, const PageFormat& format) {
    std::string pdf, why;
    EXPECT_TRUE(RenderPdf(LayOutPages(bytes, format), pdf, why)) << why;
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    return testing::ReadPdfPages(pdf);
  }
};

// Where a word's glyphs start and how wide they are, against the grid: a glyph's ink sits within
// its cell, so its box starts at the cell and spans about its cells.
void ExpectAt(const PdfPage& page, const std::string& text, double x, int line, double advance) {
  const testing::PdfWord* w = FindWord(page, text);
  ASSERT_NE(w, nullptr) << text;
  EXPECT_NEAR(w->XMin, x, 0.6) << text;
  EXPECT_NEAR(w->XMax - w->XMin, advance * text.size(), 0.6) << text;
  // The line: its top 12 points per line below the top margin; the glyph box within it.
  const double top = kPageMargin + line * kLineHeight;
  EXPECT_GT(w->YMax, top) << text;
  EXPECT_LT(w->YMin, top + kLineHeight) << text;
  EXPECT_NEAR((w->YMin + w->YMax) / 2, top + kLineHeight / 2, 3.0) << text;
}

TEST_F(PdfRender, KnownTextAtBothPitchesAndDoubleWidthLandsOnTheGrid) {
  const std::string condensed(ControlSequence(kPrinterEpson, PrinterPurpose::CondensedPitch));
  const std::string normal(ControlSequence(kPrinterEpson, PrinterPurpose::NormalPitch));
  const std::string wideOn(ControlSequence(kPrinterEpson, PrinterPurpose::DoubleWidthOn));
  const std::string wideOff(ControlSequence(kPrinterEpson, PrinterPurpose::DoubleWidthOff));
  const std::string bytes = normal + "\r\n" +                                    // line 0
                            "NORMAL    TEN\r\n" +                                // line 1
                            condensed + "CONDENSED  SEVENTEEN" + normal + "\r\n" +  // line 2
                            "\r\n" +                                             // line 3
                            wideOn + "WIDE" + wideOff + " AFTER\r\n";            // line 4
  std::vector<PdfPage> pages = Render(bytes, {.PrinterType = kPrinterEpson});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].Width, 612, 0.5);
  EXPECT_NEAR(pages[0].Height, 792, 0.5);
  const double m = kPageMargin;
  ExpectAt(pages[0], "NORMAL", m, 1, kNormalAdvance);
  ExpectAt(pages[0], "TEN", m + 10 * kNormalAdvance, 1, kNormalAdvance);
  ExpectAt(pages[0], "CONDENSED", m, 2, kCondensedAdvance);
  ExpectAt(pages[0], "SEVENTEEN", m + 11 * kCondensedAdvance, 2, kCondensedAdvance);
  ExpectAt(pages[0], "WIDE", m, 4, 2 * kNormalAdvance);
  ExpectAt(pages[0], "AFTER", m + 4 * 2 * kNormalAdvance + kNormalAdvance, 4, kNormalAdvance);
}

TEST_F(PdfRender, AFormFeedMakesANewPageAndThePaperSizeHolds) {
  std::vector<PdfPage> pages = Render("FIRST\r\n\fSECOND\r\n", {.Paper = PaperSize::A4});
  ASSERT_EQ(pages.size(), 2u);
  for (const PdfPage& p : pages) {
    EXPECT_NEAR(p.Width, 595, 0.5);
    EXPECT_NEAR(p.Height, 842, 0.5);
  }
  EXPECT_NE(FindWord(pages[0], "FIRST"), nullptr);
  EXPECT_EQ(FindWord(pages[0], "SECOND"), nullptr);
  ExpectAt(pages[1], "SECOND", kPageMargin, 0, kNormalAdvance);
}

TEST_F(PdfRender, CodePage437BytesShowTheirGlyphs) {
  std::vector<PdfPage> pages = Render("\x9C" "5 caf\x82 \xC9\xCD\xBB\r\n", {});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(FindWord(pages[0], "\xC2\xA3" "5"), nullptr);          // the pound sign
  EXPECT_NE(FindWord(pages[0], "caf\xC3\xA9"), nullptr);           // e acute
  EXPECT_NE(FindWord(pages[0], "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"), nullptr);  // box corners
}

// The pages written directly read as cairo's glyph by glyph do: the same words on the same pages
// in boxes a tenth of a point apart at most, for every byte that prints, at both pitches, in
// double width next to normal, with blanks between words and past the right edge.
TEST_F(PdfRender, WrittenPagesReadAsCairosGlyphByGlyphOnEveryPaper) {
  const std::string condensed(ControlSequence(kPrinterEpson, PrinterPurpose::CondensedPitch));
  const std::string normal(ControlSequence(kPrinterEpson, PrinterPurpose::NormalPitch));
  const std::string wideOn(ControlSequence(kPrinterEpson, PrinterPurpose::DoubleWidthOn));
  const std::string wideOff(ControlSequence(kPrinterEpson, PrinterPurpose::DoubleWidthOff));
  std::string everyByte;
  for (int code = 0x21; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;
    everyByte += static_cast<char>(code);
    everyByte += (code % 8 == 0) ? "   " : " ";  // words of one glyph, gaps of one and three
    if (code % 32 == 0) everyByte += "\r\n";
  }
  const std::string bytes = normal + everyByte + "\r\n" + condensed + everyByte + normal +
                            "\r\n" + wideOn + "WIDE" + wideOff + "NARROW  (A\\B)" + condensed +
                            " SMALL" + normal + "\r\n" + std::string(70, ' ') + "PAST THE EDGE\r\n" +
                            "\fSECOND PAGE\r\n";
  for (PaperSize paper : {PaperSize::Letter, PaperSize::A4, PaperSize::Label}) {
    SCOPED_TRACE(PaperSizeName(paper));
    const PageLayout layout = LayOutPages(bytes, {.PrinterType = kPrinterEpson, .Paper = paper});
    std::string direct, cairo, why;
    ASSERT_TRUE(RenderPdf(layout, direct, why)) << why;
    ASSERT_TRUE(RenderPdfWithCairo(layout, cairo, why)) << why;
    ASSERT_NE(direct, cairo);  // not the same rendering twice
    const std::vector<PdfPage> ours = testing::ReadPdfPages(direct);
    const std::vector<PdfPage> theirs = testing::ReadPdfPages(cairo);
    ASSERT_EQ(ours.size(), layout.Pages.size());
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t p = 0; p < ours.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      EXPECT_NEAR(ours[p].Width, theirs[p].Width, 0.01);
      EXPECT_NEAR(ours[p].Height, theirs[p].Height, 0.01);
      auto sorted = [](std::vector<testing::PdfWord> words) {
        std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
          return std::tie(a.YMin, a.XMin, a.Text) < std::tie(b.YMin, b.XMin, b.Text);
        });
        return words;
      };
      const auto a = sorted(ours[p].Words), b = sorted(theirs[p].Words);
      ASSERT_EQ(a.size(), b.size());
      ASSERT_GT(a.size(), 0u);
      for (size_t w = 0; w < a.size(); ++w) {
        EXPECT_EQ(a[w].Text, b[w].Text);
        EXPECT_NEAR(a[w].XMin, b[w].XMin, 0.1) << a[w].Text;
        EXPECT_NEAR(a[w].XMax, b[w].XMax, 0.1) << a[w].Text;
        EXPECT_NEAR(a[w].YMin, b[w].YMin, 0.1) << a[w].Text;
        EXPECT_NEAR(a[w].YMax, b[w].YMax, 0.1) << a[w].Text;
      }
    }
  }
}

// Sets an environment variable for one scope, putting back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(PdfRenderThreads, TheVariableLimitsThemAndNonsenseIsIgnored) {
  size_t machine = 0;
  {
    ScopedVariable unset(kRenderThreadsVariable, nullptr);
    machine = RenderThreads();
  }
  EXPECT_GE(machine, 1u);
  EXPECT_LE(machine, kMaxRenderThreads);
  const struct {
    const char* value;
    size_t threads;
  } cases[] = {{"1", 1}, {"2", 2}, {"99", kMaxRenderThreads}, {"0", machine},
               {"", machine}, {"two", machine}, {"2x", machine}, {"-1", machine}};
  for (const auto& c : cases) {
    ScopedVariable set(kRenderThreadsVariable, c.value);
    EXPECT_EQ(RenderThreads(), c.threads) << "'" << c.value << "'";
  }
}

// A long job's pages written on several threads are the very bytes of the same job on one.
TEST(PdfRenderThreads, AJobOnSeveralThreadsIsTheSameDocumentAsOnOne) {
  std::string bytes;
  for (size_t p = 0; p < kMinPagesPerPart * 4 + 3; ++p) {
    bytes += "PAGE " + std::to_string(p + 1) + "\r\n\x0f" + std::string(40, 'x') + "\x12\r\n\f";
  }
  const PageLayout layout = LayOutPages(bytes, {.PrinterType = kPrinterEpson});
  std::string one, four, why;
  {
    ScopedVariable set(kRenderThreadsVariable, "1");
    ASSERT_TRUE(RenderPdf(layout, one, why)) << why;
  }
  {
    ScopedVariable set(kRenderThreadsVariable, "4");
    ASSERT_TRUE(RenderPdf(layout, four, why)) << why;
  }
  EXPECT_EQ(one.substr(0, 5), "%PDF-");
  EXPECT_TRUE(one == four) << "the documents differ";
}

TEST(PdfRenderPng, OnePageAtItsResolution) {
  PageLayout layout = LayOutPages("LABEL\r\n", {.Paper = PaperSize::Label, .LabelLines = 18});
  std::string png, why;
  ASSERT_TRUE(RenderPng(layout, 0, png, why)) << why;
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 750u);  // 5 inches at 150 dots per inch
  EXPECT_EQ(be32(20), 450u);  // 18 lines, 3 inches
  EXPECT_FALSE(RenderPng(layout, 1, png, why));
  EXPECT_EQ(why, "there is no page 2");
}

}  // namespace
}  // namespace shiplog::printer
