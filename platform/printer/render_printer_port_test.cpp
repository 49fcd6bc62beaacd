// The pdf destination: each job from open to close one PDF file in the map's folder, named by
// port, date, time and counter; the job's format choosing the pages; file errors as the spool
// gives them, with nothing lost when Close is tried again.
#include "platform/printer/render_printer_port.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

// 2026-12-21 03:25:01 local time.
int64_t Stamp() {
  struct tm t {};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 21, t.tm_hour = 3, t.tm_min = 25, t.tm_sec = 1;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

class PdfPorts : public ::testing::Test {
 protected:
  PdfPorts() {
    PortBackends backends;
    backends.PdfFolders = [this](const std::string& path, std::unique_ptr<sys::FileSystem>& out) {
      folders_.push_back(path);
      return dir_.OpenFolder("pdf", true, out);
    };
    backends.Clock = [] { return Stamp(); };
    ports_ = std::make_unique<MappedPrinterPorts>(
        dir_, ParsePortMap("LPT1 = pdf /srv/pdf\nLPT2 = pdf /srv/pdf page a4\n"), backends);
  }

  sys::MemoryFileSystem& Folder() { return *dir_.Folder("pdf"); }

  std::string Print(const std::string& port, const std::string& bytes, const JobFormat& format = {}) {
    std::unique_ptr<PrinterPort> job;
    EXPECT_EQ(ports_->Open(port, format, job), sys::kErrNone);
    if (!job) return "";
    std::set<std::string> before;
    for (const auto& f : Folder().List("*")) before.insert(f.Name);
    EXPECT_EQ(job->Write(bytes), sys::kErrNone);
    EXPECT_EQ(job->Close(), sys::kErrNone);
    for (const auto& f : Folder().List("*")) {
      if (!before.count(f.Name)) return f.Name;  // the job's new file
    }
    return "";
  }

  std::string Contents(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(Folder().Contents(name, bytes)) << name;
    return bytes;
  }

  sys::MemoryFileSystem dir_;
  std::vector<std::string> folders_;
  std::unique_ptr<MappedPrinterPorts> ports_;
};

TEST_F(PdfPorts, EachJobIsOnePdfFileNamedByPortDateTimeAndCounter) {
  EXPECT_EQ(Print("LPT1", "ONE\r\n\fTWO\r\n"), "LPT1-20261221-032501-001.pdf");
  EXPECT_EQ(Print("lpt1", "THREE\r\n"), "LPT1-20261221-032501-002.pdf");
  EXPECT_EQ(Print("LPT2", "FOUR\r\n"), "LPT2-20261221-032501-003.pdf");
  EXPECT_EQ(folders_, (std::vector<std::string>{"/srv/pdf", "/srv/pdf", "/srv/pdf"}));
  EXPECT_EQ(Folder().List("*").size(), 3u);
  const std::string first = Contents("LPT1-20261221-032501-001.pdf");
  EXPECT_EQ(first.substr(0, 5), "%PDF-");
  if (testing::HavePdfToText()) {
    auto pages = testing::ReadPdfPages(first);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(testing::FindWord(pages[1], "TWO"), nullptr);
    EXPECT_NEAR(pages[0].Height, 792, 0.5);
    auto a4 = testing::ReadPdfPages(Contents("LPT2-20261221-032501-003.pdf"));
    ASSERT_EQ(a4.size(), 1u);
    EXPECT_NEAR(a4[0].Height, 842, 0.5);
  }
  // The spool is not used; a file already in the folder is never overwritten.
  EXPECT_EQ(dir_.Folder("print"), nullptr);
  Folder().SetContents("LPT1-20261221-032501-004.pdf", "mine");
  EXPECT_EQ(Print("LPT1", "FIVE\r\n"), "LPT1-20261221-032501-005.pdf");
  EXPECT_EQ(Contents("LPT1-20261221-032501-004.pdf"), "mine");
}

TEST_F(PdfPorts, AJobWithoutBytesMakesNoFile) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_TRUE(Folder().List("*").empty());
}

TEST_F(PdfPorts, TheLabelPrintersJobsGetOneLabelPagePerLabelHeight) {
  if (!testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  std::string label;
  for (int i = 0; i < 18; ++i) label += "LINE" + std::to_string(i) + "\r\n";
  const std::string name =
      Print("LPT1", label + label, {.PrinterType = 1, .Labels = true, .LabelLines = 18});
  auto pages = testing::ReadPdfPages(Contents(name));
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& page : pages) {
    EXPECT_NEAR(page.Width, kLabelPageWidth, 0.5);
    EXPECT_NEAR(page.Height, 18 * kLineHeight, 0.5);
    const testing::PdfWord* first = testing::FindWord(page, "LINE0");
    const testing::PdfWord* last = testing::FindWord(page, "LINE17");
    ASSERT_TRUE(first && last) << page.Words.size() << " words, first " << page.Words[0].Text;
    EXPECT_NEAR(first->XMin, 0, 0.6);  // the label's first column is the stock's edge
    EXPECT_LT(first->YMin, kLineHeight);
    EXPECT_GT(last->YMin, 17 * kLineHeight - 1);
  }
}

