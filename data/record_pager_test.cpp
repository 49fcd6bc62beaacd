// The record pager on the real record manager engine, in a scratch directory: where a page
// starts, paging across both ends of the file, a short page, the file position it leaves, the
// return point, indexes without entries, and another record type with another page size.
#include "data/record_pager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/text.h"
#include "data/bill_record.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "platform/system/temp_dir.h"

namespace shiplog::data {
namespace {

constexpr size_t kLongestCustomerKey = 30;

std::string Num(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", i);
  return buf;
}

class RecordPagerEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    manager_ = recman::MakeSqliteRecordManager(tmp_.path());
    access_ = std::make_unique<RecordAccess>(*manager_);
  }
  void TearDown() override { CloseAllRecordFiles(*access_); }

  // Customers C001 .. C<count>, company "COMPANY nnn"; every name blank when withNames is off.
  void Customers(int count, bool withNames = true) {
    std::string name = kCustomerFileName;
    ASSERT_EQ(CreateCustomerFile(*access_, name), 0);
    name = kCustomerFileName;
    ASSERT_EQ(OpenRecordFile(*access_, name, 0, 445, 445), 0);
    std::string key(15, ' ');
    for (int i = 1; i <= count; ++i) {
      CustomerRecord c = BlankCustomerRecord();
      SetField(c.AccountNo, "C" + Num(i));
      SetField(c.Company, "COMPANY " + Num(i));
      SetField(c.Attention, withNames ? "NAME " + Num(i) : "");
      ASSERT_EQ(InsertRecord(*access_, name, 0, c, key, 445), 0) << i;
    }
  }
  RecordPagerOf<CustomerRecord> Pager(int16_t keyNumber = 0, int pageSize = 17) {
    return RecordPagerOf<CustomerRecord>(*access_, kCustomerFileName, keyNumber, pageSize,
                                         kLongestCustomerKey);
  }
  // "C010..C026 x17": the accounts of the first and last records of the page and its count.
  static std::string Span(const RecordPagerOf<CustomerRecord>& pager) {
    if (pager.Count() == 0) return "(empty)";
    auto account = [&](int n) { return TrimRight(FieldText(pager.Entry(n).AccountNo)); };
    return account(1) + ".." + account(pager.Count()) + " x" + std::to_string(pager.Count());
  }
  // The account of the next customer along the account number key from the file position.
  std::string NextByAccount() {
    CustomerRecord next = BlankCustomerRecord();
    std::string key(30, ' '), name = kCustomerFileName;
    if (GetRecord(*access_, name, 0, next, key, "", "NX") != 0) return "(none)";
    return TrimRight(FieldText(next.AccountNo));
  }

  sys::TempDir tmp_;
  std::unique_ptr<recman::RecordManager> manager_;
  std::unique_ptr<RecordAccess> access_;
};

TEST_F(RecordPagerEngine, PagesForwardAndBackAcrossBothEnds) {
  Customers(40);
  // From StartAt(Start), the moves: D PageDown, U PageUp; a lower-case d or u is a page move
  // that must read nothing.
  const struct {
    const char* Start;
    const char* Moves;
    const char* Page;
  } cases[] = {
      {"C001", "", "C001..C017 x17"},
      {"C010", "", "C010..C026 x17"},
      {"C0095", "", "C010..C026 x17"},  // the first key at or after the text
      {"ZZZ", "", "C040..C040 x1"},     // nothing after it: the last key before it
      {"C001", "D", "C018..C034 x17"},
      {"C001", "DD", "C024..C040 x17"},  // only 6 after C034: the last full page
      {"C001", "DDD", "C024..C040 x17"},
      {"C001", "DDU", "C007..C023 x17"},
      {"C001", "DDUU", "C001..C017 x17"},  // only 6 before C007: the first full page
      {"C001", "U", "C001..C017 x17"},
      {"C005", "U", "C001..C017 x17"},
      {"C037", "", "C037..C040 x4"},
      {"C037", "d", "C037..C040 x4"},  // a short page does not page on
      {"C037", "U", "C020..C036 x17"},
      {"", "", "C001..C017 x17"},
  };
  for (const auto& c : cases) {
    auto pager = Pager();
    EXPECT_EQ(pager.StartAt(c.Start), 0) << c.Start;
    for (const char* m = c.Moves; *m != '\0'; ++m) {
      const bool read = *m == 'D' || *m == 'd' ? pager.PageDown() : pager.PageUp();
      EXPECT_EQ(read, *m == 'D' || *m == 'U') << c.Start << " " << c.Moves;
    }
    EXPECT_EQ(Span(pager), c.Page) << c.Start << " " << c.Moves;
  }
  auto pager = Pager();
  EXPECT_EQ(pager.StartAtFirst(), 0);
  EXPECT_EQ(Span(pager), "C001..C017 x17");
  EXPECT_EQ(TrimRight(FieldText(pager.Entry(2).Company)), "COMPANY 002");
  EXPECT_TRUE(IsNoCustomer(pager.Entry(18)));  // past the page: a zeroed record
  EXPECT_TRUE(pager.Record(0).empty());
  EXPECT_EQ(pager.Record(17).size(), sizeof(CustomerRecord));
}

