// The shipment entry form: its number helpers, and whole-program sessions that type packages
// through the form and check the screen and the log book they leave.
#include "app/entry_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "tui/fields.h"

namespace shiplog::app {
namespace {

using testing::Cols;
using testing::MakeCustomer;
using testing::MakeEntry;
using testing::ReadRecords;
using testing::Session;

TEST(EntryFormNumbers, ReferenceNumberValueReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    Money value;
  } cases[] = {
      {"1001       ", MoneyFromDollars(1001)},
      {"  42", MoneyFromDollars(42)},
      {"12AB", MoneyFromDollars(12)},
      {"AB12", 0},
      {std::string(11, ' '), 0},
      {std::string(11, '\0'), 0},
      {"10.5", MoneyFromCents(1050)},
      {"-3", MoneyFromDollars(-3)},
      {"99999999999", MoneyFromDollars(99999999999)},
  };
  for (const Case& c : cases) EXPECT_EQ(ReferenceNumberValue(c.text), c.value) << c.text;
}

TEST(EntryFormNumbers, DefaultReferenceTextHasNoLeadingBlankAndNoEmptyDecimals) {
  EXPECT_EQ(DefaultReferenceText(MoneyFromDollars(1001)), "1001");
  EXPECT_EQ(DefaultReferenceText(MoneyFromCents(100150)), "1001.5");
  EXPECT_EQ(DefaultReferenceText(MoneyFromDollars(10)), "10");
}

TEST(EntryFormNumbers, TakingACustomerCopiesTheAddressCutToTheEntryFields) {
  data::CustomerRecord c = MakeCustomer("ACC1", "BIGCO", data::kCustomerResidential, 5);
  SetField(c.City, "ABCDEFGHIJKLMNOPQRST");  // 20 characters: the entry keeps 18
  SetField(c.Zip, "M5V 2T6XYZ");             // 10 characters: the entry keeps 7
  data::ShipmentRecord e = data::BlankShipmentRecord();
  TakeCustomerIntoEntry(c, e);
  EXPECT_EQ(FieldText(e.Company), PadRight("BIGCO", 30));
  EXPECT_EQ(FieldText(e.Attention), PadRight("CAROL", 30));
  EXPECT_EQ(FieldText(e.City), "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(FieldText(e.Zip), "M5V 2T6");
  EXPECT_EQ(int{e.Residential}, 1);
  EXPECT_EQ(int{e.Zone}, 5);
  c.CustomerFlags = data::kCustomerForceCod;  // other bits do not make a residence
  TakeCustomerIntoEntry(c, e);
  EXPECT_EQ(int{e.Residential}, 0);
}

// The keys of a US package from the company field on: attention, address, city, state IL and
// ZIP 60601, residential N; the zone is then looked up (4) and the cursor is on it.
std::string AddressKeys(const std::string& company) {
  return company + "<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>";
}

std::string HelpName(Session& s) { return s.Row(25).substr(0, 13); }

int Beeps(Session& s) {
  const auto& sounds = s.Terminal().SoundsPlayed();
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), tui::kBeepSound));
}

class EntrySession : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteZoneCharts(s.Dir()); }
  void Settings(Money defaultRefNo, int16_t options = 0) {
    testing::WriteSettings(s.Dir(), defaultRefNo, options);
  }
  std::vector<data::ShipmentRecord> Log() {
    return ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName);
  }
  // Every run starts the program afresh on the files of the working directory, so the keys
  // typed so far are typed again with the new ones; Restart begins a new script (after a save,
  // whose keys must not be typed twice). RunBeeps counts the error tones of the last run.
  void Type(const std::string& keys) {
    script_ += keys;
    const int before = Beeps(s);
    s.Run(script_);
    runBeeps_ = Beeps(s) - before;
  }
  void Restart() { script_.clear(); }
  int RunBeeps() const { return runBeeps_; }
  Session s;

 private:
  std::string script_;
  int runBeeps_ = 0;
};

