// The Print menu's labels and COD tags in whole-program sessions: what reaches the label and COD
// tag printers' ports, the questions, the entry the browse shows afterwards, the conditions of
// the items, the printer setup never filled in, and the entry form's "Print COD Tag now" after a
// saved COD package.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "data/shipment_record.h"
#include "platform/system/runtime_errors.h"

namespace shiplog::app {
namespace {

using testing::Cols;
using testing::MakeEntry;
using testing::Session;
using testing::WriteFlatFile;

std::string B(size_t n) { return std::string(n, ' '); }
// A field never filled in (zero bytes) prints as blanks.
std::string Z(size_t n) { return std::string(n, ' '); }
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::string kEpsonNormal = "\x12\x1bP\r\n";

// upsshipr.dat: the shipper, label type 0 without return address, no start lines, no feed,
// "Pkg ID on COD" on or off.
void WriteShipper(const testing::WorkDir& dir, int16_t options) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  SetField(setup.ShipperName, "ACME SHIPPING");
  SetField(setup.ShipperAddress, "12 DOCK RD");
  SetField(setup.ShipperCityStateZip, "CHICAGO IL 60601");
  setup.OptionFlags = options;
  WriteFlatFile(dir, data::kShipperSetupFileName, std::vector<data::ShipperSetup>{setup});
}

// upsprtr.dat: COD tags on LPT2 and labels on LPT3, both Epson.
void WritePrinters(const testing::WorkDir& dir) {
  data::PrinterSetup p;
  std::memset(&p, 0, sizeof p);
  std::memcpy(p.StandardPrinterPort, "LPT1", 4);
  std::memcpy(p.CodPrinterPort, "LPT2", 4);
  std::memcpy(p.LabelPrinterPort, "lpt3", 4);
  p.StandardPrinterType = p.CodPrinterType = p.LabelPrinterType = 1;
  WriteFlatFile(dir, data::kPrinterSetupFileName, std::vector<data::PrinterSetup>{p});
}

// The label of MakeEntry(ref, company) with attention `attention`, the default shipper number.
std::string Label(const std::string& ref, const std::string& company, const std::string& attention = "ANN") {
  const std::string m = B(23);
  return kEpsonNormal + Lines({" ", m + "************************", m + "*    UPS SHIPPER NO    *",
                               m + "*      XX 123-456      *", m + "*  PKG ID #" + ref + B(11 - ref.size()) + " *",
                               m + "************************", " ", "     To: " + company + B(30 - company.size()),
                               B(9) + attention + B(30 - attention.size()), B(9) + "1 MAIN ST" + B(21),
                               B(9) + "CHICAGO, IL  60601   "});
}

// The COD tag of MakeEntry(ref, company) with `amount` shown, instructions blank, alternate
// control never filled, shipped on 12-20-2026, "Pkg ID on COD" off, Epson.
std::string Tag(const std::string& company, const std::string& amount) {
  const std::string date = "12-20-2026";
  return std::string("\x12\x1bW\x01\r\n", 6) + Lines({B(7) + "XX 123-456"}) + std::string("\x12\x1bW\x00\r\n", 6) +
         Lines({" ", B(13) + "ACME SHIPPING" + B(27), B(13) + "12 DOCK RD" + B(30), B(13) + "CHICAGO IL 60601" + B(24),
                B(39) + amount + B(7) + amount, " ", " ", B(13) + Z(10) + B(29) + Z(10), " ",
                B(14) + B(20) + B(4) + date + B(5) + date, " ", B(13) + company + B(30 - company.size()),
                B(13) + "ANN" + B(27), B(13) + "1 MAIN ST" + B(21), B(13) + "CHICAGO, IL  60601  ", " ", " ",
                " "});
}

data::ShipmentRecord CodEntry(const std::string& ref, const std::string& company, Money amount) {
  data::ShipmentRecord e = MakeEntry(ref, company);
  SetField(e.Instructions, "");
  e.CodAmount = amount;
  return e;
}

std::vector<std::string> JobBytes(Session& s) {
  std::vector<std::string> out;
  for (const auto& job : s.Printers().Jobs()) out.push_back(job.Bytes);
  return out;
}

class PrintMenuSession : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteShipper(s.Dir(), 0);
    WritePrinters(s.Dir());
  }
  std::string Shown() { return TrimRight(Cols(s.Row(2), 16, 11)); }
  Session s;
};

