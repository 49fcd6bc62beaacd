// Joining rendered documents: the pages of every part in order in one document whose
// cross-reference table points at every object, and a long job rendered in parts reads as one.
#include "platform/printer/pdf_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printer/pdf_render.h"
#include "platform/printer/pdf_test_support.h"

namespace shiplog::printer {
namespace {

std::string Rendered(const std::string& bytes) {
  std::string pdf, why;
  EXPECT_TRUE(RenderPdf(LayOutPages(bytes, {}), pdf, why)) << why;
  return pdf;
}

// Every object the cross-reference table says is in use starts where it says, with its own
// number; the trailer's startxref points at the table.
void ExpectSoundCrossReferences(const std::string& pdf) {
  const size_t start = pdf.rfind("startxref\n");
  ASSERT_NE(start, std::string::npos);
  const size_t xref = std::stoul(pdf.substr(start + 10));
  ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
  const size_t header = xref + 5;
  const size_t count = std::stoul(pdf.substr(header + 2));
  size_t entry = pdf.find('\n', header) + 1;
  int used = 0;
  for (size_t n = 0; n < count; ++n, entry += 20) {
    if (pdf[entry + 17] != 'n') continue;
    const size_t at = std::stoul(pdf.substr(entry, 10));
    EXPECT_EQ(pdf.substr(at, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
    ++used;
  }
  EXPECT_GT(used, 2);
}

TEST(PdfJoin, ThePagesOfEveryPartInOrder) {
  const std::vector<std::string> parts = {Rendered("ONE\r\n"), Rendered("TWO\r\n\fTHREE\r\n"),
                                          Rendered("FOUR\r\n")};
  std::string joined;
  ASSERT_TRUE(JoinPdfDocuments(parts, joined));
  ExpectSoundCrossReferences(joined);
  if (!testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  const auto pages = testing::ReadPdfPages(joined);
  ASSERT_EQ(pages.size(), 4u);
  const char* words[] = {"ONE", "TWO", "THREE", "FOUR"};
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(pages[i].Words.size(), 1u) << i;
    EXPECT_EQ(pages[i].Words[0].Text, words[i]);
  }
}

TEST(PdfJoin, WhatIsNoCairoDocumentIsRefused) {
  std::string joined;
  EXPECT_FALSE(JoinPdfDocuments({}, joined));
  EXPECT_FALSE(JoinPdfDocuments({"not a pdf"}, joined));
  std::string cut = Rendered("X\r\n");
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(JoinPdfDocuments({Rendered("Y\r\n"), cut}, joined));
}

TEST(PdfJoin, ALongJobRenderedInPartsReadsAsOneDocument) {
  // Enough pages for several parts where the machine has the threads for them.
  const size_t pageCount = kMinPagesPerPart * 3 + 5;
  std::string bytes;
  for (size_t p = 0; p < pageCount; ++p) bytes += "PAGE" + std::to_string(p + 1) + "\r\n\f";
  const std::string pdf = Rendered(bytes);
  ExpectSoundCrossReferences(pdf);
  if (!testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  const auto pages = testing::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), pageCount);
  for (size_t p = 0; p < pageCount; ++p) {
    ASSERT_EQ(pages[p].Words.size(), 1u) << p;
    EXPECT_EQ(pages[p].Words[0].Text, "PAGE" + std::to_string(p + 1));
    EXPECT_NEAR(pages[p].Height, 792, 0.5);
  }
}

}  // namespace
}  // namespace shiplog::printer