TEST_F(EntrySession, ANewEntryStartsFromTheDefaultReferenceNumberAndAdvancesIt) {
  Settings(MoneyFromDollars(1001));
  Type("<F8>");
  EXPECT_EQ(Cols(s.Row(2), 16, 11), "1001       ");
  EXPECT_EQ(HelpName(s), "Reference # -");
  EXPECT_EQ(s.Row(25).substr(13), PadRight("Unique number to identify package.", 67));

  Type("<Enter>" + AddressKeys("ACME") + "<Enter>10<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), "1001       ");
  EXPECT_EQ(FieldText(log[0].Company), PadRight("ACME", 30));
  EXPECT_EQ(FieldText(log[0].State).substr(0, 2), "IL");
  EXPECT_EQ(FieldText(log[0].Zip), "60601  ");
  EXPECT_EQ(int{log[0].Zone}, 4);
  EXPECT_EQ(int{log[0].Weight}, 10);
  EXPECT_EQ(FieldText(log[0].Instructions), std::string(20, ' '));  // no zero bytes left
  EXPECT_EQ(testing::StoredDefaultRefNo(s.Dir()), MoneyFromDollars(1002));
  // Back on the log book, showing the saved entry.
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");
  EXPECT_EQ(Cols(s.Row(2), 16, 4), "1001");
  EXPECT_EQ(Cols(s.Row(3), 16, 4), "ACME");

  // The next new entry starts from 1002.
  Restart();
  Type("<F8>");
  EXPECT_EQ(Cols(s.Row(2), 16, 4), "1002");
}

TEST_F(EntrySession, ASavedNumberOtherThanTheDefaultLeavesTheDefault) {
  Settings(MoneyFromDollars(1001));
  Type("<F8><Alt-D>777<Enter>" + AddressKeys("ACME") + "<Enter>10<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("777", 11));
  EXPECT_EQ(testing::StoredDefaultRefNo(s.Dir()), MoneyFromDollars(1001));
}

TEST_F(EntrySession, TypingAnExistingNumberTurnsTheNewEntryIntoAnUpdateOfIt) {
  Settings(0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "OLDCO"), MakeEntry("B2", "KEEPCO")});
  Type("<F8>A1<Enter>");
  EXPECT_EQ(RunBeeps(), 1);
  EXPECT_EQ(HelpName(s), "Reference # -");  // the cursor stays on the number
  // The form shows the stored entry A1: what F10 will replace.
  EXPECT_EQ(Cols(s.Row(3), 16, 6), "OLDCO ");
  EXPECT_EQ(Cols(s.Row(4), 16, 3), "ANN");
  EXPECT_EQ(Cols(s.Row(11), 16, 4), "  10");

  // The changes made on it replace the stored entry A1; no second A1 is made.
  Type("<Enter>NEWCO<F9><Bksp><Bksp>12<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("A1", 11));
  EXPECT_EQ(FieldText(log[0].Company), PadRight("NEWCO", 30));
  EXPECT_EQ(FieldText(log[0].Attention), PadRight("ANN", 30));
  EXPECT_EQ(int{log[0].Weight}, 12);
  EXPECT_EQ(FieldText(log[1].Company), PadRight("KEEPCO", 30));
}

TEST_F(EntrySession, SwitchingAnUpdateToAnotherStoredNumberShowsThatEntry) {
  Settings(0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "OLDCO", 4, 10), MakeEntry("B2", "KEEPCO", 5, 20)});
  // On B2, Update Current Entry; the number becomes A1, which is stored.
  Type("<F6><Down>u<Alt-D>A1<Enter>");
  EXPECT_EQ(RunBeeps(), 1);
  EXPECT_EQ(Cols(s.Row(3), 16, 6), "OLDCO ");
  EXPECT_EQ(Cols(s.Row(11), 16, 4), "  10");
  // F10 stores A1 as shown; B2 is not copied over it, and B2 stays.
  Type("<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("OLDCO", 30));
  EXPECT_EQ(int{log[0].Zone}, 4);
  EXPECT_EQ(int{log[0].Weight}, 10);
  EXPECT_EQ(FieldText(log[1].ReferenceNo), PadRight("B2", 11));
  EXPECT_EQ(FieldText(log[1].Company), PadRight("KEEPCO", 30));
  EXPECT_EQ(int{log[1].Weight}, 20);
}

