// The page layout of a printer's bytes: each printer type's sequences switch the pitch, CR LF
// and FF move the head and the paper, unknown control bytes print nothing, pages break where
// the paper ends.
#include "platform/printer/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/printer/barcode_test_support.h"
#include "platform/printer/printer_codes.h"

namespace shiplog::printer {
namespace {

using std::string_literals::operator""s;

std::string Seq(int type, PrinterPurpose p) { return std::string(ControlSequence(type, p)); }

// The page's characters as "line:x:advance:char" in order.
std::string Placed(const Page& page) {
  std::string out;
  for (const PlacedChar& c : page.Chars) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%.1f:%.1f:%c ", c.Line, c.X, c.Advance, c.Code);
    out += buf;
  }
  return out;
}

TEST(PageLayout, EachTypesSequencesSwitchPitchAndWidth) {
  using P = PrinterPurpose;
  for (int type : {kPrinterEpson, kPrinterLaserJet, kPrinterOkidata}) {
    const std::string bytes = Seq(type, P::CondensedPitch) + "AB" + Seq(type, P::NormalPitch) +
                              "C\r\n";
    PageLayout layout = LayOutPages(bytes, {.PrinterType = type});
    ASSERT_EQ(layout.Pages.size(), 1u) << type;
    EXPECT_EQ(Placed(layout.Pages[0]), "0:0.0:4.2:A 0:4.2:4.2:B 0:8.4:7.2:C ") << type;
  }
  // Epson's double width: twice the normal advance; its sequences also end condensed.
  const std::string epson = Seq(kPrinterEpson, P::CondensedPitch) + "a" +
                            Seq(kPrinterEpson, P::DoubleWidthOn) + "W " +
                            Seq(kPrinterEpson, P::DoubleWidthOff) + "n";
  PageLayout layout = LayOutPages(epson, {.PrinterType = kPrinterEpson});
  EXPECT_EQ(Placed(layout.Pages.at(0)), "0:0.0:4.2:a 0:4.2:14.4:W 0:33.0:7.2:n ");
}

TEST(PageLayout, AnotherTypesSequencesAndUnknownControlBytesPrintNothing) {
  const struct {
    int Type;
    std::string Bytes;
    const char* Placed;
  } cases[] = {
      // Epson's sequences sent to a LaserJet: ESC and its command byte skipped, DC2 and SI too.
      {kPrinterLaserJet, "\x12\x1bP" "A\x0f" "B", "0:0.0:7.2:A 0:7.2:7.2:B "},
      // PCL sequences the table does not hold, to their closing capital letter.
      {kPrinterLaserJet, "\x1b(s3B" "A\x1b&l1o2E" "B", "0:0.0:7.2:A 0:7.2:7.2:B "},
      {kPrinterEpson, "\x1b@A\x07\x08\x7f" "B\x1b", "0:0.0:7.2:A 0:7.2:7.2:B "},
      // No type: every sequence is unknown.
      {kPrinterUnknown, "\x0f" "A\x1bW\x01" "B", "0:0.0:7.2:A 0:7.2:7.2:B "},
      // Code page 437 bytes above 0x7F are characters.
      {kPrinterEpson, "\xC9\xCD\xBB", "0:0.0:7.2:\xC9 0:7.2:7.2:\xCD 0:14.4:7.2:\xBB "},
  };
  for (const auto& c : cases) {
    PageLayout layout = LayOutPages(c.Bytes, {.PrinterType = c.Type});
    ASSERT_EQ(layout.Pages.size(), 1u);
    EXPECT_EQ(Placed(layout.Pages[0]), c.Placed) << c.Type;
  }
}

TEST(PageLayout, CarriageReturnLineFeedAndBlanks) {
  PageLayout layout = LayOutPages("AB\r\n  C\nD\rE", {});
  EXPECT_EQ(Placed(layout.Pages.at(0)),
            "0:0.0:7.2:A 0:7.2:7.2:B 1:14.4:7.2:C 2:21.6:7.2:D 2:0.0:7.2:E ");
}

TEST(PageLayout, AFormFeedStartsANewPageAndNoBlankOnes) {
  PageLayout layout = LayOutPages("\fONE\r\n\fTWO\r\n\f\f", {});
  ASSERT_EQ(layout.Pages.size(), 2u);
  EXPECT_EQ(Placed(layout.Pages[0]), "0:0.0:7.2:O 0:7.2:7.2:N 0:14.4:7.2:E ");
  EXPECT_EQ(Placed(layout.Pages[1]), "0:0.0:7.2:T 0:7.2:7.2:W 0:14.4:7.2:O ");
  // A form feed in the middle of a line: the next page starts at column 0.
  layout = LayOutPages("AB\fC", {});
  ASSERT_EQ(layout.Pages.size(), 2u);
  EXPECT_EQ(Placed(layout.Pages[1]), "0:0.0:7.2:C ");
  EXPECT_TRUE(LayOutPages("", {}).Pages.empty());
  EXPECT_EQ(LayOutPages("\r\n", {}).Pages.size(), 1u);  // a line end is paper moved
}

TEST(PageLayout, LinesPastThePageLengthGoOnTheNextPage) {
  const struct {
    PageFormat Format;
    double Width, Height;
    int Lines;
  } cases[] = {
      {{.Paper = PaperSize::Letter}, 612, 792, 63},
      {{.Paper = PaperSize::A4}, 595, 842, 67},
      {{.Paper = PaperSize::Label, .LabelLines = 18}, 360, 216, 18},
      {{.Paper = PaperSize::Label, .LabelLines = 0}, 360, 432, 36},  // 4 x 6 inches of label
  };
  for (const auto& c : cases) {
    std::string bytes;
    for (int i = 0; i < c.Lines + 1; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    PageLayout layout = LayOutPages(bytes, c.Format);
    EXPECT_EQ(layout.Width, c.Width);
    EXPECT_EQ(layout.Height, c.Height);
    EXPECT_EQ(layout.LinesPerPage, c.Lines);
    ASSERT_EQ(layout.Pages.size(), 2u) << c.Lines;
    EXPECT_EQ(layout.Pages[0].Chars.back().Line, c.Lines - 1);
    EXPECT_EQ(Placed(layout.Pages[1]).substr(0, 12), "0:0.0:7.2:L ");
    // Exactly a page of lines ends the page: no blank page after it.
    bytes.resize(bytes.rfind("L"));
    EXPECT_EQ(LayOutPages(bytes, c.Format).Pages.size(), 1u);
  }
}

TEST(PageLayout, ACharacterPastThePagesEdgeIsLost) {
  // Letter: 18 points of margin, 612 wide: 82 characters of 7.2 points fit, and the page stays
  // in normal pitch.
  PageLayout layout = LayOutPages(std::string(82, 'x') + " ", {});
  ASSERT_EQ(layout.Pages.size(), 1u);
  EXPECT_EQ(layout.Pages[0].Chars.size(), 82u);
  EXPECT_EQ(layout.Pages[0].Chars.back().Advance, 7.2f);
  // In condensed pitch 141 characters of 4.2 points fit; the rest is lost, as on paper.
  layout = LayOutPages(Seq(kPrinterEpson, PrinterPurpose::CondensedPitch) + std::string(140, 'x') + "YZ",
                       {.PrinterType = kPrinterEpson});
  ASSERT_EQ(layout.Pages.size(), 1u);
  EXPECT_EQ(layout.Pages[0].Chars.size(), 141u);
  EXPECT_EQ(layout.Pages[0].Chars.back().Code, 'Y');
}

// A 132-column report sent without pitch sequences (printer type none: the manifest of a new
// installation) would lose its right part at 10 characters an inch: such a page is laid out
// condensed, the whole page, and only that page.
TEST(PageLayout, APageWiderThanThePaperInNormalPitchIsLaidOutCondensed) {
  const std::string wide = std::string(131, '-') + "E";  // a manifest rule line
  for (int type : {kPrinterUnknown, 4}) {  // 0 and 4 are the setup's two "none" types
    const std::string bytes = "UPS SHIPPING MANIFEST\r\n" + wide + "\r\n\fnarrow page\r\n";
    PageLayout layout = LayOutPages(bytes, {.PrinterType = type});
    ASSERT_EQ(layout.Pages.size(), 2u) << type;
    const Page& first = layout.Pages[0];
    ASSERT_EQ(first.Chars.size(), 19u + 132u) << type;  // nothing lost (blanks place nothing)
    for (const PlacedChar& c : first.Chars) EXPECT_EQ(c.Advance, 4.2f) << type;
    EXPECT_EQ(first.Chars.back().Code, 'E');
    EXPECT_NEAR(first.Chars.back().X, 131 * 4.2, 0.01);
    EXPECT_EQ(Placed(layout.Pages[1]).substr(0, 24), "0:0.0:7.2:n 0:7.2:7.2:a ") << type;
  }
  // A page broken by its length: the first page keeps normal pitch, the wide line's page is
  // condensed from its first line, and the pages break where they did.
  std::string bytes;
  for (int i = 0; i < 63; ++i) bytes += "L\r\n";
  bytes += "top\r\n" + wide + "\r\n";
  PageLayout layout = LayOutPages(bytes, {});
  ASSERT_EQ(layout.Pages.size(), 2u);
  EXPECT_EQ(layout.Pages[0].Chars.size(), 63u);
  EXPECT_EQ(layout.Pages[0].Chars.back().Advance, 7.2f);
  EXPECT_EQ(Placed(layout.Pages[1]).substr(0, 12), "0:0.0:4.2:t ");
  EXPECT_EQ(layout.Pages[1].Chars.size(), 3u + 132u);
  // Epson's manifest switches to condensed itself: a normal-pitch line on its page that fits
  // stays in normal pitch.
  const std::string epson = "Head\r\n" + Seq(kPrinterEpson, PrinterPurpose::CondensedPitch) + wide + "\r\n";
  layout = LayOutPages(epson, {.PrinterType = kPrinterEpson});
  ASSERT_EQ(layout.Pages.size(), 1u);
  EXPECT_EQ(layout.Pages[0].Chars.front().Advance, 7.2f);
  EXPECT_EQ(layout.Pages[0].Chars.back().Advance, 4.2f);
  EXPECT_EQ(layout.Pages[0].Chars.size(), 4u + 132u);
}

// Each page says where in the job's bytes it begins: by a form feed, by its length, and after a
// page laid out again condensed, whose start stays the byte it began at.
TEST(PageLayout, EachPageKnowsTheByteItBeginsAt) {
  const struct {
    std::string Bytes;
    PageFormat Format;
    std::vector<size_t> FirstBytes;
  } cases[] = {
      {"ONE\r\n\fTWO\r\n\fTHREE", {}, {0, 6, 12}},
      {"\f\fA\fB", {}, {0, 4}},  // form feeds on an untouched page: still the first page
      {"A\r\nB\r\nC\r\n", {.Paper = PaperSize::Label, .LabelLines = 2}, {0, 6}},
      {"X\r\n\f" + std::string(131, '-') + "E\r\n\fY", {}, {0, 4, 139}},
  };
  for (const auto& c : cases) {
    PageLayout layout = LayOutPages(c.Bytes, c.Format);
    std::vector<size_t> firsts;
    for (const Page& page : layout.Pages) firsts.push_back(page.FirstByte);
    EXPECT_EQ(firsts, c.FirstBytes) << c.Bytes;
  }
}

TEST(PageLayout, PaperNames) {
  PaperSize p{};
  EXPECT_TRUE(ParsePaperSize("A4", p));
  EXPECT_EQ(p, PaperSize::A4);
  EXPECT_TRUE(ParsePaperSize("Letter", p));
  EXPECT_EQ(p, PaperSize::Letter);
  EXPECT_TRUE(ParsePaperSize("label", p));
  EXPECT_EQ(p, PaperSize::Label);
  EXPECT_TRUE(ParsePaperSize("LABEL4x6", p));
  EXPECT_EQ(p, PaperSize::Label4x6);
  EXPECT_STREQ(PaperSizeName(p), "label4x6");
  EXPECT_FALSE(ParsePaperSize("legal", p));
  EXPECT_FALSE(ParsePaperSize("", p));
}

// ---- 4 x 6 labels ----------------------------------------------------------------------------

TEST(PageLayout4x6, TheLabelGridScaledToFourBySixInchesOneLabelAPage) {
  PageLayout layout = EmptyLayout({.Paper = PaperSize::Label4x6});
  EXPECT_EQ(layout.Width, 288);
  EXPECT_EQ(layout.Height, 432);
  EXPECT_EQ(layout.Scale, kLabel4x6Scale);
  EXPECT_EQ(layout.LinesPerPage, 36);  // no label height: 6 inches of lines, 4.8 at 7.5 an inch
  EXPECT_EQ(BarcodeRows(layout), 45);
  EXPECT_EQ(EmptyLayout({.Paper = PaperSize::Label4x6, .LabelLines = 20}).LinesPerPage, 20);
  // A label taller than the page goes on with the next page rather than off its end.
  EXPECT_EQ(EmptyLayout({.Paper = PaperSize::Label4x6, .LabelLines = 60}).LinesPerPage, 45);
  // The widest label line, the box after 23 blanks, fits in normal pitch; the grid's places are
  // the 5-inch label's, the page scales them.
  std::string label;
  for (int i = 0; i < 20; ++i) label += std::string(23, ' ') + std::string(24, '*') + "\r\n";
  layout = LayOutPages(label, {.Paper = PaperSize::Label4x6, .LabelLines = 20});
  ASSERT_EQ(layout.Pages.size(), 1u);
  EXPECT_EQ(layout.Pages[0].Chars.size(), 20u * 24u);
  EXPECT_EQ(layout.Pages[0].Chars.back().Advance, 7.2f);
  EXPECT_NEAR(layout.Pages[0].Chars.back().X, 46 * 7.2, 1e-3);
  // Two labels of 20 lines: two pages.
  EXPECT_EQ(LayOutPages(label + label, {.Paper = PaperSize::Label4x6, .LabelLines = 20}).Pages.size(), 2u);
}

// ---- Barcodes --------------------------------------------------------------------------------

using testing::Covered;
using testing::MarkOf;

// The grid row a barcode's box starts in.
int TopRow(const PageLayout& layout, const PlacedBarcode& b) {
  return static_cast<int>((b.Y / layout.Scale - layout.MarginTop) / kLineHeight);
}

// `n` lines of `text`.
std::string Rows(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text + "\r\n";
  return out;
}

TEST(PageLayoutBarcodes, EachMarkGoesToThePageAndLineWhereTheLinesAfterItPrint) {
  const struct {
    const char* Name;
    std::string Before, After;
    PageFormat Format;
    size_t Page;
    int Line;
  } cases[] = {
      {"at the job's start", "", "AB\r\n", {}, 0, 0},
      {"after lines", Rows(3, "X"), "AB\r\n", {}, 0, 3},
      // The form feed after the mark ends the page: the lines of the mark print on the next.
      {"before a form feed", "ONE\r\n", "\fTWO\r\n", {}, 1, 0},
      {"after a full page", Rows(63, "X"), "Y\r\n", {}, 1, 0},
      {"on a label of 10 lines", Rows(12, "X"), "Y\r\n", {.Paper = PaperSize::Label, .LabelLines = 10}, 1, 2},
      // A page laid out again condensed (a line too wide for normal pitch, printer type none)
      // keeps its mark once.
      {"on a page laid out again", Rows(2, "X"), std::string(100, 'w') + "\r\n", {}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PageLayout layout = LayOutPages(c.Before + c.After + Rows(1, ""), c.Format, {MarkOf(c.Before.size(), "1001")});
    size_t count = 0;
    for (size_t p = 0; p < layout.Pages.size(); ++p) {
      for (const PlacedBarcode& b : layout.Pages[p].Barcodes) {
        ++count;
        EXPECT_EQ(p, c.Page);
        EXPECT_EQ(b.Symbol.Data, "1001");
        EXPECT_EQ(Covered(layout, layout.Pages[p], b), "");
        // Only the mark's own line holds text at its left: the box starts on that line.
        EXPECT_EQ(TopRow(layout, b), c.Line);
      }
    }
    EXPECT_EQ(count, 1u);
  }
  EXPECT_EQ(LayOutPages(Rows(2, "X") + std::string(100, 'w'), {}).Pages[0].Chars.back().Advance, 4.2f);
}

TEST(PageLayoutBarcodes, AMarkThatNoLineFollowsOrThatCannotBeEncodedIsLeftOut) {
  for (const std::string& after : {std::string(), std::string("\f"), std::string("\x1b@")}) {
    PageLayout layout = LayOutPages("A\r\n" + after, {}, {MarkOf(3, "1001")});
    ASSERT_EQ(layout.Pages.size(), 1u);
    EXPECT_TRUE(layout.Pages[0].Barcodes.empty()) << after.size();
  }
  // A symbol of no modules (data the encoder refused) places nothing.
  EXPECT_EQ(LayOutPages("A\r\n", {}, {BarcodeMark{0, {}}}).Pages[0].Barcodes.size(), 0u);
}

// Whole dots of a 203 dpi printer.
bool OnTheDots(double points) {
  const double dots = points * kBarcodeDotsPerInch / kPointsPerInch;
  return std::fabs(dots - std::round(dots)) < 1e-6;
}

TEST(PageLayoutBarcodes, TheBoxTakesTheTopRowsWithRoomAgainstTheRightEndOfTheirRightmostGap) {
  const double right = 612 - kPageMargin;  // letter keeps its margin on the right too
  const std::string full = std::string(75, 'X');  // to 558 points: 36 points left, too few
  const struct {
    const char* Name;
    std::string Row;  // rows 4 to 9; rows 0 to 3 are full
    double RightEnd;
  } cases[] = {
      {"the gap at the right margin", "AB" + std::string(40, ' ') + "CD", right},
      {"the rightmost gap that is wide enough", "AB" + std::string(40, ' ') + "CD" + std::string(30, ' ') + "EF",
       kPageMargin + 74 * kNormalAdvance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PageLayout layout = LayOutPages(Rows(4, full) + Rows(6, c.Row) + Rows(4, full), {}, {MarkOf(0, "1001")});
    ASSERT_EQ(layout.Pages.size(), 1u);
    ASSERT_EQ(layout.Pages[0].Barcodes.size(), 1u);
    const PlacedBarcode& b = layout.Pages[0].Barcodes[0];
    EXPECT_EQ(Covered(layout, layout.Pages[0], b), "");
    EXPECT_EQ(TopRow(layout, b), 4);
    EXPECT_FALSE(b.Below);
    EXPECT_EQ(b.BarHeight, kBarcodeBarHeight);
    EXPECT_LE(b.X + b.Width(), c.RightEnd + 1e-6);
    EXPECT_GT(b.X + b.Width(), c.RightEnd - kPointsPerInch / kBarcodeDotsPerInch);
    // The bars start on whole dots: quiet zone and modules are whole dots too.
    EXPECT_TRUE(OnTheDots(b.X)) << b.X;
    EXPECT_TRUE(OnTheDots(b.Y)) << b.Y;
    EXPECT_TRUE(OnTheDots(kBarcodeModule));
    EXPECT_NEAR(b.Width(), (b.Symbol.Modules + 20) * kBarcodeModule, 1e-9);
    EXPECT_EQ(PageHeight(layout, layout.Pages[0]), 792);
  }
}

TEST(PageLayoutBarcodes, EachMarksBarcodeStaysInTheLinesUpToTheNextMark) {
  const std::string full = std::string(75, 'X');
  // A's ten lines are full: no room there, not even for short bars, and B's blank lines are
  // not A's: A goes below the last line of its page, B on its own first lines.
  std::string bytes = Rows(10, full);
  const size_t second = bytes.size();
  bytes += Rows(8, "B");
  PageLayout layout = LayOutPages(bytes, {}, {MarkOf(0, "AAAA"), MarkOf(second, "BBBB")});
  ASSERT_EQ(layout.Pages.size(), 1u);
  const Page& page = layout.Pages[0];
  ASSERT_EQ(page.Barcodes.size(), 2u);
  EXPECT_EQ(page.Barcodes[0].Symbol.Data, "AAAA");
  EXPECT_TRUE(page.Barcodes[0].Below);
  EXPECT_EQ(page.Barcodes[0].Y, 792);
  EXPECT_EQ(PageHeight(layout, page), 792 + page.Barcodes[0].Height());
  EXPECT_EQ(page.Barcodes[1].Symbol.Data, "BBBB");
  EXPECT_FALSE(page.Barcodes[1].Below);
  EXPECT_EQ(TopRow(layout, page.Barcodes[1]), 10);
  for (const PlacedBarcode& b : page.Barcodes) EXPECT_EQ(Covered(layout, page, b), "");

  // A mark two lines before a page's end: its lines go on over the next page, and there it
  // finds room before the next mark's line.
  bytes = Rows(61, full);
  const size_t first = bytes.size();
  bytes += Rows(2, "A") + Rows(5, "a");
  const size_t next = bytes.size();
  bytes += Rows(5, "B");
  layout = LayOutPages(bytes, {}, {MarkOf(first, "AAAA"), MarkOf(next, "BBBB")});
  ASSERT_EQ(layout.Pages.size(), 2u);
  EXPECT_TRUE(layout.Pages[0].Barcodes.empty());
  ASSERT_EQ(layout.Pages[1].Barcodes.size(), 2u);
  EXPECT_EQ(layout.Pages[1].Barcodes[0].Symbol.Data, "AAAA");
  EXPECT_EQ(TopRow(layout, layout.Pages[1].Barcodes[0]), 0);
  EXPECT_EQ(layout.Pages[1].Barcodes[1].Symbol.Data, "BBBB");
  EXPECT_EQ(TopRow(layout, layout.Pages[1].Barcodes[1]), 5);
  for (const PlacedBarcode& b : layout.Pages[1].Barcodes) EXPECT_EQ(Covered(layout, layout.Pages[1], b), "");
}

TEST(PageLayoutBarcodes, ShortBarsWhereOnlyTheyFitThenBelowTheLastLineOnATallerPage) {
  const struct {
    const char* Name;
    PageFormat Format;
    std::string Bytes;
    double BarHeight;
    bool Below;
    int MinRow;  // the first row the box may start on
  } cases[] = {
      // Five lines of 60 points: 52.8 within the edges, room for short bars only.
      {"a short label", {.Paper = PaperSize::Label, .LabelLines = 5}, Rows(5, std::string(20, 'X')),
       kBarcodeShortBarHeight, false, 1},
      {"a full short label", {.Paper = PaperSize::Label, .LabelLines = 5}, Rows(5, std::string(50, 'X')),
       kBarcodeBarHeight, true, 5},
      // A 4 x 6 label whose 36 lines are full has 9 rows below them.
      {"a full 4 x 6 label", {.Paper = PaperSize::Label4x6}, Rows(36, std::string(50, 'X')), kBarcodeBarHeight,
       false, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PageLayout layout = LayOutPages(c.Bytes, c.Format, {MarkOf(0, "12345678901")});
    ASSERT_EQ(layout.Pages.size(), 1u);
    const Page& page = layout.Pages[0];
    ASSERT_EQ(page.Barcodes.size(), 1u);
    const PlacedBarcode& b = page.Barcodes[0];
    EXPECT_EQ(b.BarHeight, c.BarHeight);
    EXPECT_EQ(b.Below, c.Below);
    EXPECT_GE(TopRow(layout, b), c.MinRow);
    EXPECT_EQ(Covered(layout, page, b), "");
    EXPECT_EQ(page.ExtraHeight, c.Below ? b.Height() : 0);
    if (c.Below) {
      EXPECT_EQ(b.Y, layout.Height);
      EXPECT_GE(b.X, kBarcodeEdge);
    }
  }
}

}  // namespace
}  // namespace shiplog::printer