// page label4x6: the label printer's jobs on 4 x 6 pages, the others on letter; the barcode a
// job is given is on its page with its text.
TEST_F(PdfPorts, Label4x6PagesForTheLabelPrinterAndTheBarcodesTheJobsAreGiven) {
  if (!testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  PortBackends backends;
  backends.PdfFolders = [this](const std::string&, std::unique_ptr<sys::FileSystem>& out) {
    return dir_.OpenFolder("pdf", true, out);
  };
  backends.Clock = [] { return Stamp(); };
  MappedPrinterPorts ports(dir_, ParsePortMap("LPT3 = pdf /srv/pdf page label4x6\n"), backends);
  const struct {
    JobFormat Format;
    double Width, Height;
  } cases[] = {
      {{.PrinterType = 1, .Labels = true, .LabelLines = 24}, 288, 432},
      {{.PrinterType = 1}, 612, 792},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT3", c.Format, job), sys::kErrNone);
    job->Barcode("PKG 77");
    ASSERT_EQ(job->Write("TO BAKER INC\r\n5 ELM ST\r\n"), sys::kErrNone);
    ASSERT_EQ(job->Close(), sys::kErrNone);
    job->Barcode("AFTER");  // the job is closed: nothing
    const auto files = Folder().List("*.pdf");
    ASSERT_FALSE(files.empty());
    auto pages = testing::ReadPdfPages(Contents(files.back().Name));
    Folder().Remove(files.back().Name);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, c.Width, 0.5);
    EXPECT_NEAR(pages[0].Height, c.Height, 0.5);
    const testing::PdfWord* baker = testing::FindWord(pages[0], "BAKER");
    const testing::PdfWord* pkg = testing::FindWord(pages[0], "PKG");
    const testing::PdfWord* seventySeven = testing::FindWord(pages[0], "77");
    ASSERT_TRUE(baker && pkg && seventySeven);
    EXPECT_EQ(testing::FindWord(pages[0], "AFTER"), nullptr);
    // The grid scaled by 0.8 on the 4 x 6 page: "TO " is three cells of 5.76 points.
    EXPECT_NEAR(baker->XMin, 3 * kNormalAdvance * (c.Width == 288 ? kLabel4x6Scale : 1) +
                                 (c.Width == 288 ? 0 : kPageMargin), 0.6);
  }
}

TEST_F(PdfPorts, AFullDiskFailsTheCloseAndCloseTriedAgainWritesTheWholeFile) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("KEPT\r\n"), sys::kErrNone);
  Folder().SetCapacity(100);
  EXPECT_EQ(job->Close(), sys::kErrDiskFull);
  Folder().SetCapacity(UINT64_MAX);
  Folder().FailNextWrites(1, sys::kErrDeviceIo);
  EXPECT_EQ(job->Close(), sys::kErrDeviceIo);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  auto files = Folder().List("*");
  ASSERT_EQ(files.size(), 1u);
  const std::string pdf = Contents(files[0].Name);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  if (testing::HavePdfToText()) {
    auto pages = testing::ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(testing::FindWord(pages[0], "KEPT"), nullptr);
  }
}

TEST(PdfFolders, AMissingFolderFailsTheOpenAndARealOneGetsTheFile) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  sys::MemoryFileSystem dir;
  MappedPrinterPorts ports(dir, ParsePortMap("LPT1 = pdf " + tmp.File("missing") + "\n" +
                                             "LPT2 = pdf " + tmp.path() + "\n" +
                                             "LPT3 = pdf " + tmp.File("file") + "\n"));
  std::ofstream(tmp.File("file")) << "x";
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports.Open("LPT1", job), sys::kErrPathNotFound);
  EXPECT_EQ(ports.Open("LPT3", job), sys::kErrPathFileAccess);
  ASSERT_EQ(ports.Open("LPT2", job), sys::kErrNone);
  ASSERT_EQ(job->Write("HELLO\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  int pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "file") continue;
    ++pdfs;
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(LPT2-\d{8}-\d{6}-001\.pdf)"))) << name;
  }
  EXPECT_EQ(pdfs, 1);
}

TEST(PdfFileNames, PortDateTimeAndCounter) {
  EXPECT_EQ(PdfFileName("COM1", Stamp(), 12), "COM1-20261221-032501-012.pdf");
  EXPECT_EQ(PdfFileName("LPT1", Stamp(), 1234), "LPT1-20261221-032501-1234.pdf");
}

}  // namespace
}  // namespace shiplog::printer
