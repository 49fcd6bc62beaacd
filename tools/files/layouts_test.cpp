// Tests of the known record files: each name, under DOS rules, finds the data layer's own layout
// of its records and its own create function; wild cards and other names find nothing.
#include "tools/files/layouts.h"

#include <gtest/gtest.h>

#include "data/bill_record.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/shipment_record.h"
#include "platform/system/dos_names.h"

namespace shiplog::files {
namespace {

using CreateFunction = int16_t (*)(data::RecordAccess&, std::string&);

TEST(FilesLayoutsTest, KnownNamesFindTheDataLayersLayouts) {
  struct Case {
    const char* name;
    const data::RecordLayout* layout;  // null: not a known file
    CreateFunction create;
  } cases[] = {
      {"shiplog.dat", &data::kShipmentRecordLayout, &data::CreateLogFile},
      {"SHIPLOG.DAT ", &data::kShipmentRecordLayout, &data::CreateLogFile},
      {" upshist.dat", &data::kShipmentRecordLayout, &data::CreateHistoryFile},
      {"UPSTemp.Dat", &data::kShipmentRecordLayout, &data::CreateTempFile},
      {"upscust.DAT", &data::kCustomerRecordLayout, &data::CreateCustomerFile},
      {"UPSBill.Dat", &data::kBillRecordLayout, &data::CreateBillFile},
      {"UPS*.Dat", nullptr, nullptr},
      {"shiplog.da?", nullptr, nullptr},
      {"*", nullptr, nullptr},
      {"shiplog", nullptr, nullptr},
      {"upszone.dat", nullptr, nullptr},  // a chart file: not an indexed record file
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const KnownFile* known = FindKnownFile(c.name);
    if (c.layout == nullptr) {
      EXPECT_EQ(known, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(known, nullptr) << c.name;
    EXPECT_EQ(known->layout, c.layout) << c.name;
    EXPECT_EQ(known->create, c.create) << c.name;
    EXPECT_TRUE(sys::DosNameMatches(known->fileName, c.name)) << c.name;
  }
}

}  // namespace
}  // namespace shiplog::files