TEST_F(PrintMenuSession, ShippingLabelsAsksWhetherToPrintThemAll) {
  testing::SeedLog(s.Dir(), {MakeEntry("A2", "BETA"), MakeEntry("A1", "ALPHA"), MakeEntry("A3", "GAMMA")});
  // F6 to A2; Print, Shipping Labels; the question on row 25.
  s.Run("<F6>ps");
  EXPECT_NE(s.Row(25).find("Print all labels (Y/N)?"), std::string::npos) << s.Row(25);
}

TEST_F(PrintMenuSession, AllLabelsAreConfirmedOnceAndTheBrowseIsBackOnTheFirstEntry) {
  testing::SeedLog(s.Dir(), {MakeEntry("A2", "BETA"), MakeEntry("A1", "ALPHA"), MakeEntry("A3", "GAMMA")});
  s.Run("<F6>psyny");
  EXPECT_EQ(JobBytes(s), (std::vector<std::string>{Label("A1", "ALPHA"), Label("A1", "ALPHA"), Label("A2", "BETA"),
                                                   Label("A3", "GAMMA")}));
  for (const auto& job : s.Printers().Jobs()) EXPECT_EQ(job.Port, "LPT3");
  EXPECT_EQ(Shown(), "A1");
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");
}

TEST_F(PrintMenuSession, TheSelectionScreenPrintsTheMarkedLabelOnly) {
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ALPHA"), MakeEntry("A2", "BETA"), MakeEntry("A3", "GAMMA")});
  s.Run("<F6><F6>psn<Down><Space><Enter>y");
  EXPECT_EQ(JobBytes(s), std::vector<std::string>{Label("A2", "BETA")});
  EXPECT_EQ(Shown(), "A1");
  // The browse is back: the selection screen is gone.
  EXPECT_EQ(s.Screen().find("PRINT SELECTED SHIPPING LABELS"), std::string::npos);
}

TEST_F(PrintMenuSession, AfterTheLabelsF6StepsAlongTheCurrentIndex) {
  data::ShipmentRecord a1 = MakeEntry("A1", "ALPHA"), a2 = MakeEntry("A2", "BETA"), a3 = MakeEntry("A3", "GAMMA");
  SetField(a1.Attention, "BOB");
  SetField(a2.Attention, "ANN");
  SetField(a3.Attention, "CAL");
  testing::SeedLog(s.Dir(), {a1, a2, a3});
  // Change Index to Receiver Name (ANN, BOB, CAL), print all labels, then F6 from A1 (BOB),
  // once the run is over (a key typed while the labels print is the run's).
  s.Run("fc<Down><Enter>psyy<Wait 100><F6>");
  EXPECT_EQ(s.Printers().Opens(), 3);
  EXPECT_EQ(Shown(), "A3");
}

TEST_F(PrintMenuSession, TheCurrentEntryLabelLeavesTheBrowseWhereItWas) {
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ALPHA"), MakeEntry("A2", "BETA")});
  s.Run("<F6>puny");
  EXPECT_EQ(JobBytes(s), std::vector<std::string>(2, Label("A2", "BETA")));
  EXPECT_EQ(Shown(), "A2");
}

TEST_F(PrintMenuSession, CodTagsPrintEveryCodPackageAndOneCodTagTheCurrentOne) {
  testing::SeedLog(s.Dir(), {CodEntry("A1", "ALPHA", MoneyFromCents(1250)), CodEntry("A2", "BETA", 0),
                             CodEntry("A3", "GAMMA", MoneyFromDollars(300))});
  s.Run("<F6><F6>pc<Enter>y");
  EXPECT_EQ(JobBytes(s), (std::vector<std::string>{kEpsonNormal + Tag("ALPHA", "  12.50"), Tag("GAMMA", " 300.00")}));
  for (const auto& job : s.Printers().Jobs()) EXPECT_EQ(job.Port, "LPT2");
  EXPECT_EQ(Shown(), "A1");

  Session t;
  WriteShipper(t.Dir(), 0);
  WritePrinters(t.Dir());
  testing::SeedLog(t.Dir(), {CodEntry("A1", "ALPHA", MoneyFromCents(1250)), CodEntry("A3", "GAMMA", MoneyFromDollars(300))});
  t.Run("<F6>po<Enter>y");
  std::vector<std::string> jobs;
  for (const auto& job : t.Printers().Jobs()) jobs.push_back(job.Bytes);
  EXPECT_EQ(jobs, (std::vector<std::string>{Tag("GAMMA", " 300.00"), ""}));
  EXPECT_EQ(TrimRight(Cols(t.Row(2), 16, 11)), "A3");
}

