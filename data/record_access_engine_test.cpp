// The access layer on the real record manager engine, in a scratch directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/text.h"
#include "data/bill_record.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/recman_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::data {
namespace {

using recman::testing::Engine;

// On both engines: the record files in a scratch directory or a schema of their own.
class RecordAccessEngine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.ready()) << site_.why();
    manager_ = site_.Make();
    access_ = std::make_unique<RecordAccess>(*manager_);
  }
  void TearDown() override {
    CloseAllRecordFiles(*access_);
  }
  ShipmentRecord Entry(const char* ref, const char* attention) {
    ShipmentRecord r = BlankShipmentRecord();
    SetField(r.ReferenceNo, ref);
    SetField(r.Attention, attention);
    return r;
  }
  recman::testing::TestSite site_{GetParam()};
  std::unique_ptr<recman::RecordManager> manager_;
  std::unique_ptr<RecordAccess> access_;
};

TEST_P(RecordAccessEngine, LogBookCreateInsertReadAndDuplicate) {
  RecordAccess& a = *access_;
  std::string name = "shiplog.dat";
  ASSERT_EQ(CreateLogFile(a, name), 0);
  ASSERT_EQ(OpenRecordFile(a, name, 0, 246, 246), 0);

  std::string key(11, ' ');
  for (auto [ref, who] : {std::pair{"1002", "SMITH"}, {"1001", "JONES"}, {"1003", "SMITH"}}) {
    ShipmentRecord r = Entry(ref, who);
    ASSERT_EQ(InsertRecord(a, name, 0, r, key, 246), 0) << ref;
  }
  ShipmentRecord dup = Entry("1001", "OTHER");
  EXPECT_EQ(InsertRecord(a, name, 0, dup, key, 246), recman::kDuplicateKey);
  // The count of a progress line, from the Stat: the refused duplicate is not one.
  EXPECT_EQ(StatRecordCount(a, name), 3);
  std::string notOpen = "upsbill.dat";
  EXPECT_EQ(StatRecordCount(a, notOpen), -1);

  ShipmentRecord r = BlankShipmentRecord();
  EXPECT_EQ(GetRecord(a, name, 0, r, key, "", "lo"), 0);
  EXPECT_EQ(FieldText(r.ReferenceNo), "1001       ");
  EXPECT_EQ(key, "1001       ");
  EXPECT_EQ(GetRecord(a, name, 0, r, key, "", "Next"), 0);
  EXPECT_EQ(FieldText(r.ReferenceNo), "1002       ");
  EXPECT_EQ(GetRecord(a, name, 0, r, key, "", "NXT"), 0);
  EXPECT_EQ(GetRecord(a, name, 0, r, key, "", "nx"), recman::kEndOfFile);
  EXPECT_EQ(FieldText(r.ReferenceNo), "1003       ");  // a failed read leaves the buffer

  // Duplicates on the attention key come back in insertion order.
  std::string nameKey = PadRight("SMITH", 30);
  EXPECT_EQ(GetRecord(a, name, 1, r, nameKey, "", "EQ"), 0);
  EXPECT_EQ(FieldText(r.ReferenceNo), "1002       ");
  EXPECT_EQ(GetRecord(a, name, 1, r, nameKey, "", "NX"), 0);
  EXPECT_EQ(FieldText(r.ReferenceNo), "1003       ");

  // The file's spec reads back as it was built.
  uint8_t stat[512] = {};
  std::string statKey(64, ' ');
  ASSERT_EQ(StatRecordFile(a, name, {stat, sizeof stat}, statKey), 0);
  EXPECT_EQ(stat[0] | (stat[1] << 8), 246);
  EXPECT_EQ(stat[2] | (stat[3] << 8), 1024);
  EXPECT_EQ(stat[4], 3);
  EXPECT_EQ(stat[16 + 16 + 0], 12);
  EXPECT_EQ(stat[16 + 16 + 4], 3);
}

