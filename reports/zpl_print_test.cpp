// Shipping labels on a thermal label printer: PORTS.MAP sends the label printer's port to a
// device (a plain file standing in for it) or a raw queue of the test's own cupsd as ZPL; what
// arrived is read back label by label and compared cell by cell with the pages the same label's
// bytes lay out to, for every label type, both printheads and a consignee holding ^ and ~; the
// barcode holds the reference number; and a job through cupsd arrives byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "platform/printer/cupsd_test_support.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/render_printer_port.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/printer/zpl_label.h"
#include "platform/printer/zpl_test_support.h"
#include "reports/label_tag_test_support.h"
#include "reports/cod_tags.h"
#include "reports/shipping_labels.h"

namespace shiplog::reports {
namespace {

using printer::testing::Cupsd;
using testing::Consignee;

// The ZPL a zpl port makes of a job the test ports kept.
std::string ZplOf(const printer::TestPrinterPorts::Job& job, int dpi) {
  std::vector<printer::ZplBarcodeMark> marks;
  for (const auto& m : job.Barcodes) marks.push_back({m.Offset, m.Data});
  return printer::JobToZpl(job.Bytes, marks, job.Format, dpi);
}

class ZplPrintTest : public testing::ReportFixture {
 protected:
  // PORTS.MAP in the data directory, the ports made as the program makes them.
  std::unique_ptr<printer::MappedPrinterPorts> PortsOf(const std::string& map) {
    EXPECT_EQ(files->Replace(printer::kPortMapFileName, map), 0);
    printer::PrinterPortsSetup setup = printer::MakePrinterPorts(*files);
    EXPECT_TRUE(setup.Problems.empty()) << setup.Problems[0];
    return std::move(setup.Ports);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ZplPrintTest, EveryLabelTypeIsTheLaidOutLabelCellByCellWithItsReferenceAsBarcode) {
  const struct {
    const char* Name;
    int Type, Height, StartLine;
    bool PrintReturn;
    const char* Company;
    int Dpi;
  } cases[] = {
      {"type 0 with return, 4 x 6", 0, 0, 0, true, "BAKER INC", 203},
      {"type 0, label height 18, start line 2", 0, 18, 2, true, "BAKER INC", 300},
      {"type 0, height 12: the label spills onto a second", 0, 12, 0, true, "BAKER INC", 203},
      {"type 1", 1, 17, 0, true, "BAKER INC", 203},
      {"type 2: condensed return text beside the box", 2, 15, 2, false, "BAKER INC", 300},
      {"a consignee with a caret and a tilde", 0, 0, 0, false, "^XZ~JA ^FDX", 203},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    data::ShipperSetup& s = charts.ShipperSetup;
    s.LabelType = static_cast<int16_t>(c.Type);
    s.LabelHeight = static_cast<int16_t>(c.Height);
    s.LabelStartLine = static_cast<int16_t>(c.StartLine);
    s.OptionFlags = c.PrintReturn ? data::kOptionPrintReturn : 0;
    const std::string device = dir.File("lp0-" + std::to_string(&c - cases));
    std::ofstream(device, std::ios::binary).flush();
    auto thermal = PortsOf("LPT3 = device " + device + " zpl dpi " + std::to_string(c.Dpi) + "\n");
    printer::TestPrinterPorts sent;
    for (printer::PrinterPorts* ports : {static_cast<printer::PrinterPorts*>(thermal.get()),
                                         static_cast<printer::PrinterPorts*>(&sent)}) {
      ReportContext ctx = ContextOn(*ports);
      current = Consignee("1001", c.Company);
      EXPECT_TRUE(PrintShippingLabel(ctx));
    }
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(sent.Jobs().size(), 1u);
    const printer::TestPrinterPorts::Job& job = sent.Jobs()[0];
    ASSERT_TRUE(job.Format.Labels);

    const std::string arrived = ReadFile(device);
    EXPECT_EQ(arrived, ZplOf(job, c.Dpi));
    const printer::testing::ZplDocument doc = printer::testing::ParseZpl(arrived);
    EXPECT_EQ(doc.Outside, "");
    const printer::PageLayout layout =
        printer::LayOutPages(job.Bytes, printer::PageFormatOf(job.Format, printer::PaperSize::Letter));
    ASSERT_EQ(doc.Labels.size(), layout.Pages.size());
    ASSERT_EQ(doc.Labels.size(), c.Height == 12 ? 2u : 1u);
    size_t barcodes = 0;
    for (size_t p = 0; p < layout.Pages.size(); ++p) {
      const printer::testing::ZplLabel& label = doc.Labels[p];
      EXPECT_TRUE(label.Unknown.empty()) << label.Unknown[0];
      EXPECT_EQ(printer::testing::FieldCells(label),
                printer::testing::ExpectedCells(layout.Pages[p], printer::ZplDotsPerInch(c.Dpi),
                                                printer::kThermalLabelScale))
          << "label " << p;
      for (const auto& b : label.Barcodes) {
        EXPECT_TRUE(b.Valid);
        EXPECT_EQ(b.Data, "1001");
        // Under the text and on the label.
        long lowest = 0;
        for (const auto& f : label.Fields) lowest = std::max(lowest, f.Y + f.FontHeight);
        EXPECT_GT(b.Y, lowest);
        EXPECT_LE(b.Y + b.Height, label.Length);
      }
      barcodes += label.Barcodes.size();
      EXPECT_EQ(label.Width, c.Dpi == 300 ? 1219 : 812);
    }
    EXPECT_EQ(barcodes, 1u);
  }
}

// A COD tag is no label: on a zpl port its job is refused at the open, the printer fault dialog
// names the port as a ZPL label printer, C cancels the job and nothing reaches the printer.
TEST_F(ZplPrintTest, ACodTagOnAZplPortIsRefusedAndTheDialogSaysWhy) {
  const std::string device = dir.File("lp0");
  std::ofstream(device, std::ios::binary).flush();
  auto thermal = PortsOf("LPT2 = device " + device + " zpl\n");
  ReportContext ctx = ContextOn(*thermal);
  current = Consignee("1001");
  current.CodAmount = MoneyFromCents(1250);
  Script("<Enter><Wait 200>c");
  OneCodTag(ctx);
  ASSERT_GE(dialogs.MessageLines.size(), 3u);
  EXPECT_EQ(dialogs.MessageLines[1], "Advanced feature unavailable");
  EXPECT_EQ(dialogs.MessageLines[2], "Printer port LPT2: device " + device + " (ZPL labels only)");
  EXPECT_EQ(errors.CancelledJobs, 1);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(ReadFile(device), "");
  EXPECT_EQ(term.PendingEvents(), 0u);
}

// The queue of the test's own cupsd, raw, its device the capture file.
std::string ThermalQueue(const Cupsd& cupsd) {
  return "<Printer ThermalQueue>\n"
         "Info raw queue of a thermal label printer\n"
         "DeviceURI capture:" + cupsd.File("labels.zpl") + "\n"
         "State Idle\n"
         "Accepting Yes\n"
         "Shared No\n"
         "</Printer>\n";
}

TEST_F(ZplPrintTest, ALabelThroughARawCupsQueueArrivesByteForByte) {
  if (::access(Cupsd::kProgram, X_OK) != 0) {
    GTEST_SKIP() << Cupsd::kProgram << " is not installed (Debian package cups-daemon)";
  }
  if (::geteuid() != 0) GTEST_SKIP() << "the test's own cupsd runs as root only";
  Cupsd cupsd;
  std::string why;
  ASSERT_TRUE(cupsd.Start(ThermalQueue(cupsd), why)) << why;
  ASSERT_EQ(files->Replace(printer::kPortMapFileName, "LPT3 = cups ThermalQueue zpl\n"), 0);
  printer::PortBackends backends;
  backends.Cups = [socket = cupsd.Socket()] { return printer::MakeLibCupsClient(socket); };
  printer::PrinterPortsSetup setup = printer::MakePrinterPorts(*files, backends);
  ASSERT_TRUE(setup.Problems.empty()) << setup.Problems[0];

  charts.ShipperSetup.LabelType = 0;
  printer::TestPrinterPorts sent;
  for (printer::PrinterPorts* ports : {static_cast<printer::PrinterPorts*>(setup.Ports.get()),
                                       static_cast<printer::PrinterPorts*>(&sent)}) {
    ReportContext ctx = ContextOn(*ports);
    current = Consignee("1001", "CARET^ AND TILDE~");
    EXPECT_TRUE(PrintShippingLabel(ctx));
  }
  ASSERT_EQ(sent.Jobs().size(), 1u);
  const std::string expected = ZplOf(sent.Jobs()[0], 203);
  const std::string arrived = cupsd.WaitForFile("labels.zpl", expected.size());
  EXPECT_TRUE(arrived == expected) << arrived.size() << " bytes of " << expected.size();
  const auto doc = printer::testing::ParseZpl(arrived);
  ASSERT_EQ(doc.Labels.size(), 1u);
  ASSERT_EQ(doc.Labels[0].Barcodes.size(), 1u);
  EXPECT_EQ(doc.Labels[0].Barcodes[0].Data, "1001");
  if (HasFailure()) std::cerr << cupsd.Log();
}

}  // namespace
}  // namespace shiplog::reports
