// Create specs of the indexed files.
#include "data/file_specs.h"

#include "data/bill_record.h"
#include "data/customer_record.h"
#include "data/shipment_record.h"

namespace shiplog::data {
namespace {

using recman::kTypeInteger;
using recman::kTypeString;
using recman::kTypeUnsignedBinary;

// The three keys the log book, the history and the temporary file share.
void ShipmentKeys(RecordAccess& a, int16_t numberOfKeys) {
  StartFileSpec(a, {.RecordLength = kShipmentRecordLength,
                    .PageSize = kPageSize,
                    .NumberOfKeys = numberOfKeys,
                    .KeyPosition = 1,
                    .KeyLength = 11,
                    .KeyFlags = 2,
                    .KeyType = kTypeString});
  AddKeySpec(a, 12, 30, 3, kTypeString);
  AddKeySpec(a, 42, 30, 3, kTypeString);
}

// History and temporary file: the pickup record number and date as keys 3 and 4.
int16_t CreatePickupFile(RecordAccess& a, std::string& name, uint8_t pickupKeyType) {
  ShipmentKeys(a, 5);
  AddKeySpec(a, 227, 4, 259, pickupKeyType);
  AddKeySpec(a, 231, 4, 259, pickupKeyType);
  return CreateRecordFile(a, name);
}

}  // namespace

int16_t CreateLogFile(RecordAccess& access, std::string& name) {
  ShipmentKeys(access, 3);
  return CreateRecordFile(access, name);
}

int16_t CreateHistoryFile(RecordAccess& access, std::string& name) {
  return CreatePickupFile(access, name, kTypeUnsignedBinary);
}

int16_t CreateTempFile(RecordAccess& access, std::string& name) {
  return CreatePickupFile(access, name, kTypeInteger);
}

int16_t CreateBillFile(RecordAccess& access, std::string& name) {
  StartFileSpec(access, {.RecordLength = kBillRecordLength,
                         .PageSize = kPageSize,
                         .NumberOfKeys = 2,
                         .KeyPosition = 1,
                         .KeyLength = 4,
                         .KeyFlags = 258,
                         .KeyType = kTypeInteger});
  AddKeySpec(access, 5, 4, 259, kTypeUnsignedBinary);
  return CreateRecordFile(access, name);
}

int16_t CreateCustomerFile(RecordAccess& access, std::string& name) {
  StartFileSpec(access, {.RecordLength = kCustomerRecordLength,
                         .PageSize = kPageSize,
                         .NumberOfKeys = 8,
                         .KeyPosition = 1,
                         .KeyLength = 15,
                         .KeyFlags = 2,
                         .KeyType = kTypeString});
  AddKeySpecEx(access, 16, 30, 11, kTypeString, ' ');
  AddKeySpecEx(access, 46, 30, 11, kTypeString, ' ');
  AddKeySpecEx(access, 76, 10, 3, kTypeString, 0);
  AddKeySpecEx(access, 86, 10, 11, kTypeString, ' ');
  AddKeySpecEx(access, 96, 4, 259, kTypeInteger, 0);
  AddKeySpecEx(access, 100, 3, 3, kTypeString, 0);
  AddKeySpecEx(access, 103, 5, 259, kTypeString, ' ');
  return CreateRecordFile(access, name);
}

}  // namespace shiplog::data
