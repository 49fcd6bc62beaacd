// The thermal label port: label pages read back from their ZPL (size, fields, fonts, barcodes)
// at both printheads, cell by cell against the laid-out page, text and barcode data that hold
// ^ ~ _ > and code page 437 glyphs, where the barcode goes, the job's delivery and retry, and
// the zpl routes of the port map on a device file.
#include "platform/printer/zpl_label.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/printer_codes.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/printer/zpl_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

using testing::DotCell;
using testing::ParseZpl;
using testing::ZplDocument;

std::string Seq(PrinterPurpose p) { return std::string(ControlSequence(kPrinterEpson, p)); }

const JobFormat kLabel{.PrinterType = kPrinterEpson, .Labels = true};

ZplDocument Zpl(const std::string& bytes, const JobFormat& job = kLabel, int dpi = 203,
                const std::vector<ZplBarcodeMark>& marks = {}) {
  return ParseZpl(JobToZpl(bytes, marks, job, dpi));
}

// Normal pitch, condensed and double width on three lines, and a character on line 10; the
// positions worked out by hand: a point is 203.2 / 72 * 0.8 = 2.2578 dots at 203 dpi and
// 304.8 / 72 * 0.8 = 3.3867 at 300.
TEST(ZplLabels, PositionsFontsAndSizeInDotsAtEitherPrinthead) {
  const std::string bytes = "AB\r\n" + Seq(PrinterPurpose::CondensedPitch) + "CD\r\n" +
                            Seq(PrinterPurpose::DoubleWidthOn) + "E" +
                            Seq(PrinterPurpose::DoubleWidthOff) + "\r\n" + std::string(7, '\n') + "  X";
  const struct {
    int Dpi;
    long Width, Length, FontHeight;
    std::vector<DotCell> Cells;  // the field's font width is its cell's width
  } cases[] = {
      {203, 812, 1219, 23,
       {{0, 0, 16, "A"}, {16, 0, 16, "B"}, {0, 27, 9, "C"}, {9, 27, 9, "D"}, {0, 54, 33, "E"},
        {33, 271, 16, "X"}}},
      {300, 1219, 1828, 34,
       {{0, 0, 24, "A"}, {24, 0, 24, "B"}, {0, 41, 14, "C"}, {14, 41, 14, "D"}, {0, 81, 49, "E"},
        {49, 406, 24, "X"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dpi);
    ZplDocument doc = Zpl(bytes, kLabel, c.Dpi);
    EXPECT_EQ(doc.Outside, "");
    ASSERT_EQ(doc.Labels.size(), 1u);
    const testing::ZplLabel& label = doc.Labels[0];
    EXPECT_EQ(label.Width, c.Width);
    EXPECT_EQ(label.Length, c.Length);
    EXPECT_TRUE(label.Utf8);
    EXPECT_TRUE(label.Unknown.empty());
    EXPECT_EQ(testing::FieldCells(label), c.Cells);
    for (const auto& f : label.Fields) EXPECT_EQ(f.FontHeight, c.FontHeight);
  }
}

// A label height of 18 lines is 3 inches on the 5-inch page, 2.4 inches on the stock; a page of
// 18 lines more goes on a second label.
TEST(ZplLabels, TheLabelHeightSetsTheLengthAndEachPageIsALabel) {
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += "L" + std::to_string(i) + "\r\n";
  const JobFormat job{.PrinterType = kPrinterEpson, .Labels = true, .LabelLines = 18};
  const struct {
    int Dpi;
    long Length;
  } cases[] = {{203, 487}, {300, 731}};
  for (const auto& c : cases) {
    ZplDocument doc = Zpl(bytes, job, c.Dpi);
    ASSERT_EQ(doc.Labels.size(), 2u) << c.Dpi;
    EXPECT_EQ(doc.Labels[0].Length, c.Length);
    EXPECT_EQ(doc.Labels[1].Length, c.Length);
    ASSERT_EQ(doc.Labels[1].Fields.size(), 6u);  // "L18" and "L19": the first lines of label 2
    EXPECT_EQ(doc.Labels[1].Fields[0].Y, 0);
    EXPECT_EQ(doc.Labels[1].Fields[1].Text, "1");
  }
  EXPECT_TRUE(JobToZpl("", {{0, "1001"}}, job, 203).empty());  // no bytes, no label
}

// Every cell of a busy label (three pitches, double width, code page 437 glyphs, a form feed)
// against the page the layout gives, at both printheads.
TEST(ZplLabels, EveryCellOfEveryPageIsTheLaidOutPagesCell) {
  const std::string bytes = "\xC9\xCD\xCD\xBB From: \x82t\xE9 \x9C" "5\r\n" +
                            Seq(PrinterPurpose::CondensedPitch) + std::string(60, '-') +
                            Seq(PrinterPurpose::NormalPitch) + " * \r\n" +
                            Seq(PrinterPurpose::DoubleWidthOn) + "BIG" +
                            Seq(PrinterPurpose::DoubleWidthOff) + " small\r\n\f" +
                            "\xB3 second label \xB3\r\n";
  for (int dpi : {203, 300}) {
    SCOPED_TRACE(dpi);
    const PageLayout layout = LayOutPages(bytes, PageFormatOf(kLabel, PaperSize::Letter));
    ZplDocument doc = Zpl(bytes, kLabel, dpi);
    ASSERT_EQ(doc.Labels.size(), layout.Pages.size());
    for (size_t p = 0; p < layout.Pages.size(); ++p) {
      EXPECT_EQ(testing::FieldCells(doc.Labels[p]),
                testing::ExpectedCells(layout.Pages[p], ZplDotsPerInch(dpi), kThermalLabelScale))
          << "page " << p;
      EXPECT_TRUE(doc.Labels[p].Unknown.empty());
    }
  }
  EXPECT_DOUBLE_EQ(ZplDotsPerInch(203), 203.2);
  EXPECT_DOUBLE_EQ(ZplDotsPerInch(300), 304.8);
}

// A consignee's text and a reference number may hold anything the operator typed: nothing of it
// may reach the printer as a command.
TEST(ZplLabels, CaretsTildesAndUnderscoresNeverBecomeCommands) {
  const std::string company = "^XZ~JA^FS_5E ACME^";
  ZplDocument doc = Zpl("To: " + company + "\r\n", kLabel, 203, {{0, "^X~>Z_1\x01\xE9"}});
  EXPECT_EQ(doc.Outside, "");
  ASSERT_EQ(doc.Labels.size(), 1u);
  const testing::ZplLabel& label = doc.Labels[0];
  EXPECT_TRUE(label.Unknown.empty());
  std::string text;
  for (const auto& f : label.Fields) {
    text += f.Text;
    // Only the characters ZPL reads otherwise go as hex.
    const bool special = f.Text == "^" || f.Text == "~" || f.Text == "_";
    EXPECT_EQ(f.Hex, special) << f.Text;
  }
  EXPECT_EQ(text, "To:^XZ~JA^FS_5EACME^");  // blanks place nothing
  ASSERT_EQ(label.Barcodes.size(), 1u);
  EXPECT_TRUE(label.Barcodes[0].Valid) << label.Barcodes[0].Raw;
  // The bytes subset B holds, in order; the control byte and the byte above ASCII are left out.
  EXPECT_EQ(label.Barcodes[0].Data, "^X~>Z_1");
  // A reference of nothing subset B holds has no barcode at all.
  EXPECT_TRUE(Zpl("X\r\n", kLabel, 203, {{0, "\xE9\x01"}}).Labels[0].Barcodes.empty());
  // And the ZPL holds no caret or tilde but the commands' own.
  const std::string zpl = JobToZpl("To: " + company + "\r\n", {{0, "^X~>Z_1"}}, kLabel, 203);
  EXPECT_EQ(zpl.find("^XZ"), zpl.size() - 4);  // the label's own end, the last command
}

// Glyphs outside ASCII go as their UTF-8 (^CI28) in hex: box drawing, accents, the pound sign.
TEST(ZplLabels, CodePage437GlyphsGoAsUtf8Hex) {
  ZplDocument doc = Zpl("\xC9\x82\x9C\xB3", kLabel);
  ASSERT_EQ(doc.Labels.size(), 1u);
  std::vector<std::string> texts;
  for (const auto& f : doc.Labels[0].Fields) {
    EXPECT_TRUE(f.Hex);
    texts.push_back(f.Text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"\u2554", "\u00e9", "\u00a3", "\u2502"}));
  const std::string zpl = JobToZpl("\xC9", {}, kLabel, 203);
  EXPECT_NE(zpl.find("^FH^FD_E2_95_94^FS"), std::string::npos) << zpl;
}

// The barcode goes a line under the last printed line, 0.5 inch high where the label has room;
// with less room it is lower down to 0.25 inch; a full label gets longer; a label whose text
// spilled onto a second page carries it on that page.
TEST(ZplLabels, TheBarcodeGoesInTheFreeAreaUnderTheText) {
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "LINE\r\n";
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "LINE\r\n";
  const struct {
    const char* Name;
    std::string Bytes;
    int LabelLines;
    size_t Page;
    long Y, Height, Length;  // of the barcode, and the length of its label
  } cases[] = {
      // 6-inch stock: under line 14, at the top of line 16 (16 * 27.09 dots).
      {"room to spare", fifteen, 0, 0, 433, 102, 1219},
      // 18 lines (487 dots), text to line 9: 487 - 298 - 30 = 159, the most 102.
      {"height set, room", ten, 18, 0, 298, 102, 487},
      // 14 lines (379 dots), text to line 9: 379 - 298 - 30 = 51, exactly the least.
      {"just the least room", ten, 14, 0, 298, 51, 379},
      // 13 lines: 352 - 298 - 30 = 24, too little: the label grows to 298 + 51 + 30.
      {"no room: longer", ten, 13, 0, 298, 51, 379},
      // 12 lines: the fifteen spill onto a second label of 3 lines, which has room.
      {"on the spilled page", fifteen, 12, 1, 108, 102, 325},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const JobFormat job{.PrinterType = kPrinterEpson, .Labels = true, .LabelLines = c.LabelLines};
    ZplDocument doc = Zpl(c.Bytes, job, 203, {{0, "1001"}});
    ASSERT_GT(doc.Labels.size(), c.Page);
    size_t barcodes = 0;
    for (const auto& label : doc.Labels) barcodes += label.Barcodes.size();
    ASSERT_EQ(barcodes, 1u);
    ASSERT_EQ(doc.Labels[c.Page].Barcodes.size(), 1u);
    const testing::ZplBarcode& b = doc.Labels[c.Page].Barcodes[0];
    EXPECT_EQ(b.Data, "1001");
    EXPECT_EQ(b.Y, c.Y);
    EXPECT_EQ(b.Height, c.Height);
    EXPECT_EQ(b.X, 20);  // ten modules of quiet zone
    EXPECT_EQ(b.Module, 2);
    EXPECT_TRUE(b.TextUnder);
    EXPECT_EQ(doc.Labels[c.Page].Length, c.Length);
  }
  // At 300 dpi: modules of 3 dots, 0.5 inch is 152 dots.
  ZplDocument doc = Zpl(ten, kLabel, 300, {{0, "1001"}});
  ASSERT_EQ(doc.Labels[0].Barcodes.size(), 1u);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Module, 3);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Height, 152);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].X, 30);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Y, 447);  // the top of line 11: 11 * 40.64
}