TEST_F(RecordPagerEngine, OtherIndexesAndIndexesWithoutEntries) {
  Customers(40, false);
  auto byCompany = Pager(2);
  EXPECT_EQ(byCompany.StartAt("COMPANY 0155"), 0);
  EXPECT_EQ(Span(byCompany), "C016..C032 x17");
  // Every name blank: the name index leaves them all out.
  auto byName = Pager(1);
  EXPECT_EQ(byName.StartAt("A"), recman::kEndOfFile);
  EXPECT_EQ(byName.Count(), 0);
  EXPECT_FALSE(byName.PageDown());
  EXPECT_FALSE(byName.PageUp());
  EXPECT_EQ(byName.StartAtFirst(), recman::kEndOfFile);
  // A failed start drops the page it had.
  auto pager = Pager();
  ASSERT_EQ(pager.StartAt("C001"), 0);
  RecordPagerOf<CustomerRecord> other(*access_, "OTHER.DAT", 0, 17, kLongestCustomerKey);
  EXPECT_EQ(other.StartAt("C001"), kStatusNameNotOpen);
  EXPECT_EQ(other.Count(), 0);
}

TEST_F(RecordPagerEngine, TheFilePositionAndTheReturnPoint) {
  Customers(40);
  // The file position is that of the last record read: after a page read forwards, the last
  // record of the page; after a full page read backwards, its first.
  auto pager = Pager();
  ASSERT_EQ(pager.StartAt("C010"), 0);
  EXPECT_EQ(NextByAccount(), "C027");
  ASSERT_EQ(pager.StartAt("C001"), 0);
  ASSERT_TRUE(pager.PageDown());
  EXPECT_EQ(NextByAccount(), "C035");
  ASSERT_TRUE(pager.PageUp());
  EXPECT_EQ(NextByAccount(), "C002");
  // Without a return point nothing is read.
  ASSERT_EQ(pager.StartAt("C010"), 0);
  EXPECT_EQ(pager.PutBack(), 0);
  EXPECT_EQ(NextByAccount(), "C027");

  // The return point along another key than the paging one.
  auto byCompany = Pager(2);
  byCompany.KeepReturnPoint(0, "C020");
  ASSERT_EQ(byCompany.StartAt("COMPANY 030"), 0);
  ASSERT_TRUE(byCompany.PageUp());
  EXPECT_EQ(byCompany.PutBack(), 0);
  EXPECT_EQ(NextByAccount(), "C021");
  EXPECT_EQ(Span(byCompany), "C013..C029 x17");  // the page stays as it was read
  byCompany.KeepReturnPoint(0, "ZZZ");
  EXPECT_EQ(byCompany.PutBack(), recman::kEndOfFile);
}

TEST_F(RecordPagerEngine, BillsByDateInPagesOfThree) {
  std::string name = kBillFileName;
  ASSERT_EQ(CreateBillFile(*access_, name), 0);
  name = kBillFileName;
  ASSERT_EQ(OpenRecordFile(*access_, name, 0, 16, 16), 0);
  // Eight bills over four days, two a day, inserted out of order.
  std::string key(4, '\0');
  for (int i : {5, 1, 7, 3, 2, 8, 4, 6}) {
    BillRecord bill{10000000 + i, 2451545 + (i + 1) / 2, i * 10000};
    ASSERT_EQ(InsertRecord(*access_, name, 0, bill, key, 16), 0) << i;
  }
  RecordPagerOf<BillRecord> pager(*access_, kBillFileName, 1, 3, 4);
  auto bills = [&] {
    std::string out;
    for (int n = 1; n <= pager.Count(); ++n) out += std::to_string(pager.Entry(n).BillPickupRecordNo % 100) + " ";
    return out;
  };
  int32_t day = 2451545 + 2;
  ASSERT_EQ(pager.StartAt(std::string(reinterpret_cast<const char*>(&day), 4)), 0);
  EXPECT_EQ(bills(), "3 4 5 ");  // duplicates of a day in the order they were inserted
  ASSERT_TRUE(pager.PageDown());
  EXPECT_EQ(bills(), "6 7 8 ");
  ASSERT_TRUE(pager.PageDown());
  EXPECT_EQ(bills(), "6 7 8 ");
  ASSERT_TRUE(pager.PageUp());
  EXPECT_EQ(bills(), "3 4 5 ");
  ASSERT_TRUE(pager.PageUp());
  EXPECT_EQ(bills(), "1 2 3 ");
}

}  // namespace
}  // namespace shiplog::data
