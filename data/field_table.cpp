// The list of every record layout, for tools that choose one by name.
#include "data/field_table.h"

#include <cstring>

#include "core/state_codes.h"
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

bool IsStateText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  const size_t length = end - begin;
  return length == 0 || length >= 3 || StateCodeCheck(text.substr(begin, length)) == 1;
}

const RecordLayout* FindRecordLayout(const char* name) {
  for (const RecordLayout& layout : AllRecordLayouts()) {
    if (std::strcmp(layout.Name, name) == 0) return &layout;
  }
  return nullptr;
}

}  // namespace shiplog::data