TEST_F(EntrySession, TheAccountNumberFillsTheAddressFromTheCustomerFile) {
  Settings(0, data::kOptionNewCustomers);
  testing::SeedCustomers(s.Dir(), {MakeCustomer("ACC1", "BIGCO", data::kCustomerResidential, 5)});
  Type("<F8>A1<Enter>ACC1<Enter>");
  EXPECT_EQ(Cols(s.Row(3), 16, 30), PadRight("BIGCO", 30));
  EXPECT_EQ(Cols(s.Row(4), 16, 5), "CAROL");
  EXPECT_EQ(Cols(s.Row(5), 16, 9), "9 OAK AVE");
  EXPECT_EQ(Cols(s.Row(6), 16, 8), "EVANSTON");
  EXPECT_EQ(Cols(s.Row(8), 16, 5), "60602");
  EXPECT_EQ(Cols(s.Row(9), 16, 1), "Y");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "   5");
  EXPECT_EQ(HelpName(s), "Attention   -");

  // F9 jumps to the weight; the found customer is not offered as a new one.
  Type("<F9>10<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("BIGCO", 30));
  EXPECT_EQ(FieldText(log[0].City), PadRight("EVANSTON", 18));
  EXPECT_EQ(int{log[0].Residential}, 1);
  EXPECT_EQ(int{log[0].Zone}, 5);
  EXPECT_EQ(ReadRecords<data::CustomerRecord>(s.Dir(), data::kCustomerFileName).size(), 1u);
}

TEST_F(EntrySession, TheCustomerLookUpWithF1TakesTheChosenCustomer) {
  Settings(0);
  testing::SeedCustomers(s.Dir(), {MakeCustomer("ACC1", "BIGCO"), MakeCustomer("ACC2", "SMALLCO")});
  // Search the companies from "S": the page starts at SMALLCO, Enter chooses it.
  Type("<F8>A1<Enter><F1>S<Enter><Enter>");
  EXPECT_EQ(Cols(s.Row(3), 16, 7), "SMALLCO");
  EXPECT_EQ(HelpName(s), "Attention   -");
}

TEST_F(EntrySession, TheCustomerLookUpWithoutCustomersKeepsWhatWasTyped) {
  Settings(0);
  Type("<F8>A1<Enter>TYPEDCO<F1><Enter>");
  EXPECT_EQ(Cols(s.Row(3), 16, 7), "TYPEDCO");
  EXPECT_EQ(HelpName(s), "Company     -");
}

