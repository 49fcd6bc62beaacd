// Deleting old shipping history: the date dialog, the walk from the oldest pickup date of
// UPSHist.Dat with its "Working on date:" progress line, and the deletes, whole days at a time
// in record manager transactions. Touches only UPSHist.Dat (through the record access layer) and
// the current entry buffer; the setting that allows the command is the caller's to check.
#pragma once

#include <cstdint>
#include <string_view>

#include "reports/report_context.h"

namespace shiplog::history {

inline constexpr std::string_view kDeleteHistoryTitle = "DELETE SHIPPING HISTORY";
inline constexpr std::string_view kDeleteHistoryLine2 = "Enter the date prior to which you would";
inline constexpr std::string_view kDeleteHistoryLine3 = "like to DELETE all shipping history.";
inline constexpr std::string_view kWorkingOnDate = "Working on date:";
inline constexpr int kDeleteHistoryDateWidth = 10;

// Whole days are committed together until a batch holds at least this many entries, so that the
// command does not cost one durable commit per entry and a stop in the middle loses no part day.
// Each commit writes the pages the batch dirtied to the log and checkpoints them, and the index
// pages are dirtied again by every batch: a batch of about a second's work keeps that cost small
// and still bounds what a stop takes back.
inline constexpr int kDeleteBatchEntries = 100000;

struct HistoryDeleteResult {
  int64_t Deleted = 0;   // entries deleted and committed
  bool Stopped = false;  // a failure ended the walk before the cut-off date
};

// Deletes every history entry whose pickup date lies before `cutOffDays`, oldest day first,
// showing each entry's date on row 25 as it is reached. A failed call is shown in the record
// manager error dialog; the batch in hand is rolled back so that only whole days go. A busy
// file answered with RETURN is tried again from the oldest entry; any other answer stops the
// walk, and a box says how many entries were deleted. Opens and closes UPSHist.Dat itself.
// `batchEntries` is the least number of entries a transaction holds before it is committed at
// the next day's start.
HistoryDeleteResult DeleteHistoryBefore(reports::ReportContext& r, int32_t cutOffDays,
                                        int batchEntries = kDeleteBatchEntries);

// The command proper: asks for the date and deletes the history before it. An empty or invalid
// date deletes nothing.
HistoryDeleteResult DeleteOldHistory(reports::ReportContext& r);

// The menu step once the "Record History" setting has been found on: nothing when UPSHist.Dat
// does not exist; otherwise closes the chart files, runs DeleteOldHistory and reopens the data
// files (the log book view, history view off).
void DeleteOldHistoryCommand(reports::ReportContext& r);

}  // namespace shiplog::history