TEST_F(PrintMenuSession, TheLabelRunShowsItsProgressAndEscapeStopsItAfterTheLabelInHand) {
  testing::SeedLog(s.Dir(), {MakeEntry("A2", "BETA"), MakeEntry("A1", "ALPHA"), MakeEntry("A3", "GAMMA")});
  // Escape after the first label: the question stands behind the progress on the help row.
  s.Run("psyy<Esc>");
  std::string asked = " Printing label 1 of 3  stop after this one? ";
  asked.resize(80, ' ');
  EXPECT_EQ(s.Row(25), asked);
  ASSERT_EQ(s.Printers().Opens(), 1);
  // Yes: nothing more is printed, and the row and the browse come back.
  Session t;
  WriteShipper(t.Dir(), 0);
  WritePrinters(t.Dir());
  testing::SeedLog(t.Dir(), {MakeEntry("A2", "BETA"), MakeEntry("A1", "ALPHA"), MakeEntry("A3", "GAMMA")});
  t.Run("psyy<Esc>y");
  EXPECT_EQ(JobBytes(t), std::vector<std::string>{Label("A1", "ALPHA")});
  EXPECT_EQ(t.Row(25).find("Printing"), std::string::npos) << t.Row(25);
  EXPECT_EQ(TrimRight(Cols(t.Row(2), 16, 11)), "A1");
  // No: the run goes on to the end.
  Session u;
  WriteShipper(u.Dir(), 0);
  WritePrinters(u.Dir());
  testing::SeedLog(u.Dir(), {MakeEntry("A2", "BETA"), MakeEntry("A1", "ALPHA"), MakeEntry("A3", "GAMMA")});
  u.Run("psyy<Esc>n");
  EXPECT_EQ(u.Printers().Opens(), 3);
}

TEST_F(PrintMenuSession, TheCodTagRunShowsItsProgressAndEscapeStopsIt) {
  testing::SeedLog(s.Dir(), {CodEntry("A1", "ALPHA", MoneyFromCents(1250)), CodEntry("A2", "BETA", 0),
                             CodEntry("A3", "GAMMA", MoneyFromDollars(300)), CodEntry("A4", "DELTA", MoneyFromDollars(5))});
  s.Run("pc<Enter>y<Esc>");
  std::string asked = " Printing COD tag 1 of 3  stop after this one? ";
  asked.resize(80, ' ');
  EXPECT_EQ(s.Row(25), asked);
  Session t;
  WriteShipper(t.Dir(), 0);
  WritePrinters(t.Dir());
  testing::SeedLog(t.Dir(), {CodEntry("A1", "ALPHA", MoneyFromCents(1250)), CodEntry("A2", "BETA", 0),
                             CodEntry("A3", "GAMMA", MoneyFromDollars(300)), CodEntry("A4", "DELTA", MoneyFromDollars(5))});
  t.Run("pc<Enter>y<Esc>Y");
  EXPECT_EQ(JobBytes(t), (std::vector<std::string>{kEpsonNormal + Tag("ALPHA", "  12.50"), ""}));
  EXPECT_EQ(TrimRight(Cols(t.Row(2), 16, 11)), "A1");
}

