// The shipper information and shipper number forms on the headless terminal: the state code
// refusal, the number entered staying in use unsaved, F10 and the save question on Esc, what
// the files hold afterwards and what the next start reads from them.
#include "setup/shipper_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text.h"
#include "data/chart_files.h"
#include "reports/shipping_labels.h"
#include "setup/setup_test_support.h"

namespace shiplog::setup {
namespace {

using reports::testing::B;

class ShipperNumberTest : public testing::SetupFormTest {
 protected:
  // upsno.dat holding `number`, and the same number in memory.
  void StoreNumber(const std::string& number) {
    std::memcpy(charts.ShipperNumber.Number, number.data(), 10);
    ASSERT_EQ(data::WriteShipperNumber(charts), 0);
  }
  std::string InMemory() const { return FieldText(charts.ShipperNumber.Number); }
};

TEST_F(ShipperNumberTest, FirstStartShowsTheDefaultNumber) {
  // LoadChartFiles in an empty directory: no upsno.dat, the default number.
  const std::string screenText = ShownWhileWaiting("", [&] { EditShipperNumber(context); });
  (void)screenText;
  // Columns 15 to 72, inside the frame.
  EXPECT_EQ(ShownRow(2).substr(34, 20), std::string(kShipperNumberTitle));
  EXPECT_EQ(ShownRow(4).substr(14, 58), B(1) + "Shipper No.   :" + B(1) + "XX 123-456" + B(31));
  EXPECT_EQ(ShownRow(6).substr(22, 41), "F10 to Save Information - ESC)ape to Quit");
  EXPECT_EQ(FileBytes("upsno.dat"), "");
}

TEST_F(ShipperNumberTest, TheUntouchedDefaultLeavesWithoutABeep) {
  Script("<Esc>");
  EditShipperNumber(context);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(InMemory(), "XX 123-456");
  EXPECT_EQ(FileBytes("upsno.dat"), "");
}

TEST_F(ShipperNumberTest, ANumberWithoutAStateCodeIsRefused) {
  const struct {
    const char* Keys;
    const char* Number;  // in memory afterwards
    int Beeps;
  } cases[] = {
      {"QQ111222<Enter><Esc>", "IL 123-456", 1},  // not a state code: the number before it
      {"XX999888<Down><Esc>", "IL 123-456", 1},   // the placeholder letters are none either
      {"1L777666<F10><Esc>", "IL 123-456", 1},    // refused before F10 could save it
      {"ca987654<Enter><Esc>y", "CA 987-654", 0}, // typed in lower case, stored in upper
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    StoreNumber("IL 123-456");
    const int beepsBefore = Beeps();
    Script(c.Keys);
    EditShipperNumber(context);
    EXPECT_EQ(Beeps() - beepsBefore, c.Beeps);
    EXPECT_EQ(InMemory(), c.Number);
    EXPECT_EQ(FileBytes("upsno.dat"), c.Number);
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

TEST_F(ShipperNumberTest, TheRefusedNumberIsShownBackAndTheFieldEditedAgain) {
  StoreNumber("IL 123-456");
  const std::string shown =
      ShownWhileWaiting("QQ111222<Enter>", [&] { EditShipperNumber(context); });
  (void)shown;
  EXPECT_EQ(ShownRow(4).substr(31, 10), "IL 123-456");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(ShipperNumberTest, ADeclinedNumberStaysInUseUntilTheProgramEnds) {
  StoreNumber("IL 123-456");
  Script("CA987654<Esc>n");
  EditShipperNumber(context);
  EXPECT_EQ(InMemory(), "CA 987-654");
  EXPECT_EQ(FileBytes("upsno.dat"), "IL 123-456");
  // The next label of the run carries the number entered.
  SeedLog({reports::testing::Consignee("1001")});
  current = reports::testing::Consignee("1001");
  reports::PrintShippingLabel(context);
  ASSERT_EQ(ports.Jobs().size(), 1u);
  EXPECT_NE(ports.Jobs()[0].Bytes.find("CA 987-654"), std::string::npos);
  EXPECT_EQ(ports.Jobs()[0].Bytes.find("IL 123-456"), std::string::npos);
  // The next start reads the stored one.
  EXPECT_EQ(FieldText(Restarted().ShipperNumber.Number), "IL 123-456");
}

TEST_F(ShipperNumberTest, SavedNumbersAreThereAfterARestart) {
  const struct {
    const char* Keys;
  } cases[] = {
      {"CA987654<Esc>y"},       // the save question answered yes
      {"CA987654<F10><Esc>"},   // F10, then Esc without a question
      {"CA987654<F10><Enter><Esc>"},  // staying on the field after F10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    StoreNumber("IL 123-456");
    Script(c.Keys);
    EditShipperNumber(context);
    EXPECT_EQ(FileBytes("upsno.dat"), "CA 987-654");
    EXPECT_EQ(FieldText(Restarted().ShipperNumber.Number), "CA 987-654");
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

TEST_F(ShipperNumberTest, TheFormLeavesTheShipperSettingsAsStored) {
  SetField(charts.ShipperSetup.ShipperName, "STORED NAME");
  ASSERT_EQ(data::WriteShipperSetup(charts), 0);
  SetField(charts.ShipperSetup.ShipperName, "NOT SAVED");
  Script("<Esc>");
  EditShipperNumber(context);
  EXPECT_EQ(TrimRight(FieldText(charts.ShipperSetup.ShipperName)), "STORED NAME");
}

class ShipperInfoTest : public testing::SetupFormTest {
 protected:
  ShipperInfoTest() {
    SetField(charts.ShipperSetup.ShipperName, "ACME SHIPPING");
    SetField(charts.ShipperSetup.ShipperAddress, "12 DOCK RD");
    SetField(charts.ShipperSetup.ShipperCityStateZip, "CHICAGO IL 60601");
    SetField(charts.ShipperSetup.ShipperZipFrom, "606-01");
    SetField(charts.ShipperSetup.ShipperZipTo, "606-99");
    charts.ShipperSetup.DefaultRefNo = 10010000;
    EXPECT_EQ(data::WriteShipperSetup(charts), 0);
    stored = FileBytes("upsshipr.dat");
  }
  std::string ZipFrom(const data::ShipperSetup& s) const { return FieldText(s.ShipperZipFrom); }
  std::string stored;
};

TEST_F(ShipperInfoTest, TheFormShowsItsLabelsAndValues) {
  ShownWhileWaiting("", [&] { EditShipperInfo(context); });
  EXPECT_EQ(ShownRow(2).substr(30, 29), "SETUP FOR SHIPPER INFORMATION");
  EXPECT_EQ(ShownRow(4).substr(14, 58), B(1) + "Shipper       :" + B(1) + PadRight("ACME SHIPPING", 41));
  EXPECT_EQ(ShownRow(5).substr(14, 58), B(1) + "Address       :" + B(1) + PadRight("12 DOCK RD", 41));
  EXPECT_EQ(ShownRow(6).substr(14, 58),
            B(1) + "City/State/Zip:" + B(1) + PadRight("CHICAGO IL 60601", 41));
  EXPECT_EQ(ShownRow(7).substr(14, 58), B(1) + "Shipper Zone 1:" + B(1) + PadRight("606-01", 41));
  EXPECT_EQ(ShownRow(8).substr(14, 58), B(1) + "Shipper Zone 2:" + B(1) + PadRight("606-99", 41));
  EXPECT_EQ(ShownRow(10).substr(23, 41), "F10 to Save Information - ESC)ape to Quit");
}

TEST_F(ShipperInfoTest, EscAsksOnlyAfterAChange) {
  const struct {
    const char* Keys;
    const char* ZipFrom;  // in the file and in memory afterwards
  } cases[] = {
      {"<Enter><Enter><Enter><Enter><Enter><Esc>", "606-01"},  // a round without a change
      {"<Down><Down><Down>607<Esc>y", "607-01"},               // only Zone 1 changed: saved
      {"<Down><Down><Down>607<Esc>n", "606-01"},               // declined: dropped from memory
      {"<Up><Up>607<Esc>n", "606-01"},                         // Up from field 1 wraps to 5 ...
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    Script(c.Keys);
    EditShipperInfo(context);
    EXPECT_EQ(ZipFrom(charts.ShipperSetup), c.ZipFrom);
    EXPECT_EQ(ZipFrom(Restarted().ShipperSetup), c.ZipFrom);
    EXPECT_EQ(term.PendingEvents(), 0u);
    // Back to the fixture's record for the next case.
    SetField(charts.ShipperSetup.ShipperZipFrom, "606-01");
    EXPECT_EQ(data::WriteShipperSetup(charts), 0);
  }
}

TEST_F(ShipperInfoTest, UpOnTheFirstFieldGoesToTheLast) {
  Script("<Up>123<F10><Wait 100>x<Esc>");
  EditShipperInfo(context);
  EXPECT_EQ(FieldText(Restarted().ShipperSetup.ShipperZipTo), "123-99");
}

TEST_F(ShipperInfoTest, F10SavesSaysSoAndStaysOnTheField) {
  // F10 on Zone 1, a key for the message box, then typing goes on in Zone 1; the second change
  // is declined on Esc.
  Script("<Down><Down><Down>607<F10><Wait 100>x7<Esc>n");
  EditShipperInfo(context);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(ZipFrom(charts.ShipperSetup), "607-01");
  EXPECT_EQ(ZipFrom(Restarted().ShipperSetup), "607-01");
  // The rest of the record is written as it was.
  std::string now = FileBytes("upsshipr.dat");
  ASSERT_EQ(now.size(), 300u);
  EXPECT_EQ(now.substr(0, 184), stored.substr(0, 184));
  EXPECT_EQ(now.substr(184, 6), "607-01");
  EXPECT_EQ(now.substr(190), stored.substr(190));
}

TEST_F(ShipperInfoTest, TheSavedMessageIsShown) {
  ShownWhileWaiting("<F10>", [&] { EditShipperInfo(context); });
  EXPECT_NE(term.ScreenText().find("- INFORMATION HAS BEEN SAVED -"), std::string::npos);
}

TEST_F(ShipperInfoTest, NamesAreStoredInUpperCase) {
  Script("new name inc<Esc>y");
  EditShipperInfo(context);
  EXPECT_EQ(FieldText(Restarted().ShipperSetup.ShipperName), PadRight("NEW NAME INCG", 40));
}

}  // namespace
}  // namespace shiplog::setup
