// The rendered PDF as a reader sees it: the words of a page of known text at both pitches and in
// double width where the grid puts them, one PDF page per laid-out page in the paper's size,
// and the PNG of one page.
#include "platform/printer/pdf_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
