// Deleting old shipping history, oldest day first, whole days per transaction.
#include "history/history_maintenance.h"

#include <string>

#include "core/dates.h"
#include "data/change_journal.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_services.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/progress_line.h"
#include "tui/screen.h"

namespace shiplog::history {
namespace {

// Key 4 is the pickup date; its buffer is long enough for every key of the file.
constexpr int16_t kPickupDateKey = 4;
constexpr size_t kKeyBufferLength = 30;
constexpr int kProgressDateColumn = 17;

constexpr int kProgressCountColumn = 28;

std::string Entries(int64_t n) { return tui::WithThousands(n) + (n == 1 ? " entry" : " entries"); }
std::string Days(int64_t n) { return tui::WithThousands(n) + (n == 1 ? " day" : " days"); }

void ShowDate(tui::ProgressLine& line, int32_t day) {
  line.ShowAt(1, kWorkingOnDate, tui::ColorAttr(12, 0));
  line.ShowAt(kProgressDateColumn, DaysToDate(day), tui::ColorAttr(7, 0));
}

// Behind the date: how many have gone so far, of how many when that is known.
void ShowDeleted(tui::ProgressLine& line, int64_t deleted, int64_t expected) {
  std::string text = " " + tui::ProgressText("deleted:", deleted, expected);
  text.resize(static_cast<size_t>(term::kColumns + 1 - kProgressCountColumn), ' ');
  line.ShowAt(kProgressCountColumn, text, tui::ColorAttr(7, 0));
}

// Tells the operator that the walk stopped and how far it got.
void ShowStoppedBox(reports::ReportContext& r, int64_t deleted) {
  tui::Dialogs& d = r.Dialogs;
  tui::MessageBox(d, {
      "- HISTORY DELETE STOPPED -",
      std::to_string(deleted) + (deleted == 1 ? " entry was deleted;" : " entries were deleted;"),
      "the rest of the history is unchanged.",
  });
}

}  // namespace

HistoryDeleteResult DeleteHistoryBefore(reports::ReportContext& r, int32_t cutOffDays, int batchEntries,
                                        int64_t expected) {
  HistoryDeleteResult result;
  if (cutOffDays <= 0) return result;
  // The row keeps the last date reached when the walk ends; the command draws the screen again.
  tui::ProgressLine progress(r.Screen, r.MainConfig);
  progress.Leave();
  data::RecordAccess& a = r.Access;
  std::string name = data::kHistoryFileName;
  if (data::OpenRecordFile(a, name, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    reports::ReportRecordManagerStatus(r.Screen, a, name);
    result.Stopped = true;
    return result;
  }

  for (;;) {
    // One walk from the oldest entry. `pending` entries are deleted in the open transaction and
    // count only once it is committed.
    bool inBatch = false;
    int64_t pending = 0;
    int64_t pendingDays = 0;
    int32_t batchDay = 0;
    int32_t shownDay = -1;
    int64_t sinceLook = 0;
    bool stopAsked = false;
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
      const bool newDay = day != shownDay;
      if (newDay) {
        ShowDate(progress, day);
        shownDay = day;
      }
      if (day >= cutOffDays) break;
      // A stop asked for waits for the end of the day in hand, so that only whole days go.
      if (stopAsked && inBatch && day != batchDay) {
        result.StoppedByOperator = true;
        break;
      }
      if (newDay || ++sinceLook >= kDeleteProgressEvery) {
        sinceLook = 0;
        ShowDeleted(progress, result.Deleted + pending, expected);
        // Each date reached is on the terminal at once; the counts within a day as they fall due.
        if (newDay) progress.PresentNow();
        if (!stopAsked && progress.StopWanted()) stopAsked = true;
        if (stopAsked && (!inBatch || day != batchDay)) {
          result.StoppedByOperator = true;
          break;
        }
      }
      // A batch ends only where a new day begins.
      if (inBatch && day != batchDay && pending >= batchEntries) {
        if (data::EndTransaction(a) != 0) {
          failure = a.Status;
          break;
        }
        inBatch = false;
        result.Deleted += pending;
        result.Days += pendingDays;
        pending = 0;
        pendingDays = 0;
      }
      if (!inBatch) {
        if (data::BeginTransaction(a) != 0) {
          failure = a.Status;
          break;
        }
        inBatch = true;
      }
      if (pending == 0 || day != batchDay) ++pendingDays;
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
        result.Days += pendingDays;
      } else {
        failure = a.Status;
      }
    }
    if (failure == 0) {
      ShowDeleted(progress, result.Deleted, expected);
      progress.PresentNow();
      break;
    }

    // The batch in hand goes back whole, so no part of a day is lost.
    if (inBatch) {
      const int16_t failed = a.Status;
      data::AbortTransaction(a);
      a.Status = failed;
    }
    int16_t shown = failure;
    const int scan = reports::ShowRecordManagerError(r.Screen, a, shown, name);
    if (reports::IsBusyStatus(failure) && scan == tui::kKeyEnterScan) continue;
    result.Stopped = true;
    ShowStoppedBox(r, result.Deleted);
    break;
  }
  data::CloseRecordFile(a, name);
  if (result.Deleted > 0 || result.Stopped || result.StoppedByOperator) {
    std::string details = "cut-off date " + DaysToDate(cutOffDays) + "; deleted " +
                          std::to_string(result.Deleted);
    if (result.StoppedByOperator) details += "; stopped by the operator";
    else if (result.Stopped) details += "; stopped by an error";
    data::JournalChange(a, {data::ChangeKind::HistoryDeleted, "", "", details});
  }
  return result;
}

