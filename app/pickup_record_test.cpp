// The end of the day and the reprint in whole-program sessions: the Print menu's "Manifest -
// Current Pickup Record" prints two copies and, on yes, moves the day into the history and the
// bills; "Reprint Prior Manifest" prints a finalized day again; a finalize a crash cut short is
// completed at the next start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "data/file_specs.h"
#include "data/finalize_journal.h"
#include "data/shipment_record.h"
#include "platform/system/runtime_errors.h"

namespace shiplog::app {
namespace {

using testing::MakeEntry;
using testing::ReadRecords;
using testing::Session;
using testing::WriteFlatFile;

constexpr int32_t kPickupNo = 12345678;

// upsshipr.dat: history and bills kept, pickup record 12345678, a COD fee of 2.50.
void WriteShipper(const testing::WorkDir& dir, bool history = true, bool bills = true) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  SetField(setup.ShipperName, "ACME SHIPPING");
  setup.NextPickupRecordNo = kPickupNo;
  setup.RecordHistory = history ? 1 : 0;
  setup.RecordBills = bills ? 1 : 0;
  setup.CodCharge = MoneyFromCents(250);
  WriteFlatFile(dir, data::kShipperSetupFileName, std::vector<data::ShipperSetup>{setup});
}

int32_t StoredPickupNo(const testing::WorkDir& dir) {
  std::vector<data::ShipperSetup> setup(1);
  std::ifstream(dir.File(data::kShipperSetupFileName), std::ios::binary)
      .read(reinterpret_cast<char*>(setup.data()), sizeof(data::ShipperSetup));
  return setup[0].NextPickupRecordNo;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The Print menu from the bar (the bar starts on Functions): item 3 and item 4.
constexpr const char* kManifest = "<Right><Down><Down><Down><Enter>";
constexpr const char* kReprint = "<Right><Down><Down><Down><Down><Enter>";

class PickupRecordSession : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteZoneCharts(s.Dir());
    WriteShipper(s.Dir());
    testing::SeedLog(s.Dir(), {MakeEntry("A1", "ACME", 4, 10), MakeEntry("B2", "OTHER", 5, 20)});
  }
  Session s;
};

TEST_F(PickupRecordSession, TwoCopiesThenYesMovesTheDayIntoTheHistoryAndTheBills) {
  // Today's date is offered (12-20-2026); two copies go to the standard printer (LPT1 for a
  // printer setup never filled in), then the question.
  s.Run(std::string(kManifest) + "<Enter>");
  const std::string printed = s.Printers().Printed("LPT1");
  EXPECT_EQ(Count(printed, "UPS SHIPPING MANIFEST SUMMARY"), 2u);
  EXPECT_EQ(Count(printed, "PICKUP RECORD 123 456 78"), 4u);  // each copy's header and summary
  EXPECT_EQ(Count(printed, "SHIP DATE: 12-20-2026"), 4u);
  EXPECT_NE(s.Row(25).find("Finalize current SHIPLOG (Y/N)?"), std::string::npos) << s.Row(25);
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName).size(), 2u);

  s.Run(std::string(kManifest) + "<Enter>y");
  const auto history = ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName);
  ASSERT_EQ(history.size(), 2u);
  for (const data::ShipmentRecord& e : history) {
    EXPECT_EQ(int32_t{e.PickupRecordNo}, kPickupNo);
    EXPECT_EQ(int32_t{e.PickupDate}, DateToDays("12-20-2026"));
  }
  const auto bills = ReadRecords<data::BillRecord>(s.Dir(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(int32_t{bills[0].BillPickupRecordNo}, kPickupNo);
  EXPECT_EQ(StoredPickupNo(s.Dir()), kPickupNo + 1);
  EXPECT_TRUE(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName).empty());
  EXPECT_EQ(std::string(s.Program().CurrentEntry.ReferenceNo, 11), std::string(11, '\0'));
  EXPECT_FALSE(s.Dir().Has("UPSFINAL.DAT"));
}

TEST_F(PickupRecordSession, NoAfterTheCopiesLeavesEveryFileAsItWas) {
  s.Run(std::string(kManifest) + "<Enter>n");
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName).size(), 2u);
  EXPECT_FALSE(s.Dir().Has(data::kHistoryFileName));
  EXPECT_FALSE(s.Dir().Has(data::kBillFileName));
  EXPECT_EQ(StoredPickupNo(s.Dir()), kPickupNo);
  EXPECT_EQ(TrimRight(std::string(s.Program().CurrentEntry.ReferenceNo, 11)), "A1");
}

