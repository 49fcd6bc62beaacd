// The consignee's lines that the shipping label and the COD tag both print: whether the entry
// has an attention line, and its city, state and ZIP line. Pure text from the entry; knows no
// printer, no layout margin and no file.
#pragma once

#include <string>

#include "data/shipment_record.h"

namespace shiplog::reports {

// False only when Attention is 30 blanks: an attention never filled in (zero bytes) still gets
// its line.
bool HasAttentionLine(const data::ShipmentRecord& entry);

// City and State without their trailing blanks (and the zero bytes of a field never filled in),
// ", " between them, two blanks and the 7 stored characters of Zip.
std::string CityStateZip(const data::ShipmentRecord& entry);

}  // namespace shiplog::reports