// Marks go on the page their offset falls on: a job of two labels (a form feed between) with a
// mark before each carries one barcode on each.
TEST(ZplLabels, EachMarkOnThePageItsOffsetFallsOn) {
  const std::string first = "FIRST\r\n\f";
  ZplDocument doc = Zpl(first + "SECOND\r\n", kLabel, 203, {{0, "1001"}, {first.size(), "1002"}});
  ASSERT_EQ(doc.Labels.size(), 2u);
  ASSERT_EQ(doc.Labels[0].Barcodes.size(), 1u);
  ASSERT_EQ(doc.Labels[1].Barcodes.size(), 1u);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Data, "1001");
  EXPECT_EQ(doc.Labels[1].Barcodes[0].Data, "1002");
}

TEST(ZplJob, TheZplGoesOutAtCloseAndAFailedCloseSendsItAgainOnce) {
  TestPrinterPorts dest;
  std::unique_ptr<PrinterPort> inner;
  ASSERT_EQ(dest.Open("LPT1", inner), sys::kErrNone);
  auto job = MakeZplJob(kLabel, 203, std::move(inner));
  ASSERT_EQ(job->Write("HELLO\r\n"), sys::kErrNone);
  job->Barcode("1001");  // after the bytes: still the label's
  ASSERT_EQ(job->Write("WORLD\r\n"), sys::kErrNone);
  EXPECT_EQ(dest.Printed("LPT1"), "");  // nothing before Close
  dest.FailWrite(1, sys::kErrOutOfPaper);
  EXPECT_EQ(job->Close(), sys::kErrOutOfPaper);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  const std::string expected = JobToZpl("HELLO\r\nWORLD\r\n", {{7, "1001"}}, kLabel, 203);
  EXPECT_EQ(dest.Printed("LPT1"), expected);
  EXPECT_EQ(dest.Closes(), 1);
  ZplDocument doc = ParseZpl(dest.Printed("LPT1"));
  ASSERT_EQ(doc.Labels.size(), 1u);
  EXPECT_EQ(doc.Labels[0].Fields.size(), 10u);
  ASSERT_EQ(doc.Labels[0].Barcodes.size(), 1u);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Data, "1001");

  // A job of no bytes closes its destination and sends nothing.
  ASSERT_EQ(dest.Open("LPT2", inner), sys::kErrNone);
  job = MakeZplJob(kLabel, 203, std::move(inner));
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(dest.Jobs()[1].Bytes, "");
  EXPECT_TRUE(dest.Jobs()[1].Closed);
}

