// Deleting old shipping history: the date dialog, the count of what would go and the question,
// the walk from the oldest pickup date of UPSHist.Dat with its "Working on date:" progress line
// (Escape stops it after the day in hand), the deletes, whole days at a time in record manager
// transactions, and the box that says how many went. Touches only UPSHist.Dat (through the
// record access layer) and the current entry buffer; the setting that allows the command is the
// caller's to check.
#pragma once

#include <cstdint>
#include <string>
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

// Entries are counted, and the keyboard looked at, at every new day and after this many
// entries of one day: the progress line and Escape stay cheap on a history of millions.
inline constexpr int kDeleteProgressEvery = 1000;

struct HistoryDeleteResult {
  int64_t Deleted = 0;             // entries deleted and committed
  int64_t Days = 0;                // the days they were on
  bool Stopped = false;            // a failure ended the walk before the cut-off date
  bool StoppedByOperator = false;  // Escape and yes to the stop question, after a whole day
};

// What lies before a cut-off date: the entries and the days they are on.
struct HistoryCount {
  int64_t Entries = 0;
  int64_t Days = 0;
};

// Counts the history entries before `cutOffDays`, showing the count on the help row as it
// goes. Opens and closes UPSHist.Dat itself; false (the failure shown) when it cannot be read.
bool CountHistoryBefore(reports::ReportContext& r, int32_t cutOffDays, HistoryCount& count);

// "Delete 1,234 entries of 3 days before 01-12-2026" (the yes/no prompt adds " (Y/N)?").
std::string DeleteHistoryQuestion(const HistoryCount& count, int32_t cutOffDays);

// Deletes every history entry whose pickup date lies before `cutOffDays`, oldest day first,
// showing each entry's date on row 25 as it is reached, and behind it how many have gone (of
// `expected`, when it is 0 or more). Escape asks "stop after this one? ": yes ends the walk
// once the day in hand is deleted and committed. A failed call is shown in the record
// manager error dialog; the batch in hand is rolled back so that only whole days go. A busy
// file answered with RETURN is tried again from the oldest entry; any other answer stops the
// walk, and a box says how many entries were deleted. Opens and closes UPSHist.Dat itself.
// `batchEntries` is the least number of entries a transaction holds before it is committed at
// the next day's start.
HistoryDeleteResult DeleteHistoryBefore(reports::ReportContext& r, int32_t cutOffDays,
                                        int batchEntries = kDeleteBatchEntries, int64_t expected = -1);

// The command proper: asks for the date, counts what lies before it and asks "Delete N entries
// of D days before DATE (Y/N)?", deletes on yes and says in a box how many entries went. An
// empty or invalid date deletes nothing; a date with no history before it says so.
HistoryDeleteResult DeleteOldHistory(reports::ReportContext& r);

// The menu step once the "Record History" setting has been found on: nothing when UPSHist.Dat
// does not exist; otherwise closes the chart files, runs DeleteOldHistory and reopens the data
// files (the log book view, history view off).
void DeleteOldHistoryCommand(reports::ReportContext& r);

}  // namespace shiplog::history