TEST_F(EntrySession, WeightAbove70IsRefusedAndALetterNeedsALetterZone) {
  Settings(0);
  Type("<F8>A1<Enter>" + AddressKeys("ACME") + "<Enter>80<Enter>");
  EXPECT_EQ(HelpName(s), "Weight      -");  // refused silently: still on the weight
  EXPECT_EQ(s.Screen().find("WARNING"), std::string::npos);

  // 99 in ground zone 4: the letter warning, then Enter lands on the zone.
  Type("<Bksp><Bksp>99<Enter>");
  std::string all = s.Screen();
  EXPECT_NE(all.find("ZONE is not correct for a UPS LETTER"), std::string::npos) << all;
  EXPECT_NE(all.find("The ZONE must be either 22, 24, 25 or 26 for US RED"), std::string::npos);
  EXPECT_NE(all.find("or 87, 88 or 89 for CANADA"), std::string::npos);
  Type("<Enter>");
  EXPECT_EQ(HelpName(s), "Zone        -");

  // Zone 22 takes the letter, shown as " LTR".
  Type("<F7>22<Enter><Enter>");
  EXPECT_EQ(Cols(s.Row(11), 16, 4), " LTR");
  EXPECT_EQ(HelpName(s), "Oversize    -");
  Type("<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(int{log[0].Weight}, 99);
  EXPECT_EQ(int{log[0].Zone}, 22);
}

TEST_F(EntrySession, GroundTrackIsRefusedAboveZone8) {
  struct Case {
    const char* zone;
    const char* helpAfterY;
    int16_t stored;
  } cases[] = {{"12", "Ground Track-", 0}, {"8", "Call Tag    -", 1}};
  for (const Case& c : cases) {
    Session t;
    testing::WriteZoneCharts(t.Dir());
    const std::string keys = std::string("<F8>A1<Enter>") + AddressKeys("ACME") + "<F7>" +
                             c.zone + "<Enter>10<Enter><Enter><Enter>Y<Enter>";
    t.Run(keys);
    EXPECT_EQ(t.Row(25).substr(0, 13), c.helpAfterY) << c.zone;
    std::string fix;
    if (c.stored == 0) {
      // Up does not get past a refused Y either; N does.
      t.Run(keys + "Y<Up>");
      EXPECT_EQ(t.Row(25).substr(0, 13), "Ground Track-");
      EXPECT_EQ(Cols(t.Row(14), 16, 1), "N");  // the refused answer is not taken
      fix = "Y<Up><Enter>";
      t.Run(keys + fix);
      EXPECT_EQ(t.Row(25).substr(0, 13), "Call Tag    -");
    }
    t.Run(keys + fix + "<F10>");
    auto log = ReadRecords<data::ShipmentRecord>(t.Dir(), data::kLogFileName);
    ASSERT_EQ(log.size(), 1u) << c.zone;
    EXPECT_EQ(int{log[0].GroundTrac}, c.stored) << c.zone;
  }
}

TEST_F(EntrySession, YesNoFieldsAskAgainUntilTheAnswerIsYOrN) {
  Settings(0);
  Type("<F8>A1<Enter>" + AddressKeys("ACME") + "<Up>X<Enter>");
  EXPECT_EQ(HelpName(s), "Residential -");
  EXPECT_EQ(Cols(s.Row(9), 16, 1), "N");
  Type("Y<Enter>");
  EXPECT_EQ(HelpName(s), "Zone        -");
  EXPECT_EQ(Cols(s.Row(9), 16, 1), "Y");
}

TEST_F(EntrySession, F10WithABlankReferenceNumberShowsTheInvalidDataWarning) {
  Settings(0);
  Type("<F8><F10>");
  std::string all = s.Screen();
  EXPECT_NE(all.find("Invalid data has been entered for this record."), std::string::npos) << all;
  EXPECT_NE(all.find("Please correct or press ESCape to exit."), std::string::npos);
  Type("<Enter>");
  EXPECT_EQ(HelpName(s), "Reference # -");
  EXPECT_TRUE(Log().empty());
  // Down on a blank number only sounds the tone.
  const int before = RunBeeps();
  Type("<Down>");
  EXPECT_EQ(RunBeeps(), before + 1);
  EXPECT_EQ(HelpName(s), "Reference # -");
}

TEST_F(EntrySession, EscapeShowsTheEntryThatWasCurrentBefore) {
  Settings(0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ACME")});
  Type("<F8>B2<Enter>OTHERCO<Enter>BOB<Esc>");
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");
  EXPECT_EQ(Cols(s.Row(2), 16, 11), PadRight("A1", 11));
  EXPECT_EQ(Cols(s.Row(3), 16, 7), "ACME   ");
  EXPECT_EQ(Cols(s.Row(4), 16, 3), "ANN");
  ASSERT_EQ(Log().size(), 1u);
}

TEST_F(EntrySession, EscapeOnAnEmptyLogLeavesABlankEntry) {
  Settings(0);
  Type("<F8>B2<Enter>OTHERCO<Esc>");
  EXPECT_EQ(Cols(s.Row(2), 16, 11), std::string(11, ' '));
  EXPECT_EQ(Cols(s.Row(3), 16, 7), std::string(7, ' '));
  EXPECT_TRUE(Log().empty());
}

TEST_F(EntrySession, TheStateCodeIsCheckedAndTheLongFormTakesAPostalCode) {
  Settings(0);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN<Enter>TORONTO<Enter>ZZ<Enter>");
  EXPECT_EQ(HelpName(s), "State       -");  // ZZ is no state code
  // F2 opens the long form; a state of 3 or more characters takes the postal code mask.
  Type("<F2>ONTARIO<Enter>m5v2t6<Enter>");
  EXPECT_EQ(Cols(s.Row(7), 16, 7), "ONTARIO");
  EXPECT_EQ(Cols(s.Row(8), 16, 7), "M5V 2T6");
  Type("<Enter>");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "  52");  // from the Canadian chart
}

TEST_F(EntrySession, F1OnTheZoneOffersTheUsServices) {
  Settings(0);
  Type("<F8>A1<Enter>" + AddressKeys("ACME") + "<F1>");
  std::string all = s.Screen();
  EXPECT_NE(all.find("ZONE SELECTION"), std::string::npos) << all;
  EXPECT_NE(all.find("3 Day Select"), std::string::npos);
  Type("<Down><Enter>");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "  34");
  EXPECT_EQ(HelpName(s), "Zone        -");  // edited again with the new value
  Type("<F1><End><Enter>");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "  24");
}