TEST_F(PickupRecordSession, AnInvalidZoneStopsAfterTheFirstCopyWithoutTheQuestion) {
  Session t;
  testing::WriteZoneCharts(t.Dir());
  WriteShipper(t.Dir());
  testing::SeedLog(t.Dir(), {MakeEntry("A1", "ACME", 4, 10), MakeEntry("B2", "BADZONE", 1, 20)});
  t.Run(std::string(kManifest) + "<Enter><Wait 100>x");
  EXPECT_EQ(t.Program().Dialogs.MessageLines[2], "Reference #B2          contains an INVALID ZONE.");
  EXPECT_EQ(t.Row(25).find("Finalize current SHIPLOG"), std::string::npos);
  EXPECT_EQ(Count(t.Printers().Printed("LPT1"), "UPS SHIPPING MANIFEST\r\n"), 1u);
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(t.Dir(), data::kLogFileName).size(), 2u);
  EXPECT_FALSE(t.Dir().Has(data::kHistoryFileName));
}

TEST_F(PickupRecordSession, AFinalizedDayIsReprintedFromTheHistory) {
  s.Run(std::string(kManifest) + "<Enter>y");
  ASSERT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName).size(), 2u);

  Session again;  // the same directory is not needed: copy the finalized files over
  for (const char* name : {data::kHistoryFileName, data::kShipperSetupFileName,
                           data::kZoneChartFileName, data::kCanadaZoneChartFileName}) {
    std::filesystem::copy_file(s.Dir().File(name), again.Dir().File(name));
  }
  again.Run(std::string(kReprint) + "12345678<Enter>");
  const std::string printed = again.Printers().Printed("LPT1");
  EXPECT_EQ(Count(printed, "UPS SHIPPING MANIFEST SUMMARY"), 1u);  // one copy
  EXPECT_EQ(Count(printed, "PICKUP RECORD 123 456 78"), 2u);
  EXPECT_EQ(Count(printed, "SHIP DATE: 12-20-2026"), 2u);
  EXPECT_NE(printed.find("A1          ACME"), std::string::npos);
  EXPECT_NE(printed.find("B2          OTHER"), std::string::npos);
  EXPECT_FALSE(again.Dir().Has("UPSTemp.Dat"));
  EXPECT_EQ(StoredPickupNo(again.Dir()), kPickupNo + 1);  // a reprint advances nothing

  // A number the history does not hold: the warning, nothing printed.
  Session missing;
  std::filesystem::copy_file(s.Dir().File(data::kHistoryFileName),
                             missing.Dir().File(data::kHistoryFileName));
  missing.Run(std::string(kReprint) + "99<Enter>");
  EXPECT_NE(missing.Screen().find("The PICKUP RECORD that you entered"), std::string::npos)
      << missing.Screen();
  EXPECT_TRUE(missing.Printers().Printed("LPT1").empty());
}

// The manifest's code scanned into the reprint's question: the scanner types the digits of the
// pickup record number and its line end as one burst, through the terminal's decoder.
TEST_F(PickupRecordSession, TheManifestsScannedCodeReprintsThatPickupRecord) {
  s.Run(std::string(kManifest) + "<Enter>y");
  // The code the manifest's first page carries: the number's digits.
  std::string code;
  for (const auto& job : s.Printers().Jobs()) {
    for (const auto& mark : job.Barcodes) code = mark.Data;
  }
  ASSERT_EQ(code, std::to_string(kPickupNo));

  const struct {
    const char* Name;
    std::string Typed;  // keys before the scan
    std::string Bytes;  // the scan
    bool Printed;
  } cases[] = {
      {"CR", "", code + "\r", true},
      {"LF", "", code + "\n", true},
      {"CR LF", "", code + "\r\n", true},
      {"typed over and rubbed out first", "9<Bksp>", code + "\r", true},
      {"a code longer than the field", "", code + "9\r", false},
      {"a scan behind a digit typed", "1", code + "\r", false},
  };
  for (const auto& c : cases) {
    Session again;
    for (const char* name : {data::kHistoryFileName, data::kShipperSetupFileName,
                             data::kZoneChartFileName, data::kCanadaZoneChartFileName}) {
      std::filesystem::copy_file(s.Dir().File(name), again.Dir().File(name));
    }
    ASSERT_TRUE(again.Terminal().PushScript(std::string(kReprint) + c.Typed));
    again.Terminal().PushBytes(c.Bytes);
    again.Run("");
    const std::string printed = again.Printers().Printed("LPT1");
    if (c.Printed) {
      EXPECT_EQ(Count(printed, "UPS SHIPPING MANIFEST SUMMARY"), 1u) << c.Name;
      EXPECT_EQ(Count(printed, "PICKUP RECORD 123 456 78"), 2u) << c.Name;
      EXPECT_NE(printed.find("A1          ACME"), std::string::npos) << c.Name;
    } else {
      EXPECT_TRUE(printed.empty()) << c.Name;
      EXPECT_NE(again.Screen().find("is longer than 8 characters.  Please"), std::string::npos)
          << c.Name << "\n" << again.Screen();
    }
    EXPECT_FALSE(again.Dir().Has("UPSTemp.Dat")) << c.Name;
  }
}

