#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>

#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/chart_records.h"
#include "data/customer_record.h"
#include "data/shipment_record.h"

namespace shiplog::data {
namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(RecordLayouts, StoredFormOfMoneyDatesAndText) {
  ShipmentRecord r = BlankShipmentRecord();
  EXPECT_TRUE(IsNoEntry(r));
  Money amount = 0;  // parsed into a local: a packed field must not bind to a Money&
  ASSERT_TRUE(ParseMoney("12.34", amount));
  r.CodAmount = amount;
  r.PickupDate = DateToDays("01-01-2000");
  SetField(r.ReferenceNo, "1001");
  EXPECT_FALSE(IsNoEntry(r));
  const char* raw = reinterpret_cast<const char*>(&r);
  EXPECT_EQ(Bytes(raw + 172, 8), std::string("\x08\xE2\x01\x00\x00\x00\x00\x00", 8));  // 123400
  EXPECT_EQ(Bytes(raw + 230, 4), std::string("\x59\x68\x25\x00", 4));                  // 2451545
  EXPECT_EQ(Bytes(raw, 11), "1001       ");
  EXPECT_EQ(Bytes(raw + 11, 30), std::string(30, '\0'));  // untouched fields keep zero bytes
}

TEST(RecordLayouts, BillRecordBytes) {
  BillRecord b{10000000, DateToDays("01-01-2000"), MoneyFromCents(1234)};
  EXPECT_EQ(Bytes(&b, sizeof b),
            std::string("\x80\x96\x98\x00" "\x59\x68\x25\x00" "\x08\xE2\x01\x00\x00\x00\x00\x00", 16));
}

TEST(RecordLayouts, CustomerFlagsAndBlankCustomer) {
  CustomerRecord c = BlankCustomerRecord();
  EXPECT_TRUE(IsNoCustomer(c));
  c.CustomerFlags = static_cast<int16_t>(c.CustomerFlags | kCustomerResidential | 0x100);
  c.CustomerFlags = static_cast<int16_t>(c.CustomerFlags & ~kCustomerForceCod);
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(&c) + 251, 2), std::string("\x04\x01", 2));
}

TEST(RecordLayouts, TablesAreCompleteAndFindable) {
  for (const RecordLayout& layout : AllRecordLayouts()) {
    EXPECT_TRUE(FieldsCoverRecord(layout.Fields, layout.Size)) << layout.Name;
    std::set<std::string> names;
    for (const FieldDescriptor& f : layout.Fields) {
      EXPECT_TRUE(names.insert(f.Name).second) << layout.Name << "." << f.Name;
    }
    EXPECT_EQ(FindRecordLayout(layout.Name), &layout);
  }
  EXPECT_EQ(FindRecordLayout("ShipmentRecord")->Size, 246);
  EXPECT_EQ(FindRecordLayout("CustomerRecord")->Fields.size(), 17u);
  EXPECT_EQ(FindRecordLayout("Nothing"), nullptr);
  // The coverage check itself catches a gap, an overlap and a wrong numeric width.
  const FieldDescriptor gap[] = {{"A", 0, 2, FieldKind::Int16}, {"B", 3, 1, FieldKind::Text}};
  const FieldDescriptor wide[] = {{"A", 0, 4, FieldKind::Int16}};
  EXPECT_FALSE(FieldsCoverRecord(gap, 4));
  EXPECT_FALSE(FieldsCoverRecord(wide, 4));
}

// The layouts of the indexed files' records are the very entries the list holds, with the
// record lengths the access layer opens the files with.
TEST(RecordLayouts, IndexedFileLayoutsAreTheListedOnes) {
  struct Case {
    const RecordLayout& layout;
    const char* name;
    uint16_t recordLength;
    std::span<const FieldDescriptor> fields;
  } cases[] = {
      {kShipmentRecordLayout, "ShipmentRecord", kShipmentRecordLength, kShipmentRecordFields},
      {kCustomerRecordLayout, "CustomerRecord", kCustomerRecordLength, kCustomerRecordFields},
      {kBillRecordLayout, "BillRecord", kBillRecordLength, kBillRecordFields},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.layout.Name, c.name);
    EXPECT_EQ(c.layout.Size, c.recordLength) << c.name;
    EXPECT_EQ(c.layout.Fields.data(), c.fields.data()) << c.name;
    EXPECT_EQ(c.layout.Fields.size(), c.fields.size()) << c.name;
    const RecordLayout* listed = FindRecordLayout(c.name);
    ASSERT_NE(listed, nullptr) << c.name;
    EXPECT_EQ(listed->Size, c.layout.Size) << c.name;
    EXPECT_EQ(listed->Fields.data(), c.layout.Fields.data()) << c.name;
    EXPECT_EQ(listed->Fields.size(), c.layout.Fields.size()) << c.name;
  }
}

}  // namespace
}  // namespace shiplog::data