TEST_F(EntrySession, F1OnTheZoneOfACanadianAddressTakesTheCanadianZone) {
  Settings(0);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN<Enter>TORONTO<Enter><F2>ONTARIO<Enter>"
        "M5V2T6<Enter><Enter><F7>88<F1>");
  EXPECT_EQ(s.Screen().find("ZONE SELECTION"), std::string::npos);
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "  52");
  EXPECT_EQ(HelpName(s), "Zone        -");
}

TEST_F(EntrySession, TheChargeSummaryAndTheCodCalculatorComeBeforeTheCodAmount) {
  Settings(0);
  // Weight 10 in zone 4 without a rate: the freight is 0.00. F3 opens the calculator, whose
  // shipping charges are the COD fee of 2.50; 100.00 of merchandise makes 102.50.
  Type("<F8>A1<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(HelpName(s), "COD Amount  -");
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 15, 7), "   0.00");  // box characters: bytes
  Type("<F3>");
  EXPECT_NE(s.Screen().find("Compute COD TAG Charges"), std::string::npos);
  Type("10000<F10>");
  EXPECT_EQ(Cols(s.Row(16), 16, 7), " 102.50");
  EXPECT_EQ(HelpName(s), "Instructions-");
  Type("<F10>");
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Money{log[0].CodAmount}, MoneyFromCents(10250));
}

// The keys of a package up to the COD amount field: ACME in Chicago (zone 4 looked up), 10
// pounds, no options.
std::string ToCodAmount() {
  return "<F8>A1<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter><Enter><Enter><Enter>";
}

TEST_F(EntrySession, EscInTheCodCalculatorKeepsTheCodAmount) {
  Settings(0);
  Type(ToCodAmount() + "100.<F3>");
  EXPECT_NE(s.Screen().find("Compute COD TAG Charges"), std::string::npos);
  Type("5000<Esc>");
  EXPECT_EQ(Cols(s.Row(16), 16, 7), " 100.00");
  EXPECT_EQ(HelpName(s), "COD Amount  -");  // back on the amount, not past it
  Type("<F10>");
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Money{log[0].CodAmount}, MoneyFromDollars(100));
}

TEST_F(EntrySession, AmountsTypedWithAPointKeepTheirDecimals) {
  Settings(0);
  const struct {
    const char* Keys;         // typed into Declared Val, then COD Amount
    const char* Declared;
    const char* Cod;
  } cases[] = {
      {"250.00<Enter><Enter><Enter>100.5", "250.00", "100.50"},
      {"25000<Enter><Enter><Enter>250.", "250.00", "250.00"},
      {"12.345<Enter><Enter><Enter>.05", "12.34", "0.05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    Session t;
    testing::WriteZoneCharts(t.Dir());
    testing::WriteSettings(t.Dir(), 0, 0);
    t.Run("<F8>A1<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter>" + c.Keys + "<F10>");
    auto log = ReadRecords<data::ShipmentRecord>(t.Dir(), data::kLogFileName);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(FormatMoney(log[0].DeclaredValue, 2), c.Declared);
    EXPECT_EQ(FormatMoney(log[0].CodAmount, 2), c.Cod);
  }
}

TEST_F(EntrySession, EscInTheZoneSelectionKeepsTheZone) {
  Settings(0);
  Type("<F8>A1<Enter>" + AddressKeys("ACME") + "<F7>5<F1>");
  EXPECT_NE(s.Screen().find("ZONE SELECTION"), std::string::npos);
  Type("<Esc>");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "   5");
  EXPECT_EQ(HelpName(s), "Zone        -");
  Type("<Enter>10<F10>");
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(int{log[0].Zone}, 5);
}

