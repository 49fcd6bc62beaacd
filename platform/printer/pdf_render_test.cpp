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

#include "platform/printer/barcode_test_support.h"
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

// ---- Barcodes --------------------------------------------------------------------------------

// A PNG's width and height, from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png.at(at + i));
    return v;
  };
  return {be32(16), be32(20)};
}

// A type 0 label of the reference `ref` (at its 11 characters), as the label printer gets it.
std::string LabelOf(const std::string& ref) {
  const std::string normal(ControlSequence(kPrinterEpson, PrinterPurpose::NormalPitch));
  const std::string m(23, ' ');
  std::string padded = ref;
  padded.resize(11, ' ');
  return normal + "\r\nFrom: ACME SHIPPING\r\n      12 DOCK RD\r\n      CHICAGO IL 60601\r\n \r\n" + m +
         "************************\r\n" + m + "*    UPS SHIPPER NO    *\r\n" + m + "*      IL 123-456      *\r\n" + m +
         "*  PKG ID #" + padded + " *\r\n" + m + "************************\r\n \r\n     To: BAKER INC\r\n" +
         "         JANE DOE\r\n         5 ELM ST\r\n         DENVER, CO  80202 \r\n";
}

class PdfRenderBarcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveZbarImg()) GTEST_SKIP() << testing::kNoZbarImg;
  }

  // The barcodes zbarimg reads on page 1 of `layout` at 203 dots per inch.
  std::vector<std::string> Scanned(const PageLayout& layout) {
    std::string png, why;
    EXPECT_TRUE(RenderPng(layout, 0, png, why, 203)) << why;
    return testing::ReadBarcodes(png);
  }
};

// Every reference number the entry form lets through (1 to 11 of the printable ASCII
// characters, blanks inside and before; the channel drops the trailing ones) reads back.
TEST_F(PdfRenderBarcodes, EveryReferenceNumberReadsBackFromTheLabelAt203Dpi) {
  const std::vector<std::string> references = {
      "1001",        "7",           "A1",          "AB 12",       "12345678901", "99999999999",
      "ABCDEFGHIJK", "abcdefghijk", "A-1/2#*(x)",  "  12",        "X Y Z 1 2 3", "~!@$%^&_+={",
  };
  for (PaperSize paper : {PaperSize::Label, PaperSize::Label4x6}) {
    for (const std::string& ref : references) {
      SCOPED_TRACE(std::string(PaperSizeName(paper)) + " [" + ref + "]");
      const PageLayout layout =
          LayOutPages(LabelOf(ref), {.PrinterType = kPrinterEpson, .Paper = paper}, {testing::MarkOf(0, ref)});
      ASSERT_EQ(layout.Pages.size(), 1u);
      ASSERT_EQ(layout.Pages[0].Barcodes.size(), 1u);
      EXPECT_EQ(testing::Covered(layout, layout.Pages[0], layout.Pages[0].Barcodes[0]), "");
      EXPECT_EQ(Scanned(layout), std::vector<std::string>{ref});
    }
  }
}

