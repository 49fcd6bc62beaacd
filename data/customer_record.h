// CustomerRecord: the 445-byte record of the customer file (UPSCust.Dat), its flag bits, its
// field table (with the rules of the values, the zone's shared with the shipment) and layout.
// Layout only: the file is reached through the record access layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/field_table.h"
#include "data/shipment_record.h"

namespace shiplog::data {

#pragma pack(push, 1)
struct CustomerRecord {
  char AccountNo[15];      // unique key
  char Attention[30];
  char Company[30];
  char Zip[10];
  char Phone[10];          // indexed, never filled by the program
  int32_t Reserved1;       // indexed (key 5), never filled
  char Reserved2[3];       // indexed (key 6), never filled
  char Reserved3[5];       // indexed (key 7), never filled
  uint8_t Reserved4[14];
  char Address[30];
  char City[20];
  char State[30];
  uint8_t Reserved5[50];
  int16_t CustomerFlags;   // kCustomerResidential, kCustomerForceCod; other bits kept
  uint8_t Reserved6[150];
  int16_t Zone;            // 0 until looked up or typed
  uint8_t Reserved7[40];
};
#pragma pack(pop)

static_assert(sizeof(CustomerRecord) == 445);
static_assert(offsetof(CustomerRecord, AccountNo) == 0);
static_assert(offsetof(CustomerRecord, Attention) == 15);
static_assert(offsetof(CustomerRecord, Company) == 45);
static_assert(offsetof(CustomerRecord, Zip) == 75);
static_assert(offsetof(CustomerRecord, Phone) == 85);
static_assert(offsetof(CustomerRecord, Reserved1) == 95);
static_assert(offsetof(CustomerRecord, Reserved2) == 99);
static_assert(offsetof(CustomerRecord, Reserved3) == 102);
static_assert(offsetof(CustomerRecord, Reserved4) == 107);
static_assert(offsetof(CustomerRecord, Address) == 121);
static_assert(offsetof(CustomerRecord, City) == 151);
static_assert(offsetof(CustomerRecord, State) == 171);
static_assert(offsetof(CustomerRecord, Reserved5) == 201);
static_assert(offsetof(CustomerRecord, CustomerFlags) == 251);
static_assert(offsetof(CustomerRecord, Reserved6) == 253);
static_assert(offsetof(CustomerRecord, Zone) == 403);
static_assert(offsetof(CustomerRecord, Reserved7) == 405);

inline constexpr uint16_t kCustomerRecordLength = 445;
inline constexpr uint16_t kAccountNoLength = 15;
inline constexpr int16_t kCustomerResidential = 4;  // bit 2
inline constexpr int16_t kCustomerForceCod = 8;     // bit 3

// CustomerFlags has no rule: only bits 2 and 3 have a meaning, and the other bits are kept as
// they are found.
inline constexpr FieldDescriptor kCustomerRecordFields[] = {
    {"AccountNo", 0, 15, FieldKind::Text, kRequiredRule},
    {"Attention", 15, 30, FieldKind::Text, kCharactersRule},
    {"Company", 45, 30, FieldKind::Text, kCharactersRule},
    {"Zip", 75, 10, FieldKind::Text, kCharactersRule},
    {"Phone", 85, 10, FieldKind::Text, kCharactersRule},
    {"Reserved1", 95, 4, FieldKind::Int32},
    {"Reserved2", 99, 3, FieldKind::Text, kCharactersRule},
    {"Reserved3", 102, 5, FieldKind::Text, kCharactersRule},
    {"Reserved4", 107, 14, FieldKind::Reserved},
    {"Address", 121, 30, FieldKind::Text, kCharactersRule},
    {"City", 151, 20, FieldKind::Text, kCharactersRule},
    {"State", 171, 30, FieldKind::Text, kStateRule},
    {"Reserved5", 201, 50, FieldKind::Reserved},
    {"CustomerFlags", 251, 2, FieldKind::Int16},
    {"Reserved6", 253, 150, FieldKind::Reserved},
    {"Zone", 403, 2, FieldKind::Int16, kZoneRule},
    {"Reserved7", 405, 40, FieldKind::Reserved},
};
static_assert(FieldsCoverRecord(kCustomerRecordFields, sizeof(CustomerRecord)));
inline constexpr RecordLayout kCustomerRecordLayout = {"CustomerRecord", sizeof(CustomerRecord),
                                                       kCustomerRecordFields};

// The blank customer (445 zero bytes).
inline CustomerRecord BlankCustomerRecord() {
  CustomerRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// "No current customer": the account number equals that of the blank customer.
inline bool IsNoCustomer(const CustomerRecord& r) {
  static const char kZeros[kAccountNoLength] = {};
  return std::memcmp(r.AccountNo, kZeros, kAccountNoLength) == 0;
}

}  // namespace shiplog::data