TEST_F(EntrySession, TheChargeSummaryFollowsTheCodAmount) {
  Settings(0);
  // No rate for zone 4: the freight is 0.00; a COD amount adds the COD fee of 2.50.
  Type(ToCodAmount());
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 15, 7), "   0.00");
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 32, 7), "   0.00");
  Type("100.<Enter>");
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 15, 7), "   2.50");  // COD
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 32, 7), "   2.50");  // Total
  // Clearing it again takes the fee off.
  Type("<Up><F7><Enter>");
  EXPECT_EQ(Cols(s.Terminal().RowBytes(23), 32, 7), "   0.00");
}

TEST_F(EntrySession, AZipCodeShorterThanThePostalCodeBeforeItLeavesNothingBehind) {
  Settings(0);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN<Enter>OTTAWA<Enter><F2>ONTARIO<Enter>"
       "K1A0B1<Enter>");
  EXPECT_EQ(Cols(s.Row(8), 16, 7), "K1A 0B1");
  // Back to the state, now New York, and the ZIP code 10001.
  Type("<Up><Up><Alt-D>NY<Enter>10001<Enter>");
  EXPECT_EQ(Cols(s.Row(8), 16, 8), "10001   ");
}

TEST_F(EntrySession, UpAndDownWrapAroundTheFields) {
  Settings(0);
  Type("<F8>A1<Up>");
  EXPECT_EQ(HelpName(s), "Instructions-");
  EXPECT_EQ(s.Row(25).substr(13, 20), "If there are special");
  Type("<Enter>");
  EXPECT_EQ(HelpName(s), "Reference # -");
}

TEST_F(EntrySession, AWeightTypedOverTheOneShownReplacesItAndARefusedWeightSaysTheLimit) {
  Settings(0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "OLDCO", 4, 9)});
  // Update Current Entry, F9 from the reference number straight to the weight showing 9.
  Type("<F6><Down>u<F9>");
  EXPECT_EQ(HelpName(s), "Weight      -");
  EXPECT_EQ(Cols(s.Row(11), 16, 4), "   9");
  Type("150<Enter>");  // above the field's 99
  EXPECT_EQ(s.Row(25), PadRight("Weight      - Enter 1 to 70 lbs, or 99 for a UPS LETTER.", 80));
  Type("<F7>80<Enter>");  // above the rate chart's last weight
  EXPECT_EQ(s.Row(25), PadRight("Weight      - Enter 1 to 70 lbs, or 99 for a UPS LETTER.", 80));
  Type("11<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(int{log[0].Weight}, 11);  // not 911 nor 8011

  // An amount shown is replaced as well; End first keeps it for editing.
  Restart();
  Type("<F6><Down>u<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(HelpName(s), "Declared Val-");
  Type("150.00<Enter><Up><End>5<F10>");
  log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Money{log[0].DeclaredValue}, MoneyFromCents(150005));
}

TEST_F(EntrySession, F9GoesToTheWeightFromEveryField) {
  Settings(0);
  // From the reference number: the number typed stays the number, and the weight gets the 11.
  Type("<F8>A1<F9>11");
  EXPECT_EQ(Cols(s.Row(2), 16, 11), PadRight("A1", 11));
  EXPECT_EQ(Cols(s.Row(11), 17, 3), " 11");
  const struct {
    std::string keys;  // from the reference number to the field F9 is pressed on
    const char* field;
  } cases[] = {
      {"", "Reference # -"},
      {"<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>", "Zip Code    -"},
      {"<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL", "State       -"},
      {"<Enter>" + AddressKeys("ACME"), "Zone        -"},
      {"<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter>", "Declared Val-"},
      {"<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter><Enter><Enter>", "Call Tag    -"},
      {"<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter><Enter><Enter><Enter><Enter>",
       "Instructions-"},
  };
  for (const auto& c : cases) {
    Session t;
    testing::WriteZoneCharts(t.Dir());
    testing::WriteSettings(t.Dir(), 0, 0);
    t.Run("<F8>A1" + c.keys);
    ASSERT_EQ(HelpName(t), c.field) << c.keys;
    t.Run("<F8>A1" + c.keys + "<F9>");
    EXPECT_EQ(HelpName(t), "Weight      -") << c.field;
  }
}

