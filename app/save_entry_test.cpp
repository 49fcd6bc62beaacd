// Saving an entry: the new-customer offer, the COD reminder, updates through the menu and a
// failed update reported to the operator, in whole-program sessions.
#include "app/save_entry.h"

#include <gtest/gtest.h>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"

namespace shiplog::app {
namespace {

using testing::MakeCustomer;
using testing::MakeEntry;
using testing::ReadRecords;
using testing::Session;

std::string AddressKeys(const std::string& company) {
  return company + "<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>";
}
// A new US package A1 of 10 pounds in zone 4, saved with F10 on the weight.
std::string NewPackage(const std::string& company) {
  return "<F8>A1<Enter>" + AddressKeys(company) + "<Enter>10<F10>";
}

TEST(SaveEntryCopy, TheEntryIntoACustomerKeepsTheCustomersOtherFields) {
  data::CustomerRecord c = MakeCustomer("OLD", "OLDCO", data::kCustomerResidential | data::kCustomerForceCod | 1, 9);
  SetField(c.Phone, "5551234567");
  data::ShipmentRecord e = MakeEntry("A1", "NEWCO", 4);
  e.Residential = 0;
  TakeEntryIntoCustomer(e, "NEW1", c);
  EXPECT_EQ(FieldText(c.AccountNo), PadRight("NEW1", 15));
  EXPECT_EQ(FieldText(c.Company), PadRight("NEWCO", 30));
  EXPECT_EQ(FieldText(c.City), PadRight("CHICAGO", 20));
  EXPECT_EQ(FieldText(c.Zip), PadRight("60601", 10));
  EXPECT_EQ(FieldText(c.Phone), "5551234567");
  EXPECT_EQ(int{c.CustomerFlags}, data::kCustomerForceCod | 1);  // only the residence bit moves
  EXPECT_EQ(int{c.Zone}, 4);
  e.Residential = 1;
  TakeEntryIntoCustomer(e, "NEW1", c);
  EXPECT_EQ(int{c.CustomerFlags}, data::kCustomerResidential | data::kCustomerForceCod | 1);
}

class SaveSession : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteZoneCharts(s.Dir()); }
  std::vector<data::CustomerRecord> Customers() {
    return ReadRecords<data::CustomerRecord>(s.Dir(), data::kCustomerFileName);
  }
  std::vector<data::ShipmentRecord> Log() {
    return ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName);
  }
  Session s;
};

TEST_F(SaveSession, TheNewCustomerOfferStoresTheConsignee) {
  testing::WriteSettings(s.Dir(), 0, data::kOptionNewCustomers);
  s.Run(NewPackage("NEWCO"));
  EXPECT_NE(s.Row(25).find("This Customer was not found in CUSTOMER DATABASE!  Save customer (Y/N)?"),
            std::string::npos)
      << s.Row(25);
  ASSERT_EQ(Log().size(), 1u);  // the entry is stored before the question

  Session t;  // a fresh directory: the keys of the first run saved A1 already
  testing::WriteZoneCharts(t.Dir());
  testing::WriteSettings(t.Dir(), 0, data::kOptionNewCustomers);
  t.Run(NewPackage("NEWCO") + "y");
  std::string all = t.Screen();
  EXPECT_NE(all.find("ADD NEW CUSTOMER ACCOUNT"), std::string::npos) << all;
  EXPECT_NE(all.find("Please enter a customer number for customer:"), std::string::npos);
  EXPECT_NE(all.find("It may not be left blank!"), std::string::npos);
}

TEST_F(SaveSession, AnAccountNumberTypedForTheNewCustomerAddsIt) {
  testing::WriteSettings(s.Dir(), 0, data::kOptionNewCustomers);
  s.Run(NewPackage("NEWCO") + "ynew1<Enter>");
  std::vector<data::CustomerRecord> customers = Customers();
  ASSERT_EQ(customers.size(), 1u);
  const data::CustomerRecord& c = customers[0];
  EXPECT_EQ(FieldText(c.AccountNo), PadRight("NEW1", 15));
  EXPECT_EQ(FieldText(c.Company), PadRight("NEWCO", 30));
  EXPECT_EQ(FieldText(c.Attention), PadRight("BOB", 30));
  EXPECT_EQ(FieldText(c.City), PadRight("CHICAGO", 20));
  EXPECT_EQ(FieldText(c.Zip), PadRight("60601", 10));
  EXPECT_EQ(int{c.Zone}, 4);
  EXPECT_EQ(int{c.CustomerFlags}, 0);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");  // back on the log book
}

