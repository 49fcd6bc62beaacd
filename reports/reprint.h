// The data half of the reprint of a prior manifest: the typed pickup record number, the copy of
// that number's history entries into the work file UPSTemp.Dat for the manifest report, and the
// way back to the log book or the history view afterwards. Owns UPSTemp.Dat's short life; it
// prints nothing (the command puts the manifest report between the copy and FinishReprint) and
// never writes the history, the log book or the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "reports/report_context.h"

namespace shiplog::reports {

// The typed field as a pickup record number: blanks skipped anywhere, reading stops at the
// first character that cannot belong to a number, no digits give 0, rounded to the nearest
// whole number (a half to the even one) and held within 32 bits.
int32_t ReadPickupRecordNumber(std::string_view typed);

// The number to reprint, or nothing when the field holds only blanks or there is no
// UPSHist.Dat: the command then ends without a word.
std::optional<int32_t> ReprintNumber(ReportContext& ctx, std::string_view typed);

// Closes the file LogFileName names (the log book, or the history when it is shown), opens
// UPSHist.Dat under LogFileName and looks for `pickupRecordNo` on its pickup record index.
// When no entry has it, the warning "The PICKUP RECORD that you entered" ... is shown and the
// result is false (a history that cannot be opened is named by the record manager error dialog
// instead). Otherwise UPSTemp.Dat is made anew (replacing one an interrupted reprint left),
// every history entry of the number goes into it in one record manager transaction, `pickupDate`
// is the date of the first one found, LogFileName names "UPSTemp.Dat" for the manifest report,
// and the result is true. CurrentEntry is the record buffer throughout.
bool CopyPickupRecordToTemp(ReportContext& ctx, int32_t pickupRecordNo, int32_t& pickupDate);

// After the report (or after a number that was not found, `copied` false): with `copied`,
// LogFileName names UPSHist.Dat again, UPSTemp.Dat and UPSHist.Dat are closed and UPSTemp.Dat
// deleted. Then, with the history shown (HistoryMode 1), UPSHist.Dat is opened under
// LogFileName and CurrentEntry is its lowest entry by reference number; otherwise
// ReopenDataFiles makes the log book current again.
void FinishReprint(ReportContext& ctx, bool copied);

}  // namespace shiplog::reports
