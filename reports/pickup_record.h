// The two pickup record commands of the Print menu: the end of the day ("Manifest - Current
// Pickup Record": the ship date, two copies of the manifest, the operator's yes, then the
// journaled finalize) and the reprint of a prior manifest from the history. They compose the
// manifest report (reports/manifest.h), the finalize (reports/finalize.h) and the reprint's copy
// (reports/reprint.h); they own only the order of the steps and the questions between them.
#pragma once

#include <string_view>

#include "reports/report_context.h"

namespace shiplog::reports {

inline constexpr std::string_view kFinalizeQuestion = "Finalize current SHIPLOG";
inline constexpr std::string_view kReprintTitle = "REPRINT PRIOR PICKUP RECORD";
inline constexpr int kReprintNumberWidth = 8;

// "Manifest - Current Pickup Record": asks for the ship date; with an entry in the log book
// prints the manifest twice under NextPickupRecordNo (the help row says which copy and how far
// it is; the second lists the entries of the first alone), and when neither copy stopped and the
// operator answers "Finalize current SHIPLOG" with yes, closes the day with FinalizeDay on the
// entries the second copy listed. Ends with ReopenDataFiles in every outcome.
void PrintAndFinalize(ReportContext& ctx);

// "Reprint Prior Manifest": asks for a pickup record number; a blank field or no history ends
// the command at once, a text longer than the field gets the warning "The PICKUP RECORD that
// you entered" / "is longer than 8 characters" ... and nothing is printed. Otherwise the
// entries of that number are copied into UPSTemp.Dat and their manifest is printed once, under
// the date of the first one found; then the log book is made current again, or the history
// view when it was shown.
void ReprintManifest(ReportContext& ctx);

}  // namespace shiplog::reports
