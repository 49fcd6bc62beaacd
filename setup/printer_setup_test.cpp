// The printer setup form on the headless terminal: the types it takes, a declined change in
// effect for the rest of the run (the next label goes to the port typed), F10 and the save
// question on Esc, the wrap from the first field to the last, and what the next start reads.
#include "setup/printer_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text.h"
#include "data/chart_files.h"
#include "reports/printer_control.h"
#include "reports/shipping_labels.h"
#include "setup/setup_test_support.h"

namespace shiplog::setup {
namespace {

using reports::testing::B;

// The 18 bytes of upsprtr.dat for three ports and types.
std::string PrinterRecord(const std::string& ports, int16_t a, int16_t b, int16_t c) {
  std::string out = ports;
  for (int16_t v : {a, b, c}) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  return out;
}

class PrinterSetupTest : public testing::SetupFormTest {
 protected:
  // The fixture's setup (LPT1, LPT2, LPT3, all Epson) stored in upsprtr.dat.
  PrinterSetupTest() {
    data::PrinterSetup& p = charts.PrinterSetup;
    std::memcpy(p.StandardPrinterPort, "LPT1", 4);
    std::memcpy(p.CodPrinterPort, "LPT2", 4);
    std::memcpy(p.LabelPrinterPort, "LPT3", 4);
    p.StandardPrinterType = p.CodPrinterType = p.LabelPrinterType = 1;
    EXPECT_EQ(data::WritePrinterSetup(charts), 0);
  }
  const std::string kStored = PrinterRecord("LPT1LPT2LPT3", 1, 1, 1);
};

TEST_F(PrinterSetupTest, TheFormShowsItsLabelsAndValues) {
  ShownWhileWaiting("", [&] { EditPrinterSetup(context); });
  EXPECT_EQ(ShownRow(2).substr(38, 13), "PRINTER SETUP");
  // Columns 15 to 72, inside the frame.
  EXPECT_EQ(ShownRow(4).substr(14, 58), B(1) + "Standard Printer:LPT1 Type:1" + B(29));
  EXPECT_EQ(ShownRow(5).substr(14, 58), B(1) + "C.O.D. Printer  :LPT2 Type:1" + B(29));
  EXPECT_EQ(ShownRow(6).substr(14, 58), B(1) + "Label Printer   :LPT3 Type:1" + B(29));
  EXPECT_EQ(ShownRow(7).substr(14, 58), B(58));
  EXPECT_EQ(ShownRow(8).substr(14, 58), B(8) + "0-Unknown 1-Epson 2-LaserJet 3-Okidata" + B(12));
  EXPECT_EQ(ShownRow(9).substr(14, 58), B(9) + "F10 to Save Information - ESC)ape to Quit" + B(8));
}

TEST_F(PrinterSetupTest, TypesZeroToFourAreTakenAndHigherOnesRefused) {
  const struct {
    const char* Keys;  // on the standard printer's type
    int16_t Type;      // in memory afterwards
    int Beeps;
  } cases[] = {
      {"<Down>4<Enter><Esc>n", 4, 0},     // 4 although the legend stops at 3
      {"<Down>0<Enter><Esc>n", 0, 0},
      {"<Down>5<Enter><Esc><Esc>", 1, 2}, // Enter refuses it; Esc does not take it either
      {"<Down>9<Down><Esc>", 1, 1},       // nor an arrow key
      {"<Down>7<F10><Esc>", 1, 1},        // nor F10, so it is never saved
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    charts.PrinterSetup.StandardPrinterType = 1;
    const int beepsBefore = Beeps();
    Script(c.Keys);
    EditPrinterSetup(context);
    EXPECT_EQ(charts.PrinterSetup.StandardPrinterType, c.Type);
    EXPECT_EQ(Beeps() - beepsBefore, c.Beeps);
    EXPECT_EQ(FileBytes("upsprtr.dat"), kStored);
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

TEST_F(PrinterSetupTest, ADeclinedChangeIsInEffectUntilTheProgramEnds) {
  Script("<Down><Down><Down><Down>lpt4<Esc>n");
  EditPrinterSetup(context);
  EXPECT_EQ(FileBytes("upsprtr.dat"), kStored);
  EXPECT_EQ(reports::PortOf(charts.PrinterSetup, reports::LogicalPrinter::Label), "LPT4");
  // The next label goes to the port typed.
  SeedLog({reports::testing::Consignee("1001")});
  current = reports::testing::Consignee("1001");
  reports::PrintShippingLabel(context);
  ASSERT_EQ(ports.Jobs().size(), 1u);
  EXPECT_EQ(ports.Jobs()[0].Port, "LPT4");
  // The next start reads the stored port.
  EXPECT_EQ(reports::PortOf(Restarted().PrinterSetup, reports::LogicalPrinter::Label), "LPT3");
}

TEST_F(PrinterSetupTest, SavedChangesAreThereAfterARestart) {
  const struct {
    const char* Keys;
    const char* Record;  // the ports of upsprtr.dat afterwards; types 1, 1, 2
  } cases[] = {
      {"<Up>2<Esc>y", "LPT1LPT2LPT3"},                          // Up on field 0: the label type
      {"<Down><Down>PRN <Down><Down><Down>2<F10><Esc>", "LPT1PRN LPT3"},  // F10, no question
      {"<Down><Down><Down><Down><Down>2<F10><Up>LPT2<Esc>n", "LPT1LPT2LPT3"},  // F10 stays put
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    ASSERT_EQ(data::WritePrinterSetup(charts), 0);
    Script(c.Keys);
    EditPrinterSetup(context);
    EXPECT_EQ(FileBytes("upsprtr.dat"), PrinterRecord(c.Record, 1, 1, 2));
    EXPECT_EQ(Restarted().PrinterSetup.LabelPrinterType, 2);
    EXPECT_EQ(term.PendingEvents(), 0u);
    // Back to the fixture's setup for the next case.
    std::memcpy(charts.PrinterSetup.CodPrinterPort, "LPT2", 4);
    std::memcpy(charts.PrinterSetup.LabelPrinterPort, "LPT3", 4);
    charts.PrinterSetup.LabelPrinterType = 1;
  }
}

TEST_F(PrinterSetupTest, PassingAFreshSetupIsNoChange) {
  // A new upsprtr.dat holds zero bytes; going through every field changes nothing the operator
  // can see, so Esc asks nothing.
  std::memset(&charts.PrinterSetup, 0, sizeof charts.PrinterSetup);
  ASSERT_EQ(data::WritePrinterSetup(charts), 0);
  Script("<Enter><Enter><Enter><Enter><Enter><Enter><Esc>");
  EditPrinterSetup(context);
  EXPECT_EQ(FileBytes("upsprtr.dat"), std::string(18, '\0'));
  EXPECT_EQ(term.PendingEvents(), 0u);
}

}  // namespace
}  // namespace shiplog::setup
