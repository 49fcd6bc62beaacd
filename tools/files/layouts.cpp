// The known record files and their layouts as CSV columns.
#include "tools/files/layouts.h"

#include "platform/system/dos_names.h"

namespace shiplog::files {
namespace {

using recman::FileSpec;
using recman::KeySpec;

RecordLayout ShipmentLayout() {
  using K = FieldKind;
  return {"shipment",
          246,
          {{"ReferenceNo", 0, 11, K::kText},     {"Attention", 11, 30, K::kText},
           {"Company", 41, 30, K::kText},        {"Address", 71, 30, K::kText},
           {"City", 101, 18, K::kText},          {"State", 119, 30, K::kText},
           {"Zip", 149, 7, K::kText},            {"Residential", 156, 2, K::kFlag},
           {"Zone", 158, 2, K::kInt16},          {"Weight", 160, 2, K::kInt16},
           {"Oversize", 162, 2, K::kFlag},       {"DeclaredValue", 164, 8, K::kMoney},
           {"CodAmount", 172, 8, K::kMoney},     {"CallTag", 180, 2, K::kFlag},
           {"Reserved", 182, 24, K::kReserved},  {"Instructions", 206, 20, K::kText},
           {"PickupRecordNo", 226, 4, K::kInt32}, {"PickupDate", 230, 4, K::kDay},
           {"GroundTrac", 234, 2, K::kFlag},     {"AltControl", 236, 10, K::kText}}};
}

RecordLayout CustomerLayout() {
  using K = FieldKind;
  return {"customer",
          445,
          {{"AccountNo", 0, 15, K::kText},       {"Attention", 15, 30, K::kText},
           {"Company", 45, 30, K::kText},        {"Zip", 75, 10, K::kText},
           {"Phone", 85, 10, K::kText},          {"Reserved1", 95, 4, K::kReserved},
           {"Reserved2", 99, 3, K::kReserved},   {"Reserved3", 102, 5, K::kReserved},
           {"Reserved4", 107, 14, K::kReserved}, {"Address", 121, 30, K::kText},
           {"City", 151, 20, K::kText},          {"State", 171, 30, K::kText},
           {"Reserved5", 201, 50, K::kReserved}, {"CustomerFlags", 251, 2, K::kInt16},
           {"Reserved6", 253, 150, K::kReserved}, {"Zone", 403, 2, K::kInt16},
           {"Reserved7", 405, 40, K::kReserved}}};
}

RecordLayout BillLayout() {
  using K = FieldKind;
  return {"bill",
          16,
          {{"BillPickupRecordNo", 0, 4, K::kInt32},
           {"BillPickupDate", 4, 4, K::kDay},
           {"BillTotal", 8, 8, K::kMoney}}};
}

FileSpec Spec(uint16_t recordLength, std::vector<KeySpec> keys) {
  FileSpec spec;
  spec.RecordLength = recordLength;
  spec.PageSize = 1024;
  spec.Keys = std::move(keys);
  return spec;
}

std::vector<KnownFile> MakeKnownFiles() {
  std::vector<KeySpec> logKeys = {{1, 11, 2, 0, 0}, {12, 30, 3, 0, 0}, {42, 30, 3, 0, 0}};
  std::vector<KeySpec> histKeys = logKeys;
  histKeys.push_back({227, 4, 259, 14, 0});
  histKeys.push_back({231, 4, 259, 14, 0});
  std::vector<KeySpec> tempKeys = logKeys;
  tempKeys.push_back({227, 4, 259, 1, 0});
  tempKeys.push_back({231, 4, 259, 1, 0});
  return {
      {"shiplog.dat", ShipmentLayout(), Spec(246, logKeys)},
      {"UPSHist.Dat", ShipmentLayout(), Spec(246, histKeys)},
      {"UPSTemp.Dat", ShipmentLayout(), Spec(246, tempKeys)},
      {"UPSCust.Dat", CustomerLayout(),
       Spec(445, {{1, 15, 2, 0, 0},
                  {16, 30, 11, 0, 32},
                  {46, 30, 11, 0, 32},
                  {76, 10, 3, 0, 0},
                  {86, 10, 11, 0, 32},
                  {96, 4, 259, 1, 0},
                  {100, 3, 3, 0, 0},
                  {103, 5, 259, 0, 32}})},
      {"UPSBill.Dat", BillLayout(), Spec(16, {{1, 4, 258, 1, 0}, {5, 4, 259, 14, 0}})},
  };
}

}  // namespace

const KnownFile* FindKnownFile(const std::string& name) {
  static const std::vector<KnownFile> known = MakeKnownFiles();
  for (const KnownFile& file : known) {
    if (sys::DosNameMatches(file.fileName, name) &&
        name.find_first_of("*?") == std::string::npos) {
      return &file;
    }
  }
  return nullptr;
}

}  // namespace shiplog::files
