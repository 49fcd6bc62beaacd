// The reprint's number, its copy of one pickup record into UPSTemp.Dat, and the way back.
#include "reports/reprint.h"

#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "core/dates.h"
#include "core/number_text.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "reports/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/system/file_services.h"

namespace shiplog::reports {
namespace {

constexpr int16_t kShipmentLength = data::kShipmentRecordLength;
constexpr int16_t kPickupRecordKey = 3;

std::string NumberKey(int32_t n) {
  std::string key(4, '\0');
  std::memcpy(key.data(), &n, 4);
  return key;
}

}  // namespace

int32_t ReadPickupRecordNumber(std::string_view typed) {
  const int64_t n = ReadLeadingNumber(typed, {.BlanksAnywhere = true}).RoundedHalfEven();
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

std::optional<int32_t> ReprintNumber(ReportContext& ctx, std::string_view typed) {
  if (IsAllBlanks(typed) || !sys::FileExists(ctx.Files, data::kHistoryFileName)) return std::nullopt;
  return ReadPickupRecordNumber(typed);
}

bool CopyPickupRecordToTemp(ReportContext& ctx, int32_t pickupRecordNo, int32_t& pickupDate) {
  data::RecordAccess& a = ctx.Access;
  data::CloseRecordFile(a, ctx.LogFileName);
  ctx.LogFileName = data::kHistoryFileName;
  if (data::OpenRecordFile(a, ctx.LogFileName, 0, kShipmentLength, kShipmentLength) != 0) {
    // A history that is there but cannot be opened is not a number that was not found.
    reports::ReportRecordManagerStatus(ctx.Screen, a, ctx.LogFileName);
    return false;
  }
  data::ShipmentRecord& entry = ctx.CurrentEntry;
  std::string historyKey = NumberKey(pickupRecordNo);
  if (data::GetRecord(a, ctx.LogFileName, kPickupRecordKey, entry, historyKey, "", "EQ") != 0) {
    tui::WarningBox(ctx.Dialogs, {
        "The PICKUP RECORD that you entered",
        "could not be located.  Please check",
        "the number and try again!",
    });
    return false;
  }
  pickupDate = entry.PickupDate;

  std::string temp = data::kTempFileName;
  data::CreateTempFile(a, temp);
  if (a.Status != 0) reports::ReportRecordManagerStatus(ctx.Screen, a, temp);
  data::OpenRecordFile(a, temp, 0, kShipmentLength, kShipmentLength);
  // One transaction for the whole copy: the work file is thrown away afterwards, and one flush
  // to the disk is enough for it.
  const bool transaction = data::BeginTransaction(a) == 0;
  std::set<int16_t> reported;
  auto report = [&](int16_t status) {
    if (status != 0 && reported.insert(status).second) {
      a.Status = status;
      reports::ReportRecordManagerStatus(ctx.Screen, a, temp);
    }
  };
  do {
    std::string key(data::kReferenceNoLength, ' ');
    report(data::InsertRecord(a, temp, 0, entry, key, kShipmentLength));
  } while (data::GetRecord(a, ctx.LogFileName, kPickupRecordKey, entry, historyKey, "", "NX") == 0 &&
           entry.PickupRecordNo == pickupRecordNo);
  if (transaction) report(data::EndTransaction(a));
  data::JournalChange(a, {data::ChangeKind::Reprint, "", "",
                          "pickup record " + std::to_string(pickupRecordNo) + "; date " +
                              DaysToDate(pickupDate)});
  ctx.LogFileName = data::kTempFileName;
  return true;
}

void FinishReprint(ReportContext& ctx, bool copied) {
  data::RecordAccess& a = ctx.Access;
  if (copied) {
    std::string temp = data::kTempFileName;
    ctx.LogFileName = data::kHistoryFileName;
    data::CloseRecordFile(a, temp);
    data::CloseRecordFile(a, ctx.LogFileName);
    sys::DeleteFiles(ctx.Files, data::kTempFileName, 0);
  }
  if (ctx.HistoryMode == 1) {
    data::OpenRecordFile(a, ctx.LogFileName, 0, kShipmentLength, kShipmentLength);
    std::string key(data::kReferenceNoLength, ' ');
    data::GetRecord(a, ctx.LogFileName, 0, ctx.CurrentEntry, key, "", "LO");
  } else {
    ctx.ReopenDataFiles();
  }
}

}  // namespace shiplog::reports
