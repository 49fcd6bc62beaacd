// The chart and setup items of the Charts and DataBases menus in whole-program sessions: each
// opens its editor, and what is saved there is in the files and in use after a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "data/customer_record.h"
#include "data/file_specs.h"

namespace shiplog::app {
namespace {

using testing::Session;

template <class R>
R ReadFirst(const testing::WorkDir& dir, const std::string& name) {
  R r;
  std::memset(&r, 0, sizeof r);
  std::ifstream(dir.File(name), std::ios::binary).read(reinterpret_cast<char*>(&r), sizeof r);
  return r;
}

// The menu bar starts on Functions; Left wraps to DataBases, Right Right is Charts.
constexpr const char* kShipperInformation = "<Left><Down><Down><Enter>";
constexpr const char* kShipperNumber = "<Left><Down><Down><Down><Down><Enter>";
constexpr const char* kUsZoneChart = "<Right><Right><Down><Down><Enter>";
constexpr const char* kPrinterSetup = "<Right><Right><Down><Down><Down><Down><Down><Enter>";

TEST(SetupMenuSession, ShipperInformationSavesTheShipperName) {
  Session s;
  s.Run(std::string(kShipperInformation) + "BIG SHIPPER INC<F10><Wait 100>x<Wait 100><Esc>");
  const data::ShipperSetup setup = ReadFirst<data::ShipperSetup>(s.Dir(), data::kShipperSetupFileName);
  EXPECT_EQ(TrimRight(FieldText(setup.ShipperName)), "BIG SHIPPER INC");
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");  // back on the log book
}

TEST(SetupMenuSession, TheShipperNumberTypedIsStored) {
  Session s;
  s.Run(std::string(kShipperNumber) + "IL987654<F10><Wait 100>x<Wait 100><Esc>");
  const data::ShipperNumber number = ReadFirst<data::ShipperNumber>(s.Dir(), data::kShipperNumberFileName);
  EXPECT_EQ(std::string(number.Number, 10), "IL 987-654");
}

TEST(SetupMenuSession, PrinterSetupSavesThePortsAndTheNextPrintUsesThem) {
  Session s;
  testing::SeedLog(s.Dir(), {testing::MakeEntry("A1", "ACME")});
  // The label printer's port (the fifth field: port and type of each printer) becomes LPT3;
  // then, from the Charts column the menu is on, the current entry's label (Print, item 6).
  s.Run(std::string(kPrinterSetup) + "<Down><Down><Down><Down>LPT3<F10><Esc>" +
        "<Left><Down><Up><Enter>y");
  const data::PrinterSetup printers = ReadFirst<data::PrinterSetup>(s.Dir(), data::kPrinterSetupFileName);
  EXPECT_EQ(std::string(printers.LabelPrinterPort, 4), "LPT3");
  EXPECT_NE(s.Printers().Printed("LPT3").find("*  PKG ID #A1"), std::string::npos);
}

TEST(SetupMenuSession, ACodFeeTypedInTheChargesFormChangesTheNextEntrysTotal) {
  Session s;
  testing::WriteZoneCharts(s.Dir());
  // Charts, "Additional Rate Chart/Setup": the COD charge (the second field) becomes 4.00.
  const std::string charges = "<Right><Right><Down><Down><Down><Down><Enter><Down><F7>4.00<F10>"
                              "<Wait 100><Space><Wait 100><Esc>";
  // Then a new COD package; the charge summary on its COD amount shows the fee and the total.
  const std::string entry = "<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>"
                            "60601<Enter><Enter><Enter>10<Enter><Enter><Enter><Enter><Enter>50.<Enter>";
  s.Run(charges + entry);
  EXPECT_EQ(testing::Cols(s.Terminal().RowBytes(23), 15, 7), "   4.00");  // COD
  EXPECT_EQ(testing::Cols(s.Terminal().RowBytes(23), 32, 7), "   4.00");  // Total (no rate)
  const data::ShipperSetup setup = ReadFirst<data::ShipperSetup>(s.Dir(), data::kShipperSetupFileName);
  EXPECT_EQ(Money{setup.CodCharge}, MoneyFromDollars(4));
}

TEST(SetupMenuSession, ARateTypedInTheRateChartIsStoredForItsZoneAndWeight) {
  Session s;
  // Charts, "Rate Chart": zone 2, weight 1 first; 4.10, saved with F10.
  s.Run("<Right><Right><Down><Enter>4.10<F10><Wait 100>x<Wait 100><Esc>");
  data::RateRecord rates[2];
  std::memset(rates, 0, sizeof rates);
  std::ifstream(s.Dir().File(data::kRateFileName), std::ios::binary)
      .read(reinterpret_cast<char*>(rates), sizeof rates);
  EXPECT_EQ(Money{rates[1].Rate[0]}, MoneyFromCents(410));  // record 2, weight 1
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");
}

TEST(SetupMenuSession, ARateTypedOverTheOneShownReplacesIt) {
  Session s;
  // Record 2 (zone 2) weight 1 holds 0.15; typed over, 15.00 is 15.00, not 1515.00.
  std::vector<data::RateRecord> rates(2);
  std::memset(rates.data(), 0, rates.size() * sizeof rates[0]);
  rates[1].Rate[0] = MoneyFromCents(15);
  testing::WriteFlatFile(s.Dir(), data::kRateFileName, rates);
  s.Run("<Right><Right><Down><Enter>15.00<F10><Wait 100>x<Wait 100><Esc>");
  data::RateRecord stored[2];
  std::memset(stored, 0, sizeof stored);
  std::ifstream(s.Dir().File(data::kRateFileName), std::ios::binary)
      .read(reinterpret_cast<char*>(stored), sizeof stored);
  EXPECT_EQ(Money{stored[1].Rate[0]}, MoneyFromDollars(15));
}

TEST(SetupMenuSession, ALabelHeightOutsideItsRangeSaysTheRange) {
  // Charts, "Additional Rate Chart/Setup"; Up four times wraps to the label height (0 to 25).
  const std::string height = "<Right><Right><Down><Down><Down><Down><Enter><Up><Up><Up><Up>";
  Session s;
  s.Run(height + "30<Enter>");
  EXPECT_EQ(s.Row(25), PadRight("Enter a number from 0 to 25.", 80));
  s.Run(height + "30<Down>");  // refused on any key, with the range all the same
  EXPECT_EQ(s.Row(25), PadRight("Enter a number from 0 to 25.", 80));
}

TEST(SetupMenuSession, TheCustomerDatabaseAddsACustomerTheEntryFormThenFinds) {
  Session s;
  testing::WriteZoneCharts(s.Dir());
  // DataBases, "Customer Database": a new customer C009 (the screen's own menu: "f" for its
  // Functions, "e" for a new customer), saved with F10; "fq" back to the log book.
  s.Run("<Left><Down><Enter>feC009<Enter>DELTA<Enter><Enter>9 OAK<Enter>CHICAGO<Enter>IL<Enter>"
        "60601<Enter><Enter>N<Enter>N<F10>fq");
  const auto customers = testing::ReadRecords<data::CustomerRecord>(s.Dir(), data::kCustomerFileName);
  ASSERT_EQ(customers.size(), 1u);
  EXPECT_EQ(TrimRight(FieldText(customers[0].AccountNo)), "C009");
  EXPECT_EQ(int{customers[0].Zone}, 4);  // from the ZIP code
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");  // back on the log book
  EXPECT_EQ(s.Program().CurrentIndex, 1);
  // The entry form takes the customer by its account number.
  s.Run("<Left><Down><Enter>fq<F8>A1<Enter>C009<Enter>");
  EXPECT_EQ(testing::Cols(s.Row(3), 16, 5), "DELTA");
}

TEST(SetupMenuSession, TheCustomerScreensPrintMenuListsTheCustomers) {
  Session s;
  testing::SeedCustomers(s.Dir(), {testing::MakeCustomer("ACC1", "FIRST CO"),
                                   testing::MakeCustomer("ACC2", "SECOND CO")});
  // The customer screen's Print menu: "p" then "c" for the customer list; "fq" back.
  s.Run("<Left><Down><Enter>pcfq");
  const std::string printed = s.Printers().Printed("LPT1");
  EXPECT_NE(printed.find("FIRST CO"), std::string::npos) << printed;
  EXPECT_NE(printed.find("SECOND CO"), std::string::npos);
  EXPECT_LT(printed.find("FIRST CO"), printed.find("SECOND CO"));
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");
}

TEST(SetupMenuSession, TheUsZoneChartIsEditedAndSaved) {
  Session s;
  s.Run("");  // the first start creates the chart files
  s.Run(std::string(kUsZoneChart) + "600<Enter>606<Enter>4<F10><Wait 100>x<Wait 100><Esc>");
  const data::ZoneChartEntry first = ReadFirst<data::ZoneChartEntry>(s.Dir(), data::kZoneChartFileName);
  EXPECT_EQ(int{first.ZipLow}, 600);
  EXPECT_EQ(int{first.ZipHigh}, 606);
  EXPECT_EQ(int{first.GroundZone}, 4);
}

}  // namespace
}  // namespace shiplog::app
