// The page layout of a printer's bytes: each printer type's sequences switch the pitch, CR LF
// and FF move the head and the paper, unknown control bytes print nothing, pages break where
// the paper ends.
#include "platform/printer/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_FALSE(ParsePaperSize("legal", p));
  EXPECT_FALSE(ParsePaperSize("", p));
}

}  // namespace
}  // namespace shiplog::printer
