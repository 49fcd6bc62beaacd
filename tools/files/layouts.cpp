// The known record files, each pointing at the data layer's layout of its records.
#include "tools/files/layouts.h"

#include <vector>

#include "data/bill_record.h"
#include "data/change_journal.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/shipment_record.h"
#include "platform/system/dos_names.h"

namespace shiplog::files {

const KnownFile* FindKnownFile(const std::string& name) {
  static const std::vector<KnownFile> known = {
      {data::kLogFileName, &data::kShipmentRecordLayout, &data::CreateLogFile},
      {data::kHistoryFileName, &data::kShipmentRecordLayout, &data::CreateHistoryFile},
      {data::kTempFileName, &data::kShipmentRecordLayout, &data::CreateTempFile},
      {data::kCustomerFileName, &data::kCustomerRecordLayout, &data::CreateCustomerFile},
      {data::kBillFileName, &data::kBillRecordLayout, &data::CreateBillFile},
      {data::kChangeJournalFileName, &data::kChangeJournalRecordLayout, &data::CreateChangeJournalFile},
  };
  if (name.find_first_of("*?") != std::string::npos) return nullptr;
  for (const KnownFile& file : known) {
    if (sys::DosNameMatches(file.fileName, name)) return &file;
  }
  return nullptr;
}

}  // namespace shiplog::files
