// BillRecord: the 16-byte record of the billing history (UPSBill.Dat), one per finalized pickup
// record, with its field table and layout. Layout only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/field_table.h"

namespace shiplog::data {

#pragma pack(push, 1)
struct BillRecord {
  int32_t BillPickupRecordNo;
  int32_t BillPickupDate;  // day number
  int64_t BillTotal;       // money: the manifest's total revenue
};
#pragma pack(pop)

static_assert(sizeof(BillRecord) == 16);
static_assert(offsetof(BillRecord, BillPickupRecordNo) == 0);
static_assert(offsetof(BillRecord, BillPickupDate) == 4);
static_assert(offsetof(BillRecord, BillTotal) == 8);

inline constexpr uint16_t kBillRecordLength = 16;

inline constexpr FieldDescriptor kBillRecordFields[] = {
    {"BillPickupRecordNo", 0, 4, FieldKind::Int32},
    {"BillPickupDate", 4, 4, FieldKind::DayNumber},
    {"BillTotal", 8, 8, FieldKind::Money},
};
static_assert(FieldsCoverRecord(kBillRecordFields, sizeof(BillRecord)));
inline constexpr RecordLayout kBillRecordLayout = {"BillRecord", sizeof(BillRecord), kBillRecordFields};

}  // namespace shiplog::data
