// BillRecord: the 16-byte record of the billing history (UPSBill.Dat), one per finalized pickup
// record, with its field table (and the rules of its values) and layout. Layout only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/field_table.h"
#include "data/shipment_record.h"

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

// The manifest's total revenue: a sum of charges, never below 0.00.
inline constexpr FieldRule kBillTotalRule = RangeRule(0, INT64_MAX, "0.00 or more");

inline constexpr FieldDescriptor kBillRecordFields[] = {
    {"BillPickupRecordNo", 0, 4, FieldKind::Int32, kPickupRecordNoRule},
    {"BillPickupDate", 4, 4, FieldKind::DayNumber},
    {"BillTotal", 8, 8, FieldKind::Money, kBillTotalRule},
};
static_assert(FieldsCoverRecord(kBillRecordFields, sizeof(BillRecord)));
inline constexpr RecordLayout kBillRecordLayout = {"BillRecord", sizeof(BillRecord), kBillRecordFields};

}  // namespace shiplog::data
