// Figure pages: the scale of a chart, the bars drawn to it with their values, the tables, and
// charts and tables longer than a page going on over the next; read back with pdftotext.
#include "platform/printer/figure_pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/printer/pdf_test_support.h"

namespace shiplog::printer {
namespace {

using testing::FindWord;
using testing::HavePdfToText;
using testing::PdfPage;
using testing::ReadPdfPages;

TEST(FigureScale, RoundStepsThatReachTheLargestValue) {
  const struct {
    double largest;
    bool whole;
    double top;
    int marks;
  } cases[] = {
      {0, true, 1, 1},       {0, false, 1, 5},       {1, true, 1, 1},        {3, true, 3, 3},
      {5, true, 5, 5},       {7, true, 8, 4},        {12, true, 15, 3},      {300, true, 300, 3},
      {123, true, 125, 5},   {123.45, false, 125, 5}, {2, false, 2, 4},      {0.3, false, 0.3, 3},
      {9999, true, 10000, 5}, {1001, true, 1250, 5},
  };
  for (const auto& c : cases) {
    const FigureScale s = FigureScaleFor(c.largest, c.whole);
    EXPECT_DOUBLE_EQ(s.Top, c.top) << c.largest;
    EXPECT_EQ(s.Marks, c.marks) << c.largest;
  }
}

std::vector<PdfPage> Render(const FigureDocument& doc, int* pages = nullptr) {
  std::string pdf, why;
  EXPECT_TRUE(RenderFigurePdf(doc, pdf, why, pages)) << why;
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  return ReadPdfPages(pdf);
}

TEST(FigurePdf, BarsRunFromTheAxisToTheirValueOnTheScale) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  FigureDocument doc;
  doc.Footer = "the foot";
  doc.Blocks.push_back(FigureHeading{"A title", true});
  doc.Blocks.push_back(FigureChart{"Packages per day", "packages",
                                   {{"none", 0, "v0"}, {"half", 5, "v5"}, {"all", 10, "v10"}}, true});
  int pages = 0;
  const std::vector<PdfPage> read = Render(doc, &pages);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(pages, 1);
  const PdfPage& page = read[0];
  EXPECT_EQ(page.Width, 612);
  EXPECT_EQ(page.Height, 792);
  for (const char* word : {"title", "Packages", "none", "half", "all", "packages", "foot", "page", "1"}) {
    EXPECT_NE(FindWord(page, word), nullptr) << word;
  }
  // The values stand at the ends of their bars: 5 halfway out from the axis to 10.
  const auto* v0 = FindWord(page, "v0");
  const auto* v5 = FindWord(page, "v5");
  const auto* v10 = FindWord(page, "v10");
  ASSERT_TRUE(v0 && v5 && v10);
  EXPECT_GT(v10->XMin - v0->XMin, 200);
  EXPECT_NEAR((v5->XMin - v0->XMin) / (v10->XMin - v0->XMin), 0.5, 0.01);
  // The scale's marks, 0 to 10 in steps of 2, evenly under the bars.
  const auto* m0 = FindWord(page, "0");
  const auto* m10 = FindWord(page, "10");
  ASSERT_TRUE(m0 && m10);
  for (const char* mark : {"2", "4", "6", "8"}) EXPECT_NE(FindWord(page, mark), nullptr) << mark;
  // The mark of 10 is centred on the longest bar's end, where its value begins.
  EXPECT_NEAR((m10->XMin + m10->XMax) / 2, v10->XMin - 3, 2);
  EXPECT_GT(m0->YMin, v10->YMax);
}

TEST(FigurePdf, LongTablesAndChartsGoOnOverTheNextPage) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  FigureDocument doc;
  FigureTable table{"Rows", {"Name", "Count"}, {false, true}, {}};
  FigureChart chart{"Bars", "units", {}, true};
  for (int i = 0; i < 150; ++i) {
    table.Rows.push_back({"r" + std::to_string(i), std::to_string(i)});
    chart.Bars.push_back({"b" + std::to_string(i), static_cast<double>(i), "c" + std::to_string(i)});
  }
  doc.Blocks.push_back(table);
  doc.Blocks.push_back(chart);
  int pages = 0;
  const std::vector<PdfPage> read = Render(doc, &pages);
  ASSERT_GE(read.size(), 4u);
  EXPECT_EQ(static_cast<int>(read.size()), pages);
  // Every row and every bar once, each page's words within the margins.
  for (int i = 0; i < 150; ++i) {
    for (const std::string& word : {"r" + std::to_string(i), "b" + std::to_string(i), "c" + std::to_string(i)}) {
      int seen = 0;
      for (const PdfPage& p : read) seen += FindWord(p, word) != nullptr;
      EXPECT_EQ(seen, 1) << word;
    }
  }
  int heads = 0, continued = 0;
  for (const PdfPage& p : read) {
    heads += FindWord(p, "Name") != nullptr;
    continued += FindWord(p, "(continued)") != nullptr;
    for (const auto& w : p.Words) {
      EXPECT_GE(w.XMin, kFigureMargin - 1) << w.Text;
      EXPECT_LE(w.XMax, kFigurePageWidth - kFigureMargin + 1) << w.Text;
      EXPECT_GE(w.YMin, kFigureMargin - 12) << w.Text;
    }
    EXPECT_NE(FindWord(p, std::to_string(pages)), nullptr);  // "page N of M"
  }
  EXPECT_GE(heads, 2);  // the head again on the table's next page
  EXPECT_GE(continued, 2);
}

TEST(FigurePdf, ALineTooLongForThePageIsDrawnSmallerNotCut) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  FigureDocument doc;
  std::string longLine;
  for (int i = 0; i < 30; ++i) longLine += "word" + std::to_string(i) + " ";
  longLine += "last";
  doc.Blocks.push_back(FigureLine{longLine});
  const std::vector<PdfPage> read = Render(doc);
  ASSERT_EQ(read.size(), 1u);
  const auto* last = FindWord(read[0], "last");
  ASSERT_NE(last, nullptr);
  EXPECT_LE(last->XMax, kFigurePageWidth - kFigureMargin + 1);
}

}  // namespace
}  // namespace shiplog::printer
