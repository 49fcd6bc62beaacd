// Deleting old shipping history, oldest day first, whole days per transaction.
#include "history/history_maintenance.h"

#include <string>

#include "core/dates.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_services.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/screen.h"

namespace shiplog::history {
namespace {

// Key 4 is the pickup date; its buffer is long enough for every key of the file.
constexpr int16_t kPickupDateKey = 4;
constexpr size_t kKeyBufferLength = 30;
constexpr int kProgressRow = 25;
constexpr int kProgressDateColumn = 17;

void ShowProgress(reports::ReportContext& r, int32_t day) {
  tui::PrintAt(r.Screen, kWorkingOnDate, kProgressRow, 1, tui::ColorAttr(12, 0));
  tui::PrintAt(r.Screen, DaysToDate(day), kProgressRow, kProgressDateColumn, tui::ColorAttr(7, 0));
}

// Tells the operator that the walk stopped and how far it got.
void ShowStoppedBox(reports::ReportContext& r, int64_t deleted) {
  tui::Dialogs& d = r.Dialogs;
  d.ClearMessageLines();
  d.MessageLines[1] = "- HISTORY DELETE STOPPED -";
  d.MessageLines[2] = std::to_string(deleted) + (deleted == 1 ? " entry was deleted;" : " entries were deleted;");
  d.MessageLines[3] = "the rest of the history is unchanged.";
  tui::MessageBox(d, 3);
}

}  // namespace

HistoryDeleteResult DeleteHistoryBefore(reports::ReportContext& r, int32_t cutOffDays, int batchEntries) {
  HistoryDeleteResult result;
  if (cutOffDays <= 0) return result;
  data::RecordAccess& a = r.Access;
  std::string name = data::kHistoryFileName;
  if (data::OpenRecordFile(a, name, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    data::ReportRecordManagerStatus(r.Screen, a, name);
    result.Stopped = true;
    return result;
  }

  for (;;) {
    // One walk from the oldest entry. `pending` entries are deleted in the open transaction and
    // count only once it is committed.
    bool inBatch = false;
    int64_t pending = 0;
    int32_t batchDay = 0;
    int32_t shownDay = -1;
    int16_t failure = 0;
    std::string key(kKeyBufferLength, ' ');
    int16_t status = data::GetRecord(a, name, kPickupDateKey, r.CurrentEntry, key, "", "LO");
    for (;;) {
      if (status != 0) {
        if (status != recman::kEndOfFile) failure = status;
        break;
      }
      const int32_t day = r.CurrentEntry.PickupDate;
      // The line changes only when the date does: repeating the same text would show nothing new.
      if (day != shownDay) {
        ShowProgress(r, day);
        shownDay = day;
      }
      if (day >= cutOffDays) break;
      // A batch ends only where a new day begins.
      if (inBatch && day != batchDay && pending >= batchEntries) {
        if (data::EndTransaction(a) != 0) {
          failure = a.Status;
          break;
        }
        inBatch = false;
        result.Deleted += pending;
        pending = 0;
      }
      if (!inBatch) {
        if (data::BeginTransaction(a) != 0) {
          failure = a.Status;
          break;
        }
        inBatch = true;
      }
      batchDay = day;
      if (data::DeleteRecord(a, name, kPickupDateKey) != 0) {
        failure = a.Status;
        break;
      }
      ++pending;
      // The deleted entry was the lowest by pickup date, so the one after it is the lowest now;
      // the record manager's cursor keeps the deleted entry's place, and going on from there
      // spares a search from the top of the index for every entry.
      status = data::GetRecord(a, name, kPickupDateKey, r.CurrentEntry, key, "", "NX");
    }
    if (failure == 0 && inBatch) {
      if (data::EndTransaction(a) == 0) {
        inBatch = false;
        result.Deleted += pending;
      } else {
        failure = a.Status;
      }
    }
    if (failure == 0) break;

    // The batch in hand goes back whole, so no part of a day is lost.
    if (inBatch) {
      const int16_t failed = a.Status;
      data::AbortTransaction(a);
      a.Status = failed;
    }
    int16_t shown = failure;
    const int scan = data::ShowRecordManagerError(r.Screen, a, shown, name);
    if (data::IsBusyStatus(failure) && scan == tui::kKeyEnterScan) continue;
    result.Stopped = true;
    ShowStoppedBox(r, result.Deleted);
    break;
  }
  data::CloseRecordFile(a, name);
  return result;
}

HistoryDeleteResult DeleteOldHistory(reports::ReportContext& r) {
  tui::Dialogs& d = r.Dialogs;
  d.ClearMessageLines();
  d.MessageLines[1] = kDeleteHistoryTitle;
  d.MessageLines[2] = kDeleteHistoryLine2;
  d.MessageLines[3] = kDeleteHistoryLine3;
  std::string date(tui::kMaskDate);
  tui::InputDialog(d, date, kDeleteHistoryDateWidth);
  return DeleteHistoryBefore(r, DateToDays(date));
}

void DeleteOldHistoryCommand(reports::ReportContext& r) {
  if (!sys::FileExists(r.Files, data::kHistoryFileName)) return;
  data::CloseChartFiles(r.Charts);
  DeleteOldHistory(r);
  r.ReopenDataFiles();
}

}  // namespace shiplog::history