// The History menu from the bar: items 2 and 3.
constexpr const char* kDeleteOldHistory = "<Right><Right><Right><Down><Down><Enter>";
constexpr const char* kBillingHistory = "<Right><Right><Right><Down><Down><Down><Enter>";

TEST_F(PickupRecordSession, AManifestJobCancelledInThePrinterDialogClosesNoDay) {
  // The third piece of the first copy fails; C cancels the job: no second copy, no finalize
  // question, the log book as it was, and the program goes on to the browse.
  s.Printers().SetDestination("LPT1", "device /dev/usb/lp0");
  s.Printers().FailWrite(3, sys::kErrDeviceTimeout);
  s.Run(std::string(kManifest) + "<Enter><Wait 100>C<Wait 100>");
  EXPECT_EQ(s.Printers().Opens(), 1);
  EXPECT_EQ(s.Printers().Printed("LPT1").find("UPS SHIPPING MANIFEST SUMMARY"), std::string::npos);
  EXPECT_EQ(s.Screen().find("Finalize current SHIPLOG"), std::string::npos) << s.Screen();
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName).size(), 2u);
  EXPECT_FALSE(s.Dir().Has(data::kHistoryFileName));
  EXPECT_NE(s.Screen().find("Functions  Print  Charts  History  DataBases"), std::string::npos) << s.Screen();
}

TEST_F(PickupRecordSession, OldHistoryIsDeletedBeforeTheDateTypedAndTheBillsAreListed) {
  s.Run(std::string(kManifest) + "<Enter>y");
  ASSERT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName).size(), 2u);
  // The bills: the day's pickup record is listed; Escape deletes nothing.
  s.Run(kBillingHistory);
  EXPECT_NE(s.Screen().find("12345678    0.00"), std::string::npos) << s.Screen();
  s.Run(std::string(kBillingHistory) + "<Esc>");
  EXPECT_EQ(ReadRecords<data::BillRecord>(s.Dir(), data::kBillFileName).size(), 1u);
  // A cut-off on the pickup date keeps that day; the day after removes it (the date field
  // steps over its hyphens).
  s.Run(std::string(kDeleteOldHistory) + "12202026<Enter>");
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName).size(), 2u);
  EXPECT_NE(s.Screen().find("There is no shipping history before 12-20-2026."), std::string::npos) << s.Screen();
  // The day after: the command says what would go and asks first, and says what went.
  s.Run(std::string(kDeleteOldHistory) + "12212026<Enter>");
  EXPECT_NE(s.Row(25).find("Delete 2 entries of 1 day before 12-21-2026 (Y/N)?"), std::string::npos) << s.Screen();
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName).size(), 2u);
  s.Run(std::string(kDeleteOldHistory) + "12212026<Enter>Y");
  EXPECT_TRUE(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName).empty()) << s.Screen();
  EXPECT_NE(s.Screen().find("2 entries of 1 day before 12-21-2026 were deleted."), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("Working on date:12-20-2026  deleted: 2 of 2"), std::string::npos) << s.Screen();
}

TEST_F(PickupRecordSession, HistoryItemsSayWhenTheirOptionIsOff) {
  WriteShipper(s.Dir(), false, false);
  s.Run(kDeleteOldHistory);
  EXPECT_NE(s.Screen().find("You have turned off this option."), std::string::npos) << s.Screen();
  Session t;
  WriteShipper(t.Dir(), false, false);
  t.Run(kBillingHistory);
  EXPECT_NE(t.Screen().find("You have turned off this option."), std::string::npos) << t.Screen();
}

TEST_F(PickupRecordSession, AFinalizeCutShortIsCompletedAtTheNextStart) {
  // The journal of a confirmed day is on disk, nothing else was done: the kill came right
  // after it was written.
  const data::FinalizeJournal journal = data::MakeFinalizeJournal(
      kPickupNo, DateToDays("12-19-2026"), MoneyFromDollars(42), kPickupNo + 1, true, true);
  auto fs = sys::MakePosixFileSystem(s.Dir().path());
  ASSERT_EQ(data::WriteFinalizeJournal(*fs, journal), 0);
  s.Run("");
  const auto history = ReadRecords<data::ShipmentRecord>(s.Dir(), data::kHistoryFileName);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(int32_t{history[0].PickupDate}, DateToDays("12-19-2026"));
  const auto bills = ReadRecords<data::BillRecord>(s.Dir(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(Money{bills[0].BillTotal}, MoneyFromDollars(42));
  EXPECT_EQ(StoredPickupNo(s.Dir()), kPickupNo + 1);
  EXPECT_TRUE(ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName).empty());
  EXPECT_FALSE(s.Dir().Has("UPSFINAL.DAT"));
}

}  // namespace
}  // namespace shiplog::app