TEST_F(PrintMenuSession, APrinterFaultNamesThePortAndWhereItPrintsAndCCancelsTheRun) {
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ALPHA"), MakeEntry("A2", "BETA"), MakeEntry("A3", "GAMMA")});
  s.Printers().SetDestination("LPT3", "CUPS queue Labels");
  // The second label's open fails: the dialog says which port and where it prints.
  s.Printers().FailOpen(2, sys::kErrDeviceUnavailable);
  s.Run("psy<Wait 100>y<Wait 100>");
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("Device unavailable"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Printer port LPT3: CUPS queue Labels"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press C to Cancel This Print Job."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press ESCAPE to Exit Program and Return to DOS."), std::string::npos) << screen;
  // C: that job is cancelled, the run stops, the program stays on the browse.
  Session t;
  WriteShipper(t.Dir(), 0);
  WritePrinters(t.Dir());
  testing::SeedLog(t.Dir(), {MakeEntry("A1", "ALPHA"), MakeEntry("A2", "BETA"), MakeEntry("A3", "GAMMA")});
  t.Printers().FailOpen(2, sys::kErrDeviceUnavailable);
  const testing::SessionResult result = t.Run("psy<Wait 100>y<Wait 100>c<Wait 100>");
  EXPECT_FALSE(result.Ended());
  EXPECT_EQ(JobBytes(t), std::vector<std::string>{Label("A1", "ALPHA")});
  EXPECT_EQ(t.Screen().find("Device unavailable"), std::string::npos) << t.Screen();
  EXPECT_EQ(t.Row(25).find("Printing"), std::string::npos) << t.Row(25);
  EXPECT_EQ(TrimRight(Cols(t.Row(2), 16, 11)), "A1");
  EXPECT_EQ(Cols(t.Row(1), 3, 9), "Functions");
}

TEST_F(PrintMenuSession, TheCustomerListingShowsItsProgressAndEscapeStopsIt) {
  testing::SeedCustomers(s.Dir(), {testing::MakeCustomer("C1", "ONE CO"), testing::MakeCustomer("C2", "TWO CO"),
                                   testing::MakeCustomer("C3", "THREE CO")});
  // DataBases, Customer Database; its Print menu, Customers List; Escape after the first.
  s.Run("dcpc<Esc>");
  std::string asked = " Printing customer 1 of 3  stop after this one? ";
  asked.resize(80, ' ');
  EXPECT_EQ(s.Row(25), asked) << s.Screen();
  Session t;
  WriteShipper(t.Dir(), 0);
  WritePrinters(t.Dir());
  testing::SeedCustomers(t.Dir(), {testing::MakeCustomer("C1", "ONE CO"), testing::MakeCustomer("C2", "TWO CO"),
                                   testing::MakeCustomer("C3", "THREE CO")});
  t.Run("dcpc<Esc>y");
  const std::string printed = t.Printers().Printed("LPT1");
  EXPECT_NE(printed.find("ONE CO"), std::string::npos);
  EXPECT_EQ(printed.find("TWO CO"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 1), "\f");  // ended as a whole listing ends
  EXPECT_EQ(t.Row(25).find("Printing"), std::string::npos) << t.Row(25);
}

TEST_F(PrintMenuSession, ThePrintItemsThatNeedAnEntryDoNothingOnAnEmptyLog) {
  s.Run("ps");
  EXPECT_EQ(s.Row(25).find("Print all labels"), std::string::npos) << s.Row(25);
  s.Run("pc");
  EXPECT_EQ(s.Screen().find("ENTER SHIPPING DATE"), std::string::npos);
  s.Run("po");
  EXPECT_EQ(s.Screen().find("ENTER SHIPPING DATE"), std::string::npos);
  EXPECT_EQ(s.Printers().Opens(), 0);
  // "cUrrent Entry Shipping Label" always runs: a blank entry gives a label of empty fields.
  s.Run("puy");
  ASSERT_EQ(s.Printers().Opens(), 1);
  EXPECT_NE(s.Printers().Jobs()[0].Bytes.find("*  PKG ID #" + Z(11) + " *"), std::string::npos);
}

TEST(PrintMenuDefaults, APrinterSetupNeverFilledInPrintsPlainTextOnLpt1) {
  Session s;
  WriteShipper(s.Dir(), data::kOptionPkgIdOnCod);
  testing::SeedLog(s.Dir(), {CodEntry("A1", "ALPHA", MoneyFromCents(1250))});
  s.Run("po<Enter>y");
  ASSERT_EQ(s.Printers().Opens(), 2);
  EXPECT_EQ(s.Printers().Jobs()[0].Port, "LPT1");
  const std::string date = "12-20-2026";
  EXPECT_EQ(s.Printers().Printed("LPT1"),
            Lines({" ", B(10) + "PKG ID A1" + B(9) + " XX 123-456", " ", " ", B(13) + "ACME SHIPPING" + B(27),
                   B(13) + "12 DOCK RD" + B(30), B(13) + "CHICAGO IL 60601" + B(24), B(39) + "  12.50" + B(7) + "  12.50",
                   " ", " ", B(13) + Z(10) + B(29) + Z(10), " ", B(14) + B(20) + B(4) + date + B(5) + date, " ",
                   B(13) + "ALPHA" + B(25), B(13) + "ANN" + B(27), B(13) + "1 MAIN ST" + B(21),
                   B(13) + "CHICAGO, IL  60601  ", " ", " ", " "}));
}

// The entry form: a new COD package of 12.50 for ACME, saved with F10 on the COD amount.
std::string NewCodPackage() {
  return "<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>"
         "<Enter>10<Enter><Enter><Enter><Enter><Enter>1250<F10>";
}

class CodOfferSession : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteZoneCharts(s.Dir());
    WriteShipper(s.Dir(), 0);
    WritePrinters(s.Dir());
  }
  Session s;
};

