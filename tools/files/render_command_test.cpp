// shiplog-files render: a spool file's pages into a PDF or one page into a PNG, the printer type
// and paper as told, and the errors of its arguments and files.
#include "tools/files/render_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data/chart_records.h"
#include "platform/printer/barcode_test_support.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/printer/printer_codes.h"
#include "platform/system/temp_dir.h"
#include "reports/cod_tags.h"
#include "reports/label_tag_test_support.h"
#include "reports/printer_control.h"
#include "reports/shipping_labels.h"
#include "tools/files/files_test_support.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // Two pages of an Epson manifest: condensed, then the form feed.
    std::ofstream(tmp_.File("LPT1.prn"), std::ios::binary)
        << "\x0f" "PICKUP RECORD\r\n" << "\x12\x1bP\r\n\f" << "SUMMARY\r\n\f";
  }

  int Run(std::vector<std::string> args) {
    for (std::string& a : args) {
      if (!a.empty() && a[0] == '@') a = tmp_.File(a.substr(1));
    }
    args.insert(args.begin(), "render");
    std::istringstream in;
    out_.str(""), err_.str("");
    return RunShiplogFiles(args, in, out_, err_);
  }

  std::string Read(const std::string& name) {
    std::ifstream in(tmp_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  sys::TempDir tmp_;
  std::ostringstream out_, err_;
};

TEST_F(RenderCommand, ASpoolFileBecomesAPdfOfItsPages) {
  ASSERT_EQ(Run({"@LPT1.prn", "@out.pdf", "--page", "a4"}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), tmp_.File("out.pdf") + ": 2 pages (a4)\n");
  const std::string pdf = Read("out.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
  auto pages = printer::testing::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[0].Height, 842, 0.5);
  const printer::testing::PdfWord* pickup = printer::testing::FindWord(pages[0], "PICKUP");
  ASSERT_NE(pickup, nullptr);
  EXPECT_NEAR(pickup->XMax - pickup->XMin, 6 * printer::kCondensedAdvance, 0.6);  // Epson SI
  EXPECT_NE(printer::testing::FindWord(pages[1], "SUMMARY"), nullptr);

  // Read as no printer type, SI is only skipped: normal pitch.
  ASSERT_EQ(Run({"@LPT1.prn", "@plain.pdf", "--type=0", "--page=letter"}), kExitOk);
  pages = printer::testing::ReadPdfPages(Read("plain.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  pickup = printer::testing::FindWord(pages[0], "PICKUP");
  ASSERT_NE(pickup, nullptr);
  EXPECT_NEAR(pickup->XMax - pickup->XMin, 6 * printer::kNormalAdvance, 0.6);
}

TEST_F(RenderCommand, OnePageAsAPngAndLabelPages) {
  ASSERT_EQ(Run({"@LPT1.prn", "@page2.png", "--png=2", "--page", "label", "--label-lines", "18"}),
            kExitOk)
      << err_.str();
  EXPECT_EQ(out_.str(), tmp_.File("page2.png") + ": page 2 of 2\n");
  const std::string png = Read("page2.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]),
            450);  // 18 lines, 3 inches at 150 dots per inch
}

TEST_F(RenderCommand, BadArgumentsAndFiles) {
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Error;
  } cases[] = {
      {{"@LPT1.prn"}, kExitUsage, "needs FILE and OUT"},
      {{"@LPT1.prn", "@a.pdf", "@b.pdf"}, kExitUsage, "needs FILE and OUT"},
      {{"@LPT1.prn", "@a.pdf", "--type", "9"}, kExitUsage, "--type needs a printer type 0 to 4"},
      {{"@LPT1.prn", "@a.pdf", "--type"}, kExitUsage, "--type needs a printer type 0 to 4"},
      {{"@LPT1.prn", "@a.pdf", "--page", "legal"}, kExitUsage, "--page needs letter, a4, label or label4x6"},
      {{"@LPT1.prn", "@a.pdf", "--label-lines", "0"}, kExitUsage,
       "--label-lines needs a number of lines 1 to 999"},
      {{"@LPT1.prn", "@a.png", "--png=3"}, kExitUsage, "has 2 pages, no page 3"},
      {{"@LPT1.prn", "@a.pdf", "--colour"}, kExitUsage, "unknown option \"--colour\""},
      {{"@missing.prn", "@a.pdf"}, kExitFile, "missing.prn: cannot be read"},
      {{"@", "@a.pdf"}, kExitFile, ": cannot be read"},  // a directory
      {{"@LPT1.prn", "@no/such/dir/a.pdf"}, kExitFile, "a.pdf: cannot be written"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.Args), c.Code) << c.Error;
    EXPECT_NE(err_.str().find(c.Error), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::ifstream(tmp_.File("a.pdf")).good());
}

TEST_F(RenderCommand, AnInputWithoutPagesWritesNothing) {
  std::ofstream(tmp_.File("empty.prn"), std::ios::binary);
  // A FIFO with nobody writing to it: read as empty at once, not waited on.
  ASSERT_EQ(::mkfifo(tmp_.File("fifo.prn").c_str(), 0600), 0);
  std::ofstream(tmp_.File("kept.pdf"), std::ios::binary) << "before";
  for (const char* input : {"empty.prn", "fifo.prn"}) {
    for (const std::vector<std::string>& rest :
         {std::vector<std::string>{"@new.pdf"}, {"@new.png", "--png"}, {"@kept.pdf"}}) {
      std::vector<std::string> args{std::string("@") + input};
      args.insert(args.end(), rest.begin(), rest.end());
      EXPECT_EQ(Run(args), kExitProblems) << input << " " << rest[0];
      EXPECT_EQ(err_.str(), "shiplog-files: render: " + tmp_.File(input) +
                                ": no printed pages, nothing written\n");
      EXPECT_EQ(out_.str(), "");
    }
  }
  EXPECT_FALSE(std::ifstream(tmp_.File("new.pdf")).good());
  EXPECT_FALSE(std::ifstream(tmp_.File("new.png")).good());
  EXPECT_EQ(Read("kept.pdf"), "before");
}

// upsprtr.dat with the standard printer of type `standard` and the label printer of `label`.
std::string PrinterSetupBytes(int16_t standard, int16_t label) {
  data::PrinterSetup setup{};
  std::memcpy(setup.StandardPrinterPort, "LPT1", 4);
  std::memcpy(setup.CodPrinterPort, "LPT1", 4);
  std::memcpy(setup.LabelPrinterPort, "LPT1", 4);
  setup.StandardPrinterType = standard;
  setup.CodPrinterType = 1;
  setup.LabelPrinterType = label;
  return std::string(reinterpret_cast<const char*>(&setup), sizeof setup);
}

// Without --type, a data directory's printer setup says how its spool files are read: the
// standard printer's type for report paper, the label printer's for label pages.
TEST(RenderPrinterType, FromTheDirectorysPrinterSetup) {
  using printer::PaperSize;
  const struct {
    const char* Setup;  // nullptr: no upsprtr.dat
    std::string Bytes;
    PaperSize Paper;
    int Type;
    const char* Note;  // in the note, "" for none
  } cases[] = {
      {nullptr, "", PaperSize::Letter, kRenderDefaultType, ""},
      {"upsprtr.dat", PrinterSetupBytes(0, 3), PaperSize::Letter, 0, ""},
      {"upsprtr.dat", PrinterSetupBytes(0, 3), PaperSize::A4, 0, ""},
      {"upsprtr.dat", PrinterSetupBytes(2, 3), PaperSize::Label, 3, ""},
      {"UPSPRTR.DAT", PrinterSetupBytes(4, 1), PaperSize::Letter, 4, ""},  // a DOS name in any case
      {"upsprtr.dat", "LPT1", PaperSize::Letter, 0, ""},  // short: the rest reads as zeros, as in the program
      {"upsprtr.dat", PrinterSetupBytes(9, 1), PaperSize::Letter, kRenderDefaultType,
       "upsprtr.dat holds printer type 9, not 0 to 4; the bytes are read as printer type 1 (Epson)"},
      {"RECMAN.CFG", "engine = oracle\n", PaperSize::Letter, kRenderDefaultType,
       "the printer setup cannot be read: "},
  };
  for (const auto& c : cases) {
    sys::TempDir dir;
    if (c.Setup != nullptr) std::ofstream(dir.File(c.Setup), std::ios::binary) << c.Bytes;
    std::string note;
    EXPECT_EQ(RenderPrinterTypeIn(dir.path(), c.Paper, note), c.Type) << (c.Setup ? c.Setup : "none");
    if (*c.Note == '\0') {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_EQ(note.rfind(c.Note, 0), 0u) << note;
    }
  }
}

// The manifest of a new installation (printer type none: no pitch sequences), previewed from
// its data directory: the 132-column lines are laid out condensed and nothing is cut at the
// page's edge; --type still overrides the setup.
class RenderInDataDirectory : public ScratchDirToolTest {};

TEST_F(RenderInDataDirectory, TheManifestOfPrinterTypeNoneFitsTheLetterPage) {
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
  Write("upsprtr.dat", PrinterSetupBytes(0, 0));
  ASSERT_TRUE(std::filesystem::create_directory(Path("print")));
  const std::string rule = "UPS SHIPPING MANIFEST" + std::string(100, ' ') + "PAGE:    1";
  Write("print/LPT1.prn", rule + "\r\n" + std::string(119, '-') + " LASTCOLUMN\r\n\f");
  std::string out;
  const std::string tool = std::string(SHIPLOG_BIN_DIR) + "/shiplog-files";
  ASSERT_EQ(Shell("'" + tool + "' render print/LPT1.prn manifest.pdf 2>&1", out), 0) << out;
  EXPECT_EQ(out, "manifest.pdf: 1 page (letter)\n");
  std::ifstream in(Path("manifest.pdf"), std::ios::binary);
  const auto pages = printer::testing::ReadPdfPages(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(pages.size(), 1u);
  const printer::testing::PdfWord* manifest = printer::testing::FindWord(pages[0], "MANIFEST");
  ASSERT_NE(manifest, nullptr);
  EXPECT_NEAR(manifest->XMax - manifest->XMin, 8 * printer::kCondensedAdvance, 0.6);
  const printer::testing::PdfWord* last = printer::testing::FindWord(pages[0], "LASTCOLUMN");
  ASSERT_NE(last, nullptr);
  EXPECT_LE(last->XMax, pages[0].Width);

  // A setup of type Epson read without --type, against a LaserJet file: its PCL pitch sequence
  // is skipped as an unknown escape, so the short page stays in normal pitch.
  Write("upsprtr.dat", PrinterSetupBytes(1, 1));
  Write("print/LPT2.prn", std::string(printer::ControlSequence(2, printer::PrinterPurpose::CondensedPitch)) + "SHORT\r\n");
  ASSERT_EQ(Shell("'" + tool + "' render print/LPT2.prn short.pdf 2>&1", out), 0) << out;
  std::ifstream shortIn(Path("short.pdf"), std::ios::binary);
  const auto shortPages = printer::testing::ReadPdfPages(std::string(std::istreambuf_iterator<char>(shortIn), {}));
  ASSERT_EQ(shortPages.size(), 1u);
  const printer::testing::PdfWord* word = printer::testing::FindWord(shortPages[0], "SHORT");
  ASSERT_NE(word, nullptr);
  EXPECT_NEAR(word->XMax - word->XMin, 5 * printer::kNormalAdvance, 0.6);
  ASSERT_EQ(Shell("'" + tool + "' render print/LPT2.prn laser.pdf --type 2 2>&1", out), 0) << out;
  std::ifstream laserIn(Path("laser.pdf"), std::ios::binary);
  const auto laserPages = printer::testing::ReadPdfPages(std::string(std::istreambuf_iterator<char>(laserIn), {}));
  ASSERT_EQ(laserPages.size(), 1u);
  word = printer::testing::FindWord(laserPages[0], "SHORT");
  ASSERT_NE(word, nullptr);
  EXPECT_NEAR(word->XMax - word->XMin, 5 * printer::kCondensedAdvance, 0.6);
}


// A spool file keeps no marks: render finds the numbers where the labels, the COD tags and the
// manifest print them, as the program printed them.
class RenderSpoolBarcodes : public reports::testing::ReportFixture {
 protected:
  // The spool file of every job printed so far, as the spool port would have appended them.
  std::string Spool() const {
    std::string bytes;
    for (const auto& job : ports.Jobs()) bytes += job.Bytes;
    return bytes;
  }

  void Label(int type, const std::string& ref) {
    charts.ShipperSetup.LabelType = static_cast<int16_t>(type);
    charts.ShipperSetup.LabelHeight = 24;
    charts.ShipperSetup.OptionFlags = data::kOptionPrintReturn;
    current = reports::testing::Consignee(ref);
    reports::ReportContext ctx = ContextOn(ports);
    reports::PrintShippingLabel(ctx);
  }

  void CodTag(const std::string& ref, bool pkgId) {
    charts.ShipperSetup.OptionFlags = pkgId ? data::kOptionPkgIdOnCod : 0;
    current = reports::testing::Consignee(ref);
    current.CodAmount = MoneyFromDollars(5);
    reports::ReportContext ctx = ContextOn(ports);
    reports::PrinterChannel channel(ports, errors, charts.PrinterSetup, reports::LogicalPrinter::CodTag);
    channel.Open();
    bool confirmed = true;
    reports::PrintCodTag(ctx, "12-20-2026", channel, confirmed);
    channel.Close();
  }

  // Runs render on the spool file `bytes`; the PNG of page `page` read by zbarimg.
  std::vector<std::string> ScannedPage(const std::string& bytes, const std::string& paper, int page) {
    std::ofstream(dir.File("spool.prn"), std::ios::binary) << bytes;
    std::istringstream in;
    std::ostringstream out, err;
    const int rc = RunShiplogFiles({"render", dir.File("spool.prn"), dir.File("page.png"), "--type", "1", "--page",
                                    paper, "--label-lines", "24", "--png=" + std::to_string(page), "--dpi", "203"},
                                   in, out, err);
    EXPECT_EQ(rc, kExitOk) << err.str();
    std::ifstream file(dir.File("page.png"), std::ios::binary);
    return printer::testing::ReadBarcodes(std::string(std::istreambuf_iterator<char>(file), {}));
  }
};

TEST_F(RenderSpoolBarcodes, EachLabelOfASpoolFileCarriesTheReferenceNumberItPrints) {
  const std::vector<std::string> refs = {"AB 12", "12345678901", "7", "  X-1"};
  for (size_t k = 0; k < refs.size(); ++k) Label(static_cast<int>(k % 3), refs[k]);
  const std::string bytes = Spool();
  for (const char* paper : {"label", "label4x6"}) {
    SCOPED_TRACE(paper);
    printer::PaperSize size{};
    ASSERT_TRUE(printer::ParsePaperSize(paper, size));
    const printer::PageLayout layout = printer::LayOutPages(bytes, {.PrinterType = 1, .Paper = size, .LabelLines = 24});
    ASSERT_EQ(layout.Pages.size(), refs.size());
    const std::vector<printer::BarcodeAnchor> anchors = PrintedBarcodes(layout, size);
    ASSERT_EQ(anchors.size(), refs.size());
    for (size_t k = 0; k < refs.size(); ++k) {
      EXPECT_EQ(anchors[k].Page, k);
      EXPECT_EQ(anchors[k].Line, 0);  // a label page is the label
      EXPECT_EQ(anchors[k].Symbol.Data, refs[k]);
    }
    if (!printer::testing::HaveZbarImg()) continue;
    for (size_t k = 0; k < refs.size(); ++k) {
      EXPECT_EQ(ScannedPage(bytes, paper, static_cast<int>(k + 1)), std::vector<std::string>{refs[k]});
    }
  }
  if (!printer::testing::HaveZbarImg()) GTEST_SKIP() << printer::testing::kNoZbarImg;
}

TEST_F(RenderSpoolBarcodes, ACodTagCarriesItsNumberOnlyWithItsPkgIdLine) {
  CodTag("1001", true);
  CodTag("1002", false);  // the shipper number in double width instead: nothing to read
  CodTag("AB 3", true);
  const printer::PageLayout layout = printer::LayOutPages(Spool(), {.PrinterType = 1});
  ASSERT_EQ(layout.Pages.size(), 1u);
  const std::vector<printer::BarcodeAnchor> anchors = PrintedBarcodes(layout, printer::PaperSize::Letter);
  ASSERT_EQ(anchors.size(), 2u);
  // Each tag is 21 lines; the PKG ID line is a tag's second.
  EXPECT_EQ(anchors[0].Symbol.Data, "1001");
  EXPECT_EQ(anchors[0].Line, 0);
  EXPECT_EQ(anchors[1].Symbol.Data, "AB 3");
  EXPECT_EQ(anchors[1].Line, 42);
  if (!printer::testing::HaveZbarImg()) GTEST_SKIP() << printer::testing::kNoZbarImg;
  std::vector<std::string> read = ScannedPage(Spool(), "letter", 1);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{"1001", "AB 3"}));
}

TEST_F(RenderSpoolBarcodes, AManifestsFirstPageCarriesItsPickupRecordNumber) {
  // Two manifests' worth of pages: only each first page, the one whose page line reads PAGE  1.
  auto manifest = [](const std::string& groups, int pages) {
    std::string bytes = "\x0f\r\n";
    for (int p = 1; p <= pages; ++p) {
      bytes += std::string(63, ' ') + "UPS SHIPPING MANIFEST\r\n";
      bytes += "ACME SHIPPING" + std::string(85, ' ') + "SHIPPER NUMBER IL 123-456\r\n";
      bytes += "12 DOCK RD" + std::string(89, ' ') + "PICKUP RECORD " + groups + "\r\n";
      bytes += "CHICAGO IL 60601" + std::string(100, ' ') + "PAGE " + (p < 10 ? " " : "") + std::to_string(p) + "\r\n\f";
    }
    return bytes;
  };
  const printer::PageLayout layout = printer::LayOutPages(manifest("123 456 78", 11) + manifest("100 000 01", 1),
                                                          {.PrinterType = 1});
  ASSERT_EQ(layout.Pages.size(), 12u);
  const std::vector<printer::BarcodeAnchor> anchors = PrintedBarcodes(layout, printer::PaperSize::Letter);
  ASSERT_EQ(anchors.size(), 2u);
  EXPECT_EQ(anchors[0].Page, 0u);
  EXPECT_EQ(anchors[0].Symbol.Data, "12345678");
  EXPECT_EQ(anchors[1].Page, 11u);
  EXPECT_EQ(anchors[1].Symbol.Data, "10000001");
}

}  // namespace
}  // namespace shiplog::files
