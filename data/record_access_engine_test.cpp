// The access layer on the real record manager engine, in a scratch directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/text.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/system/temp_dir.h"

namespace shiplog::data {
namespace {

class RecordAccessEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    manager_ = recman::MakeSqliteRecordManager(dir_);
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
  sys::TempDir tmp_;
  std::string dir_;
  std::unique_ptr<recman::RecordManager> manager_;
  std::unique_ptr<RecordAccess> access_;
};

TEST_F(RecordAccessEngine, LogBookCreateInsertReadAndDuplicate) {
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

TEST_F(RecordAccessEngine, InsertAndLockAndUpdateAndReread) {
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

TEST_F(RecordAccessEngine, CustomersWithoutANameAreLeftOutOfTheNameIndex) {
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

TEST_F(RecordAccessEngine, CreateNewRefusesAnExistingFileAndStopUnloads) {
  RecordAccess& a = *access_;
  std::string name = "UPSBill.Dat";
  ASSERT_EQ(CreateBillFile(a, name), 0);
  StartFileSpec(a, 16, 1024, 1, 0, 0, 1, 4, 0, recman::kTypeString);
  EXPECT_NE(CreateNewRecordFile(a, name), 0);
  EXPECT_EQ(StopRecordManager(a), 0);
  std::string log = "shiplog.dat";
  EXPECT_EQ(OpenRecordFile(a, log, 0, 246, 246), recman::kRecordManagerInactive);
}

}  // namespace
}  // namespace shiplog::data
