// Shipping labels: every label type byte for byte on the label printer (start lines, heights
// below and above the content, the return address option, the attention line blank, filled and
// never filled, a Canadian province), the question that repeats the first label of a run, and
// the selection screen (Escape prints nothing and restores the screen; the marked labels print
// in the order of the index).
#include "reports/shipping_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/printer/barcode_test_support.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_render.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/printer/render_printer_port.h"
#include "reports/label_tag_test_support.h"

namespace shiplog::reports {
namespace {

using testing::B;
using testing::Consignee;
using testing::Lines;

// Epson normal pitch and condensed print.
const std::string kNormal = "\x12\x1bP";
const std::string kCondensed = "\x0f";

// The label pieces of the fixture's shipper and of Consignee("1001"), spelled out.
const std::string kFrom1 = "From: ACME SHIPPING" + B(27);
const std::string kFrom2 = B(6) + "12 DOCK RD" + B(30);
const std::string kFrom3 = B(6) + "CHICAGO IL 60601" + B(24);
const std::string kStars = "************************";
const std::string kTitle = "*    UPS SHIPPER NO    *";
const std::string kNumber = "*      IL 123-456      *";
const std::string kPkg1001 = "*  PKG ID #1001        *";
const std::string kM = B(23);
const std::string kTo = "     To: BAKER INC" + B(21);
const std::string kAttention = "         JANE DOE" + B(22);
const std::string kAddress = "         5 ELM ST" + B(22);
const std::string kCity = "         DENVER, CO  80202   ";

// The return address, the box with its margin and the consignee of type 0.
const std::vector<std::string> kType0WithReturn = {
    kFrom1, kFrom2, kFrom3, " ", kM + kStars, kM + kTitle, kM + kNumber, kM + kPkg1001, kM + kStars,
    " ", kTo};
const std::vector<std::string> kType0NoReturn = {
    " ", kM + kStars, kM + kTitle, kM + kNumber, kM + kPkg1001, kM + kStars, " ", kTo};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<std::string> Blank(int n) { return std::vector<std::string>(static_cast<size_t>(n), " "); }

class LabelTest : public testing::ReportFixture {
 protected:
  void Layout(int type, int startLine, int height, bool printReturn) {
    data::ShipperSetup& s = charts.ShipperSetup;
    s.LabelType = static_cast<int16_t>(type);
    s.LabelStartLine = static_cast<int16_t>(startLine);
    s.LabelHeight = static_cast<int16_t>(height);
    s.OptionFlags = printReturn ? data::kOptionPrintReturn : 0;
  }
};

TEST_F(LabelTest, EachLayoutByteForByte) {
  const struct {
    const char* Name;
    int Type, StartLine, Height;
    bool PrintReturn;
    std::function<void(data::ShipmentRecord&)> Change;
    std::vector<std::string> Expected;  // after the opening normal pitch line
  } cases[] = {
      // 3 + 8 + 1 + 3 = 15 counted lines: a height of 12 adds nothing, 18 adds three.
      {"type 0, height below the content", 0, 0, 12, true, nullptr,
       Join({kType0WithReturn, {kAttention, kAddress, kCity}})},
      {"type 0, height above the content", 0, 0, 18, true, nullptr,
       Join({kType0WithReturn, {kAttention, kAddress, kCity}, Blank(3)})},
      {"type 0, start line 1 prints no start lines", 0, 1, 18, true, nullptr,
       Join({kType0WithReturn, {kAttention, kAddress, kCity}, Blank(3)})},
      {"type 0, start line 2 prints two and counts them", 0, 2, 18, true, nullptr,
       Join({Blank(2), kType0WithReturn, {kAttention, kAddress, kCity}, Blank(1)})},
      {"type 0 without the return address", 0, 0, 14, false, nullptr,
       Join({kType0NoReturn, {kAttention, kAddress, kCity}, Blank(2)})},
      {"a blank attention has no line", 0, 0, 14, false,
       [](data::ShipmentRecord& e) { SetField(e.Attention, ""); },
       Join({kType0NoReturn, {kAddress, kCity}, Blank(3)})},
      {"an attention never filled is a blank line, counted", 0, 0, 14, false,
       [](data::ShipmentRecord& e) { std::memset(e.Attention, 0, sizeof e.Attention); },
       Join({kType0NoReturn, {B(9) + B(30), kAddress, kCity}, Blank(2)})},
      {"a province name says CANADA", 0, 0, 0, false,
       [](data::ShipmentRecord& e) {
         SetField(e.City, "TORONTO");
         SetField(e.State, "ONTARIO");
         SetField(e.Zip, "M5A 1A1");
       },
       Join({kType0NoReturn, {kAttention, kAddress, "         TORONTO, ONTARIO  M5A 1A1 CANADA"}})},
      {"a 3-letter state is a province too", 0, 0, 0, false,
       [](data::ShipmentRecord& e) { SetField(e.State, "QUE"); },
       Join({kType0NoReturn, {kAttention, kAddress, "         DENVER, QUE  80202   CANADA"}})},
      // Box 5, return 3, three empty lines and the consignee 4, attention 1, address 3 = 16.
      {"type 1", 1, 0, 17, true, nullptr,
       Join({{kM + kStars, kM + kTitle, kM + kNumber, kM + kPkg1001, kM + kStars, kFrom1, kFrom2,
              kFrom3},
             Blank(3), {kTo, kAttention, kAddress, kCity}, Blank(1)})},
      {"type 1 without the return address", 1, 0, 0, false, nullptr,
       Join({{kM + kStars, kM + kTitle, kM + kNumber, kM + kPkg1001, kM + kStars}, Blank(3),
             {kTo, kAttention, kAddress, kCity}})},
      // Start 2, the five lines beside the box, two empty lines and the consignee 3, attention
      // 1, address 3 = 14: a height of 15 adds one line.
      {"type 2 prints the return address beside the box whatever the option says", 2, 2, 15, false,
       nullptr,
       Join({Blank(2),
             {kCondensed + "ACME SHIPPING" + B(27) + kNormal + " " + kStars,
              kCondensed + "12 DOCK RD" + B(30) + kNormal + " " + kTitle,
              kCondensed + "CHICAGO IL 60601" + B(24) + kNormal + " " + kNumber,
              kCondensed + B(40) + kNormal + " " + kPkg1001, kCondensed + B(40) + kNormal + " " + kStars},
             Blank(2), {kTo, kAttention, kAddress, kCity}, Blank(1)})},
      {"another label type prints only the opening line", 3, 2, 20, true, nullptr, {}},
      {"a negative label type prints only the opening line", -1, 0, 20, true, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    printer::TestPrinterPorts fresh;
    ReportContext ctx = ContextOn(fresh);
    Layout(c.Type, c.StartLine, c.Height, c.PrintReturn);
    current = Consignee("1001");
    if (c.Change) c.Change(current);
    PrintShippingLabel(ctx);
    EXPECT_EQ(fresh.Printed("LPT3"), kNormal + "\r\n" + Lines(c.Expected));
    ASSERT_EQ(fresh.Opens(), 1);
    EXPECT_EQ(fresh.Closes(), 1);
    EXPECT_EQ(fresh.Jobs()[0].Port, "LPT3");
  }
}

TEST_F(LabelTest, TheLabelCountsTheHeightItWasGiven) {
  // A label whose content fits takes exactly LabelHeight printed lines, the opening line included.
  for (int height : {15, 16, 20, 25}) {
    printer::TestPrinterPorts fresh;
    ReportContext ctx = ContextOn(fresh);
    Layout(0, 0, height, true);
    current = Consignee("1001");
    PrintShippingLabel(ctx);
    const std::string bytes = fresh.Printed("LPT3");
    size_t lines = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(height)) << height;
  }
}

TEST_F(LabelTest, PrinterTypesWithoutSequencesPrintPlainText) {
  // LaserJet: the 20-byte normal pitch run opens the label; type 2 has no double width to send,
  // but its pitches come from the same table. Type 0: nothing but the line end.
  const std::string laser = "\x1b&l0O\x1b(s0B\x1b&k0S\x1b(10U";
  const std::string laserCondensed = "\x1b&l0O\x1b(s0B\x1b&k2S\x1b(10U";
  Layout(2, 0, 0, false);
  current = Consignee("1001");
  charts.PrinterSetup.LabelPrinterType = 2;
  PrintShippingLabel(context);
  const std::string opening =
      laser + "\r\n" + laserCondensed + "ACME SHIPPING" + B(27) + laser + " " + kStars + "\r\n";
  EXPECT_EQ(ports.Printed("LPT3").substr(0, opening.size()), opening);
  charts.PrinterSetup.LabelPrinterType = 0;
  printer::TestPrinterPorts fresh;
  ReportContext ctx = ContextOn(fresh);
  PrintShippingLabel(ctx);
  EXPECT_EQ(fresh.Printed("LPT3"),
            Lines({"", "ACME SHIPPING" + B(27) + " " + kStars, "12 DOCK RD" + B(30) + " " + kTitle,
                   "CHICAGO IL 60601" + B(24) + " " + kNumber, B(40) + " " + kPkg1001,
                   B(40) + " " + kStars, " ", " ", kTo, kAttention, kAddress, kCity}));
}

// The smallest label: type 0 without return address and without feed, for the runs below.
std::string ShortLabel(const std::string& ref, const std::string& company) {
  const std::string pkg = "*  PKG ID #" + ref + B(11 - ref.size()) + " *";
  return kNormal + "\r\n" +
         Lines({" ", kM + kStars, kM + kTitle, kM + kNumber, kM + pkg, kM + kStars, " ",
                "     To: " + company + B(30 - company.size()), kAttention, kAddress, kCity});
}

class LabelRunTest : public LabelTest {
 protected:
  void SetUp() override {
    Layout(0, 0, 0, false);
    // Reference order 1001, 1002, 1003; company order ACME (1002), MIDDLE (1003), ZETA (1001).
    SeedLog({Consignee("1002", "ACME"), Consignee("1001", "ZETA"), Consignee("1003", "MIDDLE")});
  }
};

TEST_F(LabelRunTest, AllLabelsAskAboutTheFirstOnlyAndEndOnTheLowestNumber) {
  current = Consignee("1003", "MIDDLE");
  // Print all: yes; the first label is refused once, then accepted.
  Script("yny");
  ShippingLabels(context);
  EXPECT_EQ(JobBytes(), (std::vector<std::string>{ShortLabel("1001", "ZETA"), ShortLabel("1001", "ZETA"),
                                                  ShortLabel("1002", "ACME"), ShortLabel("1003", "MIDDLE")}));
  EXPECT_EQ(ports.Closes(), 4);  // each label opens and closes the printer
  EXPECT_EQ(term.PendingEvents(), 0u);
  EXPECT_EQ(Reference(), "1001");
}

TEST_F(LabelRunTest, EachLabelJobCarriesItsReferenceNumberAsABarcodeBeforeItsFirstByte) {
  current = Consignee("1003", "MIDDLE");
  Script("yy");
  ShippingLabels(context);
  using Mark = printer::TestPrinterPorts::Job::Mark;
  std::vector<std::vector<Mark>> marks;
  for (const auto& job : ports.Jobs()) marks.push_back(job.Barcodes);
  EXPECT_EQ(marks, (std::vector<std::vector<Mark>>{{{0, "1001"}}, {{0, "1002"}}, {{0, "1003"}}}));
}

TEST_F(LabelRunTest, OtherKeysDoNotAnswerTheQuestion) {
  Script("y<Esc><Enter>xy");
  ShippingLabels(context);
  EXPECT_EQ(ports.Opens(), 3);
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(LabelRunTest, TheCurrentEntryLabelIsAskedAboutUntilYes) {
  current = Consignee("1003", "MIDDLE");
  Script("nny");
  CurrentEntryShippingLabel(context);
  EXPECT_EQ(JobBytes(), std::vector<std::string>(3, ShortLabel("1003", "MIDDLE")));
  EXPECT_EQ(term.PendingEvents(), 0u);
  EXPECT_EQ(Reference(), "1003");  // it stays where it was
  // A blank current entry still prints, with empty fields.
  printer::TestPrinterPorts fresh;
  ReportContext ctx = ContextOn(fresh);
  current = data::BlankShipmentRecord();
  Script("y");
  CurrentEntryShippingLabel(ctx);
  // The blank record's zero bytes print as blanks.
  const std::string z11(11, ' '), z30(30, ' ');
  EXPECT_EQ(fresh.Printed("LPT3"),
            kNormal + "\r\n" +
                Lines({" ", kM + kStars, kM + kTitle, kM + kNumber, kM + "*  PKG ID #" + z11 + " *",
                       kM + kStars, " ", "     To: " + z30, B(9) + z30, B(9) + z30,
                       B(9) + ", " + "  " + B(7) + " "}));
}

TEST_F(LabelRunTest, EscapeOnTheSelectionScreenPrintsNothingAndRestoresTheScreen) {
  tui::PrintAt(screen, "THE LOG BOOK SCREEN", 5, 20, 0x1E);
  const term::DisplayMemory before = screen.Display();
  current = Consignee("1003", "MIDDLE");
  currentIndex = 3;
  Script("n<Space><Down><Space><Esc>");
  ShippingLabels(context);
  EXPECT_EQ(ports.Opens(), 0);
  EXPECT_EQ(term::DisplayText(screen.Display()), term::DisplayText(before));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term::DisplayRowAttrs(screen.Display(), row), term::DisplayRowAttrs(before, row)) << row;
  }
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
  EXPECT_EQ(Reference(), "1001");
}

TEST_F(LabelRunTest, TheSelectionScreenListsTheReferencesInIndexOrderBesideItsExplanation) {
  currentIndex = 3;
  // Stop while the list waits for its keys.
  Script("n<Down>");
  EXPECT_THROW(ShippingLabels(context), term::ScriptExhausted);
  auto text = [&](int row, int col, int n) {
    return term::DisplayRowBytes(screen.Display(), row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  };
  auto attr = [&](int row, int col) {
    return term::DisplayRowAttrs(screen.Display(), row).substr(static_cast<size_t>(2 * (col - 1)), 2);
  };
  // The pick list, rows 1 to 24 from column 22: 11-character references in a window whose
  // right column is 9 more than its left one are cut to 6 characters.
  EXPECT_EQ(text(2, 24, 6), "1002  ");
  EXPECT_EQ(text(3, 24, 6), "1003  ");
  EXPECT_EQ(text(4, 24, 6), "1001  ");
  EXPECT_EQ(attr(2, 24), "04");  // text attribute: red on black
  EXPECT_EQ(attr(1, 22), "06");  // frame: brown on black
  // The explanation box.
  EXPECT_EQ(text(14, 43, 30), "PRINT SELECTED SHIPPING LABELS");
  EXPECT_EQ(attr(14, 43), "7A");
  EXPECT_EQ(text(15, 36, 44), "You May Review and Select Any Label to Print");
  EXPECT_EQ(attr(15, 36), "7C");
  EXPECT_EQ(text(17, 37, 34), "SPACE BAR - Select Labels to Print");
  EXPECT_EQ(text(18, 37, 42), "RETURN    - Exit and PRINT Selected Labels");
  EXPECT_EQ(text(19, 37, 39), "ESC)ape   - Exit With NO Labels Printed");
  EXPECT_EQ(attr(17, 37), "7E");
  EXPECT_EQ(attr(17, 49), "70");
  EXPECT_EQ(attr(13, 35), "74");  // frame
  EXPECT_EQ(attr(16, 60), "74");  // fill
}

TEST_F(LabelRunTest, EnterPrintsTheMarkedLabelsInTheOrderOfTheIndex) {
  current = Consignee("1003", "MIDDLE");
  currentIndex = 3;
  // Mark ACME (1002) and ZETA (1001), the first and third by company; the first label printed
  // is asked about once, the second is not.
  Script("n<Space><Down><Down><Space><Enter>y");
  ShippingLabels(context);
  EXPECT_EQ(JobBytes(), (std::vector<std::string>{ShortLabel("1002", "ACME"), ShortLabel("1001", "ZETA")}));
  EXPECT_EQ(term.PendingEvents(), 0u);
  EXPECT_EQ(Reference(), "1001");
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST_F(LabelRunTest, EnterWithNothingMarkedPrintsNothing) {
  Script("n<Down><Enter>");
  ShippingLabels(context);
  EXPECT_EQ(ports.Opens(), 0);
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(LabelRunTest, APrinterFaultResendsOnlyThePieceThatFailed) {
  current = Consignee("1001", "ZETA");
  // The fourth write of the label (the box's second line) fails once.
  ports.FailWrite(4, sys::kErrOutOfPaper);
  Script("<Wait 200><Enter><Wait 100>y");
  CurrentEntryShippingLabel(context);
  EXPECT_EQ(dialogs.MessageLines[1], "Printer out of paper-Reset Printer to Continue!");
  EXPECT_EQ(ports.Printed("LPT3"), ShortLabel("1001", "ZETA"));
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace shiplog::reports

namespace shiplog::reports {
namespace {

TEST_F(LabelTest, TheLabelJobIsOpenedForLabelsOfTheLabelHeight) {
  printer::TestPrinterPorts fresh;
  ReportContext ctx = ContextOn(fresh);
  Layout(0, 0, 20, true);
  charts.PrinterSetup.LabelPrinterType = 3;
  current = Consignee("1001");
  PrintShippingLabel(ctx);
  ASSERT_EQ(fresh.Jobs().size(), 1u);
  const printer::JobFormat& f = fresh.Jobs()[0].Format;
  EXPECT_EQ(f.PrinterType, 3);
  EXPECT_TRUE(f.Labels);
  EXPECT_EQ(f.LabelLines, 20);
}

TEST_F(LabelTest, OnAPdfPortEachLabelIsOnePageOfTheLabelHeightAsTheStockTakesIt) {
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  sys::MemoryFileSystem dir;
  printer::PortBackends backends;
  backends.PdfFolders = [&dir](const std::string&, std::unique_ptr<sys::FileSystem>& out) {
    return dir.OpenFolder("pdf", true, out);
  };
  printer::MappedPrinterPorts pdfPorts(dir, printer::ParsePortMap("LPT3 = pdf /srv/labels\n"),
                                       backends);
  ReportContext ctx = ContextOn(pdfPorts);
  Layout(0, 0, 20, true);
  current = Consignee("1001");
  PrintShippingLabel(ctx);
  current = Consignee("1002");
  PrintShippingLabel(ctx);
  const auto files = dir.Folder("pdf")->List("*.pdf");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) {
    std::string pdf;
    ASSERT_TRUE(dir.Folder("pdf")->Contents(file.Name, pdf));
    const auto pages = printer::testing::ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u) << file.Name;
    EXPECT_NEAR(pages[0].Height, 20 * printer::kLineHeight, 0.5);
    EXPECT_NEAR(pages[0].Width, printer::kLabelPageWidth, 0.5);
    // Type 0: the opening line, the return address (lines 1-3), an empty line, the box (5-9),
    // an empty line, the consignee on line 11, after 5 blanks; the box after 23 blanks.
    auto lineOf = [](const printer::testing::PdfWord& w) {
      return static_cast<int>((w.YMin + w.YMax) / 2 / printer::kLineHeight);
    };
    const printer::testing::PdfWord* from = printer::testing::FindWord(pages[0], "From:");
    const printer::testing::PdfWord* box = printer::testing::FindWord(pages[0], "************************");
    const printer::testing::PdfWord* to = printer::testing::FindWord(pages[0], "To:");
    ASSERT_TRUE(from && box && to);
    EXPECT_EQ(lineOf(*from), 1);
    EXPECT_NEAR(from->XMin, 0, 0.6);
    EXPECT_EQ(lineOf(*box), 5);
    EXPECT_NEAR(box->XMin, 23 * printer::kNormalAdvance, 0.6);
    EXPECT_NEAR(box->XMax, 47 * printer::kNormalAdvance, 0.6);  // the whole box is on the label
    EXPECT_EQ(lineOf(*to), 11);
    EXPECT_NEAR(to->XMin, 5 * printer::kNormalAdvance, 0.6);
  }
}


// A job of the test ports laid out as a rendering port lays it out: its format, its marks.
printer::PageLayout Rendered(const printer::TestPrinterPorts::Job& job, printer::PaperSize labelPaper) {
  std::vector<printer::BarcodeMark> marks;
  for (const auto& mark : job.Barcodes) marks.push_back(printer::testing::MarkOf(mark.Offset, mark.Data));
  return printer::LayOutPages(job.Bytes, printer::PageFormatOf(job.Format, printer::PaperSize::Letter, labelPaper),
                              marks);
}

// Every label type, start line, height and return address option: one barcode of the reference
// number on the label's page, in blank cells, and zbarimg reads it from the page at 203 dpi.
TEST_F(LabelTest, EveryLayoutCarriesItsReferenceNumberAsABarcodeInItsFreeArea) {
  const struct {
    int Type, StartLine, Height;
    bool PrintReturn;
  } layouts[] = {
      {0, 0, 0, true}, {0, 3, 20, true}, {0, 0, 12, true}, {0, 2, 18, false},
      {1, 0, 0, true}, {1, 4, 24, true}, {1, 0, 17, false},
      {2, 0, 0, false}, {2, 2, 15, true}, {2, 6, 24, false},
  };
  const bool zbar = printer::testing::HaveZbarImg();
  for (const auto& l : layouts) {
    for (const char* ref : {"AB 12", "12345678901"}) {
      for (printer::PaperSize paper : {printer::PaperSize::Label, printer::PaperSize::Label4x6}) {
        SCOPED_TRACE("type " + std::to_string(l.Type) + " start " + std::to_string(l.StartLine) + " height " +
                     std::to_string(l.Height) + (l.PrintReturn ? " with return " : " ") + ref + " on " +
                     printer::PaperSizeName(paper));
        printer::TestPrinterPorts fresh;
        ReportContext ctx = ContextOn(fresh);
        Layout(l.Type, l.StartLine, l.Height, l.PrintReturn);
        current = Consignee(ref);
        PrintShippingLabel(ctx);
        ASSERT_EQ(fresh.Jobs().size(), 1u);
        const printer::PageLayout layout = Rendered(fresh.Jobs()[0], paper);
        ASSERT_GE(layout.Pages.size(), 1u);
        std::vector<std::string> found;
        for (size_t p = 0; p < layout.Pages.size(); ++p) {
          for (const printer::PlacedBarcode& b : layout.Pages[p].Barcodes) {
            found.push_back(b.Symbol.Data);
            EXPECT_EQ(p, 0u);  // on the label's own page
            EXPECT_FALSE(b.Below);
            EXPECT_EQ(printer::testing::Covered(layout, layout.Pages[p], b), "");
          }
        }
        EXPECT_EQ(found, std::vector<std::string>{ref});
        if (!zbar) continue;
        std::string png, why;
        ASSERT_TRUE(printer::RenderPng(layout, 0, png, why, 203)) << why;
        EXPECT_EQ(printer::testing::ReadBarcodes(png), std::vector<std::string>{ref});
      }
    }
  }
  if (!zbar) GTEST_SKIP() << printer::testing::kNoZbarImg;
}

}  // namespace
}  // namespace shiplog::reports