bool CountHistoryBefore(reports::ReportContext& r, int32_t cutOffDays, HistoryCount& count) {
  count = {};
  data::RecordAccess& a = r.Access;
  std::string name = data::kHistoryFileName;
  if (data::OpenRecordFile(a, name, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    reports::ReportRecordManagerStatus(r.Screen, a, name);
    return false;
  }
  tui::ProgressLine progress(r.Screen, r.MainConfig);
  const std::string what = "Counting the history before " + DaysToDate(cutOffDays) + ":";
  progress.Show(what + " 0 entries");
  std::string key(kKeyBufferLength, ' ');
  int32_t lastDay = 0;
  int16_t status = data::GetRecord(a, name, kPickupDateKey, r.CurrentEntry, key, "", "LO");
  for (; status == 0 && r.CurrentEntry.PickupDate < cutOffDays;
       status = data::GetRecord(a, name, kPickupDateKey, r.CurrentEntry, key, "", "NX")) {
    if (count.Entries == 0 || r.CurrentEntry.PickupDate != lastDay) ++count.Days;
    lastDay = r.CurrentEntry.PickupDate;
    if (++count.Entries % kDeleteProgressEvery == 0) progress.Show(what + " " + Entries(count.Entries));
  }
  const bool ok = status == 0 || status == recman::kEndOfFile;
  if (!ok) reports::ReportRecordManagerStatus(r.Screen, a, name);
  data::CloseRecordFile(a, name);
  return ok;
}

std::string DeleteHistoryQuestion(const HistoryCount& count, int32_t cutOffDays) {
  return "Delete " + Entries(count.Entries) + " of " + Days(count.Days) + " before " + DaysToDate(cutOffDays);
}

HistoryDeleteResult DeleteOldHistory(reports::ReportContext& r) {
  tui::Dialogs& d = r.Dialogs;
  std::string date(tui::kMaskDate);
  tui::InputDialog(d, {
      std::string(kDeleteHistoryTitle),
      std::string(kDeleteHistoryLine2),
      std::string(kDeleteHistoryLine3),
  }, date, kDeleteHistoryDateWidth);
  const int32_t cutOff = DateToDays(date);
  if (cutOff <= 0) return {};
  HistoryCount count;
  if (!CountHistoryBefore(r, cutOff, count)) return {.Stopped = true};
  if (count.Entries == 0) {
    tui::MessageBox(d, {"There is no shipping history before " + DaysToDate(cutOff) + "."});
    return {};
  }
  if (tui::AskYesNo(d, DeleteHistoryQuestion(count, cutOff)) != 1) return {};
  const HistoryDeleteResult result = DeleteHistoryBefore(r, cutOff, kDeleteBatchEntries, count.Entries);
  // A failure has said how far the walk got in its own box.
  if (result.Stopped) return result;
  if (result.StoppedByOperator) {
    tui::MessageBox(d, {
        "- HISTORY DELETE STOPPED -",
        Entries(result.Deleted) + " of " + Days(result.Days) + " deleted;",
        "the rest of the history is unchanged.",
    });
  } else {
    tui::MessageBox(d, {
        "- HISTORY DELETED -",
        Entries(result.Deleted) + " of " + Days(result.Days) + " before " + DaysToDate(cutOff) +
            (result.Deleted == 1 ? " was deleted." : " were deleted."),
    });
  }
  return result;
}

void DeleteOldHistoryCommand(reports::ReportContext& r) {
  if (!sys::FileExists(r.Files, data::kHistoryFileName)) return;
  data::CloseChartFiles(r.Charts);
  DeleteOldHistory(r);
  r.ReopenDataFiles();
}

}  // namespace shiplog::history