TEST_P(RecordAccessEngine, InsertAndLockAndUpdateAndReread) {
  RecordAccess& a = *access_;
  std::string name = "SHIPLOG.DAT";
  ASSERT_EQ(CreateLogFile(a, name), 0);
  ASSERT_EQ(OpenRecordFile(a, name, 0, 246, 246), 0);
  ShipmentRecord r = Entry("2001", "ADAMS");
  std::string key(11, ' ');
  ASSERT_EQ(InsertAndLock(a, name, 0, r, key, 246, "NOWAIT"), 0);
  EXPECT_EQ(FieldText(r.ReferenceNo), "2001       ");  // the record read back, not its position
  SetField(r.Attention, "BAKER");
  key = "2001       ";
  ASSERT_EQ(UpdateAndReread(a, name, 0, r, key, 246, ""), 0);
  EXPECT_EQ(FieldText(r.Attention).substr(0, 5), "BAKER");
  ASSERT_EQ(DeleteRecord(a, name, 0), 0);
  EXPECT_EQ(GetRecord(a, name, 0, r, key, "", "LO"), recman::kEndOfFile);
}

TEST_P(RecordAccessEngine, CustomersWithoutANameAreLeftOutOfTheNameIndex) {
  RecordAccess& a = *access_;
  std::string name = "UPSCust.Dat";
  ASSERT_EQ(CreateCustomerFile(a, name), 0);
  ASSERT_EQ(OpenRecordFile(a, name, 0, 445, 445), 0);
  std::string key(15, ' ');
  CustomerRecord c = BlankCustomerRecord();
  SetField(c.AccountNo, "A1");
  SetField(c.Attention, "");  // all blanks: the null value of key 1
  ASSERT_EQ(InsertRecord(a, name, 0, c, key, 445), 0);
  SetField(c.AccountNo, "A2");
  SetField(c.Attention, "NAMED");
  ASSERT_EQ(InsertRecord(a, name, 0, c, key, 445), 0);
  EXPECT_EQ(InsertRecord(a, name, 0, c, key, 445), recman::kDuplicateKey);

  std::string nameKey(30, ' ');
  CustomerRecord got = BlankCustomerRecord();
  ASSERT_EQ(GetRecord(a, name, 1, got, nameKey, "", "LO"), 0);
  EXPECT_EQ(FieldText(got.AccountNo).substr(0, 2), "A2");
  EXPECT_EQ(GetRecord(a, name, 1, got, nameKey, "", "NX"), recman::kEndOfFile);
  std::string accountKey(15, ' ');
  ASSERT_EQ(GetRecord(a, name, 0, got, accountKey, "", "LO"), 0);
  EXPECT_EQ(FieldText(got.AccountNo).substr(0, 2), "A1");
}

TEST_P(RecordAccessEngine, CreateNewRefusesAnExistingFileAndStopUnloads) {
  RecordAccess& a = *access_;
  std::string name = "UPSBill.Dat";
  ASSERT_EQ(CreateBillFile(a, name), 0);
  StartFileSpec(a, {.RecordLength = 16,
                    .PageSize = 1024,
                    .NumberOfKeys = 1,
                    .KeyPosition = 1,
                    .KeyLength = 4,
                    .KeyType = recman::kTypeString});
  EXPECT_NE(CreateNewRecordFile(a, name), 0);
  EXPECT_EQ(StopRecordManager(a), 0);
  std::string log = "shiplog.dat";
  EXPECT_EQ(OpenRecordFile(a, log, 0, 246, 246), recman::kRecordManagerInactive);
}