// The PDF's bars, written directly and by cairo, read back as a printer's driver draws them:
// labels on both label papers, and a barcode below the lines of a taller page.
TEST_F(PdfRenderBarcodes, ThePdfsBarsReadBackWhenTheDocumentIsRasterized) {
  if (!testing::HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed (poppler-utils)";
  std::string full;
  for (int i = 0; i < 5; ++i) full += std::string(50, 'X') + "\r\n";
  const struct {
    std::string Bytes;
    PageFormat Format;
    std::string Ref;
  } cases[] = {
      {LabelOf("AB 12"), {.PrinterType = kPrinterEpson, .Paper = PaperSize::Label}, "AB 12"},
      {LabelOf("12345678901"), {.PrinterType = kPrinterEpson, .Paper = PaperSize::Label4x6}, "12345678901"},
      {full, {.Paper = PaperSize::Label, .LabelLines = 5}, "ABCDEFGHIJK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ref);
    const PageLayout layout = LayOutPages(c.Bytes, c.Format, {testing::MarkOf(0, c.Ref)});
    ASSERT_EQ(layout.Pages.at(0).Barcodes.size(), 1u);
    std::string direct, cairo, why;
    ASSERT_TRUE(RenderPdf(layout, direct, why)) << why;
    ASSERT_TRUE(RenderPdfWithCairo(layout, cairo, why)) << why;
    for (const std::string& pdf : {direct, cairo}) {
      const std::string png = testing::RasterizedPdf(pdf, 203);
      ASSERT_FALSE(png.empty());
      EXPECT_NEAR(PngSize(png).second, PageHeight(layout, layout.Pages[0]) * 203 / 72, 1.0);  // its rounding
      EXPECT_EQ(testing::ReadBarcodes(png), std::vector<std::string>{c.Ref});
    }
  }
}

// A damaged record's control bytes go into the code as the blanks the label prints, so that a
// scanner at the desk never types a carriage return or an escape; trailing ones are dropped.
TEST_F(PdfRenderBarcodes, ControlBytesAreEncodedAsTheBlanksTheLabelPrints) {
  const struct {
    std::string Data, Read;
  } cases[] = {
      {std::string("AB\r12", 5), "AB 12"},
      {std::string("\x1b" "7\x7f" "X", 4), " 7 X"},
      {std::string("1001\0\0", 6), "1001"},
  };
  for (const auto& c : cases) {
    BarcodeSymbol symbol;
    ASSERT_TRUE(EncodeCode128(c.Data, symbol));
    EXPECT_EQ(symbol.Data, c.Read);
    const PageLayout layout = LayOutPages(LabelOf("X"), {.PrinterType = kPrinterEpson, .Paper = PaperSize::Label},
                                          {BarcodeMark{0, symbol}});
    EXPECT_EQ(Scanned(layout), std::vector<std::string>{c.Read});
  }
  BarcodeSymbol none;
  EXPECT_FALSE(EncodeCode128(std::string("\0\r\n ", 4), none));
}

// The short bars, the barcode below the lines of a taller page and several on one page read
// back too; the taller page is as tall in the PNG.
TEST_F(PdfRenderBarcodes, ShortBarsBelowTheLinesAndSeveralOnAPageReadBack) {
  auto rows = [](int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text + "\r\n";
    return out;
  };
  PageLayout layout = LayOutPages(rows(5, std::string(20, 'X')), {.Paper = PaperSize::Label, .LabelLines = 5},
                                  {testing::MarkOf(0, "12345678901")});
  ASSERT_EQ(layout.Pages.at(0).Barcodes.size(), 1u);
  EXPECT_EQ(layout.Pages[0].Barcodes[0].BarHeight, kBarcodeShortBarHeight);
  EXPECT_EQ(Scanned(layout), std::vector<std::string>{"12345678901"});

  layout = LayOutPages(rows(5, std::string(50, 'X')), {.Paper = PaperSize::Label, .LabelLines = 5},
                       {testing::MarkOf(0, "ABCDEFGHIJK")});
  ASSERT_TRUE(layout.Pages.at(0).Barcodes.at(0).Below);
  EXPECT_EQ(Scanned(layout), std::vector<std::string>{"ABCDEFGHIJK"});
  std::string png, why;
  ASSERT_TRUE(RenderPng(layout, 0, png, why, 203)) << why;
  EXPECT_EQ(PngSize(png).second, static_cast<uint32_t>(std::lround(PageHeight(layout, layout.Pages[0]) * 203 / 72)));

  // Three tags' worth of lines on a letter page, each with its mark.
  std::string bytes;
  std::vector<BarcodeMark> marks;
  for (const char* ref : {"1001", "1002", "1003"}) {
    marks.push_back(testing::MarkOf(bytes.size(), ref));
    bytes += rows(1, std::string(13, ' ') + "ACME SHIPPING " + ref) + rows(20, " ");
  }
  layout = LayOutPages(bytes, {}, marks);
  ASSERT_EQ(layout.Pages.size(), 1u);
  ASSERT_EQ(layout.Pages[0].Barcodes.size(), 3u);
  std::vector<std::string> found = Scanned(layout);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"1001", "1002", "1003"}));
}

// The pages written directly and cairo's carry the barcode's text in the same place, under its
// bars, and a page made taller for a barcode is as tall in both.
TEST_F(PdfRender, TheBarcodesTextIsUnderItsBarsInBothRenderings) {
  std::string full;
  for (int i = 0; i < 63; ++i) full += std::string(80, 'X') + "\r\n";
  for (const auto& [bytes, format] : std::vector<std::pair<std::string, PageFormat>>{
           {LabelOf("AB 12"), {.PrinterType = kPrinterEpson, .Paper = PaperSize::Label4x6}},
           {full, {}}}) {
    const PageLayout layout = LayOutPages(bytes, format, {testing::MarkOf(0, "AB 12")});
    ASSERT_EQ(layout.Pages.size(), 1u);
    ASSERT_EQ(layout.Pages[0].Barcodes.size(), 1u);
    const PlacedBarcode& b = layout.Pages[0].Barcodes[0];
    std::string direct, cairo, why;
    ASSERT_TRUE(RenderPdf(layout, direct, why)) << why;
    ASSERT_TRUE(RenderPdfWithCairo(layout, cairo, why)) << why;
    for (const std::string& pdf : {direct, cairo}) {
      const std::vector<PdfPage> pages = testing::ReadPdfPages(pdf);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_NEAR(pages[0].Width, layout.Width, 0.01);
      EXPECT_NEAR(pages[0].Height, PageHeight(layout, layout.Pages[0]), 0.01);
      // The text's words within the box, under the bars: their boxes are the font's (its
      // ascent reaches a little above the capitals' tops, into the gap).
      const double barsEnd = b.Y + kBarcodePadding + b.BarHeight;
      const testing::PdfWord *ab = nullptr, *twelve = nullptr;
      for (const testing::PdfWord& w : pages[0].Words) {
        if ((w.YMin + w.YMax) / 2 < barsEnd || w.YMax > b.Y + b.Height() + 0.5) continue;
        if (w.Text == "AB") ab = &w;
        if (w.Text == "12") twelve = &w;
      }
      ASSERT_TRUE(ab && twelve);
      EXPECT_GT(ab->YMin, barsEnd - kBarcodeTextGap);
      // Centred: "AB 12" is five cells wide around the box's middle.
      EXPECT_NEAR((ab->XMin + twelve->XMax) / 2, b.X + b.Width() / 2, 1.0);
    }
  }
}

}  // namespace
}  // namespace shiplog::printer
