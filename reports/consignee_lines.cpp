// The consignee's lines shared by the shipping label and the COD tag.
#include "reports/consignee_lines.h"

#include "core/text.h"

namespace shiplog::reports {

bool HasAttentionLine(const data::ShipmentRecord& entry) {
  return !IsAllBlanks(FieldText(entry.Attention));
}

std::string CityStateZip(const data::ShipmentRecord& entry) {
  return TrimRight(FieldText(entry.City)) + ", " + TrimRight(FieldText(entry.State)) + "  " +
         FieldText(entry.Zip);
}

}  // namespace shiplog::reports