TEST_F(SaveSession, NoCustomerIsAddedForABlankAccountNumberOrANo) {
  for (const char* answer : {"y<Enter>", "n"}) {
    Session t;
    testing::WriteZoneCharts(t.Dir());
    testing::WriteSettings(t.Dir(), 0, data::kOptionNewCustomers);
    t.Run(NewPackage("NEWCO") + answer);
    EXPECT_TRUE(ReadRecords<data::CustomerRecord>(t.Dir(), data::kCustomerFileName).empty()) << answer;
    EXPECT_EQ(ReadRecords<data::ShipmentRecord>(t.Dir(), data::kLogFileName).size(), 1u);
    EXPECT_EQ(testing::Cols(t.Row(1), 3, 9), "Functions") << answer;
  }
}

TEST_F(SaveSession, WithoutTheNewCustomersOptionNothingIsAsked) {
  testing::WriteSettings(s.Dir(), 0, 0);
  s.Run(NewPackage("NEWCO"));
  EXPECT_EQ(s.Row(25).find("Save customer"), std::string::npos);
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");
}

TEST_F(SaveSession, AForceCodCustomerWithoutCodAmountGetsTheReminder) {
  testing::WriteSettings(s.Dir(), 0, 0);
  testing::SeedCustomers(s.Dir(), {MakeCustomer("ACC1", "BIGCO", data::kCustomerForceCod, 4)});
  const std::string keys = "<F8>A1<Enter>ACC1<Enter><F9>10<F10>";
  s.Run(keys);
  std::string all = s.Screen();
  EXPECT_NE(all.find("The Customer Data base indicates that this"), std::string::npos) << all;
  EXPECT_NE(all.find("customer should be shipped on a COD basis."), std::string::npos);
  EXPECT_NE(all.find("Do you wish to continue?"), std::string::npos);

  s.Run(keys + "n");
  EXPECT_EQ(s.Row(25).substr(0, 13), "COD Amount  -");
  EXPECT_TRUE(Log().empty());

  // With a COD amount the reminder stays away.
  s.Run(keys + "n5000<F10>");
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Money{Log()[0].CodAmount}, MoneyFromDollars(50));
}

TEST_F(SaveSession, AnUpdateLooksForTheCustomerByCompanyAndAddress) {
  testing::WriteSettings(s.Dir(), 0, 0);
  data::CustomerRecord other = MakeCustomer("ACC1", "BIGCO", 0, 4);
  data::CustomerRecord same = MakeCustomer("ACC2", "BIGCO", data::kCustomerForceCod, 4);
  SetField(same.Address, "1 MAIN ST");
  testing::SeedCustomers(s.Dir(), {other, same});
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "BIGCO")});
  // Functions, Update Current Entry, F10 at once.
  s.Run("<Down>u<F10>");
  EXPECT_NE(s.Screen().find("customer should be shipped on a COD basis."), std::string::npos)
      << s.Screen();
}

TEST_F(SaveSession, UpdateCurrentEntryStoresTheChangedValues) {
  testing::WriteSettings(s.Dir(), 0, 0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ACME"), MakeEntry("B2", "OTHER")});
  s.Run("<Down>u<Enter>NEWCO<F9><Bksp><Bksp>25<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("NEWCO", 30));
  EXPECT_EQ(int{log[0].Weight}, 25);
  EXPECT_EQ(FieldText(log[1].Company), PadRight("OTHER", 30));
  EXPECT_EQ(testing::Cols(s.Row(3), 16, 5), "NEWCO");
}

// The real engine, with every update answered by a status of its own choosing.
class FailingUpdates : public recman::RecordManager {
 public:
  FailingUpdates(recman::RecordManager& inner, int16_t status) : inner_(inner), status_(status) {}
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (operation == recman::kOpUpdate) return status_;
    return inner_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                       keyNumber);
  }
  bool Loaded() const override { return inner_.Loaded(); }

 private:
  recman::RecordManager& inner_;
  int16_t status_;
};

TEST(SaveEntryFaults, AFailedUpdateIsReportedWithTheLogFileName) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("A1", "ACME")});
  auto files = sys::MakePosixFileSystem(dir.path());
  auto engine = recman::MakeSqliteRecordManager(dir.path());
  FailingUpdates manager(*engine, recman::kRecordInUse);
  term::HeadlessTerminal terminal;
  // Stop while the error dialog still waits for its key (it closes by itself after a minute).
  terminal.SetIdleLimitMs(5000);
  ASSERT_TRUE(terminal.PushScript("<Down>u<Enter>NEWCO<F10>"));
  Shiplog program(terminal, *files, manager, {});
  try {
    RunShiplog(program);
  } catch (const term::ScriptExhausted&) {
  }
  const std::string all = terminal.ScreenText();
  EXPECT_NE(all.find("Btrieve Error 84"), std::string::npos) << all;
  EXPECT_NE(all.find("While Accessing File SHIPLOG.DAT"), std::string::npos) << all;
  // Nothing was changed on file.
  auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("ACME", 30));
}

}  // namespace
}  // namespace shiplog::app
