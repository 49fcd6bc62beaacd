// The known record files, with their layouts taken from the data layer's field tables.
#include "tools/files/layouts.h"

#include <vector>

#include "data/field_table.h"
#include "data/file_specs.h"
#include "platform/system/dos_names.h"

namespace shiplog::files {
namespace {

FieldKind KindFromData(data::FieldKind kind) {
  switch (kind) {
    case data::FieldKind::Text:
      return FieldKind::kText;
    case data::FieldKind::Int16:
      return FieldKind::kInt16;
    case data::FieldKind::Int32:
      return FieldKind::kInt32;
    case data::FieldKind::Money:
      return FieldKind::kMoney;
    case data::FieldKind::Flag:
      return FieldKind::kFlag;
    case data::FieldKind::DayNumber:
      return FieldKind::kDay;
    case data::FieldKind::Reserved:
      break;
  }
  return FieldKind::kReserved;
}

std::vector<KnownFile> MakeKnownFiles() {
  return {
      {data::kLogFileName, LayoutFromData("ShipmentRecord"), &data::CreateLogFile},
      {data::kHistoryFileName, LayoutFromData("ShipmentRecord"), &data::CreateHistoryFile},
      {data::kTempFileName, LayoutFromData("ShipmentRecord"), &data::CreateTempFile},
      {data::kCustomerFileName, LayoutFromData("CustomerRecord"), &data::CreateCustomerFile},
      {data::kBillFileName, LayoutFromData("BillRecord"), &data::CreateBillFile},
  };
}

}  // namespace

RecordLayout LayoutFromData(const char* layoutName) {
  RecordLayout layout;
  const data::RecordLayout* source = data::FindRecordLayout(layoutName);
  if (source == nullptr) return layout;
  layout.name = source->Name;
  layout.recordLength = source->Size;
  for (const data::FieldDescriptor& f : source->Fields) {
    layout.fields.push_back({f.Name, f.Offset, f.Width, KindFromData(f.Kind)});
  }
  return layout;
}

const KnownFile* FindKnownFile(const std::string& name) {
  static const std::vector<KnownFile> known = MakeKnownFiles();
  if (name.find_first_of("*?") != std::string::npos) return nullptr;
  for (const KnownFile& file : known) {
    if (sys::DosNameMatches(file.fileName, name)) return &file;
  }
  return nullptr;
}

}  // namespace shiplog::files
