// ShipmentRecord: the 246-byte record of the log book (shiplog.dat), the shipping history
// (UPSHist.Dat) and the reprint work file (UPSTemp.Dat), with its field table, the rules of its
// fields' values (the program's zones, a package's weight, the amounts) and layout. Layout only:
// the files themselves are reached through the record access layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "data/chart_records.h"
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

// The zones of the program (the save check's, the zone look-up's): 2 to 8 UPS Ground, 12, 14 to
// 16 2nd Day Air, 22, 24 to 26 Next Day Air, 32 to 38 3 Day Select, 51 to 54 and 87 to 89
// Canada.
constexpr bool IsProgramZone(int64_t zone) {
  return (zone >= 2 && zone <= 8) || zone == 12 || (zone >= 14 && zone <= 16) || zone == 22 ||
         (zone >= 24 && zone <= 26) || (zone >= 32 && zone <= 38) || (zone >= 51 && zone <= 54) ||
         (zone >= 87 && zone <= 89);
}
// A package's weight: whole pounds of the rate chart, or the letter weight.
constexpr bool IsPackageWeight(int64_t weight) {
  return (weight >= 1 && weight <= kRateWeights) || weight == kLetterWeight;
}

// The rules of the entry form's fields (app/entry_form.cpp edits with them; the save check
// holds the zone and the weight to them, and refuses the 0 of a field not filled in yet). The
// customer form's zone has the same rule.
inline constexpr FieldRule kZoneRule =
    RangeRule(2, 89,
              "a zone of the program (2-8, 12, 14-16, 22, 24-26, 32-38, 51-54, 87-89), or 0 "
              "before it is looked up",
              IsProgramZone, true);
inline constexpr FieldRule kShipmentWeightRule = RangeRule(
    1, kLetterWeight, "1 to 70, or 99 for a letter (0 before it is entered)", IsPackageWeight, true);
inline constexpr FieldRule kShipmentAmountRule = RangeRule(0, 99999900, "0.00 to 9999.99");
// A State as the entry and customer forms store it: a two-letter code that the state code check
// accepts (the short form), 3 or more characters (the long form of a Canadian address), or
// nothing (the field never reached).
bool IsStateText(std::string_view text);
inline constexpr FieldRule kStateRule = {
    .Shown = "a two-letter state code (the states, DC and PR), or 3 or more characters for a "
             "Canadian address",
    .Text = TextRule::Characters,
    .TextCheck = IsStateText};
// The pickup record number, as the charges form takes it (eight digits); 0 in the log book.
inline constexpr FieldRule kPickupRecordNoRule = RangeRule(0, 99999999, "0 to 99999999");

inline constexpr FieldDescriptor kShipmentRecordFields[] = {
    {"ReferenceNo", 0, 11, FieldKind::Text, kRequiredRule},
    {"Attention", 11, 30, FieldKind::Text, kCharactersRule},
    {"Company", 41, 30, FieldKind::Text, kCharactersRule},
    {"Address", 71, 30, FieldKind::Text, kCharactersRule},
    {"City", 101, 18, FieldKind::Text, kCharactersRule},
    {"State", 119, 30, FieldKind::Text, kStateRule},
    {"Zip", 149, 7, FieldKind::Text, kCharactersRule},
    {"Residential", 156, 2, FieldKind::Flag, kFlagRule},
    {"Zone", 158, 2, FieldKind::Int16, kZoneRule},
    {"Weight", 160, 2, FieldKind::Int16, kShipmentWeightRule},
    {"Oversize", 162, 2, FieldKind::Flag, kFlagRule},
    {"DeclaredValue", 164, 8, FieldKind::Money, kShipmentAmountRule},
    {"CodAmount", 172, 8, FieldKind::Money, kShipmentAmountRule},
    {"CallTag", 180, 2, FieldKind::Flag, kFlagRule},
    {"Reserved", 182, 24, FieldKind::Reserved},
    {"Instructions", 206, 20, FieldKind::Text, kCharactersRule},
    {"PickupRecordNo", 226, 4, FieldKind::Int32, kPickupRecordNoRule},
    {"PickupDate", 230, 4, FieldKind::DayNumber},
    {"GroundTrac", 234, 2, FieldKind::Flag, kFlagRule},
    {"AltControl", 236, 10, FieldKind::Text, kCharactersRule},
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
