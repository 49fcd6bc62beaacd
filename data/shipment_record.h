// ShipmentRecord: the 246-byte record of the log book (shiplog.dat), the shipping history
// (UPSHist.Dat) and the reprint work file (UPSTemp.Dat), with its field table and layout. Layout
// only: the files themselves are reached through the record access layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/field_table.h"

namespace shiplog::data {

#pragma pack(push, 1)
struct ShipmentRecord {
  char ReferenceNo[11];    // unique key
  char Attention[30];
  char Company[30];        // first 15 characters double as a customer account number
  char Address[30];
  char City[18];
  char State[30];          // 2-letter code, or 3 or more characters for Canada
  char Zip[7];
  int16_t Residential;     // flag
  int16_t Zone;            // 0 = not yet looked up
  int16_t Weight;          // 1 to 70 pounds; 99 = UPS letter
  int16_t Oversize;        // flag
  int64_t DeclaredValue;   // money
  int64_t CodAmount;       // money; non-zero makes a COD package
  int16_t CallTag;         // flag
  uint8_t Reserved[24];    // copied unchanged
  char Instructions[20];
  int32_t PickupRecordNo;  // 0 in the log book
  int32_t PickupDate;      // day number; 0 in the log book
  int16_t GroundTrac;      // flag
  char AltControl[10];
};
#pragma pack(pop)

static_assert(sizeof(ShipmentRecord) == 246);
static_assert(offsetof(ShipmentRecord, ReferenceNo) == 0);
static_assert(offsetof(ShipmentRecord, Attention) == 11);
static_assert(offsetof(ShipmentRecord, Company) == 41);
static_assert(offsetof(ShipmentRecord, Address) == 71);
static_assert(offsetof(ShipmentRecord, City) == 101);
static_assert(offsetof(ShipmentRecord, State) == 119);
static_assert(offsetof(ShipmentRecord, Zip) == 149);
static_assert(offsetof(ShipmentRecord, Residential) == 156);
static_assert(offsetof(ShipmentRecord, Zone) == 158);
static_assert(offsetof(ShipmentRecord, Weight) == 160);
static_assert(offsetof(ShipmentRecord, Oversize) == 162);
static_assert(offsetof(ShipmentRecord, DeclaredValue) == 164);
static_assert(offsetof(ShipmentRecord, CodAmount) == 172);
static_assert(offsetof(ShipmentRecord, CallTag) == 180);
static_assert(offsetof(ShipmentRecord, Reserved) == 182);
static_assert(offsetof(ShipmentRecord, Instructions) == 206);
static_assert(offsetof(ShipmentRecord, PickupRecordNo) == 226);
static_assert(offsetof(ShipmentRecord, PickupDate) == 230);
static_assert(offsetof(ShipmentRecord, GroundTrac) == 234);
static_assert(offsetof(ShipmentRecord, AltControl) == 236);

inline constexpr uint16_t kShipmentRecordLength = 246;
inline constexpr uint16_t kReferenceNoLength = 11;
inline constexpr int16_t kLetterWeight = 99;

inline constexpr FieldDescriptor kShipmentRecordFields[] = {
    {"ReferenceNo", 0, 11, FieldKind::Text},      {"Attention", 11, 30, FieldKind::Text},
    {"Company", 41, 30, FieldKind::Text},         {"Address", 71, 30, FieldKind::Text},
    {"City", 101, 18, FieldKind::Text},           {"State", 119, 30, FieldKind::Text},
    {"Zip", 149, 7, FieldKind::Text},             {"Residential", 156, 2, FieldKind::Flag},
    {"Zone", 158, 2, FieldKind::Int16},           {"Weight", 160, 2, FieldKind::Int16},
    {"Oversize", 162, 2, FieldKind::Flag},        {"DeclaredValue", 164, 8, FieldKind::Money},
    {"CodAmount", 172, 8, FieldKind::Money},      {"CallTag", 180, 2, FieldKind::Flag},
    {"Reserved", 182, 24, FieldKind::Reserved},   {"Instructions", 206, 20, FieldKind::Text},
    {"PickupRecordNo", 226, 4, FieldKind::Int32}, {"PickupDate", 230, 4, FieldKind::DayNumber},
    {"GroundTrac", 234, 2, FieldKind::Flag},      {"AltControl", 236, 10, FieldKind::Text},
};
static_assert(FieldsCoverRecord(kShipmentRecordFields, sizeof(ShipmentRecord)));
inline constexpr RecordLayout kShipmentRecordLayout = {"ShipmentRecord", sizeof(ShipmentRecord),
                                                       kShipmentRecordFields};

// The blank record (246 zero bytes).
inline ShipmentRecord BlankShipmentRecord() {
  ShipmentRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// "No entry": the first 11 bytes equal those of the blank record.
inline bool IsNoEntry(const ShipmentRecord& r) {
  static const char kZeros[kReferenceNoLength] = {};
  return std::memcmp(r.ReferenceNo, kZeros, kReferenceNoLength) == 0;
}

}  // namespace shiplog::data