TEST_F(EntrySession, ChangingTheNumberOfAnUpdateAsksBeforeTheEntryIsStoredUnderIt) {
  Settings(0);
  testing::SeedLog(s.Dir(), {MakeEntry("1015", "OLDCO", 4, 10)});
  Type("<F6><Down>u1115<Enter>");
  EXPECT_NE(s.Row(25).find("Store entry 1015 under the new number 1115 (Y/N)?"), std::string::npos)
      << s.Row(25);
  // No: the number goes back and the cursor stays on it; F10 stores 1015 as it was.
  Type("n");
  EXPECT_EQ(Cols(s.Row(2), 16, 11), PadRight("1015", 11));
  EXPECT_EQ(HelpName(s), "Reference # -");
  Type("<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("1015", 11));

  // Yes: the entry is stored under the new number, asked once.
  Restart();
  Type("<F6><Down>u1115<Enter>y<Up><Down><F10>");
  log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("1115", 11));
  EXPECT_EQ(FieldText(log[0].Company), PadRight("OLDCO", 30));
}

TEST_F(EntrySession, TheZipHelpLineNamesNoKeyThatDoesNothing) {
  Settings(0);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>");
  EXPECT_EQ(HelpName(s), "Zip Code    -");
  EXPECT_EQ(TrimRight(s.Row(25).substr(13)), "Zip code for address where package is to be delivered.");
}

TEST_F(EntrySession, ABlankZipIsNotLookedUpAfterTheInvalidDataWarning) {
  Settings(0);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<F10>");
  EXPECT_NE(s.Screen().find("Invalid data has been entered for this record."), std::string::npos);
  Type("<Enter>");
  EXPECT_EQ(HelpName(s), "Zone        -");
  EXPECT_EQ(s.Screen().find("was NOT"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.Screen().find("WARNING"), std::string::npos);
  // Escape, as the warning invites, leaves the form.
  Type("<Esc>");
  EXPECT_EQ(Cols(s.Row(1), 3, 9), "Functions");
  EXPECT_TRUE(Log().empty());
}

TEST_F(EntrySession, AZipWithAirZonesOnlySaysSoAndF1OffersThem) {
  Settings(0);
  std::vector<data::ZoneChartEntry> us(data::kZoneChartEntries);
  std::memset(us.data(), 0, us.size() * sizeof us[0]);
  us[0] = {600, 606, 4, 34, 14, 24};
  us[1] = {967, 968, 0, 0, 14, 24};  // Hawaii: no ground service
  testing::WriteFlatFile(s.Dir(), data::kZoneChartFileName, us);
  Type("<F8>A1<Enter>ACME<Enter>BOB<Enter>1 ALA MOANA<Enter>HONOLULU<Enter>HI<Enter>96814<Enter>"
       "<Enter>");
  const std::string all = s.Screen();
  EXPECT_NE(all.find("Zip Code 96814 has no UPS Ground"), std::string::npos) << all;
  EXPECT_NE(all.find("service in the UPS zone chart."), std::string::npos);
  EXPECT_NE(all.find("F1 on the zone offers its air zones."), std::string::npos);
  EXPECT_EQ(all.find("was NOT"), std::string::npos);
  Type(" <F1>");
  EXPECT_NE(s.Screen().find("ZONE SELECTION"), std::string::npos);
  EXPECT_NE(s.Screen().find("2nd Day Air"), std::string::npos);
  Type("<Down><Enter>");
  EXPECT_EQ(Cols(s.Row(10), 16, 4), "  24");
  EXPECT_EQ(HelpName(s), "Zone        -");
  Type("<Enter>5<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(int{log[0].Zone}, 24);
}

}  // namespace
}  // namespace shiplog::app