TEST_F(CodOfferSession, ASavedCodPackageIsOfferedItsTag) {
  s.Run(NewCodPackage());
  EXPECT_NE(s.Row(25).find("Print COD Tag now (Y/N)?"), std::string::npos) << s.Row(25);
  auto log = testing::ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);  // stored before the question
}

TEST_F(CodOfferSession, YesPrintsTheTagWithTheDateEntered) {
  s.Run(NewCodPackage() + "y01152027<Enter>y");
  const std::string date = "01-15-2027";
  const std::string tag =
      std::string("\x12\x1bW\x01\r\n", 6) + Lines({B(7) + "XX 123-456"}) + std::string("\x12\x1bW\x00\r\n", 6) +
      Lines({" ", B(13) + "ACME SHIPPING" + B(27), B(13) + "12 DOCK RD" + B(30), B(13) + "CHICAGO IL 60601" + B(24),
             B(39) + "  12.50" + B(7) + "  12.50", " ", " ", B(13) + Z(10) + B(29) + Z(10), " ",
             B(14) + B(20) + B(4) + date + B(5) + date, " ", B(13) + "ACME" + B(26), B(13) + "BOB" + B(27),
             B(13) + "1 MAIN ST" + B(21), B(13) + "CHICAGO, IL  60601  ", " ", " ", " "});
  EXPECT_EQ(s.Printers().Printed("LPT2"), tag);
  EXPECT_EQ(s.Printers().Opens(), 2);
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");  // back on the log book
  EXPECT_EQ(TrimRight(Cols(s.Row(2), 16, 11)), "A1");
}

TEST_F(CodOfferSession, NoOrAPackageWithoutCodAmountPrintsNothing) {
  s.Run(NewCodPackage() + "n");
  EXPECT_EQ(s.Printers().Opens(), 0);
  EXPECT_EQ(s.Screen().find("ENTER SHIPPING DATE"), std::string::npos);
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");

  Session t;
  testing::WriteZoneCharts(t.Dir());
  WriteShipper(t.Dir(), 0);
  t.Run("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter><Enter>10<F10>");
  EXPECT_EQ(t.Row(25).find("Print COD Tag now"), std::string::npos);
  EXPECT_EQ(t.Printers().Opens(), 0);
  EXPECT_EQ(Cols(t.Row(1), 3, 9), "Functions");
}

TEST_F(CodOfferSession, TheShipDateTakesTheSeparatorsPeopleTypeAndARefusedDateSaysWhy) {
  const std::string date = "01-15-2027";
  for (const char* typed : {"01-15-2027", "01/15/2027", "1/15/2027"}) {
    Session t;
    testing::WriteZoneCharts(t.Dir());
    WriteShipper(t.Dir(), 0);
    WritePrinters(t.Dir());
    t.Run(NewCodPackage() + "y" + typed + "<Enter>y");
    EXPECT_NE(t.Printers().Printed("LPT2").find(date + B(5) + date), std::string::npos) << typed;
    EXPECT_EQ(Cols(t.Row(1), 3, 9), "Functions") << typed;
  }
  s.Run(NewCodPackage() + "y13-15-2027<Enter>");
  EXPECT_EQ(s.Row(25), PadRight("Not a date: the month must be from 01 to 12. Type it as MM-DD-YYYY.", 80));
  EXPECT_EQ(s.Printers().Opens(), 0);
}

}  // namespace
}  // namespace shiplog::app
