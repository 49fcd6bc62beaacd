// The list of every record layout, for tools that choose one by name.
#include "data/field_table.h"

#include <cstring>

#include "data/bill_record.h"
#include "data/chart_records.h"
#include "data/customer_record.h"
#include "data/shipment_record.h"

namespace shiplog::data {

std::span<const RecordLayout> AllRecordLayouts() {
  static const RecordLayout kLayouts[] = {
      kShipmentRecordLayout,
      kBillRecordLayout,
      kCustomerRecordLayout,
      {"ZoneChart", sizeof(ZoneChartEntry), kZoneChartEntryFields},
      {"CanadaZoneChart", sizeof(CanadaZoneEntry), kCanadaZoneEntryFields},
      {"RateRecord", sizeof(RateRecord), kRateRecordFields},
      {"ShipperSetup", sizeof(ShipperSetup), kShipperSetupFields},
      {"PrinterSetup", sizeof(PrinterSetup), kPrinterSetupFields},
      {"ShipperNumber", sizeof(ShipperNumber), kShipperNumberFields},
      {"LabelSetup", sizeof(LabelSetup), kLabelSetupFields},
  };
  return kLayouts;
}

const RecordLayout* FindRecordLayout(const char* name) {
  for (const RecordLayout& layout : AllRecordLayouts()) {
    if (std::strcmp(layout.Name, name) == 0) return &layout;
  }
  return nullptr;
}

}  // namespace shiplog::data