TEST_P(RecordAccessEngine, HistoryByPickupRecordAndDateAndBillsByNumber) {
  RecordAccess& a = *access_;
  std::string name = "UPSHist.Dat";
  ASSERT_EQ(CreateHistoryFile(a, name), 0);
  ASSERT_EQ(OpenRecordFile(a, name, 0, 246, 246), 0);
  // Pickup records and dates chosen so that little-endian byte order would sort them wrongly
  // (256 days apart, pickup numbers differing in their high byte).
  struct Row {
    const char* ref;
    int32_t pickup;
    int32_t date;
  } rows[] = {{"3001", 10000256, 2451545 + 256}, {"1001", 10000001, 2451545},
              {"2001", 10000256, 2451545 + 256}, {"0001", 10000256, 2451545 + 256},
              {"4001", 10000001, 2451545}};
  std::string key(11, ' ');
  for (const Row& row : rows) {
    ShipmentRecord r = Entry(row.ref, "X");
    r.PickupRecordNo = row.pickup;
    r.PickupDate = row.date;
    ASSERT_EQ(InsertRecord(a, name, 0, r, key, 246), 0) << row.ref;
  }
  // Key 0 is unique in the history too: the same reference on another day is refused.
  ShipmentRecord again = Entry("1001", "Y");
  again.PickupRecordNo = 10000300;
  EXPECT_EQ(InsertRecord(a, name, 0, again, key, 246), recman::kDuplicateKey);

  // Key 3 with the 4 stored bytes of one pickup record number: that day's entries in the order
  // they were inserted, then the next pickup record.
  int32_t pickup = 10000256;
  std::string pickupKey(reinterpret_cast<const char*>(&pickup), 4);
  ShipmentRecord r = BlankShipmentRecord();
  std::vector<std::string> seen;
  ASSERT_EQ(GetRecord(a, name, 3, r, pickupKey, "", "EQ"), 0);
  do {
    if (r.PickupRecordNo != pickup) break;
    seen.push_back(TrimRight(FieldText(r.ReferenceNo)));
  } while (GetRecord(a, name, 3, r, pickupKey, "", "NX") == 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"3001", "2001", "0001"}));

  // Key 4: every entry in date order (the earlier day first, although its low byte is larger).
  std::string dateKey(4, '\0');
  seen.clear();
  for (int16_t st = GetRecord(a, name, 4, r, dateKey, "", "LO"); st == 0;
       st = GetRecord(a, name, 4, r, dateKey, "", "NX")) {
    seen.push_back(TrimRight(FieldText(r.ReferenceNo)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1001", "4001", "3001", "2001", "0001"}));

  // Bills: one per pickup record number.
  std::string bills = "UPSBill.Dat";
  ASSERT_EQ(CreateBillFile(a, bills), 0);
  ASSERT_EQ(OpenRecordFile(a, bills, 0, 16, 16), 0);
  BillRecord bill{10000000, 2451545, 123400};
  std::string billKey(4, '\0');
  ASSERT_EQ(InsertRecord(a, bills, 0, bill, billKey, 16), 0);
  bill.BillTotal = 1;
  EXPECT_EQ(InsertRecord(a, bills, 0, bill, billKey, 16), recman::kDuplicateKey);
  BillRecord got{};
  ASSERT_EQ(GetRecord(a, bills, 0, got, billKey, "", "LO"), 0);
  EXPECT_EQ(got.BillTotal, 123400);
}

TEST_P(RecordAccessEngine, AnUntouchedPhoneIsIndexedAndComesFirst) {
  RecordAccess& a = *access_;
  std::string name = "UPSCust.Dat";
  ASSERT_EQ(CreateCustomerFile(a, name), 0);
  ASSERT_EQ(OpenRecordFile(a, name, 0, 445, 445), 0);
  std::string key(15, ' ');
  CustomerRecord c = BlankCustomerRecord();
  SetField(c.AccountNo, "B1");
  SetField(c.Phone, "5551234567");
  ASSERT_EQ(InsertRecord(a, name, 0, c, key, 445), 0);
  c = BlankCustomerRecord();
  SetField(c.AccountNo, "B2");  // phone never touched: ten zero bytes
  ASSERT_EQ(InsertRecord(a, name, 0, c, key, 445), 0);
  c = BlankCustomerRecord();
  SetField(c.AccountNo, "B3");
  SetField(c.Phone, "");  // all blanks: the null value, left out of the index
  ASSERT_EQ(InsertRecord(a, name, 0, c, key, 445), 0);

  std::string phoneKey(30, ' ');
  CustomerRecord got = BlankCustomerRecord();
  std::vector<std::string> seen;
  for (int16_t st = GetRecord(a, name, 4, got, phoneKey, "", "LO"); st == 0;
       st = GetRecord(a, name, 4, got, phoneKey, "", "NX")) {
    seen.push_back(TrimRight(FieldText(got.AccountNo)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B2", "B1"}));
}

// Records of several files stored in one transaction: visible to their own reads at once,
// gone after an abort, kept after the end; End and Abort without a transaction give 39.
TEST_P(RecordAccessEngine, ATransactionSpansTheFilesItWrites) {
  RecordAccess& a = *access_;
  std::string history = "UPSHist.Dat", bills = "UPSBill.Dat";
  ASSERT_EQ(CreateHistoryFile(a, history), 0);
  ASSERT_EQ(CreateBillFile(a, bills), 0);
  ASSERT_EQ(OpenRecordFile(a, history, 0, 246, 246), 0);
  ASSERT_EQ(OpenRecordFile(a, bills, 0, 16, 16), 0);
  auto count = [&](std::string& name, auto record) {
    std::string key(11, ' ');
    int n = 0;
    for (int16_t st = GetRecord(a, name, 0, record, key, "", "LO"); st == 0;
         st = GetRecord(a, name, 0, record, key, "", "NX")) {
      ++n;
    }
    return n;
  };
  auto store = [&](const char* ref, int32_t pickup) {
    ShipmentRecord r = Entry(ref, "SMITH");
    std::string key(11, ' ');
    EXPECT_EQ(InsertRecord(a, history, 0, r, key, 246), 0) << ref;
    BillRecord bill{pickup, 2451545, 100};
    std::string billKey(4, '\0');
    EXPECT_EQ(InsertRecord(a, bills, 0, bill, billKey, 16), 0) << pickup;
  };

  EXPECT_EQ(EndTransaction(a), recman::kEndAbortError);
  EXPECT_EQ(AbortTransaction(a), recman::kEndAbortError);
  EXPECT_EQ(a.Status, recman::kEndAbortError);

  ASSERT_EQ(BeginTransaction(a), 0);
  EXPECT_EQ(BeginTransaction(a), recman::kTransactionActive);
  store("1001", 10000001);
  store("1002", 10000002);
  EXPECT_EQ(count(history, ShipmentRecord{}), 2);
  ASSERT_EQ(AbortTransaction(a), 0);
  EXPECT_EQ(count(history, ShipmentRecord{}), 0);
  EXPECT_EQ(count(bills, BillRecord{}), 0);

  ASSERT_EQ(BeginTransaction(a, recman::kConcurrentTransaction), 0);
  store("1003", 10000003);
  // A failed insert keeps the transaction going.
  ShipmentRecord dup = Entry("1003", "JONES");
  std::string key(11, ' ');
  EXPECT_EQ(InsertRecord(a, history, 0, dup, key, 246), recman::kDuplicateKey);
  store("1004", 10000004);
  ASSERT_EQ(EndTransaction(a), 0);
  EXPECT_EQ(EndTransaction(a), recman::kEndAbortError);

  // What the end kept is there for another engine on the same files.
  CloseAllRecordFiles(a);
  auto other = site_.Make();
  RecordAccess b(*other);
  ASSERT_EQ(OpenRecordFile(b, history, 0, 246, 246), 0);
  ShipmentRecord got{};
  std::string gotKey(11, ' ');
  ASSERT_EQ(GetRecord(b, history, 0, got, gotKey, "", "LO"), 0);
  EXPECT_EQ(TrimRight(FieldText(got.ReferenceNo)), "1003");
  ASSERT_EQ(GetRecord(b, history, 0, got, gotKey, "", "NX"), 0);
  EXPECT_EQ(TrimRight(FieldText(got.ReferenceNo)), "1004");
  EXPECT_EQ(GetRecord(b, history, 0, got, gotKey, "", "NX"), recman::kEndOfFile);
  CloseAllRecordFiles(b);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordAccessEngine, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return recman::testing::EngineName(info.param);
                         });

}  // namespace
}  // namespace shiplog::data
