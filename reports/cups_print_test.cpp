// A shipping label and a manifest printed through a real CUPS raw queue: the test's own cupsd,
// PORTS.MAP in the data directory sending LPT1 to the queue, the ports made the way the program
// makes them, and the bytes that reached the queue's device compared with what the same two
// reports send to the test printer ports, plus the label and the manifest's opening lines
// written out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "platform/printer/cupsd_test_support.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/test_printer_ports.h"
#include "reports/label_tag_test_support.h"
#include "reports/manifest.h"
#include "reports/printer_control.h"
#include "reports/shipping_labels.h"

namespace shiplog::reports {
namespace {

using printer::testing::Cupsd;
using testing::B;
using testing::Consignee;
using testing::Lines;

constexpr const char* kQueue = "ShiplogRaw";

// The queue: raw (no driver), its device the capture file out.prn of the cupsd's directory.
std::string RawQueue(const Cupsd& cupsd) {
  return std::string("<Printer ") + kQueue + ">\n" +
         "Info raw queue of the label and manifest test\n"
         "DeviceURI capture:" + cupsd.File("out.prn") + "\n"
         "State Idle\n"
         "Accepting Yes\n"
         "Shared No\n"
         "</Printer>\n";
}

// The fixture's shipper and a small log book (a ground package and a COD package in zone 4),
// the label and the standard printer both Epson on LPT1, and LPT1 sent to the queue.
class CupsPrintTest : public testing::ReportFixture {
 protected:
  void SetUp() override {
    if (::access(Cupsd::kProgram, X_OK) != 0) {
      GTEST_SKIP() << Cupsd::kProgram << " is not installed (Debian package cups-daemon)";
    }
    if (::geteuid() != 0) GTEST_SKIP() << "the test's own cupsd runs as root only";

    // The charts as the program has them open (the rate file for the manifest), keeping the
    // fixture's shipper and printers.
    const data::ShipperSetup shipper = charts.ShipperSetup;
    const data::ShipperNumber number = charts.ShipperNumber;
    ASSERT_EQ(data::LoadChartFiles(charts), 0);
    charts.ShipperSetup = shipper;
    charts.ShipperNumber = number;
    std::memcpy(charts.PrinterSetup.StandardPrinterPort, "LPT1", 4);
    std::memcpy(charts.PrinterSetup.LabelPrinterPort, "LPT1", 4);
    charts.PrinterSetup.StandardPrinterType = charts.PrinterSetup.LabelPrinterType = kPrinterEpson;
    ASSERT_EQ(data::ReadRateRecord(charts, 4), 0);
    charts.RateRecord.Rate[10 - 1] = MoneyFromCents(380);
    ASSERT_EQ(data::WriteRateRecord(charts, 4), 0);

    data::ShipmentRecord cod = Consignee("1002", "CORNER DELI");
    cod.CodAmount = MoneyFromDollars(20);
    SeedLog({Consignee("1001"), cod});

    std::string why;
    ASSERT_TRUE(cupsd.Start(RawQueue(cupsd), why)) << why;
    WriteDataFile(printer::kPortMapFileName, std::string("LPT1 = cups ") + kQueue + "\r\n");
    printer::PortBackends backends;
    backends.Cups = [socket = cupsd.Socket()] { return printer::MakeLibCupsClient(socket); };
    printer::PrinterPortsSetup setup = printer::MakePrinterPorts(*files, backends);
    ASSERT_TRUE(setup.Problems.empty()) << setup.Problems[0];
    cupsPorts = std::move(setup.Ports);
    ASSERT_EQ(cupsPorts->Map().Routes.count("LPT1"), 1u);
    ASSERT_EQ(cupsPorts->Map().Routes.at("LPT1").Kind, printer::PortKind::Cups);
  }

  void TearDown() override {
    cupsPorts.reset();
    if (HasFailure()) std::cerr << cupsd.Log();
    cupsd.Stop();
  }

  void WriteDataFile(const std::string& name, const std::string& text) {
    std::unique_ptr<sys::File> file;
    ASSERT_EQ(files->Open(name, true, file), 0);
    ASSERT_EQ(file->WriteAt(0, text.data(), text.size()), 0);
  }

  // One label of entry 1001, then one manifest copy, on `ports`.
  void PrintBoth(printer::PrinterPorts& ports) {
    ReportContext ctx = ContextOn(ports);
    current = Consignee("1001");
    PrintShippingLabel(ctx);
    EXPECT_EQ(PrintManifest(ctx, "12-20-2026", 12345678), MoneyFromCents(380 + 380));
  }

  Cupsd cupsd;
  std::unique_ptr<printer::MappedPrinterPorts> cupsPorts;
};

TEST_F(CupsPrintTest, ALabelAndAManifestReachTheRawQueueByteForByte) {
  PrintBoth(*cupsPorts);
  EXPECT_EQ(quits, 0);

  // The same two reports on the test ports: what the program sends to LPT1.
  printer::TestPrinterPorts sent;
  PrintBoth(sent);
  ASSERT_EQ(sent.Opens(), 2);
  EXPECT_EQ(sent.Closes(), 2);
  const std::string label = sent.Jobs()[0].Bytes, manifest = sent.Jobs()[1].Bytes;
  const std::string expected = sent.Printed("LPT1");
  ASSERT_EQ(expected, label + manifest);

  // The backend writes each job after the server has it whole; the two come in order.
  const std::string arrived = cupsd.WaitForFile("out.prn", expected.size());
  EXPECT_EQ(arrived.size(), expected.size());
  EXPECT_TRUE(arrived == expected) << "the bytes at the queue's device differ from the bytes sent";

  // The label, written out: normal pitch, no start lines, no return address, the box, the
  // consignee; a height of 0 adds nothing.
  const std::string kM = B(23), kStars = "************************";
  const std::string handLabel =
      "\x12\x1bP\r\n" +
      Lines({" ", kM + kStars, kM + "*    UPS SHIPPER NO    *", kM + "*      IL 123-456      *",
             kM + "*  PKG ID #1001        *", kM + kStars, " ", "     To: BAKER INC" + B(21),
             "         JANE DOE" + B(22), "         5 ELM ST" + B(22),
             "         DENVER, CO  80202   "});
  EXPECT_EQ(arrived.substr(0, handLabel.size()), handLabel);
  EXPECT_EQ(label, handLabel);

  // The manifest: condensed print, then the first header lines; the first detail line; the
  // normal pitch line and the form feed at its end.
  const std::string manifestStart =
      "\x0f\r\n" + Lines({B(63) + "UPS SHIPPING MANIFEST",
                          PadRight("ACME SHIPPING", 40) + B(68) + "SHIPPER NUMBER IL 123-456",
                          PadRight("12 DOCK RD", 40) + B(69) + "PICKUP RECORD 123 456 78"});
  ASSERT_GE(arrived.size(), handLabel.size() + manifestStart.size());
  EXPECT_EQ(arrived.substr(handLabel.size(), manifestStart.size()), manifestStart);
  const std::string detail1001 = PadRight("1001", 11) + " " + PadRight("BAKER INC", 28) + " " +
                                 PadRight("5 ELM ST", 30) + " " + PadRight("DENVER", 18) +
                                 " CO 80202   4 10   3.80    0.00    0.00    \r\n";
  EXPECT_NE(arrived.find("\r\n" + detail1001), std::string::npos);
  const std::string end = "\x12\x1bP\r\n\f";
  ASSERT_GE(arrived.size(), end.size());
  EXPECT_EQ(arrived.substr(arrived.size() - end.size()), end);
}

}  // namespace
}  // namespace shiplog::reports