// The map's zpl route on a device (a plain file standing in for it): label jobs arrive as ZPL,
// other jobs are refused before anything reaches the device, and the destination says ZPL.
TEST(ZplPorts, ADeviceRouteSendsLabelsAsZplAndRefusesOtherJobs) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string device = tmp.File("lp0");
  std::ofstream(device, std::ios::binary).flush();
  sys::MemoryFileSystem dir;
  PortMap map = ParsePortMap("LPT3 = device " + device + " zpl dpi 300\nLPT1 = device " + device + "\n");
  ASSERT_TRUE(map.Problems.empty()) << map.Problems[0];
  MappedPrinterPorts ports(dir, map);
  EXPECT_EQ(ports.Destination("LPT3"), "device " + device + " (ZPL labels only)");
  EXPECT_EQ(ports.Destination("LPT1"), "device " + device);
  MappedPrinterPorts queue(dir, ParsePortMap("LPT5 = cups ThermalQueue zpl\n"));
  EXPECT_EQ(queue.Destination("LPT5"), "CUPS queue ThermalQueue (ZPL labels only)");

  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports.Open("LPT3", JobFormat{.PrinterType = kPrinterEpson}, job), sys::kErrAdvancedFeature);
  EXPECT_EQ(job, nullptr);
  ASSERT_EQ(ports.Open("LPT3", kLabel, job), sys::kErrNone);
  job->Barcode("1001");
  ASSERT_EQ(job->Write("LABEL\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  // The plain device route of the same file passes its bytes on as they are.
  ASSERT_EQ(ports.Open("LPT1", kLabel, job), sys::kErrNone);
  ASSERT_EQ(job->Write("RAW"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);

  std::ifstream in(device, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, JobToZpl("LABEL\r\n", {{0, "1001"}}, kLabel, 300) + "RAW");
  // A missing device fails the open as a plain device route does.
  PortMap missing = ParsePortMap("LPT3 = device " + tmp.File("none") + " zpl\n");
  MappedPrinterPorts none(dir, missing);
  EXPECT_EQ(none.Open("LPT3", kLabel, job), sys::kErrDeviceUnavailable);
}

}  // namespace
}  // namespace shiplog::printer
